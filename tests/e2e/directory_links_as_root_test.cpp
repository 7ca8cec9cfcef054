// Root enters -C's directory one entry at a time: a symbolic link on the way
// is followed only when it is root's own (root's, with one link, in a
// directory only root may write) or its owner also owns the directory it
// leads to, so the game's user, who may rename entries in its own home and
// plant there a hard link of a link of root's, cannot send root into root's
// directories or into another user's. Any other link is "nightjob: DIR: a
// link of uid U (NAME) leads to a directory of uid V (NAME)", each uid with
// its account's name where one has it, exit 2, nothing touched. Only root
// can try these.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

constexpr uid_t kNobody = 65534;  // the game's user
constexpr uid_t kDaemon = 1;      // another user

// The game user's home, its game, a directory of root's, another user's
// home that only that user may open, and a directory only root may write,
// for root's own links; links are made in the home unless said otherwise.
class Directories {
 public:
  Directories() {
    populateGame(game, GameKind::Typical);
    giveAll(game.path(), kNobody, kNobody);
    giveAll(home.path(), kNobody, kNobody);
    giveAll(elsewhere.path(), kDaemon, kDaemon);
    std::filesystem::permissions(elsewhere.path(), std::filesystem::perms::owner_all);
    std::filesystem::create_directory(rootsOwn / "game");
    giveAll(rootsOwn / "game", kNobody, kNobody);
  }

  // A link in the home, owned by `owner`, to `target`.
  std::filesystem::path link(const std::string& name, const std::filesystem::path& target, uid_t owner) const {
    return linkIn(home, name, target, owner);
  }

  // A link in `dir`, owned by `owner`, to `target`.
  static std::filesystem::path linkIn(const TempDir& dir, const std::string& name, const std::filesystem::path& target,
                                      uid_t owner) {
    std::filesystem::path made = dir / name;
    std::filesystem::create_symlink(target, made);
    EXPECT_EQ(::lchown(made.c_str(), owner, owner), 0);
    return made;
  }

  // A second name in the home of the link `link`, the link itself (linkat
  // without following it), as a user may plant one where the kernel's
  // protected_hardlinks is off.
  std::filesystem::path hardLink(const std::string& name, const std::filesystem::path& link) const {
    std::filesystem::path made = home / name;
    EXPECT_EQ(::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, made.c_str(), 0), 0);
    return made;
  }

  TempDir home;
  TempDir game;
  TempDir rootsOwn;
  TempDir elsewhere;
  TempDir rootsLinks;
};

class DirectoryLinksAsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root walks -C's path itself";
  }
};

TEST_F(DirectoryLinksAsRoot, ALinkToADirectoryOfAnotherOwnerIsRefusedWithNothingTouched) {
  struct Case {
    const char* what;
    // Makes the links and gives the -C path.
    std::function<std::filesystem::path(const Directories&)> path;
    std::string reason;
  };
  const Case cases[] = {
      {"the game's user's link to a directory of root's",
       [](const Directories& d) { return d.link("game", d.rootsOwn.path(), kNobody); },
       "a link of uid 65534 (nobody) leads to a directory of uid 0 (root)"},
      {"the game's user's link to another user's closed home",
       [](const Directories& d) { return d.link("game", d.elsewhere.path(), kNobody); },
       "a link of uid 65534 (nobody) leads to a directory of uid 1 (daemon)"},
      {"a link on the way, to root's directory holding a game of the user's",
       [](const Directories& d) { return d.link("games", d.rootsOwn.path(), kNobody) / "game"; },
       "a link of uid 65534 (nobody) leads to a directory of uid 0 (root)"},
      {"root's link to the user's link to another user's home: each checked on its own",
       [](const Directories& d) {
         d.link("inner", d.elsewhere.path(), kNobody);
         return d.link("outer", "inner", 0);
       },
       "a link of uid 65534 (nobody) leads to a directory of uid 1 (daemon)"},
      {"a link of a uid that no account has: the uid alone",
       [](const Directories& d) { return d.link("game", d.rootsOwn.path(), orphanUid()); },
       "a link of uid " + std::to_string(orphanUid()) + " leads to a directory of uid 0 (root)"},
      {"a dangling link, as chdir says it", [](const Directories& d) { return d.link("game", "nowhere", kNobody); },
       "No such file or directory"},
      {"a hard link of root's own link to root's directory, planted in the home",
       [](const Directories& d) {
         return d.hardLink("game", Directories::linkIn(d.rootsLinks, "games", d.rootsOwn.path(), 0));
       },
       "a link of uid 0 (root) leads to a directory of uid 0 (root)"},
      {"root's link where only root may write, with a second name planted in the home",
       [](const Directories& d) {
         std::filesystem::path link = Directories::linkIn(d.rootsLinks, "games", d.rootsOwn.path(), 0);
         d.hardLink("planted", link);
         return link;
       },
       "a link of uid 0 (root) leads to a directory of uid 0 (root)"},
      {"root's link to root's directory, in a directory of root's that its group may write",
       [](const Directories& d) {
         ::chmod(d.rootsLinks.path().c_str(), 0775);
         return Directories::linkIn(d.rootsLinks, "games", d.rootsOwn.path(), 0);
       },
       "a link of uid 0 (root) leads to a directory of uid 0 (root)"},
      {"root's link to the game, in a directory of root's that others may write: as a user's link",
       [](const Directories& d) {
         ::chmod(d.rootsLinks.path().c_str(), 01777);
         return Directories::linkIn(d.rootsLinks, "game", d.game.path(), 0);
       },
       "a link of uid 0 (root) leads to a directory of uid 65534 (nobody)"},
      {"a loop of links, as chdir says it",
       [](const Directories& d) {
         d.link("one", "two", kNobody);
         return d.link("two", "one", kNobody);
       },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Directories dirs;
    const std::string path = c.path(dirs).string();
    const Snapshot game = snapshotOf(dirs.game);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-C", path}, std::vector<std::string>{"-n", "-C", path},
          std::vector<std::string>{"--list", "-C", path}}) {
      SCOPED_TRACE(arguments[0]);
      TempDir cwd;
      RunOptions options = gameRunOptions();
      options.arguments = arguments;
      RunResult result = runNightjob(cwd.path(), options);
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "nightjob: " + path + ": " + c.reason + "\n");
      EXPECT_EQ(cwd.listing(), "");
    }
    EXPECT_EQ(dirs.rootsOwn.listing(), "game\n");
    EXPECT_TRUE(std::filesystem::is_empty(dirs.rootsOwn / "game"));
    EXPECT_EQ(dirs.elsewhere.listing(), "");
    EXPECT_EQ(snapshotOf(dirs.game), game);
  }
}

TEST_F(DirectoryLinksAsRoot, RootsOwnLinkOrALinkOfTheDirectorysOwnerIsFollowed) {
  for (uid_t owner : {uid_t{0}, kNobody}) {
    SCOPED_TRACE("a link of uid " + std::to_string(owner));
    Directories dirs;
    const std::string roster = dirs.game.read("user.maz");
    const std::filesystem::path path =
        Directories::linkIn(owner == 0 ? dirs.rootsLinks : dirs.home, "game", dirs.game.path(), owner);
    TempDir cwd;
    RunOptions options = gameRunOptions();
    options.arguments = {"-C", path.string()};
    RunResult result = runNightjob(cwd.path(), options);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(dirs.game.read("user.bak"), roster);
    struct stat st {};
    ASSERT_EQ(::lstat((dirs.game / "user.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(cwd.listing(), "");
  }
}

}  // namespace
}  // namespace nightjob::testing
