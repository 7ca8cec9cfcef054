#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {

// One change that a traced run, or a process it started, made to the files
// of its directory, or one flush of them, in the order the calls were made.
struct DiskOp {
  enum class Kind {
    Create,         // `name` made for the new, empty file `inode`
    Link,           // `name` made for `inode`
    Rename,         // `from` moved to `name`, over `replaced` when not 0
    Unlink,         // `name` of `inode` removed
    Write,          // `bytes` written into `inode` at `offset`
    Truncate,       // `inode` cut or extended to `offset` bytes
    Sync,           // fsync of `inode`
    DataSync,       // fdatasync of `inode`
    DirectorySync,  // fsync or fdatasync of the directory
    Close,          // the last descriptor of `inode` that the process had closed
  };
  Kind kind;
  int inode = 0;
  std::string name;  // Create, Link, Unlink: the entry; Rename: the new name
  std::string from;  // Rename: the old name
  int replaced = 0;
  std::uint64_t offset = 0;
  std::string bytes;
  std::string file;  // the name `inode` had when the call was made, for messages

  bool changesEntries() const {
    return kind == Kind::Create || kind == Kind::Link || kind == Kind::Rename || kind == Kind::Unlink;
  }
  bool changesData() const { return kind == Kind::Write || kind == Kind::Truncate; }
  bool isFileFlush() const { return kind == Kind::Sync || kind == Kind::DataSync; }
  // "unlink 3_1.maz", "pwrite user.maz @90 (30 bytes)", for messages.
  std::string describe() const;
};

// A directory's entries and the bytes of the files they name: entry name ->
// inode, inode -> bytes. Two names of one inode are hard links.
struct DirectoryImage {
  std::map<std::string, int> entries;
  std::map<int, std::string> data;

  void apply(const DiskOp& op);
  // The entries with the bytes they name.
  std::map<std::string, std::string> files() const;
};

// What a run did to its directory: the regular files before it, and every
// change and flush of them that it and the processes it started made.
struct DiskRecording {
  DirectoryImage before;
  std::vector<DiskOp> ops;

  // The directory as the calls left it after the first `count` ops.
  DirectoryImage afterOps(std::size_t count) const;
};

// Runs the built nightjob in `dir` under strace -f, following the shell and
// the copy it starts, and records what they did to the directory.
DiskRecording recordRun(const TempDir& dir, RunOptions options, RunResult* result);

}  // namespace nightjob::testing
