// A run started with a standard stream closed (`nightjob >&-`) works as one
// with that stream on /dev/null: no file it opens takes the stream's
// number, and the shell it starts finds all three streams open. On the real
// clock: a preloaded fake clock would take the lowest free descriptor first
// and hide the fault.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <ctime>
#include <string>

#include "data_files.h"
#include "game_directory.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[11];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// A game whose players were last on today or decades ago, so the real
// clock removes the same ones on any day; COMSPEC records the streams the
// shell finds, in `record`, then copies.
void prepare(const TempDir& dir, const TempDir& tools) {
  dir.write("limit.fil", "30\r\n");
  dir.write("daily2.fil", dailyFile("02-18-1996", "7", "12", "55", "81"));
  dir.write("user.maz", rosterOfSlots({{1, rosterRecord("Stays", today())},
                                       {2, rosterRecord("Gone", "01-01-1990")},
                                       {5, rosterRecord("Stays too", today())},
                                       {9, rosterRecord("Long gone", "06-30-1985")}},
                                      today()));
  for (const char* name : {"1_1.maz", "1.plr", "2_1.maz", "2_2.maz", "2.plr", "5_1.maz", "9.plr"}) {
    dir.write(name, std::string("player file ") + name);
  }
  dir.write("user.bak", "an older backup");
  tools.write("shell",
              "#!/bin/sh\nstreams=$(for n in 0 1 2; do readlink /proc/$$/fd/$n || echo closed; done)\n"
              "printf '%s\\n' \"$streams\" > " +
                  (tools / "record").string() + "\nexec /bin/sh \"$@\"\n");
  ::chmod((tools / "shell").c_str(), 0755);
}

// Runs the program in `dir` with every standard stream on /dev/null but
// `closed`, which is closed (none when -1); gives the exit status.
int runWithStreams(const TempDir& dir, const TempDir& tools, int closed) {
  std::string shell = (tools / "shell").string();
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
    if (closed >= 0) ::close(closed);
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    ::setenv("COMSPEC", shell.c_str(), 1);
    ::execl(NIGHTJOB_BINARY, NIGHTJOB_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// daily2.fil without the three positions it re-rolls.
std::string withoutPositions(const std::string& daily) {
  std::size_t second = daily.find("\r\n");
  std::size_t third = second == std::string::npos ? second : daily.find("\r\n", second + 2);
  return daily.substr(0, third);
}

TEST(ClosedStandardStreams, EachClosedStreamWorksAsOneOnDevNull) {
  TempDir nullDir, nullTools;
  prepare(nullDir, nullTools);
  ASSERT_EQ(runWithStreams(nullDir, nullTools, -1), 0);
  Snapshot expected = snapshotOf(nullDir);
  expected["daily2.fil"] = withoutPositions(expected["daily2.fil"]);
  ASSERT_EQ(expected.count("2_1.maz"), 0u);
  ASSERT_EQ(expected.count("1_1.maz"), 1u);

  for (int closed : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
    TempDir dir, tools;
    prepare(dir, tools);
    EXPECT_EQ(runWithStreams(dir, tools, closed), 0);
    Snapshot now = snapshotOf(dir);
    now["daily2.fil"] = withoutPositions(now["daily2.fil"]);
    EXPECT_EQ(now, expected);
    EXPECT_EQ(tools.read("record"), "/dev/null\n/dev/null\n/dev/null\n");
  }
}

}  // namespace
}  // namespace nightjob::testing
