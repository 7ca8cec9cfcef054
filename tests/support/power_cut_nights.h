#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "disk_recording.h"
#include "game_directory.h"
#include "run_binary.h"

namespace nightjob::testing {

// A game directory whose night is cut by a power loss, and the number of
// shards its states are run in under each model.
struct PowerCutNight {
  std::string name;  // "typical night"
  GameFiles files;
  int shards = 1;
};

// A typical night; many players freed (records across a 512-byte
// boundary); no daily2.fil; no roster and no backup (a first night); an
// existing user.bak.
const std::vector<PowerCutNight>& powerCutNights();

// The seed and the number of sampled states per cut that every run of the
// suite uses.
inline constexpr int kSamplesPerCut = 16;
inline constexpr std::uint64_t kCrashSeed = 0x6e696768746a6f62ULL;

// Two nights without a cut: the first recorded, the second on the next day.
struct TwoNights {
  DiskRecording recording;  // of the first night
  Snapshot before;          // the directory before the first night
  Snapshot afterFirst;      // after it
  Snapshot afterSecond;     // after the second night
  RunResult first;
  RunResult second;
  std::set<int> freedFirst;                      // slots the first night freed
  std::map<int, std::set<std::string>> deleted;  // the files it deleted, by slot
  // For each op, the freed slot whose files or record it works on; 0 for
  // any other change (another slot's record, another file), -1 for a flush
  // or a close, which changes nothing.
  std::vector<int> slotOfOp;

  // What is wrong with the recording: the directory it replays to must be
  // the one the first night left, and every file it deleted a freed slot's.
  std::string recordingFaults() const;
  // The slot being freed when the power goes after `cut` ops: the one the
  // last change worked on, when that was a freed slot's file or record; 0
  // once the run has gone on to another slot's record or another file.
  int slotAtCut(std::size_t cut) const;
  // What is wrong with a directory that a cut after `cut` ops left: each
  // freed slot whole or untouched but the one at the cut (named, with files
  // gone), files of players who stay and other files unchanged, a roster of
  // whole records, daily2.fil old, default or new and never torn, user.bak
  // old or new and never torn, and the roster before the purge whenever a
  // removal survived.
  std::string crashStateFaults(const Snapshot& state, std::size_t cut) const;
  // What is wrong with a directory after the next night ran on a crash
  // state: the same end as the second night, the same players in the roster
  // and the same files as after two nights without a cut, daily2.fil
  // rewritten for the next day.
  std::string nextNightFaults(const RunResult& next, const Snapshot& after) const;
};

TwoNights twoNights(const GameFiles& files);

// How the second night is started: as the game's runs, one day later.
RunOptions nextNightOptions();

}  // namespace nightjob::testing
