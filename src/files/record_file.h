#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "files/file_channel.h"
#include "platform/platform.h"

namespace nightjob {

// Files of fixed-length records on the file channel, read and written by
// record number (from 1) straight between the file and the caller's buffer,
// one positioned transfer each, with no cache.
class RecordFile {
 public:
  RecordFile(Platform& platform, Directory& directory, FileChannel& channel)
      : platform_(platform), directory_(directory), channel_(channel) {}

  // Opens an existing file for reading and writing (for reading only when
  // it is read-only), or creates a missing one empty under `name`.
  void open(std::string_view name, int recordLength, const CallSite& site = CallSite::current());

  // Reads record n into `record`; bytes beyond the end of the file read as 0.
  void read(std::int32_t n, std::span<char> record, const CallSite& site = CallSite::current());

  // Writes `record` as record n. "Disk full" closes the channel at once.
  void write(std::int32_t n, std::span<const char> record, const CallSite& site = CallSite::current());

  void close(const CallSite& site = CallSite::current());

 private:
  Platform& platform_;
  Directory& directory_;
  FileChannel& channel_;
};

// The record number of a slot number held as a number: rounded to the
// nearest whole number, ties to even.
std::int32_t recordNumberOf(float slotNumber);

}  // namespace nightjob
