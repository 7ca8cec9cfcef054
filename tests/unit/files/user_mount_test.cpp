// Root on a FUSE file system refuses unless root mounted it: the user_id=
// of the mount's line in /proc/self/mountinfo, found by the directory's
// device, says who did. The platform here reports a FUSE file system and
// the mount table the test gives, and root as the effective user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "failure_of.h"
#include "fake_platform.h"
#include "files/owners_identity.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// A line of the table for the device MAJOR:MINOR, of type `type` and with
// the file system's options `options`.
std::string mountLine(const std::string& device, const std::string& type, const std::string& options) {
  // The fields between the mount options and the lone hyphen vary in number, here shared and
  // master, so the type and the options holding user_id= have to be found from the hyphen. The
  // mount point carries an escaped space, as the kernel writes it.
  return "611 29 " + device + " / /home/maze/game\\040dir rw,nosuid,nodev,relatime shared:310 master:2 - " + type +
         " /home/maze/image " + options + "\n";
}

// An ordinary disk's line, of another device and without user_id=, which the search has to pass
// over.
const std::string kSystem = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";

// Answers the questions about user, account, file system and mount table from values fixed by the
// test, so the check runs as if by root without needing root.
class MountedPlatform final : public FakePlatform {
 public:
  MountedPlatform(bool fuse, std::string table, int error) : fuse_(fuse), table_(std::move(table)), error_(error) {}

  uid_t effectiveUser() override { return 0; }
  // Only uid 1000 has an account, maze's.
  SysResult findAccount(uid_t user, Account& account) override {
    // A value of 0 without an error means that no such account exists. The refusal for uid 64999
    // therefore shows the number alone, while uid 1000 gets its name in brackets.
    account = Account{};
    if (user != 1000) return {0, 0};
    account.name = "maze";
    return {1, 0};
  }
  SysResult onFuseFileSystem(int) override { return {fuse_ ? 1 : 0, 0}; }
  SysResult readMountTable(std::string& table) override {
    // Counted before the error is looked at, so a failed read counts too.
    ++tableReads;
    table = table_;
    if (error_ != 0) return {-1, error_};
    return {static_cast<long>(table.size()), 0};
  }

  // Lets the test prove that the table is consulted once on a FUSE file system and not at all
  // elsewhere.
  int tableReads = 0;

 private:
  bool fuse_;
  std::string table_;
  int error_;
};

// Each case pairs a mount table with the exact refusal expected. When the table cannot be read, or
// names no user for the device, root is refused as well: not knowing who mounted it counts against
// going on.
TEST(UsersOwnMount, RootRefusesAFuseMountOfAnotherUserOrOneTheTableCannotTell) {
  struct Case {
    const char* what;
    bool fuse;
    std::string table;
    int error;
    // Varied to show that the owner does not decide: a FUSE file system may present any owner it
    // likes, so only the mount's user counts.
    uid_t owner;  // of the directory, as the file system shows it
    // Empty when the identity is to be taken without a refusal.
    std::optional<std::string> refusal;
  };
  const std::string bindfs = mountLine("0:51", "fuse.bindfs", "rw,user_id=1000,group_id=1000,allow_other");
  const Case cases[] = {
      {"the user's bindfs showing a directory of root's", true, kSystem + bindfs, 0, 0,
       ".: on a file system that uid 1000 (maze) mounted; run it as that user"},
      {"the user's fuse2fs showing the user's own directory", true,
       mountLine("0:51", "fuseblk", "rw,user_id=1000,group_id=1000,default_permissions"), 0, 1000,
       ".: on a file system that uid 1000 (maze) mounted; run it as that user"},
      {"a plain fuse type", true, mountLine("0:51", "fuse", "rw,user_id=64999,group_id=0"), 0, 0,
       ".: on a file system that uid 64999 mounted; run it as that user"},
      {"root's own mount, beside a user's of another device", true,
       mountLine("0:50", "fuse.sshfs", "rw,user_id=1000,group_id=1000") +
           mountLine("0:51", "fuse.sshfs", "rw,user_id=0,group_id=0,allow_other"),
       0, 0, std::nullopt},
      {"no line of its device", true, kSystem + mountLine("0:52", "fuse.bindfs", "rw,user_id=0"), 0, 0,
       ".: on a FUSE file system whose mount /proc/self/mountinfo does not tell (no line of its device names a "
       "user); run it as the game's user"},
      {"its line names no user", true, mountLine("0:51", "fuse.bindfs", "rw,user_id=,group_id=0"), 0, 0,
       ".: on a FUSE file system whose mount /proc/self/mountinfo does not tell (no line of its device names a "
       "user); run it as the game's user"},
      {"a table larger than the bound", true, kSystem, EFBIG, 0,
       ".: on a FUSE file system whose mount /proc/self/mountinfo does not tell (more than 4194304 bytes); run it "
       "as the game's user"},
      {"no table to read", true, "", ENOENT, 0,
       ".: on a FUSE file system whose mount /proc/self/mountinfo does not tell (No such file or directory); run "
       "it as the game's user"},
      {"no FUSE file system, whatever the table says", false, bindfs, 0, 0, std::nullopt},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MountedPlatform platform(c.fuse, c.table, c.error);
    // The descriptor is a real one on the temporary directory, but the facts about it are made up
    // below.
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FileInfo info;
    info.type = EntryType::Directory;
    info.owner = c.owner;
    info.mode = 0755;
    // Device 0:51 is the one whose line must be found; lines for 0:50 and 0:52 in the table belong
    // to other mounts.
    info.device = makedev(0, 51);
    EnteredDirectory working(OpenFile(posixPlatform(), fd), info);
    std::optional<RunFailure> refusal =
        refusalRaisedBy([&] { takeDirectoryOwnersIdentity(platform, working, RootsFiles::Kept); });
    if (c.refusal) {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->refusalMessage(), *c.refusal);
      EXPECT_EQ(refusal->refusalStatus(), 1);
    } else {
      EXPECT_FALSE(refusal.has_value()) << refusal->refusalMessage();
    }
    // In the last case the table would name uid 1000, yet it is not even read, because the file
    // system is not FUSE.
    EXPECT_EQ(platform.tableReads, c.fuse ? 1 : 0);
  }
}

// Checks the real reader against the running kernel: the returned value is the byte count, and the
// closing newline shows that the last line was not cut short.
TEST(UsersOwnMount, TheTableOfTheRunningSystemIsReadWhole) {
  std::string table;
  SysResult read = posixPlatform().readMountTable(table);
  if (read.error == ENOENT) GTEST_SKIP() << "no /proc here";
  ASSERT_FALSE(read.failed()) << read.error;
  EXPECT_EQ(static_cast<std::size_t>(read.value), table.size());
  EXPECT_TRUE(table.ends_with("\n"));
  EXPECT_NE(table.find(" - "), std::string::npos);
}

}  // namespace
}  // namespace nightjob::testing
