// A test fixture for tests that need this program's private X server and a
// connection of the shell's own: SetUp starts the server (the test is
// skipped, saying why, when none can start) and opens `shell`. A fixture
// that sets up more calls this SetUp first and returns when it skipped or
// failed.
//
// Threads: the test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/x11_harness.h"

namespace corvane::x11test {

class PrivateXServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!StartPrivateServer(why)) GTEST_SKIP() << why;
    shell = std::make_unique<XClient>();
    ASSERT_NE(shell->Get(), nullptr);
  }
  // True when SetUp skipped the test or failed: the deriving SetUp stops.
  bool NotReady() const { return IsSkipped() || HasFatalFailure(); }

  std::unique_ptr<XClient> shell;
};

}  // namespace corvane::x11test
