/*
 * Checks that presenceProbe answers 0 for an entry that exists, be it a file or a directory, and
 * -1 for one that does not, and that a lookup the system fails is raised instead. Most names are
 * passed with a closing NUL byte, which withNul adds.
 */
#include "files/presence_probe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "failure_of.h"
#include "fault_platform.h"
#include "in_directory.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// The NUL is a real character of the string and counts in its size, unlike the terminator behind
// c_str().
std::string withNul(std::string_view name) { return std::string(name) + '\0'; }

class PresenceProbeTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Members are built in the order declared: this one needs the path of dir, and directory needs
  // platform.
  InDirectory inside{dir.path()};
  FaultPlatform platform;
  Directory directory{platform};
};

TEST_F(PresenceProbeTest, AnswersForEveryKindOfEntryWhateverTheCase) {
  dir.write("User.Maz", "");
  std::filesystem::create_directory(dir / "DAILY2.FIL");
  EXPECT_EQ(presenceProbe(directory, withNul("user.maz")), 0);
  EXPECT_EQ(presenceProbe(directory, withNul("USER.MAZ")), 0);
  EXPECT_EQ(presenceProbe(directory, withNul("daily2.fil")), 0);
  EXPECT_EQ(presenceProbe(directory, withNul("limit.fil")), -1);
  // A missing directory on the way is plain absence too, not a "Path not found" failure.
  EXPECT_EQ(presenceProbe(directory, withNul("none/limit.fil")), -1);
}

// A name that name resolution refuses names no entry: -1, without asking
// the system and without a failure.
TEST_F(PresenceProbeTest, AnswersAbsentForNamesThatResolutionRefuses) {
  dir.write(".hidden", "");
  for (const char* name : {"", ".hidden", "a+b", "5_*.*", "c:user.maz", "a//b"}) {
    EXPECT_EQ(presenceProbe(directory, withNul(name)), -1) << name;
  }
  EXPECT_EQ(presenceProbe(directory, ""), -1);
  EXPECT_EQ(platform.count("lstat"), 0);
}

TEST_F(PresenceProbeTest, ALookupThatFailsRaisesRatherThanAnsweringAbsent) {
  platform.failCall("lstat", EIO, 0);
  // Answering -1 here would let a caller take a name it could not look up for a free one.
  EXPECT_EQ(failureOf([&] { presenceProbe(directory, withNul("user.maz")); }), "Device I/O error");
}

}  // namespace
}  // namespace nightjob::testing
