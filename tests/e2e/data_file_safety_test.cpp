// The run's data files on the built binary, where something else stands in
// their place: planted links and special files, a roster cut short, a file
// too large to be a data file, a copy command that does not copy, a roster
// removed or cut during the run. No
// player is removed without a whole roster and a real backup, and nothing
// outside the game directory is read or written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "held_run.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

const std::string kAccessError = "Path/File access error";

RunOptions dryRunOptions() {
  RunOptions options = gameRunOptions();
  options.arguments = {"--dry-run"};
  return options;
}

// The output after the re-roll report: the failure report alone when the
// run failed in stage 5 or later, before any line of its own.
std::string afterReroll(const RunResult& result) { return maskAddresses(parseReroll(result.out).rest); }

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Everything below a directory, links not followed: path -> what it is.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = entry.path().lexically_relative(root).string();
    tree[name] = entry.is_symlink() ? "link" : entry.is_regular_file() ? readFile(entry.path()) : "other";
  }
  return tree;
}

struct Planted {
  const char* what;
  // Puts the entry in place of `name` in `game`; `outside` is another directory.
  std::function<void(const TempDir& game, const std::string& name, const TempDir& outside)> plant;
};

const Planted kPlanted[] = {
    {"a link to an outside file",
     [](const TempDir& game, const std::string& name, const TempDir& outside) {
       std::filesystem::create_symlink(outside / "secret", game / name);
     }},
    {"a dangling link",
     [](const TempDir& game, const std::string& name, const TempDir& outside) {
       std::filesystem::create_symlink(outside / "missing", game / name);
     }},
    {"a link to a directory",
     [](const TempDir& game, const std::string& name, const TempDir& outside) {
       std::filesystem::create_symlink(outside / "folder", game / name);
     }},
    {"a link to /dev/zero", [](const TempDir& game, const std::string& name,
                               const TempDir&) { std::filesystem::create_symlink("/dev/zero", game / name); }},
    {"a FIFO", [](const TempDir& game, const std::string& name,
                  const TempDir&) { ASSERT_EQ(::mkfifo((game / name).c_str(), 0666), 0); }},
    {"a directory", [](const TempDir& game, const std::string& name,
                       const TempDir&) { std::filesystem::create_directory(game / name); }},
};

TEST(DataFileSafety, APlantedEntryEndsTheRunWhereItIsFirstUsedAndNothingOutsideIsTouched) {
  for (bool dry : {false, true}) {
    for (const Planted& planted : kPlanted) {
      for (std::string name : {"daily2.fil", "limit.fil", "user.maz", "user.bak"}) {
        SCOPED_TRACE(std::string(dry ? "dry run, " : "") + planted.what + " as " + name);
        TempDir game;
        populateGame(game, GameKind::Typical);
        const std::string roster = game.read("user.maz");
        std::filesystem::remove(game / name);
        TempDir outside;
        outside.write("secret", "root's own bytes");
        std::filesystem::create_directory(outside / "folder");
        planted.plant(game, name, outside);
        const Snapshot before = snapshotOf(game);
        const auto outsideBefore = treeOf(outside.path());

        RunResult result = runNightjob(game.path(), dry ? dryRunOptions() : gameRunOptions());
        EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
        if (name == "daily2.fil") {
          EXPECT_EQ(maskAddresses(result.out), maskedReport(kAccessError));
        } else {
          EXPECT_EQ(afterReroll(result), maskedReport(kAccessError)) << result.out;
        }
        Snapshot expected = before;
        // limit.fil is first used by the purge, after the backup.
        if (name == "limit.fil" && !dry) expected["user.bak"] = roster;
        EXPECT_EQ(snapshotOf(game), expected);
        EXPECT_EQ(treeOf(outside.path()), outsideBefore);
      }
    }
  }
}

