// The registration check on Windows: with nothing registered it shows the
// modal message box "You have not called RegisterEffect" and, once the box
// is dismissed, the process ends with exit code 1. The check runs in a probe
// program of its own (it ends its process); this test finds the box among
// the probe's windows, reads it, answers it and collects the exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "host/registration.h"

namespace {

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM argument) {
  auto* search = reinterpret_cast<Search*>(argument);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (owner == search->process && std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

std::string ProbePath() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string here(path, length);
  return here.substr(0, here.find_last_of("\\/") + 1) + "corvane_registration_probe.exe";
}

// The probe's process, ended by force if a check fails while it runs.
struct ProbeProcess {
  PROCESS_INFORMATION info{};
  ~ProbeProcess() {
    if (info.hProcess == nullptr) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 99);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
};

}  // namespace

TEST(RegistrationCheck, ShowsTheModalMessageAndEndsTheProcessWithCodeOne) {
  // The quoted path, put together piece by piece (GCC 12 warns wrongly
  // about overlapping copies in a chained concatenation here).
  std::string command(1, '"');
  command.append(ProbePath()).push_back('"');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  ProbeProcess process;
  PROCESS_INFORMATION& probe = process.info;
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &probe))
      << "cannot start " << command;

  Search search{probe.dwProcessId, nullptr};
  for (int tries = 0; tries < 300 && search.found == nullptr; ++tries) {
    EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(100);
  }
  ASSERT_NE(search.found, nullptr) << "the probe showed no message box";
  // Modal: the probe waits for the answer.
  EXPECT_EQ(WaitForSingleObject(probe.hProcess, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  char text[256] = {};
  GetDlgItemTextA(search.found, 0xFFFF, text, sizeof text);  // the message box's text control
  EXPECT_STREQ(text, corvane::kNotRegisteredMessage);

  PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitForSingleObject(probe.hProcess, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 0;
  GetExitCodeProcess(probe.hProcess, &code);
  EXPECT_EQ(code, 1u);
}
