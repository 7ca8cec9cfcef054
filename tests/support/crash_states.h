#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk_recording.h"
#include "temp_dir.h"

namespace nightjob::testing {

// What a file system keeps of a recording when the power goes.
enum class CrashModel {
  // Only what was flushed: a file's data up to its last fsync or fdatasync,
  // the directory's entries up to its last fsync; every newer change (each
  // write or truncate, each entry made, moved or removed) kept or lost on
  // its own.
  FlushedOnly,
  // ext4's default (data=ordered, delayed allocation, auto_da_alloc): the
  // changes of entries and sizes kept as a prefix of the calls' order, all
  // of them up to the last commit (any fsync, and an fdatasync of a file
  // whose size or entry changed since the last one); each file's data a
  // prefix of its writes, up to its last flush at least; a rename over a
  // file that is kept keeps the data written to the renamed file before
  // it, and a file truncated and written keeps what was written before its
  // close once anything after the close is kept.
  Ext4Ordered,
};

// "flushed only", "ext4 ordered".
std::string modelName(CrashModel model);

// A directory as the power cut left it, `cut` ops into the recording.
struct CrashState {
  std::size_t cut = 0;
  DirectoryImage image;

  // The same for states whose files and links are the same.
  std::string key() const;
  // Writes the state's files into an empty directory, hard links as links.
  void materialise(const TempDir& dir) const;
};

// The states the model allows at each cut of the recording, from before
// its first op to after its last: at each, both extremes (every change
// since the last flush kept, every one lost) and `samples` more drawn from
// the rest with a generator seeded from `seed` and the cut, or every state
// when there are no more than that. Deterministic for one recording.
std::vector<CrashState> crashStates(const DiskRecording& recording, CrashModel model, int samples, std::uint64_t seed);

}  // namespace nightjob::testing
