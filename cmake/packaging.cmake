# What is installed beside the products, the product targets as one
# (corvane_products), and the packages cpack makes of an install:
#   Linux:   corvane_<version>_amd64.deb   cpack -G DEB (scripts/package.sh)
#   Windows: corvane-<version>-win32.zip   cpack -G ZIP (scripts/package.sh --windows)
# The packages hold exactly what `cmake --install` installs; `cpack -B DIR`
# puts them into DIR.
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Corvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vocal remover and isolator for stereo recordings")
set(CORVANE_PACKAGE_MAINTAINER "Corvane maintainers <corvane@example.org>"
    CACHE STRING "the maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT ${CORVANE_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The zip: CorvaneX20.dll and corvane-host.exe at its top (installed by
  # their folders), the header, and a short text.
  install(FILES ${PROJECT_SOURCE_DIR}/include/corvane/CorvaneX20.h DESTINATION include/corvane)
  set(CORVANE_VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME corvane-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  add_custom_target(corvane_products DEPENDS CorvaneX20 corvane_help_page corvane-host)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/products.txt CONTENT
"library  $<TARGET_FILE:CorvaneX20> (header ${PROJECT_SOURCE_DIR}/include/corvane/CorvaneX20.h)
host     $<TARGET_FILE:corvane-host> (runs under wine; loads the DLL beside it)
")
  include(CPack)
  return()
endif()

# The documentation folder: the README, the copyright notice and the
# changelog, compressed as Debian wants it, and the manual the README links
# to (docs/, its pages and their pictures).
set(CORVANE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvane)
find_program(CORVANE_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/doc
  COMMAND ${CORVANE_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(corvane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/share/doc/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
              ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
        DESTINATION ${CORVANE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CORVANE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

add_custom_target(corvane_products DEPENDS CorvaneX20 corvane_help_page corvane corvane-gallery corvane_lv2_dsp corvane_lv2_ui
                                           corvane_docs corvane_changelog)
# Where each product is, for scripts/build.sh to print.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/products.txt CONTENT
"library      $<TARGET_FILE:CorvaneX20> (header ${PROJECT_SOURCE_DIR}/include/corvane/CorvaneX20.h)
program      $<TARGET_FILE:corvane>
LV2 plug-in  ${CORVANE_LV2_BUNDLE} (hosts find it with LV2_PATH set to the folder that holds it)
gallery      $<TARGET_FILE:corvane-gallery>
manual page  ${CORVANE_MAN_PAGE} (man -l ${CORVANE_MAN_PAGE})
completion   ${CORVANE_COMPLETION} (in bash: source it)
")

# The Debian package: everything under /usr, the dependencies computed by
# dpkg-shlibdeps from what the binaries link, a shlibs file, and the
# library made known to the dynamic linker through the ldconfig trigger
# (cpack's postinst and postrm call ldconfig as well). DESTDIR staging, so that what is written
# at install time (corvane.pc) names /usr and not the staging folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane removes or isolates the centre of a stereo recording, which in
practice is the lead vocal: karaoke and practice tracks in Remove mode, a
vocal track in Isolate mode. This package holds the command-line processor
corvane (batches, named presets, separation maps), the effect library
libCorvaneX20 with its C header and pkg-config file, and the LV2 plug-in
corvane.lv2 with its editor, for LV2 hosts.")
include(CPack)
