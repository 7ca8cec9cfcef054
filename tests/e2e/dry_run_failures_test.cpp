// A dry run fails where the real run fails, with the same report and the
// same line on standard error, and still changes nothing: a removed or
// unreadable current directory, one the run's user may not write (on a
// first night too, when the copy would make user.bak), and broken data
// files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// An unused uid and gid for the runs that must not be root's.
constexpr uid_t kPlayer = 64999;

struct BrokenDirectory {
  const char* label;
  std::function<void(const TempDir& dir)> breakIt;
  bool asPlayer;       // run by a user other than root, who owns the directory
  const char* before;  // shell commands run in the directory just before nightjob
};

void PrintTo(const BrokenDirectory& broken, std::ostream* out) { *out << broken.label; }

void remove(const TempDir& dir, const char* name) { std::filesystem::remove(dir / name); }

void setMode(const TempDir& dir, const char* name, mode_t mode) { ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0); }

const BrokenDirectory kBrokenDirectories[] = {
    {"RemovedDirectory", [](const TempDir&) {}, false, "rm -rf \"$PWD\""},
    {"RemovedDirectoryWithoutDailyFile", [](const TempDir& dir) { remove(dir, "daily2.fil"); }, false,
     "rm -rf \"$PWD\""},
    {"UnreadableDirectory", [](const TempDir&) {}, true, "chmod 0300 ."},
    {"DirectoryWithoutPermissions", [](const TempDir&) {}, true, "chmod 0000 ."},
    {"ReadOnlyDirectory", [](const TempDir&) {}, true, "chmod 0555 ."},
    {"ReadOnlyDirectoryWithoutRoster", [](const TempDir& dir) { remove(dir, "user.maz"); }, true, "chmod 0555 ."},
    {"ReadOnlyDirectoryWithoutDailyFile", [](const TempDir& dir) { remove(dir, "daily2.fil"); }, true, "chmod 0555 ."},
    {"ReadOnlyDirectoryOnTheFirstNight", [](const TempDir& dir) { remove(dir, "user.bak"); }, true, "chmod 0555 ."},
    {"ReadOnlyBackup", [](const TempDir& dir) { setMode(dir, "user.bak", 0444); }, true, ""},
    {"ReadOnlyDailyFile", [](const TempDir& dir) { setMode(dir, "daily2.fil", 0444); }, false, ""},
    {"UnreadableLimitFile", [](const TempDir& dir) { setMode(dir, "limit.fil", 0200); }, true, ""},
    {"NoLimitFile", [](const TempDir& dir) { remove(dir, "limit.fil"); }, false, ""},
    {"DirectoryInPlaceOfTheRoster",
     [](const TempDir& dir) {
       remove(dir, "user.maz");
       std::filesystem::create_directory(dir / "user.maz");
     },
     false, ""},
    {"DirectoryInPlaceOfTheDailyFile",
     [](const TempDir& dir) {
       remove(dir, "daily2.fil");
       std::filesystem::create_directory(dir / "daily2.fil");
     },
     false, ""},
    {"ReadOnlyPlayerFile", [](const TempDir& dir) { setMode(dir, "3.plr", 0444); }, false, ""},
};

class DryRunFailure : public ::testing::TestWithParam<BrokenDirectory> {};

// Standard error without what the copy command said: a dry run runs none.
std::string withoutCopyMessages(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 4, "cp: ") != 0) kept += err.substr(at, end - at);
    at = end;
  }
  return kept;
}

// The game broken as the case says, owned by the player when the case runs
// as one.
void prepare(const TempDir& dir, const BrokenDirectory& broken) {
  populateGame(dir, GameKind::Typical);
  broken.breakIt(dir);
  if (!broken.asPlayer || ::geteuid() != 0) return;
  giveAll(dir.path(), kPlayer, kPlayer);
}

RunOptions optionsFor(const BrokenDirectory& broken, bool dry) {
  RunOptions options = gameRunOptions();
  if (dry) options.arguments = {"--dry-run"};
  if (broken.asPlayer && ::geteuid() == 0) {
    options.wrapper = {"setpriv", "--reuid=" + std::to_string(kPlayer), "--regid=" + std::to_string(kPlayer),
                       "--clear-groups"};
    // libfaketime's shared memory, made by root's setpriv, is closed to the
    // player: these runs take the real clock, which the failures do not
    // depend on.
    options.fakeTime.clear();
  }
  if (*broken.before != '\0') {
    options.wrapper.insert(options.wrapper.end(), {"sh", "-c", std::string(broken.before) + " && exec \"$@\"", "sh"});
  }
  return options;
}

TEST_P(DryRunFailure, GivesTheRealRunsReportAndLineAndChangesNothing) {
  const BrokenDirectory& broken = GetParam();
  TempDir realDir;
  TempDir dryDir;
  prepare(realDir, broken);
  prepare(dryDir, broken);
  Snapshot before = snapshotOf(dryDir);

  RunResult real = runNightjob(realDir.path(), optionsFor(broken, false));
  RunResult dry = runNightjob(dryDir.path(), optionsFor(broken, true));
  ASSERT_EQ(real.exitStatus, 1) << real.out << real.err;
  EXPECT_EQ(dry.exitStatus, real.exitStatus);
  if (real.out.empty()) {
    // Refused at start-up, before any console line.
    EXPECT_EQ(dry.out, "");
  } else {
    // The dry run adds a listing after each removal line; the report that
    // ends both runs is the same, address included.
    std::string report = real.out.substr(real.out.rfind("\r\n", real.out.size() - 3));
    EXPECT_TRUE(dry.out.ends_with(report)) << "real:\n" << real.out << "dry:\n" << dry.out;
  }
  EXPECT_EQ(dry.err, withoutCopyMessages(real.err));
  for (const TempDir* dir : {&realDir, &dryDir}) {
    if (std::filesystem::exists(dir->path())) {
      ASSERT_EQ(::chmod(dir->path().c_str(), 0700), 0);
    }
  }
  if (std::filesystem::exists(dryDir.path())) {
    EXPECT_EQ(snapshotOf(dryDir), before);
  }
}

INSTANTIATE_TEST_SUITE_P(BrokenDirectories, DryRunFailure, ::testing::ValuesIn(kBrokenDirectories),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace nightjob::testing
