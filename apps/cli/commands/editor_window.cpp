#include "commands/editor_window.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "commands/cli_error.h"
#include "corvane/CorvaneX20.h"
#include "separation/effect_session.h"
#include "batch/interrupt.h"
#include "platform/ui/backends/x11_toplevel.h"
#include "commands/presets.h"

namespace corvane::cli {
namespace {

// The effect, and its editor once it is created, released in the right
// order: the editor before the window it lives in, the effect last.
class Session {
 public:
  explicit Session(const ParameterSet& parameters) {
    effect_ = DelphiCreateEffect();
    if (effect_ == nullptr) throw FileError("the effect library could not create an effect.");
    if (const TParameterInfo* refused = ApplyParameters(effect_, parameters)) {
      DelphiFreeEffect(effect_);
      throw FileError(std::string("the effect did not take the value of ") + refused->name + ".");
    }
    DelphiSetParamsDirty(effect_, 0);
  }
  ~Session() {
    CloseEditor();
    DelphiFreeEffect(effect_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  CorvaneEffect Effect() const { return effect_; }

  void OpenEditor(std::intptr_t parent) {
    std::intptr_t handle = 0;
    void* object = nullptr;
    if (DelphiCreateEditor(0, parent, &handle, &object) != 0) {
      throw FileError("the effect library could not show its editor in a window on this display.");
    }
    if (DelphiConnectEditor(effect_, object) != 0)
      throw FileError("the effect library refused its own editor.");
    editorOpen_ = true;
    DelphiFocusEditor(effect_);
  }
  void CloseEditor() {
    if (editorOpen_) DelphiDestroyEditor(effect_);
    editorOpen_ = false;
  }

  ParameterSet Values() const {
    ParameterSet set;
    for (std::int32_t i = 0; i < kParameterCount; ++i)
      set.values[i] = DelphiGetParameter(effect_, i);
    return set;
  }
  bool Dirty() const { return DelphiGetParamsDirty(effect_) != 0; }

 private:
  CorvaneEffect effect_ = nullptr;
  bool editorOpen_ = false;
};

// Waits for the window to be closed or for Ctrl-C.
void WaitForClose(platform::TX11TopLevel& window) {
  while (!window.Closed() && !InterruptRequested()) {
    pollfd p{window.Descriptor(), POLLIN, 0};
    ::poll(&p, 1, 100);
  }
}

}  // namespace

std::string ProcessOptionsText(const ParameterSet& set) {
  std::string text;
  for (const UnitOption& o : UnitOptions()) {
    if (!text.empty()) text += ' ';
    text += std::string("--") + o.flag + " " + OptionValueText(o, set.values[o.index]);
  }
  return text;
}

int RunEditorWindow(const EditorWindowRequest& request) {
  InstallInterruptHandlers();
  Session session(request.parameters);
  const ParameterSet opened = session.Values();
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (DelphiGetEditorSize(&width, &height) != 0)
    throw FileError("the effect library has no editor to show.");
  {
    std::string why;
    const auto window = platform::TX11TopLevel::Open("Corvane", width, height, &why);
    if (!window)
      throw FileError(why +
                      "; run it on a desktop or under xvfb-run, or use --png FILE or --json.");
    session.OpenEditor(window->Handle());
    WaitForClose(*window);
    // The editor goes before the window it lives in.
    session.CloseEditor();
  }
  ParameterSet closed = session.Values();
  // The editor shows the effect's values; the file's refinement setting
  // goes back as it came.
  closed.refine = request.parameters.refine;
  const bool changed = session.Dirty() && closed.values != opened.values;
  if (request.presetPath.empty()) {
    std::printf("%s\n", ProcessOptionsText(closed).c_str());
    return kExitOk;
  }
  if (!changed) {
    std::fprintf(stderr, "corvane: nothing was changed; %s is left as it was.\n",
                 request.presetPath.c_str());
    return kExitOk;
  }
  try {
    SavePreset(request.presetPath, closed, true);
  } catch (const FileError& e) {
    // The values shaped by hand are not lost with the file: they are
    // printed as the run without a preset prints them.
    std::printf("%s\n", ProcessOptionsText(closed).c_str());
    std::fflush(stdout);
    throw FileError(std::string(e.what()) +
                    " The values are printed on standard output as options of corvane process.");
  }
  std::fprintf(stderr, "corvane: wrote the new values to %s.\n", request.presetPath.c_str());
  return kExitOk;
}

}  // namespace corvane::cli
