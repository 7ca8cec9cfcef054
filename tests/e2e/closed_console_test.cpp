// A console reader that goes away (a pipe closed early) must not stop the
// run half way: the run completes and its files are whole, and it says at
// its end that console lines were lost.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "data_files.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

TEST(ClosedConsole, RunCompletesWhenNobodyReadsItsOutput) {
  TempDir dir;
  dir.write("limit.fil", "30\r\n");
  dir.write("user.maz", roster({rosterRecord("Gone", "01-01-1995")}));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // every console write now meets a broken pipe
  TempDir capture;
  std::string errPath = (capture / "err").string();
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    ::execl(NIGHTJOB_BINARY, NIGHTJOB_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(capture.read("err"),
            std::string("nightjob: standard output: ") + std::strerror(EPIPE) + "; console lines were lost\n");
  EXPECT_EQ(dir.read("user.maz").substr(0, 4), "None");
  EXPECT_EQ(dir.read("user.bak").substr(0, 4), "Gone");
  std::string daily = dir.read("daily2.fil");
  EXPECT_EQ(std::count(daily.begin(), daily.end(), '\n'), 5) << daily;
}

}  // namespace
}  // namespace nightjob::testing
