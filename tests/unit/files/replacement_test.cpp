// A new file moved into place only while its name is free, over a platform
// that can fail each of the calls the move may take: the exclusive rename,
// the hard link and the old name's removal, the lookup and plain rename.
#include "files/replacement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "directory_fixture.h"
#include "failure_of.h"
#include "files/file_channel.h"
#include "files/text_file.h"

namespace nightjob {
namespace {

using testing::DirectoryFixture;
using testing::failureNumberOf;

// Each call named fails once, with that errno, as the move makes it.
using Faults = std::vector<std::pair<std::string, int>>;

struct MoveCase {
  std::string what;
  Faults faults;
  std::vector<std::string> calls;        // the calls the move makes, in order
  std::optional<FailureNumber> failure;  // none: the new file is in place
};

class ReplacementTest : public DirectoryFixture {
 protected:
  ~ReplacementTest() override { channel.abandon(platform); }

  // Writes "new" as a file that must not replace one, fails the calls
  // named as the file is moved into place, and gives the calls the move
  // made and the failure it raised.
  std::pair<std::vector<std::string>, std::optional<FailureNumber>> moveNew(const Faults& faults) {
    file.createReplacement("daily2.fil", Replacement::OnlyIfAbsent);
    file.writeText("new");
    for (const auto& [call, error] : faults) platform.failCall(call, error);
    std::size_t start = platform.calls.size();
    std::optional<FailureNumber> failure = failureNumberOf([&] { file.close(); });
    static const std::set<std::string> moves{"renameExclusive", "link", "unlink", "lstat", "rename"};
    std::vector<std::string> made;
    for (std::size_t i = start; i < platform.calls.size(); ++i)
      if (moves.contains(platform.calls[i].name)) made.push_back(platform.calls[i].name);
    return {made, failure};
  }

  FileChannel channel;
  TextFile file{platform, directory, channel};
};

TEST_F(ReplacementTest, EachKindOfFileSystemGetsTheMoveItCanMake) {
  std::vector<MoveCase> cases = {
      {"exclusive rename", {}, {"renameExclusive"}, std::nullopt},
      {"no exclusive rename: a link, then the old name goes",
       {{"renameExclusive", EINVAL}},
       {"renameExclusive", "link", "unlink"},
       std::nullopt},
      {"no renameat2 at all", {{"renameExclusive", ENOSYS}}, {"renameExclusive", "link", "unlink"}, std::nullopt},
  };
  // exFAT, some FUSE mounts, a system without the call, sshfs: a lookup, then a rename.
  for (int refusal : {EPERM, EOPNOTSUPP, ENOSYS, EACCES}) {
    cases.push_back({"no hard links: errno " + std::to_string(refusal),
                     {{"renameExclusive", EINVAL}, {"link", refusal}},
                     {"renameExclusive", "link", "lstat", "rename"},
                     std::nullopt});
  }
  for (const MoveCase& one : cases) {
    SCOPED_TRACE(one.what);
    auto [calls, failure] = moveNew(one.faults);
    EXPECT_EQ(calls, one.calls);
    EXPECT_EQ(failure, one.failure);
    EXPECT_EQ(dir.listing(), "daily2.fil\n");
    EXPECT_EQ(dir.read("daily2.fil"), "new");
    std::filesystem::remove(dir / "daily2.fil");
  }
}

TEST_F(ReplacementTest, OtherRefusalsEndTheMoveAndLeaveNoTemporaryFile) {
  const std::vector<MoveCase> cases = {
      // Only a file system without the call falls back from it.
      {"exclusive rename refused",
       {{"renameExclusive", EPERM}},
       {"renameExclusive", "unlink"},
       FailureNumber::PathFileAccessError},
      {"exclusive rename fails",
       {{"renameExclusive", EIO}},
       {"renameExclusive", "unlink"},
       FailureNumber::DeviceIOError},
      {"link fails",
       {{"renameExclusive", EINVAL}, {"link", EIO}},
       {"renameExclusive", "link", "unlink"},
       FailureNumber::DeviceIOError},
      {"link finds no room",
       {{"renameExclusive", EINVAL}, {"link", EMLINK}},
       {"renameExclusive", "link", "unlink"},
       FailureNumber::TooManyFiles},
      {"lookup fails",
       {{"renameExclusive", EINVAL}, {"link", EPERM}, {"lstat", EIO}},
       {"renameExclusive", "link", "lstat", "unlink"},
       FailureNumber::DeviceIOError},
      {"lookup finds no directory",
       {{"renameExclusive", EINVAL}, {"link", EPERM}, {"lstat", ENOTDIR}},
       {"renameExclusive", "link", "lstat", "unlink"},
       FailureNumber::PathNotFound},
      {"rename after the lookup fails",
       {{"renameExclusive", EINVAL}, {"link", EPERM}, {"rename", EROFS}},
       {"renameExclusive", "link", "lstat", "rename", "unlink"},
       FailureNumber::PermissionDenied},
  };
  for (const MoveCase& one : cases) {
    SCOPED_TRACE(one.what);
    auto [calls, failure] = moveNew(one.faults);
    EXPECT_EQ(calls, one.calls);
    EXPECT_EQ(failure, one.failure);
    EXPECT_FALSE(channel.isOpen());
    EXPECT_EQ(dir.listing(), "");
  }
}

TEST_F(ReplacementTest, AnExistingFileIsKeptAtEachLevelOfTheMove) {
  const std::vector<MoveCase> cases = {
      {"exclusive rename", {}, {"renameExclusive", "unlink"}, FailureNumber::PathFileAccessError},
      {"link",
       {{"renameExclusive", EINVAL}},
       {"renameExclusive", "link", "unlink"},
       FailureNumber::PathFileAccessError},
      {"lookup",
       {{"renameExclusive", EINVAL}, {"link", EPERM}},
       {"renameExclusive", "link", "lstat", "unlink"},
       FailureNumber::PathFileAccessError},
  };
  for (const MoveCase& one : cases) {
    SCOPED_TRACE(one.what);
    dir.write("daily2.fil", "old");
    auto [calls, failure] = moveNew(one.faults);
    EXPECT_EQ(calls, one.calls);
    EXPECT_EQ(failure, one.failure);
    EXPECT_EQ(dir.listing(), "daily2.fil\n");
    EXPECT_EQ(dir.read("daily2.fil"), "old");
  }
}

TEST_F(ReplacementTest, AFailedRemovalOfTheOldNameAfterTheLinkIsTheMovesFailure) {
  // The new file is in place by its link; the temporary name is removed
  // once more as the move fails, and the failure is told all the same.
  auto [calls, failure] = moveNew({{"renameExclusive", EINVAL}, {"unlink", EIO}});
  EXPECT_EQ(calls, (std::vector<std::string>{"renameExclusive", "link", "unlink", "unlink"}));
  EXPECT_EQ(failure, FailureNumber::DeviceIOError);
  EXPECT_EQ(dir.listing(), "daily2.fil\n");
  EXPECT_EQ(dir.read("daily2.fil"), "new");
}

}  // namespace
}  // namespace nightjob
