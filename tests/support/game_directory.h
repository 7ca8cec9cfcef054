#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {

// The day the game directories below are run on, for libfaketime, and
// that day as the run writes its date line.
inline constexpr const char* kGameDay = "1996-02-19 12:00:00";
inline constexpr const char* kGameDate = "02-19-1996";

// The arguments of the three kinds of run that a start-up rule holds for
// alike: the real run, the dry run and --list; kindOfRun names one for a
// test's trace.
inline const std::vector<std::string> kEveryKindOfRun[] = {{}, {"-n"}, {"--list"}};
inline std::string kindOfRun(const std::vector<std::string>& arguments) {
  return arguments.empty() ? "the real run" : arguments.front();
}

enum class GameKind {
  // daily2.fil, limit.fil, a roster of 50 slots of which four players are
  // away too long (slots 3, 7, 12 and 48), their player files and those of a
  // player who stays, and an old user.bak.
  Typical,
  // Only limit.fil: the run creates daily2.fil and user.maz.
  Fresh,
};

// Fills an empty directory with a game directory of that kind.
void populateGame(const TempDir& dir, GameKind kind);

// The files of a game directory, each left out when empty.
struct GameFiles {
  std::string limit = "30\r\n";          // limit.fil
  std::string daily;                     // daily2.fil, stored as `dailyName`
  std::string roster;                    // user.maz
  std::string backup;                    // user.bak
  std::vector<std::string> playerFiles;  // each holding its own name
  std::string dailyName = "daily2.fil";
};

// Fills an empty directory with these files.
void populateGame(const TempDir& dir, const GameFiles& files);

// How the game's runs are started: the clock stopped at kGameDay in UTC and
// no COMSPEC, so every run of one directory makes the same system calls.
RunOptions gameRunOptions();

// Makes `dir`/`name` a command interpreter that runs the shell text
// `before`, then the command as /bin/sh does, and has the run use it as
// COMSPEC.
void useShell(const TempDir& dir, const std::string& name, const std::string& before, RunOptions& options);

// Gives the directory and every entry in it (a link itself, not what it
// leads to) to `owner` and `group`, as a game user's directory is.
void giveAll(const std::filesystem::path& dir, uid_t owner, gid_t group);

// A uid that no account has.
uid_t orphanUid();

// Every entry of a directory: name -> bytes (empty for anything that is
// not an ordinary file).
using Snapshot = std::map<std::string, std::string>;

// The bytes of a roster record, and daily2.fil as a run makes it when
// there is none.
inline constexpr std::size_t kRosterRecordBytes = 30;
extern const std::string kDefaultDaily;

// What a snapshot holds under `name`, or `otherwise` (a marker that no
// file's bytes are) when it holds no such file.
extern const std::string kAbsentFile;
std::string valueOr(const Snapshot& files, const std::string& name, const std::string& otherwise = kAbsentFile);
Snapshot snapshotOf(const TempDir& dir);

// What is wrong with `now`, the directory after a run that stopped early
// (a failure, a kill, a signal), given the directory `before` the run and
// after a `clean` run of the same directory; empty when nothing is:
// daily2.fil is the old file, the default one or the new one, complete;
// user.maz holds the new slots up to some slot and the old ones after it;
// player files are gone only for freed slots up to the one being freed, and
// all gone for freed slots already written; user.bak is the old one or a
// copy of the old roster (the copy, once anything after it is done); no
// other file has changed or appeared (a temporary file only when
// `temporaryAllowed`).
std::string inconsistency(const Snapshot& now, const Snapshot& before, const Snapshot& clean, bool temporaryAllowed);

// The slot a player file belongs to: the digits its name begins with
// before "_" or ".", or 0 for any other name.
int slotOfPlayerFile(const std::string& name);

// daily2.fil as a run on kGameDay writes it: the date line and four
// numbers, each line ended by CR LF.
bool isRewrittenDaily(const std::string& daily);

}  // namespace nightjob::testing
