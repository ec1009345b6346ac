#include "platform/fatal_message.h"

#include <windows.h>

namespace corvane::platform {

void ShowMessageAndExit(const char* text, int exitCode) {
  // Task-modal: no owner window is known here, so every top-level window
  // of the calling thread waits for the box.
  MessageBoxA(nullptr, text, "CorvaneX20", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace corvane::platform
