// What a run flushes, and when, so that a power cut leaves only what the
// next run heals: the new backup before it is renamed over the old one and
// the directory after that, each freed
// slot's deletes before its vacant record, the record before the next slot.
// Read from the system calls of the built binary under strace; refused
// flushes injected by strace too.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

bool startsProcess(const TracedCall& call) {
  return call.name == "clone" || call.name == "clone3" || call.name == "vfork" || call.name == "fork";
}

// The byte offset a positioned write was made at (its last argument).
std::string offsetOf(const TracedCall& call) { return call.arguments.substr(call.arguments.rfind(", ") + 2); }

// The calls of a run that order what reaches the disk, one word each: the
// copy command started, every flush, delete and rename on the game
// directory, and the vacant records dated today that the purge writes.
std::vector<std::string> durabilityOrder(const std::vector<TracedCall>& trace) {
  static const std::set<std::string> kept = {"fsync", "fdatasync", "unlink", "rename", "renameat2"};
  std::vector<std::string> order;
  for (const TracedCall& call : trace) {
    if (startsProcess(call)) {
      order.emplace_back("copy");
    } else if (kept.count(call.name) != 0 && !call.file.empty()) {
      order.push_back(call.name + " " + call.file);
    } else if (call.name == "pwrite64" && call.file == "user.maz" &&
               call.arguments.find("\"" + vacantRecord(kGameDate) + "\"") != std::string::npos) {
      order.push_back("vacant record at " + offsetOf(call));
    }
  }
  return order;
}

// A clean traced run of a game of `kind`, and the directory before and after it.
struct CleanNight {
  explicit CleanNight(GameKind kind, const RunOptions& options = gameRunOptions()) {
    TempDir dir;
    populateGame(dir, kind);
    before = snapshotOf(dir);
    result = runTraced(dir.path(), {}, options, &trace);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    after = snapshotOf(dir);
  }
  Snapshot before;
  Snapshot after;
  RunResult result;
  std::vector<TracedCall> trace;
};

// The clean night of the typical game, traced once for all that need it.
const CleanNight& typicalNight() {
  static const CleanNight night(GameKind::Typical);
  return night;
}

// The n-th call of that name on that file in the trace (from 1).
TracedCall callOn(const std::vector<TracedCall>& trace, const std::string& name, const std::string& file, int n = 1) {
  for (const TracedCall& call : trace) {
    if (call.name == name && call.file == file && --n == 0) return call;
  }
  ADD_FAILURE() << "no " << name << " on " << file;
  return {};
}

TEST(FlushOrder, ATypicalNightFlushesTheBackupThenEachFreedSlotsDeletesThenItsRecord) {
  // Slots 3, 7, 12 and 48 are freed; slots 5 and 13 keep their files.
  EXPECT_EQ(durabilityOrder(typicalNight().trace), (std::vector<std::string>{
                                                       "unlink .daily2.fil.nightjob-new",
                                                       "unlink .user.maz.nightjob-new",
                                                       "unlink .user.bak.nightjob-new",
                                                       "unlink .user.bak.nightjob-new",
                                                       "copy",
                                                       "fsync .user.bak.nightjob-new",
                                                       "rename .user.bak.nightjob-new",
                                                       "fsync .",
                                                       "unlink 3_2.maz",
                                                       "fsync .",
                                                       "unlink 3_1.maz",
                                                       "unlink 3.plr",
                                                       "fsync .",
                                                       "vacant record at 60",
                                                       "fdatasync user.maz",
                                                       "unlink 7.plr",
                                                       "fsync .",
                                                       "vacant record at 180",
                                                       "fdatasync user.maz",
                                                       "unlink 12_A.dat",
                                                       "fsync .",
                                                       "unlink 12_1.maz",
                                                       "fsync .",
                                                       "vacant record at 330",
                                                       "fdatasync user.maz",
                                                       "unlink 48_1.maz",
                                                       "unlink 48.plr",
                                                       "fsync .",
                                                       "vacant record at 1410",
                                                       "fdatasync user.maz",
                                                       "unlink .daily2.fil.nightjob-new",
                                                       "fsync .daily2.fil.nightjob-new",
                                                       "rename .daily2.fil.nightjob-new",
                                                       "fsync .",
                                                   }));
}

TEST(FlushOrder, AFreshGameKeepsTheFlushesOfItsNewFilesAndRemovesNobody) {
  // The default daily state and the roster are created; the first backup is
  // flushed and moved into place like any other. Its vacant slots, all dated today, are
  // written back as read, with no flush.
  std::vector<std::string> order = durabilityOrder(CleanNight(GameKind::Fresh).trace);
  EXPECT_EQ(std::erase_if(order, [](const std::string& step) { return step.starts_with("vacant record"); }), 50u);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "unlink .daily2.fil.nightjob-new",
                       "unlink .user.maz.nightjob-new",
                       "unlink .user.bak.nightjob-new",
                       "unlink .daily2.fil.nightjob-new",
                       "fsync .daily2.fil.nightjob-new",
                       "renameat2 .daily2.fil.nightjob-new",
                       "fsync .",
                       "unlink .user.maz.nightjob-new",
                       "fsync .user.maz.nightjob-new",
                       "renameat2 .user.maz.nightjob-new",
                       "fsync .",
                       "unlink .user.bak.nightjob-new",
                       "copy",
                       "fsync .user.bak.nightjob-new",
                       "rename .user.bak.nightjob-new",
                       "fsync .",
                       "unlink .daily2.fil.nightjob-new",
                       "fsync .daily2.fil.nightjob-new",
                       "rename .daily2.fil.nightjob-new",
                       "fsync .",
                   }));
}

