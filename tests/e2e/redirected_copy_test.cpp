// Whoever can write the game's directory (a player, where it is group-
// writable without a sticky bit) may swap user.maz and user.bak for links
// while the copy command runs. Staged by a COMSPEC that makes the swap
// right before it starts cp: the copy still reads the roster the run
// checked and writes only the new backup, nothing outside the directory is
// opened, and the night ends as one without the swap would, or fails with
// a whole backup made.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// Another directory of the game directory's owner: the file a link named
// user.maz would have the copy read, the file one named user.bak would have
// it write.
struct OwnersFiles {
  explicit OwnersFiles(uid_t owner, gid_t group) {
    dir.write("secret", "the owner's private key");
    dir.write("authorized_keys", "the owner's keys");
    for (const char* name : {"secret", "authorized_keys"}) {
      EXPECT_EQ(::chown((dir / name).c_str(), owner, group), 0);
      EXPECT_EQ(::chmod((dir / name).c_str(), 0600), 0);
    }
    EXPECT_EQ(::chown(dir.path().c_str(), owner, group), 0);
  }
  TempDir dir;
};

// A COMSPEC, in a directory any user may use, that swaps user.maz and
// user.bak of `game` for links into the owner's other directory, starts the
// copy and then, when `putBack`, puts the regular files back as they were.
void useSwappingShell(const TempDir& tools, const TempDir& game, const OwnersFiles& owners, bool putBack,
                      RunOptions& options) {
  std::filesystem::permissions(tools.path(), std::filesystem::perms::all);
  auto at = [](const TempDir& dir, const char* name) { return "'" + (dir / name).string() + "'"; };
  std::string script = "#!/bin/sh\nunset LD_PRELOAD FAKETIME FAKETIME_SHARED\n";
  script += "mv " + at(game, "user.maz") + " " + at(game, ".held.maz") + "\n";
  script += "mv " + at(game, "user.bak") + " " + at(game, ".held.bak") + "\n";
  script += "ln -s " + at(owners.dir, "secret") + " " + at(game, "user.maz") + "\n";
  script += "ln -s " + at(owners.dir, "authorized_keys") + " " + at(game, "user.bak") + "\n";
  script += "/bin/sh \"$@\"\n";
  if (putBack) {
    script += "mv -f " + at(game, ".held.maz") + " " + at(game, "user.maz") + "\n";
    script += "mv -f " + at(game, ".held.bak") + " " + at(game, "user.bak") + "\n";
  }
  tools.write("shell", script);
  ASSERT_EQ(::chmod((tools / "shell").c_str(), 0755), 0);
  options.environment["COMSPEC"] = (tools / "shell").string();
}

// The files of the traced processes that any open gave a descriptor of,
// from a log of strace -f -y.
std::vector<std::string> openedFiles(const std::filesystem::path& log) {
  std::vector<std::string> files;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" open") == std::string::npos) continue;
    std::size_t result = line.rfind(") = ");
    std::size_t open = line.find('<', result);
    if (result == std::string::npos || open == std::string::npos || !line.ends_with('>')) continue;
    files.push_back(line.substr(open + 1, line.size() - open - 2));
  }
  return files;
}

struct Owner {
  uid_t user;
  gid_t group;
};

// The identities the swap is staged under: the run's own, and, as root, a
// directory of another account that players of its group may write, whose
// owner the run becomes.
std::vector<Owner> owners() {
  std::vector<Owner> found{{::geteuid(), ::getegid()}};
  if (const passwd* nobody = ::getpwnam("nobody"); ::geteuid() == 0 && nobody != nullptr)
    found.push_back({nobody->pw_uid, nobody->pw_gid});
  return found;
}

TEST(RedirectedCopy, LinksSwappedInWhileTheCopyRunsReachNothingOutsideTheDirectory) {
  for (const Owner& owner : owners()) {
    for (bool putBack : {true, false}) {
      SCOPED_TRACE("owner uid " + std::to_string(owner.user) +
                   (putBack ? ", the files put back after the copy" : ", the links left in place"));
      TempDir clean;
      populateGame(clean, GameKind::Typical);
      RunResult cleanNight = runNightjob(clean.path(), gameRunOptions());
      ASSERT_EQ(cleanNight.exitStatus, 0) << cleanNight.out << cleanNight.err;

      TempDir game;
      populateGame(game, GameKind::Typical);
      const std::string roster = game.read("user.maz");
      giveAll(game.path(), owner.user, owner.group);
      // Players of the group may write it; root refuses such a directory of its own.
      using std::filesystem::perms;
      std::filesystem::permissions(game.path(),
                                   owner.user == 0 ? perms::owner_all : perms::owner_all | perms::group_all);
      OwnersFiles owners(owner.user, owner.group);
      TempDir tools;
      TempDir logs;
      RunOptions options = gameRunOptions();
      useSwappingShell(tools, game, owners, putBack, options);
      options.wrapper = {NIGHTJOB_STRACE,        "-f", "-y", "-e", "trace=open,openat,openat2,creat", "-o",
                         (logs / "log").string()};
      RunResult night = runNightjob(game.path(), options);

      std::vector<std::string> opened = openedFiles(logs / "log");
      for (const std::string& file : opened)
        EXPECT_FALSE(file.starts_with(std::filesystem::canonical(owners.dir.path()).string())) << file;
      std::string copied = (std::filesystem::canonical(game.path()) / ".user.bak.nightjob-new").string();
      EXPECT_NE(std::count(opened.begin(), opened.end(), copied), 0) << "the trace shows no open of the new backup";
      EXPECT_EQ(owners.dir.read("secret"), "the owner's private key");
      EXPECT_EQ(owners.dir.read("authorized_keys"), "the owner's keys");
      std::filesystem::path backup = game / "user.bak";
      EXPECT_FALSE(std::filesystem::is_symlink(backup));
      EXPECT_EQ(game.read("user.bak"), roster);
      if (putBack) {
        EXPECT_EQ(night.exitStatus, 0) << night.out << night.err;
        EXPECT_EQ(night.out, cleanNight.out);
        EXPECT_EQ(night.err, "");
        EXPECT_EQ(snapshotOf(game), snapshotOf(clean));
      } else {
        // The purge meets the link in place of the roster and removes nobody.
        EXPECT_EQ(night.exitStatus, 1) << night.out << night.err;
        EXPECT_TRUE(maskAddresses(night.out).ends_with(maskedReport("Path/File access error"))) << night.out;
        EXPECT_EQ(night.err, "nightjob: user.maz: not a regular file but a symbolic link\n");
        EXPECT_TRUE(game.exists("3.plr"));
      }
    }
  }
}

}  // namespace
}  // namespace nightjob::testing
