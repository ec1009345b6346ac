// The library's teardown, however a shell loads and leaves it: opened at
// run time and left open at exit (the runtime then destroys the library's
// statics before the library's own unload runs), opened and closed again
// (unload first, then the statics), and linked (statics made after start-up
// go before the unload). In every case, with a measured editor waiting in
// the cache, the program ends cleanly: under the sanitizers any access to
// something already destroyed is reported and fails the probe.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ProbeCase {
  const char* name;
  std::vector<std::string> args;  // "@" is the library's path
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class Teardown : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Teardown, EndsCleanly) {
  const char* library = std::getenv("CORVANE_LIBRARY");
  ASSERT_NE(library, nullptr);
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(a == "@" ? library : a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  char errName[] = "/tmp/corvane-teardown-XXXXXX";
  const int err = ::mkstemp(errName);
  ASSERT_GE(err, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(err);
  std::ifstream in(errName);
  std::stringstream text;
  text << in.rdbuf();
  ::unlink(errName);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  EXPECT_EQ(text.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Shells, Teardown,
    ::testing::Values(ProbeCase{"opened_and_left_open", {CORVANE_TEARDOWN_PROBE, "@"}},
                      ProbeCase{"opened_and_closed", {CORVANE_TEARDOWN_PROBE, "@", "close"}},
                      ProbeCase{"linked", {CORVANE_TEARDOWN_PROBE_LINKED}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
