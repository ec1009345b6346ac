// Load and unload of the shared library: the floating-point mask, then the
// registration of the one effect with its editor; at unload the
// registration is released.
#include "editor/corvane_edit_form.h"
#include "effect/corvane.h"
#include "host/registration.h"
#include "platform/fp_mask.h"

namespace {

__attribute__((constructor)) void CorvaneLibraryLoad() {
  corvane::platform::ApplyFloatingPointMask();
  corvane::RegisterCorvaneEffect(&corvane::editor::TCorvaneEditForm::Create);
}

__attribute__((destructor)) void CorvaneLibraryUnload() {
  corvane::platform::ApplyFloatingPointMask();
  corvane::ReleaseRegistration();
}

}  // namespace
