// Root in a directory of another user works as that user: the data files an
// earlier root run left root's are handed over first (regular files with
// one link, never through a link), and the copy command and every file the
// run makes are the owner's. Root in a root-owned directory that others may
// write refuses, touching nothing. Only root can try these.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

constexpr uid_t kGameUser = 12345;  // an id no account has
constexpr gid_t kGameGroup = 12346;

struct Owner {
  uid_t user;
  gid_t group;
  friend bool operator==(const Owner&, const Owner&) = default;
};

Owner ownerOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid};
}

// Every entry of the directory with its owner, e.g. "user.maz 12345:12346".
std::string owners(const TempDir& dir) {
  std::string listing;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    Owner owner = ownerOf(entry.path());
    listing +=
        entry.path().filename().string() + " " + std::to_string(owner.user) + ":" + std::to_string(owner.group) + "\n";
  }
  return listing;
}

// A directory outside the game's, open to the game's user: COMSPEC's
// script there records who runs the copy, then hands it to /bin/sh.
class Tools {
 public:
  Tools() {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    dir.write("shell",
              "#!/bin/sh\necho \"$(id -u) $(id -g) $(id -G)\" > " + (dir / "who").string() + "\nexec /bin/sh \"$@\"\n");
    ::chmod((dir / "shell").c_str(), 0755);
  }

  RunOptions options(bool dry) const {
    RunOptions options = gameRunOptions();
    options.environment["COMSPEC"] = (dir / "shell").string();
    if (dry) options.arguments = {"-n"};
    return options;
  }

  TempDir dir;
};

// The typical game as an earlier root run leaves it in the game user's
// directory: the data files root's, the player files the game's.
void prepareGameOfAnotherUser(const TempDir& game) {
  populateGame(game, GameKind::Typical);
  for (const auto& entry : std::filesystem::directory_iterator(game.path())) {
    std::string name = entry.path().filename();
    if (name.find(".fil") == std::string::npos && name.find("user.") == std::string::npos) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kGameUser, kGameGroup), 0);
    }
  }
  ASSERT_EQ(::chown(game.path().c_str(), kGameUser, kGameGroup), 0);
}

class RunAsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can change its identity";
  }
};

TEST_F(RunAsRoot, InAnotherUsersDirectoryItWorksAsThatUser) {
  TempDir cleanDir;
  populateGame(cleanDir, GameKind::Typical);
  ASSERT_EQ(runNightjob(cleanDir.path(), gameRunOptions()).exitStatus, 0);
  const Snapshot clean = snapshotOf(cleanDir);

  TempDir game;
  prepareGameOfAnotherUser(game);
  const std::string roster = game.read("user.maz");
  Tools tools;
  RunResult result = runNightjob(game.path(), tools.options(false));
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(tools.dir.read("who"), "12345 12346 12346\n");  // no account: no other groups
  EXPECT_EQ(game.read("user.bak"), roster);
  EXPECT_EQ(snapshotOf(game), clean);
  for (const auto& entry : std::filesystem::directory_iterator(game.path())) {
    EXPECT_EQ(ownerOf(entry.path()), (Owner{kGameUser, kGameGroup})) << entry.path();
  }
}

TEST_F(RunAsRoot, ADryRunTakesTheIdentityAndCountsWhatTheHandOverWouldGiveAsTheOwners) {
  TempDir game;
  prepareGameOfAnotherUser(game);
  Tools tools;
  // Root's limit.fil that only root may read: the hand-over would make it
  // the owner's, so the dry run reads it.
  ASSERT_EQ(::chmod((game / "limit.fil").c_str(), 0600), 0);
  const Snapshot before = snapshotOf(game);
  const std::string ownersBefore = owners(game);
  RunResult dry = runNightjob(game.path(), tools.options(true));
  EXPECT_EQ(dry.exitStatus, 0) << dry.out << dry.err;
  EXPECT_EQ(snapshotOf(game), before);
  EXPECT_EQ(owners(game), ownersBefore);

  // With a second link it is not handed over, and the owner cannot read it.
  ASSERT_EQ(::link((game / "limit.fil").c_str(), (tools.dir / "limit.link").c_str()), 0);
  for (bool isDry : {true, false}) {
    SCOPED_TRACE(isDry ? "dry run" : "real run");
    RunResult result = runNightjob(game.path(), tools.options(isDry));
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Path/File access error"))) << result.out;
    EXPECT_EQ(ownerOf(game / "limit.fil"), (Owner{0, 0}));
  }
}

TEST_F(RunAsRoot, ALinkInPlaceOfADataFileIsNeverHandedOver) {
  TempDir game;
  prepareGameOfAnotherUser(game);
  Tools tools;
  tools.dir.write("secret", "root's own");
  ::chmod((tools.dir / "secret").c_str(), 0644);
  std::filesystem::remove(game / "user.bak");
  std::filesystem::create_symlink(tools.dir / "secret", game / "user.bak");
  runNightjob(game.path(), tools.options(false));
  EXPECT_EQ(ownerOf(tools.dir / "secret"), (Owner{0, 0}));
  EXPECT_EQ(tools.dir.read("secret"), "root's own");
}

TEST_F(RunAsRoot, InARootOwnedDirectoryOthersMayWriteItRefuses) {
  struct Case {
    std::filesystem::perms mode;
    bool refused;
  };
  using std::filesystem::perms;
  for (const Case& c : {Case{perms::all, true}, Case{perms::owner_all | perms::group_all, true},
                        Case{perms::all | perms::sticky_bit, true},
                        Case{perms::owner_all | perms::group_read | perms::group_exec, false}}) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<unsigned>(c.mode)) + (dry ? " dry run" : " real run"));
      TempDir game;
      populateGame(game, GameKind::Typical);
      std::filesystem::permissions(game.path(), c.mode);
      const Snapshot before = snapshotOf(game);
      Tools tools;
      RunResult result = runNightjob(game.path(), tools.options(dry));
      if (c.refused) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "nightjob: .: owned by root but writable by others; run it as the game's user\n");
        EXPECT_EQ(snapshotOf(game), before);
        EXPECT_FALSE(tools.dir.exists("who"));
      } else {
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        if (!dry) {
          EXPECT_EQ(tools.dir.read("who").substr(0, 4), "0 0 ");
        }
      }
    }
  }
}

}  // namespace
}  // namespace nightjob::testing
