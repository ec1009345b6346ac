// A host that draws its own text with fontconfig, as GTK and Pango do, and
// shows the plug-in's editor for a while: it holds fonts from fontconfig's
// caches (a sorted font set, as a text layout keeps one), finds the UI
// through lilv, embeds it in a window of its own on $DISPLAY, runs its idle
// callback, closes it and unloads its library, and then goes on using
// fontconfig: it reads the fonts it held and lists the fonts again, and
// keeps the fonts it holds until it exits, as a toolkit does. Exits 0 when
// all of that works; a library that shuts fontconfig down, at unload or at
// exit (where the loader may defer a library's teardown), makes fontconfig
// abort (its caches are still referenced) or leaves the host with nothing
// to read.
//
// Usage: corvane_unload_probe BUNDLE_PARENT_DIR [CYCLES]
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kPluginUri = "urn:corvane:plugins:vocal-remover";

// The fonts the host holds to its end (reachable, not leaked).
FcPattern* sans = nullptr;
FcFontSet* held = nullptr;

int Fail(const char* what) {
  std::fprintf(stderr, "unload probe: %s\n", what);
  return 1;
}

// The shared library of the plug-in's X11 UI, as lilv finds it.
std::string UiLibrary(const char* lv2Path, std::string& bundle) {
  setenv("LV2_PATH", lv2Path, 1);
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  std::string path;
  LilvNode* uri = lilv_new_uri(world, kPluginUri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  if (plugin != nullptr) {
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    LILV_FOREACH(uis, i, uis) {
      const LilvUI* ui = lilv_uis_get(uis, i);
      if (!lilv_ui_is_a(ui, x11)) continue;
      char* file = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
      char* dir = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
      path = file;
      bundle = dir;
      lilv_free(file);
      lilv_free(dir);
      break;
    }
    lilv_node_free(x11);
    lilv_uis_free(uis);
  }
  lilv_node_free(uri);
  lilv_world_free(world);
  return path;
}

// Shows the editor in a window of ours, runs its idle callback for a
// while, closes it and unloads the library.
int ShowAndUnload(const std::string& library, const std::string& bundle, Display* display) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Fail(dlerror());
  auto get =
      reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2ui_descriptor"));
  const LV2UI_Descriptor* descriptor = get != nullptr ? get(0) : nullptr;
  if (descriptor == nullptr) return Fail("the UI library has no descriptor");
  const Window parent =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 300, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);
  LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
  const LV2_Feature* features[] = {&parentFeature, nullptr};
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle ui = descriptor->instantiate(
      descriptor, kPluginUri, bundle.c_str(),
      [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget,
      features);
  if (ui == nullptr) return Fail("the UI could not be instantiated");
  const auto* idle =
      static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  for (int i = 0; i < 25; ++i) {
    if (idle != nullptr) idle->idle(ui);
    usleep(20000);
  }
  descriptor->cleanup(ui);
  XDestroyWindow(display, parent);
  XSync(display, False);
  if (dlclose(handle) != 0) return Fail(dlerror());
  return 0;
}

int CountFonts() {
  FcPattern* all = FcPatternCreate();
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, all, fields);
  const int count = fonts != nullptr ? fonts->nfont : -1;
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(all);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: corvane_unload_probe BUNDLE_PARENT_DIR [CYCLES]");
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 2;
  if (FcInit() != FcTrue) return Fail("fontconfig cannot start");
  // What a text layout keeps: fonts straight from fontconfig's caches.
  sans = FcNameParse(reinterpret_cast<const FcChar8*>("sans"));
  FcConfigSubstitute(nullptr, sans, FcMatchPattern);
  FcDefaultSubstitute(sans);
  FcResult result = FcResultNoMatch;
  held = FcFontSort(nullptr, sans, FcFalse, nullptr, &result);
  if (held == nullptr || held->nfont == 0) return Fail("fontconfig knows no fonts");
  const int before = CountFonts();

  std::string bundle;
  const std::string library = UiLibrary(argv[1], bundle);
  if (library.empty()) return Fail("lilv finds no X11 UI of the plug-in");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return Fail("no X display");
  for (int i = 0; i < cycles; ++i) {
    if (const int failed = ShowAndUnload(library, bundle, display)) return failed;
  }
  XCloseDisplay(display);

  // The host goes on: the fonts it held, and fontconfig as a whole.
  FcChar8* family = nullptr;
  if (FcPatternGetString(held->fonts[0], FC_FAMILY, 0, &family) != FcResultMatch ||
      family == nullptr) {
    return Fail("a font the host held lost its family");
  }
  const std::string heldFamily = reinterpret_cast<const char*>(family);
  const int after = CountFonts();
  if (after != before) return Fail("fontconfig lists other fonts after the unload");
  // Like a toolkit, the host keeps its fonts to the end: whatever the
  // library left to run at unload or at exit finds them still in use.
  std::printf("held %s; %d fonts before and after %d cycles\n", heldFamily.c_str(), after, cycles);
  return 0;
}
