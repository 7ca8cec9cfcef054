#include "files/checked_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "failure_of.h"
#include "fake_platform.h"
#include "in_directory.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kDaemon = 1;

// Renames the game user's link over `name` right after the walk's first
// look at it, as a user racing the walk would: what the walk then reads is
// that user's link, not the one it looked at.
class SwappingPlatform final : public FakePlatform {
 public:
  SwappingPlatform(std::string name, std::filesystem::path replacement, std::filesystem::path at)
      : name_(std::move(name)), replacement_(std::move(replacement)), at_(std::move(at)) {}

  SysResult lstatAt(int directory, const std::string& name, FileInfo& info) override {
    SysResult looked = FakePlatform::lstatAt(directory, name, info);
    if (name == name_ && !swapped_) {
      swapped_ = true;
      std::filesystem::rename(replacement_, at_);
    }
    return looked;
  }

 private:
  std::string name_;
  std::filesystem::path replacement_;
  std::filesystem::path at_;
  bool swapped_ = false;
};

TEST(LinkCheckedWalk, ALinkRenamedOverTheOneLookedAtIsJudgedByItsOwnOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes links of other owners";
  TempDir home;
  TempDir rootsOwn;
  TempDir elsewhere;
  ASSERT_EQ(::chown(elsewhere.path().c_str(), kDaemon, kDaemon), 0);
  // Root's own link, which may be followed, and the game user's link to
  // another user's directory, waiting beside it.
  std::filesystem::create_symlink(rootsOwn.path(), home / "game");
  std::filesystem::create_symlink(elsewhere.path(), home / ".swap");
  ASSERT_EQ(::lchown((home / ".swap").c_str(), kNobody, kNobody), 0);

  InDirectory restored{home.path()};
  SwappingPlatform platform("game", home / ".swap", home / "game");
  const std::string path = (home / "game").string();
  std::optional<RunFailure> refusal = refusalRaisedBy([&] { enterThroughCheckedLinks(platform, path); });
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->refusalMessage(), path + ": a link of uid 65534 (nobody) leads to a directory of uid 1 (daemon)");
  EXPECT_EQ(refusal->refusalStatus(), 2);
  EXPECT_EQ(std::filesystem::current_path(), home.path());
}

// Every file system here a FUSE mount of the game's user, or one whose
// mount the table does not show.
class UsersMountPlatform final : public FakePlatform {
 public:
  explicit UsersMountPlatform(std::string table) : table_(std::move(table)) {}

  SysResult onFuseFileSystem(int) override { return {1, 0}; }
  SysResult readMountTable(std::string& table) override {
    table = table_;
    return {static_cast<long>(table.size()), 0};
  }

 private:
  std::string table_;
};

TEST(LinkCheckedWalk, ALinkOnAUsersFuseMountIsThatUsersWhateverOwnerItShows) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes links of root's";
  TempDir rootsLinks;  // root's, 0700: a link of root's there is root's own
  TempDir rootsOwn;
  std::filesystem::create_symlink(rootsOwn.path(), rootsLinks / "game");
  struct stat st {};
  ASSERT_EQ(::stat(rootsLinks.path().c_str(), &st), 0);
  const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  struct Case {
    std::string table;
    std::string reason;
  };
  const Case cases[] = {
      {"40 1 " + device + " / /tmp rw - fuse.bindfs /home/maze/tmp rw,user_id=65534,group_id=65534,allow_other\n",
       "a link of uid 65534 (nobody) leads to a directory of uid 0 (root)"},
      {"40 1 " + device + " / /tmp rw - ext4 /dev/sda1 rw\n",
       "on a FUSE file system whose mount /proc/self/mountinfo does not tell (no line of its device names a user)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    InDirectory restored{rootsLinks.path()};
    UsersMountPlatform platform(c.table);
    const std::string path = (rootsLinks / "game").string();
    std::optional<RunFailure> refusal = refusalRaisedBy([&] { enterThroughCheckedLinks(platform, path); });
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->refusalMessage(), path + ": " + c.reason);
    EXPECT_EQ(std::filesystem::current_path(), rootsLinks.path());
  }
}

}  // namespace
}  // namespace nightjob::testing
