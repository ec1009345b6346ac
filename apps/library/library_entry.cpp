// Load and unload of the shared library: the floating-point mask, then the
// registration of the one effect with its editor, the headless editor's C
// record for parent 0 and the window backend for shells' native windows
// (X11, or Win32 on Windows); at unload the registration is released.
//
// Teardown order: a measured editor waiting in the cache must be destroyed
// before the statics it uses (the face plate, the fonts), and the runtime
// destroys statics made after the program started, or after the library was
// opened at run time, before this file's unload runs. So the editor factory
// registers an exit hook right after it made an editor that may be kept as
// the measured one: hooks run in reverse order of registration, at exit and
// when the library is closed, so this one runs before the destructors of
// every static the editor's construction made.
//
// Windows: load and unload run inside the loader's notifications (under its
// lock), where no window may be destroyed. The measured editor never has a
// window while it waits in the cache: it is made without one, and the one
// call that gives it a window (DelphiCreateEditor) hands it out, after
// which the cache never destroys it. So destroying it at unload frees
// memory only. Load only stores the window backends' factories; the
// screen's resolution is read when an editor is made (on Linux too, from
// the display $DISPLAY names, if any).
#include <cstdlib>

#include "editor/corvane_edit_form.h"
#include "effect/corvane.h"
#include "host/headless_record.h"
#include "host/registration.h"
#include "platform/fp_mask.h"
#if defined(_WIN32)
#  include "platform/ui/backends/win32_window.h"
#else
#  include "platform/ui/backends/x11_resolution.h"
#  include "platform/ui/backends/x11_window.h"
#endif

namespace {

extern "C" void DestroyMeasuredEditorAtExit() { corvane::DestroyMeasuredEditor(); }

corvane::TEditorWindow* CreateCorvaneEditor() {
  // The face rule of the editor's fonts reads the real resolution.
  corvane::platform::ReadScreenPixelsPerInch();
  corvane::TEditorWindow* editor = corvane::editor::TCorvaneEditForm::Create();
  // Only an editor made before the first measurement can become the
  // measured one; later ones belong to the shell. In a shared object the
  // hook is tied to the object, so closing the library runs it too.
  if (corvane::TheEditorCache().width == -1) std::atexit(&DestroyMeasuredEditorAtExit);
  return editor;
}

__attribute__((constructor)) void CorvaneLibraryLoad() {
  corvane::platform::ApplyFloatingPointMask();
  corvane::RegisterCorvaneEffect(&CreateCorvaneEditor);
  corvane::InstallHeadlessRecord();
#if defined(_WIN32)
  corvane::platform::InstallWin32WindowBackend();
#else
  corvane::platform::InstallX11WindowBackend();
#endif
}

__attribute__((destructor)) void CorvaneLibraryUnload() {
  corvane::platform::ApplyFloatingPointMask();
  corvane::ReleaseRegistration();
}

}  // namespace
