// A console reader that goes away (a pipe closed early) must not stop the
// run half way: the run completes and its files are whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    ::execl(NIGHTJOB_BINARY, NIGHTJOB_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.read("user.maz").substr(0, 4), "None");
  EXPECT_EQ(dir.read("user.bak").substr(0, 4), "Gone");
  std::string daily = dir.read("daily2.fil");
  EXPECT_EQ(std::count(daily.begin(), daily.end(), '\n'), 5) << daily;
}

}  // namespace
}  // namespace nightjob::testing
