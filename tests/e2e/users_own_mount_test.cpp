// A FUSE file system shows the owners and modes that the user who mounted
// it says: the game's user can mount its own directory where it shows as
// root's, 0755. Root's run there refuses, `nightjob: .: on a file system
// that uid U mounted; run it as that user`, exit 1, nothing touched: the
// real run, the dry run and --list alike; and a link there is the user's,
// whatever owner it shows. Needs root and a machine where a user may mount
// (FUSE's device open to all); skipped where it cannot mount.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace nightjob::testing {
namespace {

constexpr uid_t kNobody = 65534;  // the game's user

std::optional<std::string> fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// /etc/fuse.conf with user_allow_other for the object's lifetime, as it
// was (or absent) again afterwards: a user's mount with allow_other needs it.
// The tests run at once, so each holds a lock of /etc meanwhile: without it
// one would take another's change for the file as it was, and keep it.
class UsersMayAllowOthers {
 public:
  UsersMayAllowOthers() : lock_(::open("/etc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(lock_, 0);
    EXPECT_EQ(::flock(lock_, LOCK_EX), 0);
    before_ = fileText(kPath);
    // A machine whose file allows it already is left as it is.
    allowed_ = before_ && std::regex_search(*before_, std::regex("(^|\n)user_allow_other(\n|$)"));
    if (!allowed_) std::ofstream(kPath, std::ios::trunc) << before_.value_or("") << "\nuser_allow_other\n";
  }
  ~UsersMayAllowOthers() {
    if (!allowed_ && before_) {
      std::ofstream(kPath, std::ios::trunc) << *before_;
    } else if (!allowed_) {
      std::filesystem::remove(kPath);
    }
    if (lock_ >= 0) ::close(lock_);
  }
  UsersMayAllowOthers(const UsersMayAllowOthers&) = delete;
  UsersMayAllowOthers& operator=(const UsersMayAllowOthers&) = delete;

 private:
  static constexpr const char* kPath = "/etc/fuse.conf";
  int lock_;
  std::optional<std::string> before_;
  bool allowed_ = false;
};

// `source` mounted on `at` by the game's user with bindfs, every entry
// shown as root's with mode 0755; unmounted with the object.
class UsersBindMount {
 public:
  UsersBindMount(const TempDir& source, const TempDir& at) : at_(at.path().string()) {
    UsersMayAllowOthers allowed;
    const std::string uid = std::to_string(kNobody);
    said_ = commandOutput("setpriv --reuid=" + uid + " --regid=" + uid + " --clear-groups " + NIGHTJOB_BINDFS +
                          " -o allow_other --force-user=root --force-group=root --perms=0755 " +
                          shellQuote(source.path().string()) + " " + shellQuote(at_) + " 2>&1");
    std::string table = fileText("/proc/self/mountinfo").value_or("");
    mounted_ = table.find(" " + at_ + " ") != std::string::npos;
  }
  ~UsersBindMount() {
    if (mounted_) {
      EXPECT_EQ(std::system(("umount " + shellQuote(at_)).c_str()), 0);
    }
  }
  UsersBindMount(const UsersBindMount&) = delete;
  UsersBindMount& operator=(const UsersBindMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& said() const { return said_; }

 private:
  std::string at_;
  std::string said_;
  bool mounted_ = false;
};

// The game's typical game, the game's user's, mounted by that user on a
// directory of its own where every entry shows as root's, 0755.
class UsersOwnMount : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root's run refuses";
    populateGame(game, GameKind::Typical);
    // The user's link to a directory of root's, which the mount shows as root's.
    std::filesystem::create_symlink(rootsOwn.path(), game / "games");
    ASSERT_EQ(::lchown((game / "games").c_str(), kNobody, kNobody), 0);
    giveAll(game.path(), kNobody, kNobody);
    giveAll(mountPoint.path(), kNobody, kNobody);
    before = snapshotOf(game);
    mount.emplace(game, mountPoint);
    if (!mount->mounted()) GTEST_SKIP() << "the game's user cannot mount here: " << mount->said();
    ASSERT_EQ(std::filesystem::status(mountPoint.path()).permissions(), std::filesystem::perms(0755));
  }

  TempDir game{Reach::EveryUser};
  TempDir mountPoint{Reach::EveryUser};
  TempDir rootsOwn;
  Snapshot before;
  std::optional<UsersBindMount> mount;  // unmounted before the directories go
};

TEST_F(UsersOwnMount, RootRefusesTheGamesUsersFuseMountWithNothingTouched) {
  for (const std::vector<std::string>& arguments : kEveryKindOfRun) {
    SCOPED_TRACE(kindOfRun(arguments));
    RunOptions options = gameRunOptions();
    options.arguments = arguments;
    RunResult result = runNightjob(mountPoint.path(), options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "nightjob: .: on a file system that uid 65534 (nobody) mounted; run it as that user\n");
  }
  EXPECT_EQ(snapshotOf(game), before);
}

TEST_F(UsersOwnMount, ALinkThereIsTheUsersWhateverOwnerItShows) {
  const std::string path = (mountPoint / "games").string();
  for (const std::vector<std::string>& given : kEveryKindOfRun) {
    SCOPED_TRACE(kindOfRun(given));
    std::vector<std::string> arguments = given;
    arguments.insert(arguments.end(), {"-C", path});
    RunOptions options = gameRunOptions();
    options.arguments = arguments;
    RunResult result = runNightjob(game.path(), options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "nightjob: " + path + ": a link of uid 65534 (nobody) leads to a directory of uid 0 (root)\n");
  }
  EXPECT_EQ(rootsOwn.listing(), "");
  EXPECT_EQ(snapshotOf(game), before);
}

}  // namespace
}  // namespace nightjob::testing