// A socket bound at `path`, its descriptor closed again: the entry stays.
void bindSocket(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// The line on standard error says what stands in a data file's place; the
// report on standard output stays the same for every kind.
TEST(DataFileSafety, TheLineOfAPlantedEntryNamesWhatItIs) {
  struct Kind {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    bool rootOnly = false;
  };
  const std::vector<Kind> kinds = {
      {"a symbolic link", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/etc/passwd", p); }},
      {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
      {"a socket", bindSocket},
      {"a device",
       [](const std::filesystem::path& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); }, true},
  };
  for (const Kind& kind : kinds) {
    if (kind.rootOnly && ::geteuid() != 0) continue;  // only root may make a device node
    for (std::string name : {"daily2.fil", "limit.fil", "user.maz", "user.bak"}) {
      SCOPED_TRACE(std::string(kind.what) + " as " + name);
      TempDir game;
      populateGame(game, GameKind::Typical);
      std::filesystem::remove(game / name);
      kind.plant(game / name);
      RunResult result = runNightjob(game.path(), gameRunOptions());
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(maskAddresses(result.out).find(maskedReport(kAccessError)), std::string::npos) << result.out;
      EXPECT_EQ(result.err, "nightjob: " + name + ": not a regular file but " + kind.what + "\n");
    }
  }
}

TEST(DataFileSafety, AShortRosterStopsTheRunBeforeTheBackupWithEveryFileAsBefore) {
  for (bool dry : {false, true}) {
    for (std::size_t length : {0u, 90u, 300u, 1499u}) {
      SCOPED_TRACE(std::string(dry ? "dry run, " : "") + std::to_string(length) + " bytes");
      TempDir game;
      populateGame(game, GameKind::Typical);
      game.write("user.maz", game.read("user.maz").substr(0, length));
      const Snapshot before = snapshotOf(game);
      RunResult result = runNightjob(game.path(), dry ? dryRunOptions() : gameRunOptions());
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(afterReroll(result), maskedReport("Input past end of file")) << result.out;
      EXPECT_EQ(snapshotOf(game), before);
    }
  }
}

constexpr std::uintmax_t kLargestDataFile = 64u << 20;

std::string tooLargeLine(const std::string& name, std::uintmax_t bytes) {
  return "nightjob: " + name + ": " + std::to_string(bytes) + " bytes, larger than a data file may be (67108864)\n";
}

// A sparse file of terabytes costs its planter nothing: the run, the dry run
// and --list refuse it at its first use without reading a byte of it. The
// run is killed at its 20,000th read, so one that went on reading fails the
// test instead of holding it for days.
TEST(DataFileSafety, ASparseFileOfTerabytesIsRefusedAtItsFirstUseWithoutBeingRead) {
  constexpr std::uintmax_t kPlanted = 15ull << 40;
  enum Mode { Run, DryRun, List };
  for (Mode mode : {Run, DryRun, List}) {
    for (std::string name : {"daily2.fil", "limit.fil", "user.maz"}) {
      if (mode == List && name == "daily2.fil") continue;  // the listing never reads it
      SCOPED_TRACE(std::string(mode == Run ? "run" : mode == DryRun ? "dry run" : "--list") + ", " + name);
      TempDir game;
      populateGame(game, GameKind::Typical);
      const std::string roster = game.read("user.maz");
      const std::string backup = game.read("user.bak");
      // As `truncate -s 15T` makes it: nothing but zero bytes, which a reader
      // would pass over as blanks to the end.
      game.write(name, "");
      std::filesystem::resize_file(game / name, kPlanted);
      RunOptions options = mode == Run ? gameRunOptions() : dryRunOptions();
      if (mode == List) options.arguments = {"--list"};

      std::vector<TracedCall> trace;
      RunResult result = runTraced(game.path(), {"inject=read,pread64:signal=SIGKILL:when=20000+"}, options, &trace);
      ASSERT_EQ(result.exitStatus, 1) << result.out << result.err;
      EXPECT_EQ(result.err, tooLargeLine(name, kPlanted));
      if (mode == List) {
        EXPECT_EQ(result.out, "");
      } else if (name == "daily2.fil") {
        EXPECT_EQ(maskAddresses(result.out), maskedReport(kAccessError));
      } else {
        // limit.fil is first used by the purge, user.maz by the roster check.
        EXPECT_EQ(afterReroll(result), maskedReport(kAccessError)) << result.out;
      }
      for (const TracedCall& call : trace) {
        if (call.name == "read" || call.name == "pread64") {
          EXPECT_NE(call.file, name) << call.describe();
        }
      }
      EXPECT_EQ(std::filesystem::file_size(game / name), kPlanted);
      // Only a real run that got as far as the purge has made the backup.
      EXPECT_EQ(game.read("user.bak"), name == "limit.fil" && mode == Run ? roster : backup);
      for (const char* kept : {"3.plr", "7.plr", "12_1.maz", "48.plr"}) EXPECT_TRUE(game.exists(kept)) << kept;
    }
  }
}

// 64 MiB is still a data file, one byte more is not.
TEST(DataFileSafety, ADataFileMayHoldUpTo64MiB) {
  for (std::string name : {"daily2.fil", "limit.fil", "user.maz"}) {
    for (std::uintmax_t bytes : {kLargestDataFile, kLargestDataFile + 1}) {
      SCOPED_TRACE(name + " of " + std::to_string(bytes) + " bytes");
      TempDir game;
      populateGame(game, GameKind::Typical);
      // The contents as before, then zero bytes that no item reaches.
      std::filesystem::resize_file(game / name, bytes);
      RunResult result = runNightjob(game.path(), gameRunOptions());
      if (bytes == kLargestDataFile) {
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");
      } else {
        EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
        EXPECT_EQ(result.err, tooLargeLine(name, bytes));
      }
    }
  }
}

TEST(DataFileSafety, ACopyThatFailsInsideTheShellEndsTheRunBeforeThePurge) {
  struct Case {
    const char* what;
    const char* script;
    const char* backupAfter;  // "old", "half"
  };
  const Case cases[] = {
      {"exits 1 without copying", "exit 1", "old"},
      // The new copy is checked before it replaces the old one.
      {"copies half of what it is given", "head -c 750 /dev/fd/3 > /dev/fd/4", "old"},
      {"copies half into user.bak by name", "head -c 750 user.maz > user.bak", "half"},
      {"is killed", "kill -KILL $$", "old"},
      // As long as the roster, but not its bytes: only the comparison tells.
      {"writes 1,500 bytes that are not the roster", "yes x | head -c 1500 > /dev/fd/4", "old"},
      {"copies all but the last byte right", "{ head -c 1499 /dev/fd/3; printf Z; } > /dev/fd/4", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    populateGame(game, GameKind::Typical);
    TempDir tools;
    tools.write("shell", std::string("#!/bin/sh\n") + c.script + "\n");
    ::chmod((tools / "shell").c_str(), 0755);
    Snapshot expected = snapshotOf(game);
    if (std::string(c.backupAfter) == "half") expected["user.bak"] = expected["user.maz"].substr(0, 750);

    RunOptions options = gameRunOptions();
    options.environment["COMSPEC"] = (tools / "shell").string();
    RunResult result = runNightjob(game.path(), options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(afterReroll(result), maskedReport(kAccessError)) << result.out;
    EXPECT_EQ(result.err, "nightjob: user.bak: not a copy of user.maz after the copy command\n");
    EXPECT_EQ(snapshotOf(game), expected);
  }
}

TEST(DataFileSafety, ARosterRemovedOrCutAfterTheBackupIsNeitherMadeNorCompleted) {
  struct Case {
    const char* what;
    bool removed;
    const char* failure;
  };
  for (Case c : {Case{"removed", true, "File not found"}, Case{"cut", false, "Input past end of file"}}) {
    SCOPED_TRACE(c.what);
    TempDir game;
    populateGame(game, GameKind::Typical);
    game.write("limit.fil", "99999\r\n");  // on the real clock only the players of 1992 are away too long
    // Held at its open of limit.fil, the first call of the purge, after the
    // backup has been checked.
    HeldRun run(game, "limit.fil", RunOptions{.environment = {{"COMSPEC", "\x01unset"}}});
    ASSERT_TRUE(run.held()) << run.finish().out;
    Snapshot expected = snapshotOf(game);
    EXPECT_EQ(expected["user.bak"], expected["user.maz"]);
    if (c.removed) {
      std::filesystem::remove(game / "user.maz");
      expected.erase("user.maz");
    } else {
      std::filesystem::resize_file(game / "user.maz", 900);
      expected["user.maz"].resize(900);
    }
    RunResult result = run.finish();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(afterReroll(result), maskedReport(c.failure)) << result.out;
    EXPECT_EQ(snapshotOf(game), expected);
  }
}

// A game directory without a roster, whose player files the purge would
// delete for any slot that a short roster left unreadable.
void rosterlessGame(const TempDir& dir) {
  populateGame(dir, GameKind::Typical);
  std::filesystem::remove(dir / "user.maz");
  std::filesystem::remove(dir / "user.bak");
  for (const char* name : {"1_1.maz", "20.plr", "50_1.maz", "50.plr"}) dir.write(name, name);
}

TEST(DataFileSafety, AKillWhileTheRosterIsCreatedLeavesNoneOrAWholeOneAndTheNextRunRemovesNobody) {
  TempDir clean;
  rosterlessGame(clean);
  std::vector<TracedCall> trace;
  ASSERT_EQ(runTraced(clean.path(), {}, gameRunOptions(), &trace).exitStatus, 0);
  // From the clearing of a leftover temporary roster to the flush of the
  // directory after it was moved into place.
  std::vector<TracedCall> points;
  for (const TracedCall& call : trace) {
    bool started = !points.empty();
    if (!started && call.file != ".user.maz.nightjob-new") continue;
    points.push_back(call);
    if (call.name == "fsync" && call.file == ".") break;
  }
  ASSERT_GT(points.size(), 50u);  // 50 record writes among them
  ASSERT_EQ(points.back().name, "fsync");

  for (const TracedCall& call : points) {
    SCOPED_TRACE("killed at " + call.describe() + " " + call.arguments);
    InjectedRun run = runInjected(call, "signal=SIGKILL", rosterlessGame, gameRunOptions());
    ASSERT_TRUE(run.met) << "the injection missed the call";
    ASSERT_EQ(run.result.signal, SIGKILL);
    const TempDir& dir = *run.dir;
    if (dir.exists("user.maz")) {
      EXPECT_EQ(dir.read("user.maz").size(), 1500u);
    }
    RunResult next = runNightjob(dir.path(), gameRunOptions());
    EXPECT_EQ(next.exitStatus, 0) << next.out;
    for (const char* name : {"1_1.maz", "20.plr", "50_1.maz", "50.plr", "5_1.maz", "13_1.maz"}) {
      EXPECT_TRUE(dir.exists(name)) << name << " deleted by the next run";
    }
    EXPECT_EQ(dir.read("user.maz").size(), 1500u);
  }
}

// Where a dry run's backup fails: only where the real run's would, checked
// against a real run on a copy, as a user that permissions bind (root is
// made another uid for it).
TEST(DataFileSafety, ADryRunFailsAtTheBackupOnlyWhereTheRealRunDoes) {
  struct Case {
    const char* what;
    const char* failure;  // nullptr: both runs end normally
    std::function<void(const TempDir& game, RunOptions& options)> prepare;
  };
  const Case cases[] = {
      {"a healthy directory", nullptr, [](const TempDir&, RunOptions&) {}},
      {"no user.bak yet", nullptr,
       [](const TempDir& game, RunOptions&) { std::filesystem::remove(game / "user.bak"); }},
      {"COMSPEC names a file that is not executable", "Illegal function call",
       [](const TempDir& game, RunOptions& options) {
         game.write("not-a-shell", "#!/bin/sh\n");
         options.environment["COMSPEC"] = (game / "not-a-shell").string();
       }},
      {"COMSPEC names a directory", "Illegal function call",
       [](const TempDir&, RunOptions& options) { options.environment["COMSPEC"] = "/"; }},
      {"a user.bak that may not be written", "Path/File access error",
       [](const TempDir& game, RunOptions&) { ::chmod((game / "user.bak").c_str(), 0444); }},
      {"no user.bak in a directory that takes no new entry", "Path/File access error",
       [](const TempDir& game, RunOptions&) {
         std::filesystem::remove(game / "user.bak");
         ::chmod(game.path().c_str(), 0555);
       }},
      // The new backup is made beside the old one before it replaces it.
      {"a user.bak in a directory that takes no new entry", "Path/File access error",
       [](const TempDir& game, RunOptions&) { ::chmod(game.path().c_str(), 0555); }},
  };
  constexpr uid_t kGameUser = 4242;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<bool, RunResult> results;
    for (bool dry : {true, false}) {
      TempDir game;
      populateGame(game, GameKind::Typical);
      RunOptions options = dry ? dryRunOptions() : gameRunOptions();
      options.fakeTime.clear();  // the real clock: libfaketime's shared memory is root's
      if (::geteuid() == 0) {
        giveAll(game.path(), kGameUser, kGameUser);
        options.wrapper = {"setpriv", "--reuid=4242", "--regid=4242", "--clear-groups"};
      }
      c.prepare(game, options);
      const Snapshot before = snapshotOf(game);
      results[dry] = runNightjob(game.path(), options);
      // A backup that fails leaves everything as it was, the old user.bak whole.
      if (dry || c.failure != nullptr) {
        EXPECT_EQ(snapshotOf(game), before) << (dry ? "dry run" : "real run");
      }
    }
    EXPECT_EQ(results[true].err, results[false].err);
    for (bool dry : {true, false}) {
      const RunResult& result = results[dry];
      SCOPED_TRACE(dry ? "dry run" : "real run");
      if (c.failure == nullptr) {
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
      } else {
        EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
        EXPECT_EQ(afterReroll(result), maskedReport(c.failure)) << result.out;
      }
    }
  }
}

}  // namespace
}  // namespace nightjob::testing
