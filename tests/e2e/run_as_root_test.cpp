// Root in a directory of another user works as that user's account: the
// data files an earlier root run left root's are handed over first (regular
// files with one link, never through a link), nothing of them is read
// before the identity is taken, and the copy command and every file the
// run makes are the owner's, with the account's groups and never the
// directory's. An owner no account has, and a root-owned directory that
// others may write, are refused, touching nothing. Only root can try these.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game_directory.h"
#include "held_run.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

// The game's user: nobody, whose account every Debian machine has, and its own group.
constexpr uid_t kGameUser = 65534;
constexpr gid_t kGameGroup = 65534;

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

// Every entry of the directory with its owner, e.g. "user.maz 65534:65534".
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
// script there records who runs the copy (in "who", and the real,
// effective, saved ids and the groups in "status"), does what `first`
// says, then hands the copy to /bin/sh.
class Tools {
 public:
  explicit Tools(const std::string& first = "") {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    dir.write("shell", "#!/bin/sh\necho \"$(id -u) $(id -g) $(id -G)\" > " + (dir / "who").string() +
                           "\ngrep -E '^(Uid|Gid|Groups):' /proc/$$/status > " + (dir / "status").string() + "\n" +
                           first + "\nexec /bin/sh \"$@\"\n");
    ::chmod((dir / "shell").c_str(), 0755);
  }

  RunOptions options(bool dry) const {
    RunOptions options = gameRunOptions();
    options.environment["COMSPEC"] = (dir / "shell").string();
    if (dry) options.arguments = {"-n"};
    return options;
  }

  TempDir dir{Reach::EveryUser};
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
  EXPECT_EQ(tools.dir.read("who"), "65534 65534 65534\n");
  EXPECT_EQ(game.read("user.bak"), roster);
  EXPECT_EQ(snapshotOf(game), clean);
  for (const auto& entry : std::filesystem::directory_iterator(game.path())) {
    EXPECT_EQ(ownerOf(entry.path()), (Owner{kGameUser, kGameGroup})) << entry.path();
  }
}

// The game's directory left as nobody:root, as a plain "chown nobody DIR"
// leaves it: the copy runs with nobody's own groups, never root's group.
// The attack: the copy command, run as the game's user, renames a link to
// a file only root's group may read over user.maz. The copy still reads the
// roster the run checked, and the purge then meets the link and fails.
TEST_F(RunAsRoot, TheCopyRunsWithTheOwnersGroupsNeverTheDirectorysGroup) {
  TempDir game;
  prepareGameOfAnotherUser(game);
  ASSERT_EQ(::chown(game.path().c_str(), kGameUser, 0), 0);
  Tools tools;
  RunResult result = runNightjob(game.path(), tools.options(false));
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(tools.dir.read("who"), "65534 65534 65534\n");
  EXPECT_EQ(tools.dir.read("status"),
            "Uid:\t65534\t65534\t65534\t65534\nGid:\t65534\t65534\t65534\t65534\nGroups:\t65534 \n");
  // Root's files are still given to the directory's owner and group.
  EXPECT_EQ(ownerOf(game / "limit.fil"), (Owner{kGameUser, 0}));

  TempDir attacked;
  prepareGameOfAnotherUser(attacked);
  ASSERT_EQ(::chown(attacked.path().c_str(), kGameUser, 0), 0);
  const std::string roster = attacked.read("user.maz");
  TempDir vault;
  std::filesystem::permissions(vault.path(), std::filesystem::perms::all);
  vault.write("secret", "only root's group may read this");
  ASSERT_EQ(::chmod((vault / "secret").c_str(), 0640), 0);
  Tools attacker("ln -s " + (vault / "secret").string() + " .link && mv -f .link user.maz");
  result = runNightjob(attacked.path(), attacker.options(false));
  EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
  EXPECT_TRUE(maskAddresses(result.out).ends_with(maskedReport("Path/File access error"))) << result.out;
  EXPECT_EQ(attacked.read("user.bak"), roster);
  EXPECT_TRUE(result.err.starts_with("nightjob: user.maz: ")) << result.err;
}

TEST_F(RunAsRoot, AnOwnerNoAccountHasIsRefusedBeforeAnythingIsTouched) {
  uid_t orphan = orphanUid();
  TempDir game;
  prepareGameOfAnotherUser(game);
  ASSERT_EQ(::chown(game.path().c_str(), orphan, orphan), 0);
  const Snapshot before = snapshotOf(game);
  const std::string ownersBefore = owners(game);
  for (const std::vector<std::string>& arguments : kEveryKindOfRun) {
    SCOPED_TRACE(kindOfRun(arguments));
    Tools tools;
    RunOptions options = tools.options(false);
    options.arguments = arguments;
    RunResult result = runNightjob(game.path(), options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "nightjob: cannot take the identity of the directory's owner (uid " + std::to_string(orphan) +
                              "): no account has that uid\n");
    EXPECT_EQ(snapshotOf(game), before);
    EXPECT_EQ(owners(game), ownersBefore);
    EXPECT_FALSE(tools.dir.exists("who"));
  }
}

// A refused switch names the owner's uid with its account's name, and the
// run goes no further.
TEST_F(RunAsRoot, AnIdentityThatCannotBeTakenNamesTheOwnersAccount) {
  TempDir game;
  populateGame(game, GameKind::Typical);
  ASSERT_EQ(::chown(game.path().c_str(), kGameUser, kGameGroup), 0);
  const Snapshot before = snapshotOf(game);
  Tools tools;
  RunResult result = runTraced(game.path(), {"inject=setresuid:error=EPERM"}, tools.options(false));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "nightjob: cannot take the identity of the directory's owner (uid 65534 (nobody)): " +
                            std::string(std::strerror(EPERM)) + "\n");
  EXPECT_EQ(snapshotOf(game), before);
  EXPECT_FALSE(tools.dir.exists("who"));
}

