// Load and unload of the shared library: the floating-point mask, then the
// registration of the one effect with its editor and the window backend
// for shells' native windows (X11); at unload the registration is released.
//
// Teardown order: a measured editor waiting in the cache must be destroyed
// before the statics it uses (the face plate, the fonts), and the runtime
// destroys statics made after the program started, or after the library was
// opened at run time, before this file's unload runs. So the editor factory
// registers an exit hook right after it made an editor that may be kept as
// the measured one: hooks run in reverse order of registration, at exit and
// when the library is closed, so this one runs before the destructors of
// every static the editor's construction made.
#include <cstdlib>

#include "editor/corvane_edit_form.h"
#include "effect/corvane.h"
#include "host/registration.h"
#include "platform/fp_mask.h"
#include "platform/ui/x11_window.h"

namespace {

extern "C" void DestroyMeasuredEditorAtExit() { corvane::DestroyMeasuredEditor(); }

corvane::TEditorWindow* CreateCorvaneEditor() {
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
  corvane::platform::InstallX11WindowBackend();
}

__attribute__((destructor)) void CorvaneLibraryUnload() {
  corvane::platform::ApplyFloatingPointMask();
  corvane::ReleaseRegistration();
}

}  // namespace
