/*
 * Checks what writeOnStandardError adds to or changes in a line before it is written. A fake
 * platform supplies the environment and the identity of standard error and collects the output,
 * which each case compares whole. The directory name set by nameTheDirectoryAs is kept outside the
 * platform, so it outlives each case and has to be set or cleared by the tests.
 */
#include "text/standard_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace nightjob::testing {
namespace {

// Standard error on device 5, inode 7, with the environment the test sets;
// what is written there is kept.
class JournalPlatform : public FakePlatform {
 public:
  std::vector<std::string> variables;
  std::string written;

  std::vector<std::string> environment() override { return variables; }
  SysResult fstat(int fd, FileInfo& info) override {
    if (fd != STDERR_FILENO) return FakePlatform::fstat(fd, info);
    info = FileInfo{};
    info.device = 5;
    info.inode = 7;
    return {};
  }
  // Reports the full count as written, so a caller that repeats short writes has nothing left to
  // send.
  SysResult write(int fd, const void* buffer, std::size_t count) override {
    if (fd != STDERR_FILENO) return FakePlatform::write(fd, buffer, count);
    written.append(static_cast<const char*>(buffer), count);
    return {static_cast<long>(count), 0};
  }
};

// The prefix is expected only if JOURNAL_STREAM is exactly the device and inode of standard error,
// 5:7. Swapped numbers, a trailing character or a longer variable name give none. <3> and <4> are
// the syslog levels for error and warning.
TEST(StandardError, BeginsEachLineWithItsPriorityOnlyWhenTheJournalIsStandardError) {
  struct Case {
    std::vector<std::string> variables;
    const char* failure;
    const char* warning;
  };
  const Case cases[] = {
      {{"JOURNAL_STREAM=5:7"}, "<3>", "<4>"}, {{"PATH=/bin", "JOURNAL_STREAM=5:7"}, "<3>", "<4>"},
      {{"JOURNAL_STREAM=5:8"}, "", ""},       {{"JOURNAL_STREAM=7:5"}, "", ""},
      {{"JOURNAL_STREAM=5:7x"}, "", ""},      {{"JOURNAL_STREAM=5:"}, "", ""},
      {{"JOURNAL_STREAM=5"}, "", ""},         {{"JOURNAL_STREAM="}, "", ""},
      {{"JOURNAL_STREAMS=5:7"}, "", ""},      {{}, "", ""},
  };
  nameTheDirectoryAs("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables.empty() ? "none" : c.variables.back());
    // A new platform for each case, so that written starts empty.
    JournalPlatform platform;
    platform.variables = c.variables;
    writeOnStandardError(platform, "nightjob: limit.fil: No such file or directory\n", LinePriority::Failure);
    writeOnStandardError(platform, "nightjob: cannot lock\n", LinePriority::Warning);
    EXPECT_EQ(platform.written, std::string(c.failure) + "nightjob: limit.fil: No such file or directory\n" +
                                    c.warning + "nightjob: cannot lock\n");
  }
}

// Only a dot that stands alone as the name is replaced; "./.x" and "user.maz" stay as they are. In
// the given name a control byte is escaped and a backslash doubled, and an empty name leaves the
// dot in place.
TEST(StandardError, NamesTheDirectoryAsGivenWhereALineNamesIt) {
  struct Case {
    const char* given;
    const char* line;
    const char* written;
  };
  const Case cases[] = {
      {"/srv/maze", "nightjob: .: Permission denied\n", "nightjob: /srv/maze: Permission denied\n"},
      {"../maze/", "nightjob: .: owned by root\n", "nightjob: ../maze/: owned by root\n"},
      {"odd\x1b\\dir", "nightjob: .: x\n", "nightjob: odd\\x1B\\\\dir: x\n"},
      {"/srv/maze", "nightjob: ./.x: y\n", "nightjob: ./.x: y\n"},
      {"/srv/maze", "nightjob: user.maz: missing\n", "nightjob: user.maz: missing\n"},
      {"", "nightjob: .: Permission denied\n", "nightjob: .: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    JournalPlatform platform;
    platform.variables = {"JOURNAL_STREAM=5:7"};
    nameTheDirectoryAs(c.given);
    writeOnStandardError(platform, c.line, LinePriority::Failure);
    EXPECT_EQ(platform.written, std::string("<3>") + c.written);
  }
  // Clears the name so that it does not reach tests run later in the same process.
  nameTheDirectoryAs("");
}

}  // namespace
}  // namespace nightjob::testing