// As root, before the identity is taken, a data file is opened once, by the
// hand-over, and nothing of it is read; the dry run too reads only
// afterwards (through the hand-over's descriptors where root's files would
// have been given over).
TEST_F(RunAsRoot, NoDataFileIsReadBeforeTheIdentityIsTaken) {
  for (bool dry : {true, false}) {
    SCOPED_TRACE(dry ? "dry run" : "real run");
    TempDir game;
    prepareGameOfAnotherUser(game);
    ASSERT_EQ(::chmod((game / "limit.fil").c_str(), 0600), 0);
    Tools tools;
    std::vector<TracedCall> trace;
    RunResult result = runTraced(game.path(), {}, tools.options(dry), &trace);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    std::map<std::string, int> opens;
    bool taken = false;
    for (const TracedCall& call : trace) {
      if (call.name == "setresuid") taken = true;
      std::string file = call.file;
      for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      bool dataFile = file == "daily2.fil" || file == "limit.fil" || file == "user.maz" || file == "user.bak";
      if (taken || !dataFile) continue;
      EXPECT_TRUE(call.name != "read" && call.name != "pread64") << call.describe();
      if (call.name == "openat" || call.name == "open") {
        EXPECT_NE(call.arguments.find("O_NOFOLLOW"), std::string::npos) << call.describe();
        EXPECT_EQ(++opens[file], 1) << call.describe();
      }
    }
    EXPECT_TRUE(taken);
  }
}

// Swapped between the hand-over's look at daily2.fil and its open: the run
// still takes the identity and then fails at the file's first use, naming
// it, never as a failure to take the identity.
TEST_F(RunAsRoot, AnEntrySwappedDuringTheHandOverIsNamedWhereItIsUsed) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& at, const TempDir& tools)> swap;
  };
  const Case cases[] = {
      {"a link to root's file", [](const std::filesystem::path& at,
                                   const TempDir& tools) { std::filesystem::create_symlink(tools / "secret", at); }},
      {"a FIFO", [](const std::filesystem::path& at, const TempDir&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
      {"a socket",
       [](const std::filesystem::path& at, const TempDir&) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(at.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, at.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       }},
  };
  for (const Case& c : cases) {
    for (bool dry : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (dry ? ", dry run" : ", real run"));
      TempDir game;
      prepareGameOfAnotherUser(game);
      Tools tools;
      tools.dir.write("secret", "root's own");
      HeldRun run(game, "daily2.fil", tools.options(dry));
      ASSERT_TRUE(run.held()) << run.finish().err;
      std::filesystem::remove(game / "daily2.fil");
      c.swap(game / "daily2.fil", tools.dir);
      RunResult result = run.finish();
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(maskAddresses(result.out), maskedReport("Path/File access error")) << result.out;
      EXPECT_TRUE(result.err.starts_with("nightjob: daily2.fil: ")) << result.err;
      EXPECT_EQ(ownerOf(tools.dir / "secret"), (Owner{0, 0}));
      EXPECT_EQ(ownerOf(game / "limit.fil"), dry ? (Owner{0, 0}) : (Owner{kGameUser, kGameGroup}));
    }
  }
}

TEST_F(RunAsRoot, ADryRunTakesTheIdentityAndCountsWhatTheHandOverWouldGiveAsTheOwners) {
  // Beside the tools, on their file system: a second link of limit.fil goes there.
  TempDir game{Reach::EveryUser};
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
    EXPECT_TRUE(result.err.starts_with("nightjob: limit.fil: not handed over to the directory's owner: 2 links\n"))
        << result.err;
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

// The line names who may write, and the directory as -C gave it.
TEST_F(RunAsRoot, InARootOwnedDirectoryOthersMayWriteItRefuses) {
  struct Case {
    std::filesystem::perms mode;
    const char* writers;  // as the refusal names them; none when the run goes on
  };
  using std::filesystem::perms;
  for (const Case& c :
       {Case{perms::all, "its group or others"}, Case{perms::owner_all | perms::group_all, "its group or others"},
        Case{perms::all | perms::sticky_bit, "its group or others"},
        Case{perms::owner_all | perms::others_all, "others"},
        Case{perms::owner_all | perms::group_read | perms::group_exec, nullptr}}) {
    for (bool dry : {false, true}) {
      for (bool given : {false, true}) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned>(c.mode)) + (dry ? " dry run" : " real run") +
                     (given ? " with -C" : ""));
        TempDir game;
        populateGame(game, GameKind::Typical);
        std::filesystem::permissions(game.path(), c.mode);
        const Snapshot before = snapshotOf(game);
        Tools tools;
        RunOptions options = tools.options(dry);
        const std::string directory = game.path().string() + "/";
        if (given) options.arguments.insert(options.arguments.end(), {"-C", directory});
        RunResult result = runNightjob(given ? tools.dir.path() : game.path(), options);
        if (c.writers != nullptr) {
          EXPECT_EQ(result.exitStatus, 1);
          EXPECT_EQ(result.out, "");
          EXPECT_EQ(result.err, "nightjob: " + (given ? directory : std::string(".")) +
                                    ": owned by root but writable by " + c.writers + "; run it as the game's user\n");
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
}

}  // namespace
}  // namespace nightjob::testing
