/*
 * Moves fixed-length records between a caller's buffer and the file on a channel that is shared by
 * reference. Every way of opening runs checkOpen before it asks the system for a file, and ends in
 * attach, which gives the channel its mode, length and names. Reads and writes then take their
 * byte offset, and most of their refusals, from positionOf, so no file position is carried from
 * call to call. A new file lives under a temporary name kept in the channel, and that name is what
 * makes close move it into place.
 */
#include "files/record_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "files/data_file.h"
#include "files/read_only.h"
#include "files/refusal_failures.h"
#include "files/replacement.h"
#include "platform/refusal.h"

namespace nightjob {
namespace {

// The bits before the umask is taken off.
constexpr unsigned kNewFileMode = 0666;

}  // namespace

// The name is judged first, so a bad name is told even when the channel is already open or the
// length is wrong too. Lengths from 1 to 32767 pass; 0 and 32768 are both refused.
ResolvedName RecordFile::checkOpen(std::string_view name, int recordLength, const CallSite& site) {
  ResolvedName resolved = directory_.resolve(name, false, site);
  if (channel_.isOpen()) raiseFailure(FailureNumber::FileAlreadyOpen, site, {channel_.storedName, "already open"});
  if (recordLength < 1 || recordLength > std::numeric_limits<std::int16_t>::max()) {
    raiseFailure(FailureNumber::IllegalFunctionCall, site,
                 {std::string(name), "record length " + std::to_string(recordLength)});
  }
  return resolved;
}

void RecordFile::open(std::string_view name, int recordLength, const CallSite& site) {
  DirectoryEntry entry = existingDataFile(directory_, checkOpen(name, recordLength, site), site);
  const std::string& path = entry.name;

  // Read and write, else write only, else read only: the first that the
  // system grants is used.
  SysResult opened;
  int granted = O_RDWR;
  // Only a refusal for lack of permission leads on to the next access; any other ends the loop and
  // is the one told. With mode 0444 and an ordinary user the first two are refused and the third
  // is granted, so `granted` ends as O_RDONLY.
  for (int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
    granted = access;
    opened = platform_.open(path, access | kDataFileFlags, 0);
    if (!opened.failed() || refusalOf(opened.error) != Refusal::AccessDenied) break;
  }
  if (opened.failed()) raiseRefused(recordOpenFailure, path, opened.error, site);
  OpenFile file(platform_, static_cast<int>(opened.value));
  FileInfo info = checkOpenDataFile(platform_, file, path, site);

  // Root is granted writing to a read-only file; the program is not.
  bool readOnly = isReadOnly(info);
  if (readOnly && granted != O_RDONLY) {
    (void)file.close();
    SysResult reopened = platform_.open(path, O_RDONLY | kDataFileFlags, 0);
    if (reopened.failed()) raiseRefused(recordOpenFailure, path, reopened.error, site);
    file = OpenFile(platform_, static_cast<int>(reopened.value));
    // The name was opened a second time and may by now lead to another file, so the checks are
    // made again on the new descriptor.
    checkOpenDataFile(platform_, file, path, site);
  }
  attach(std::move(file), path, recordLength, readOnly);
}

void RecordFile::openForReading(std::string_view name, int recordLength, const CallSite& site) {
  DirectoryEntry entry = existingDataFile(directory_, checkOpen(name, recordLength, site), site);
  SysResult opened = platform_.open(entry.name, O_RDONLY | kDataFileFlags, 0);
  if (opened.failed()) raiseRefused(recordOpenFailure, entry.name, opened.error, site);
  OpenFile file(platform_, static_cast<int>(opened.value));
  checkOpenDataFile(platform_, file, entry.name, site);
  // Marked read-only whatever the mode bits say, so that a refused write is explained as
  // "read-only".
  attach(std::move(file), entry.name, recordLength, true);
}

void RecordFile::createWhole(std::string_view name, int recordLength, const CallSite& site) {
  // Made under the run's own spelling, never through a link, never over a
  // file another program made meanwhile.
  std::string path = checkOpen(name, recordLength, site).path();
  std::string temporary = replacementNameFor(path);
  // createTemporary sets the bits with fchmod, which pays no heed to the umask, so it is taken off
  // here: 0666 with umask 022 gives 0644. O_RDWR lets records be read back before the file is
  // closed.
  SysResult created = createTemporary(platform_, temporary, O_RDWR, kNewFileMode & ~platform_.umask());
  if (created.failed()) raiseRefused(recordCreateFailure, path, created.error, site);

  attach(OpenFile(platform_, static_cast<int>(created.value)), path, recordLength, false);
  // Without this name close would merely shut the descriptor, and the file would stay under its
  // temporary name.
  channel_.temporaryName = temporary;
}

// The length must already have passed checkOpen: positionOf converts it to unsigned types and
// relies on it being positive.
void RecordFile::attach(OpenFile file, const std::string& storedName, int recordLength, bool readOnly) {
  channel_.hold(ChannelMode::Record, std::move(file), storedName);
  channel_.recordLength = recordLength;
  channel_.readOnly = readOnly;
}

long long RecordFile::size(const CallSite& site) {
  // A text file gives the same failure here as a closed channel, where positionOf tells the two
  // apart.
  if (channel_.mode != ChannelMode::Record)
    raiseFailure(FailureNumber::BadFileNameOrNumber, site, {"file channel", "not open"});
  FileInfo info;
  SysResult looked = platform_.fstat(channel_.file.fd(), info);
  if (looked.failed()) raiseRefused(recordTransferFailure, channel_.storedName, looked.error, site);
  return info.size;
}

off_t RecordFile::positionOf(std::int32_t n, std::size_t length, const CallSite& site) const {
  FailureDetail noRecord{channel_.storedName, "no record " + std::to_string(n)};
  // Asked before the state of the channel, so record 0 is a bad record number even when nothing is
  // open.
  if (n <= 0) raiseFailure(FailureNumber::BadRecordNumber, site, noRecord);
  if (!channel_.isOpen()) raiseFailure(FailureNumber::BadFileNameOrNumber, site, {"file channel", "not open"});
  if (channel_.mode != ChannelMode::Record)
    raiseFailure(FailureNumber::BadFileMode, site, {channel_.storedName, "not a record file"});
  // A shorter buffer is allowed: the transfer then covers only the first bytes of the record.
  if (length > static_cast<std::size_t>(channel_.recordLength)) {
    raiseFailure(FailureNumber::BadRecordLength, site,
                 {channel_.storedName,
                  std::to_string(length) + " bytes for records of " + std::to_string(channel_.recordLength)});
  }
  // Record 3 of length 128 starts at 2 * 128 = 256. The product is made in 64 bits, where the
  // largest number and length still fit, so the limit below sees the true value. With length 128,
  // record 33554432 starts at 4294967168 and passes; the next would start at 4294967296 and is
  // refused.
  std::uint64_t position = static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(channel_.recordLength);
  if (position > std::numeric_limits<std::uint32_t>::max())
    raiseFailure(FailureNumber::BadRecordNumber, site, noRecord);
  return static_cast<off_t>(position);
}

void RecordFile::read(std::int32_t n, std::span<char> record, const CallSite& site) {
  off_t position = positionOf(n, record.size(), site);
  SysResult got = platform_.pread(channel_.file.fd(), record.data(), record.size(), position);
  if (got.failed()) raiseRefused(recordTransferFailure, channel_.storedName, got.error, site);
  channel_.currentRecord = n;
  // What lies beyond the end of the file reads as zero bytes.
  auto delivered = static_cast<std::size_t>(got.value);
  // With 300 bytes in the file, record 3 of length 128 delivers 44 bytes and the other 84 are
  // cleared. A record wholly past the end is all zero and no failure.
  std::memset(record.data() + delivered, 0, record.size() - delivered);
}

void RecordFile::write(std::int32_t n, std::span<const char> record, const CallSite& site) {
  off_t position = positionOf(n, record.size(), site);
  SysResult put = platform_.pwrite(channel_.file.fd(), record.data(), record.size(), position);
  if (put.failed()) raiseRefusedWrite(put.error, site);
  // A short write brings no errno of its own, so it is given the one for a full disk, which also
  // releases the channel.
  if (static_cast<std::size_t>(put.value) < record.size()) raiseRefusedWrite(ENOSPC, site);
  channel_.currentRecord = n;
}

void RecordFile::flush(const CallSite& site) {
  if (!channel_.isOpen()) raiseFailure(FailureNumber::BadFileNameOrNumber, site, {"file channel", "not open"});
  if (channel_.mode != ChannelMode::Record)
    raiseFailure(FailureNumber::BadFileMode, site, {channel_.storedName, "not a record file"});
  // Records are not buffered here, so there is nothing to write out before the sync.
  SysResult synced = platform_.fdatasync(channel_.file.fd());
  if (synced.failed()) raiseRefusedWrite(synced.error, site);
}

void RecordFile::raiseRefusedWrite(int error, const CallSite& site) {
  if (refusalOf(error) == Refusal::DiskFull) {
    // The bytes taken stay; the channel is released at once, and a new
    // file's temporary file goes.
    std::string name = channel_.storedName;
    channel_.abandon(platform_);
    raiseRefused(FailureNumber::DiskFull, name, error, site);
  }
  // A file opened for reading only refuses the write with EBADF; what
  // matters to the operator is why it was opened so.
  raiseFailure(recordTransferFailure(error), site,
               {channel_.storedName, channel_.readOnly ? "read-only" : errorText(error)});
}

void RecordFile::close(const CallSite& site) {
  // Closing with nothing open, or with a text file open, does nothing and is no failure.
  if (channel_.mode != ChannelMode::Record) return;
  FileChannel done = channel_.taken();
  if (!done.temporaryName.empty()) {
    // This closes the descriptor as well, so the plain close below must not be reached for a new
    // file.
    moveIntoPlace(platform_, directory_, std::move(done.file), done.temporaryName, done.storedName,
                  Replacement::OnlyIfAbsent, site);
    return;
  }
  // The descriptor is released either way; a device error is still told,
  // since written records may not have reached the disk.
  SysResult closed = done.file.close();
  if (closed.failed()) {
    if (std::optional<FailureNumber> failure = recordCloseFailure(closed.error))
      raiseRefused(*failure, done.storedName, closed.error, site);
  }
}

std::int32_t recordNumberOf(float slotNumber, const CallSite& site) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  float rounded = std::nearbyint(slotNumber);
  // The test is negated so that NaN, which fails both comparisons, is refused as well. The upper
  // bound is 2 to the power 31, since a float cannot hold 2147483647 exactly; converting a value
  // outside the range would be undefined.
  if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
    raiseFailure(FailureNumber::Overflow, site, {"", "number too large"});
  return static_cast<std::int32_t>(rounded);
}

}  // namespace nightjob
