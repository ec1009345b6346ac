// Load and unload of the shared library: the floating-point mask, then the
// registration of the one effect; at unload the registration is released.
#include "effect/corvane.h"
#include "host/registration.h"
#include "platform/fp_mask.h"

namespace {

__attribute__((constructor)) void CorvaneLibraryLoad() {
  corvane::platform::ApplyFloatingPointMask();
  corvane::RegisterCorvaneEffect();
}

__attribute__((destructor)) void CorvaneLibraryUnload() {
  corvane::platform::ApplyFloatingPointMask();
  corvane::ReleaseRegistration();
}

}  // namespace
