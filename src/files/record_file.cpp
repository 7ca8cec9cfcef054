/*
 * Moves fixed-length records between the caller's buffers and the file held on a shared channel.
 * Each way of opening runs the same checks first, then hands the open file and its record length
 * to the channel; reads and writes turn a record number into a byte position and use that held
 * file. A refused write or flush ends in one place, which tells a full disk from other refusals.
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

// The umask is taken off in createWhole: under umask 022 a new file is asked for with 0644.
constexpr unsigned kNewFileMode = 0666;

}  // namespace

ResolvedName RecordFile::checkOpen(std::string_view name, int recordLength, const CallSite& site) {
  // The name is judged before the channel, so a refused name is reported even while another file
  // is open.
  ResolvedName resolved = directory_.resolve(name, false, site);
  channel_.requireClosed(site);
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
  OpenFile file;
  int refused = 0;
  int granted = O_RDWR;
  // Only a denied access moves on to the next mode; another refusal ends the loop at once and is
  // raised below with its errno.
  for (int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
    granted = access;
    file = tryOpenFile(platform_, path, access | kDataFileFlags, 0, refused);
    if (refused == 0 || refusalOf(refused) != Refusal::AccessDenied) break;
  }
  if (refused != 0) raiseRefused(recordOpenFailure, path, refused, site);
  FileInfo info = checkOpenDataFile(file, site);

  // Root is granted writing to a read-only file; the program is not.
  bool readOnly = isReadOnly(info);
  // With mode 0444 root gets O_RDWR at the first try, so the file is opened again with O_RDONLY
  // and the descriptor itself then refuses writes. The checks are repeated because the name may
  // lead to another file by now.
  if (readOnly && granted != O_RDONLY) {
    (void)file.close();
    file = openFile(platform_, path, O_RDONLY | kDataFileFlags, 0, recordOpenFailure, site);
    checkOpenDataFile(file, site);
  }
  channel_.hold(FileChannel::Records{.file = std::move(file), .recordLength = recordLength, .readOnly = readOnly});
}

void RecordFile::openForReading(std::string_view name, int recordLength, const CallSite& site) {
  DirectoryEntry entry = existingDataFile(directory_, checkOpen(name, recordLength, site), site);
  OpenFile file = openFile(platform_, entry.name, O_RDONLY | kDataFileFlags, 0, recordOpenFailure, site);
  checkOpenDataFile(file, site);
  // Set whatever the mode bits say, so that a refused write is reported as "read-only".
  channel_.hold(FileChannel::Records{.file = std::move(file), .recordLength = recordLength, .readOnly = true});
}

void RecordFile::createWhole(std::string_view name, int recordLength, const CallSite& site) {
  // Made under the run's own spelling, never through a link, never over a
  // file another program made meanwhile.
  std::string path = checkOpen(name, recordLength, site).path();
  // Opened for reading too, so records can be read back before the close; `whole` is what makes
  // close move the file into place.
  OpenFile file =
      createTemporary(platform_, path, O_RDWR, kNewFileMode & ~platform_.umask(), recordCreateFailure, site);
  channel_.hold(FileChannel::Records{.file = std::move(file), .recordLength = recordLength, .whole = true});
}

std::string RecordFile::storedName() const { return channel_.storedName().value_or(std::string()); }

long long RecordFile::size(const CallSite& site) {
  const auto* records = channel_.as<FileChannel::Records>();
  if (records == nullptr) raiseFailure(FailureNumber::BadFileNameOrNumber, site, {"file channel", "not open"});
  return records->file.stat(recordTransferFailure, site).size;
}

off_t RecordFile::positionOf(std::int32_t n, std::size_t length, const CallSite& site) const {
  FailureDetail noRecord{storedName(), "no record " + std::to_string(n)};
  if (n <= 0) raiseFailure(FailureNumber::BadRecordNumber, site, noRecord);
  const FileChannel::Records& records = requireRecords(site);
  if (length > static_cast<std::size_t>(records.recordLength)) {
    raiseFailure(
        FailureNumber::BadRecordLength, site,
        {storedName(), std::to_string(length) + " bytes for records of " + std::to_string(records.recordLength)});
  }
  // Record 3 of 128-byte records starts at (3 - 1) * 128 = 256. Both factors are widened to 64
  // bits first, so the product cannot wrap before it is compared with the limit.
  std::uint64_t position = static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(records.recordLength);
  if (position > std::numeric_limits<std::uint32_t>::max())
    raiseFailure(FailureNumber::BadRecordNumber, site, noRecord);
  return static_cast<off_t>(position);
}

const FileChannel::Records& RecordFile::requireRecords(const CallSite& site) const {
  channel_.requireOpen(site);
  const auto* records = channel_.as<FileChannel::Records>();
  if (records == nullptr) raiseFailure(FailureNumber::BadFileMode, site, {storedName(), "not a record file"});
  return *records;
}

void RecordFile::read(std::int32_t n, std::span<char> record, const CallSite& site) {
  off_t position = positionOf(n, record.size(), site);
  std::size_t delivered = requireRecords(site).file.pread(record.data(), record.size(), position, site);
  // What lies beyond the end of the file reads as zero bytes.
  std::memset(record.data() + delivered, 0, record.size() - delivered);
}

void RecordFile::write(std::int32_t n, std::span<const char> record, const CallSite& site) {
  off_t position = positionOf(n, record.size(), site);
  SysResult put = requireRecords(site).file.tryPwrite(record.data(), record.size(), position);
  if (put.failed()) raiseRefusedWrite(put.error, site);
  // A short write comes back without an errno, so ENOSPC stands for it and leads to the full-disk
  // branch of raiseRefusedWrite.
  if (static_cast<std::size_t>(put.value) < record.size()) raiseRefusedWrite(ENOSPC, site);
}

void RecordFile::flush(const CallSite& site) {
  SysResult synced = requireRecords(site).file.tryDataSync();
  if (synced.failed()) raiseRefusedWrite(synced.error, site);
}

void RecordFile::raiseRefusedWrite(int error, const CallSite& site) {
  // Copied before the channel is abandoned, since a channel with nothing open has no stored name
  // to report.
  std::string name = storedName();
  if (refusalOf(error) == Refusal::DiskFull) {
    // The bytes taken stay; the channel is released at once, and a new
    // file's temporary file goes.
    channel_.abandon(platform_);
    raiseRefused(FailureNumber::DiskFull, name, error, site);
  }
  // A file opened for reading only refuses the write with EBADF; what
  // matters to the operator is why it was opened so.
  bool readOnly = channel_.as<FileChannel::Records>()->readOnly;
  raiseFailure(recordTransferFailure(error), site, {name, readOnly ? "read-only" : errorText(error)});
}

void RecordFile::close(const CallSite& site) {
  auto* records = channel_.as<FileChannel::Records>();
  if (records == nullptr) return;
  std::string name = storedName();
  if (records->whole) {
    // Worked out before the file is taken out of the channel, because the name comes from what the
    // channel holds.
    std::string temporary = temporaryNameOf(channel_.held());
    FileChannel::Held done = channel_.taken();
    moveIntoPlace(platform_, directory_, std::move(std::get<FileChannel::Records>(done).file), temporary, name,
                  Replacement::OnlyIfAbsent, site);
    return;
  }
  // The descriptor is released either way; a device error is still told,
  // since written records may not have reached the disk.
  SysResult closed = channel_.close();
  if (closed.failed()) {
    // No value means that this close error raises nothing, and the close counts as done.
    if (std::optional<FailureNumber> failure = recordCloseFailure(closed.error))
      raiseRefused(*failure, name, closed.error, site);
  }
}

std::int32_t recordNumberOf(float slotNumber, const CallSite& site) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range test below is negated so
  // that NaN, which fails both comparisons, is refused too; its upper bound is 2^31 because a
  // float cannot hold 2147483647 exactly.
  float rounded = std::nearbyint(slotNumber);
  if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
    raiseFailure(FailureNumber::Overflow, site, {"", "number too large"});
  return static_cast<std::int32_t>(rounded);
}

}  // namespace nightjob
