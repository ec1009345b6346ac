// A program with the host interface but no registration: it makes the
// registration check, which must show its message box and end the process
// with exit code 1. Returning from the check ends it with 0 instead.
#include "host/registration.h"

int main() {
  corvane::CheckRegistered();
  return 0;
}