TEST(FlushOrder, ADryRunFlushesNothing) {
  RunOptions dry = gameRunOptions();
  dry.arguments = {"-n"};
  for (GameKind kind : {GameKind::Typical, GameKind::Fresh}) {
    for (const TracedCall& call : CleanNight(kind, dry).trace) {
      EXPECT_NE(call.name, "fsync") << call.arguments;
      EXPECT_NE(call.name, "fdatasync") << call.arguments;
    }
  }
}

// A flush refused with `error` at the n-th flush of that kind of `file`,
// and how the run ends.
struct RefusedFlush {
  const char* label;
  const char* call;
  const char* file;
  int n;
  const char* error;
  const char* failure;
  const char* line;  // on standard error
  // Whether 3.plr, the last of the first freed slot's files, is gone.
  bool removing;
};

void PrintTo(const RefusedFlush& refused, std::ostream* out) { *out << refused.label; }

const RefusedFlush kRefusedFlushes[] = {
    {"BackupDeviceError", "fsync", ".user.bak.nightjob-new", 1, "EIO", "Device I/O error",
     "user.bak: Input/output error", false},
    {"BackupDiskFull", "fsync", ".user.bak.nightjob-new", 1, "ENOSPC", "Disk full", "user.bak: No space left on device",
     false},
    {"BackupWriteProtected", "fsync", ".user.bak.nightjob-new", 1, "EROFS", "Permission denied",
     "user.bak: Read-only file system", false},
    {"DirectoryAfterTheBackup", "fsync", ".", 1, "EIO", "Device I/O error", ".: Input/output error", false},
    {"DirectoryBeforeTheProbedFile", "fsync", ".", 2, "EIO", "Device I/O error", ".: Input/output error", false},
    {"DirectoryAfterASlotsDeletes", "fsync", ".", 3, "ENOSPC", "Disk full", ".: No space left on device", true},
    {"DirectoryRefusingAnotherWay", "fsync", ".", 3, "EACCES", "Path/File access error", ".: Permission denied", true},
    {"RosterDeviceError", "fdatasync", "user.maz", 1, "EIO", "Device I/O error", "user.maz: Input/output error", true},
    {"RosterDiskFull", "fdatasync", "user.maz", 1, "EDQUOT", "Disk full", "user.maz: Disk quota exceeded", true},
    {"RosterRefusingAnotherWay", "fdatasync", "user.maz", 1, "EBADF", "Path/File access error",
     "user.maz: Bad file descriptor", true},
};

class RefusedFlushTest : public ::testing::TestWithParam<RefusedFlush> {};

TEST_P(RefusedFlushTest, IsTheFailureOfARefusedWriteOfThatFile) {
  const RefusedFlush& refused = GetParam();
  const CleanNight& clean = typicalNight();
  ASSERT_EQ(clean.result.exitStatus, 0);
  TracedCall call = callOn(clean.trace, refused.call, refused.file, refused.n);
  InjectedRun run = runInjected(
      call, std::string("error=") + refused.error, [](const TempDir& dir) { populateGame(dir, GameKind::Typical); },
      gameRunOptions());
  ASSERT_TRUE(run.met) << "the injection missed " << call.describe();
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_TRUE(maskAddresses(run.result.out).ends_with(maskedReport(refused.failure))) << run.result.out;
  EXPECT_EQ(run.result.err, std::string("nightjob: ") + refused.line + "\n");
  // The files hold as after any failure, and the failure comes where the
  // flush was refused: nothing is removed before the backup is on the disk,
  // and no slot after the one whose flush failed.
  Snapshot now = snapshotOf(*run.dir);
  EXPECT_EQ(inconsistency(now, clean.before, clean.after, false), "");
  EXPECT_EQ(now.count("3.plr"), refused.removing ? 0u : 1u);
  EXPECT_EQ(now.count("7.plr"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Flushes, RefusedFlushTest, ::testing::ValuesIn(kRefusedFlushes),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FlushOrder, ADirectoryTheFileSystemCannotFlushIsNoFailure) {
  const CleanNight& clean = typicalNight();
  ASSERT_EQ(clean.result.exitStatus, 0);
  int directoryFlushes = 0;
  for (const TracedCall& call : clean.trace) {
    if (call.name != "fsync" || call.file != ".") continue;
    ++directoryFlushes;
    SCOPED_TRACE(call.describe());
    InjectedRun run = runInjected(
        call, "error=EINVAL", [](const TempDir& dir) { populateGame(dir, GameKind::Typical); }, gameRunOptions());
    ASSERT_TRUE(run.met);
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.result.out, clean.result.out);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(snapshotOf(*run.dir), clean.after);
  }
  EXPECT_EQ(directoryFlushes, 8);
}

}  // namespace
}  // namespace nightjob::testing
