// The help page a shell is told about: the file that DelphiEffectHelpFile
// names lies beside the library, as a host looks for it there, and is a
// page of its own that covers every control.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corvane/CorvaneX20.h"
#include "params/parameters.h"

namespace {

TEST(HelpPage, TheFileTheLibraryNamesLiesBesideItAndCoversEveryControl) {
  const char* path = std::getenv("CORVANE_LIBRARY");
  ASSERT_NE(path, nullptr) << "CORVANE_LIBRARY names the library to load";
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto helpFile =
      reinterpret_cast<decltype(&DelphiEffectHelpFile)>(dlsym(handle, "DelphiEffectHelpFile"));
  ASSERT_NE(helpFile, nullptr);
  char name[256] = {};
  ASSERT_EQ(helpFile(name, sizeof name - 1), 0);
  dlclose(handle);

  const std::filesystem::path page = std::filesystem::path(path).parent_path() / name;
  std::ifstream in(page);
  ASSERT_TRUE(in) << page << " is missing";
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();

  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  for (const char* part : {"<title>", "</html>", "Remove", "Isolate", "preset"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  // Plain HTML that needs nothing else: no pictures, scripts, style sheets
  // or links to fetch.
  for (const char* external : {"src=", "<link", "<script", "http:", "https:", "url("}) {
    EXPECT_EQ(html.find(external), std::string::npos) << external;
  }
  // Every parameter by its number and name.
  for (const corvane::TParameterInfo& p : corvane::kParameters) {
    const std::string entry = std::to_string(p.index) + " <code>" + p.name + "</code>";
    EXPECT_NE(html.find(entry), std::string::npos) << entry;
  }
}

}  // namespace
