#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "files/file_channel.h"
#include "files/name_resolution.h"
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
  // it is read-only: no write bit for anyone); a missing one is never
  // created. "Bad file name" and the other name checks, "File already
  // open", "Illegal function call" for a record length below 1, "File not
  // found" when there is none, "Path/File access error" for anything but a
  // regular file (a link is never followed) or a refused open.
  void open(std::string_view name, int recordLength, const CallSite& site = CallSite::current());

  // Opens an existing file for reading only, with the checks of `open`;
  // writing to it then gives "Path/File access error".
  void openForReading(std::string_view name, int recordLength, const CallSite& site = CallSite::current());

  // Opens the channel on a new, empty file that becomes `name` at close, and
  // only while no entry of that name exists: its records go to a temporary
  // file, flushed and moved into place at close, so that no stop leaves part
  // of it under `name`. A failure removes the temporary file. The checks of
  // `open`; "Too many files" when no entry can be made, "Path/File access
  // error" for another refusal (an entry of that name made meanwhile too).
  void createWhole(std::string_view name, int recordLength, const CallSite& site = CallSite::current());

  // The length in bytes of the open file, as the system says it now.
  long long size(const CallSite& site = CallSite::current());

  // Reads record n into `record` in one positioned read; bytes beyond the
  // end of the file read as 0. "Bad record number" for n <= 0 or a position
  // beyond 32 bits, "Bad file name or number" on a closed channel, "Bad
  // file mode" on a text file, "Bad record length" for a buffer longer than
  // a record.
  void read(std::int32_t n, std::span<char> record, const CallSite& site = CallSite::current());

  // Writes `record` as record n in one positioned write, with the checks of
  // `read`. A write the disk takes only in part closes the channel at once
  // and gives "Disk full"; a read-only file gives "Path/File access error".
  void write(std::int32_t n, std::span<const char> record, const CallSite& site = CallSite::current());

  // Flushes the records written so far to disk (fdatasync). "Bad file name
  // or number" on a closed channel, "Bad file mode" on a text file; a
  // refusal is the failure that a refused write gives, "Disk full" (the
  // channel released at once) when the disk cannot take them.
  void flush(const CallSite& site = CallSite::current());

  // Closes the record file on the channel, if one is open there; a new
  // file is then moved into place.
  void close(const CallSite& site = CallSite::current());

  // The stored name of the file open on the channel, for the failures of
  // what it held; empty when none is open.
  std::string storedName() const;

 private:
  // The checks every open makes before it asks the system; the name resolved.
  ResolvedName checkOpen(std::string_view name, int recordLength, const CallSite& site);

  // The record file open on the channel: "Bad file name or number" on a
  // closed channel, "Bad file mode" on a text file.
  const FileChannel::Records& requireRecords(const CallSite& site) const;

  // The checks of a read or write of record n with a buffer of `length`
  // bytes, and the byte position of the record.
  off_t positionOf(std::int32_t n, std::size_t length, const CallSite& site) const;

  // The failure of a write or flush of the open file that the system
  // refused with `error`.
  [[noreturn]] void raiseRefusedWrite(int error, const CallSite& site);

  Platform& platform_;
  Directory& directory_;
  FileChannel& channel_;
};

// The record number of a slot number held as a number: rounded to the
// nearest whole number, ties to even; "Overflow" beyond 32 bits.
std::int32_t recordNumberOf(float slotNumber, const CallSite& site = CallSite::current());

}  // namespace nightjob
