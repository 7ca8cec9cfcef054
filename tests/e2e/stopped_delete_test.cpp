// A run killed (SIGKILL, by strace on entry to the call) at each delete of
// a freed slot with several files in turn: the next run frees the slot
// again and deletes the rest, so no file of the removed player is left for
// the next player given that slot, and every other player keeps his.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "data_files.h"
#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace nightjob::testing {
namespace {

// Slot 12 is freed and has four files; slots 5 and 13 stay.
const GameFiles kGame = {
    .daily = dailyFile("02-18-1996", "7", "12", "55", "81"),
    .roster = rosterOfSlots({{5, rosterRecord("Stays", "02-15-1996")},
                             {12, rosterRecord("Gone", "01-15-1995")},
                             {13, rosterRecord("Also stays", "02-13-1996")}},
                            "02-01-1996"),
    .backup = "an older backup",
    .playerFiles = {"12_1.maz", "12_2.dat", "12_3.xyz", "12.plr", "5_1.maz", "5.plr", "13_1.maz", "13.plr"},
};

bool ofSlot12(const std::string& name) { return name.starts_with("12_") || name.starts_with("12."); }

TEST(StoppedDelete, AKillAtEachDeleteOfASlotIsFinishedByTheNextRun) {
  TempDir cleanDir;
  populateGame(cleanDir, kGame);
  std::vector<TracedCall> trace;
  RunResult clean = runTraced(cleanDir.path(), {}, gameRunOptions(), &trace);
  ASSERT_EQ(clean.exitStatus, 0) << clean.out << clean.err;
  const Snapshot freed = snapshotOf(cleanDir);

  std::vector<TracedCall> deletes;
  for (const TracedCall& call : trace) {
    if (call.name == "unlink" && ofSlot12(call.file)) deletes.push_back(call);
  }
  ASSERT_EQ(deletes.size(), 4u);
  // The probed file goes last of its pattern's matches, the .plr file after them.
  EXPECT_EQ(deletes[2].file, "12_1.maz");
  EXPECT_EQ(deletes[3].file, "12.plr");

  for (const TracedCall& call : deletes) {
    SCOPED_TRACE("killed at " + call.describe());
    InjectedRun run = runInjected(
        call, "signal=SIGKILL", [](const TempDir& dir) { populateGame(dir, kGame); }, gameRunOptions());
    ASSERT_TRUE(run.met) << "the kill missed the call";
    ASSERT_EQ(run.result.signal, SIGKILL) << run.result.out << run.result.err;
    Snapshot killed = snapshotOf(*run.dir);
    EXPECT_EQ(killed.count(call.file), 1u) << "killed before the delete was made";

    RunResult next = runNightjob(run.dir->path(), gameRunOptions());
    ASSERT_EQ(next.exitStatus, 0) << next.out << next.err;
    EXPECT_NE(next.out.find("Removed: Gone"), std::string::npos) << next.out;
    // Everything as after a night without the kill: slot 12 vacant, none of
    // its files left, every other file kept.
    EXPECT_EQ(snapshotOf(*run.dir), freed);
  }
  for (const auto& [name, bytes] : freed) EXPECT_FALSE(ofSlot12(name)) << name;
  constexpr std::size_t kSlot12 = std::size_t{11} * 30;  // the byte offset of its record
  EXPECT_EQ(freed.at("user.maz").substr(kSlot12, 30), vacantRecord(kGameDate));
  for (const char* kept : {"5_1.maz", "5.plr", "13_1.maz", "13.plr"}) EXPECT_EQ(freed.count(kept), 1u) << kept;
}

}  // namespace
}  // namespace nightjob::testing
