#include "files/record_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "failure/device_failure.h"
#include "platform/refusal.h"

namespace nightjob {
namespace {

// Read-only, as the program itself judges it, so that it holds for root too.
bool isReadOnly(const FileInfo& info) { return (info.mode & 0222) == 0; }

// The failure of a refused open or creation of the file `path`.
[[noreturn]] void raiseOpenFailure(int error, bool creating, const std::string& path, const CallSite& site) {
  FailureDetail detail{path, errorText(error)};
  Refusal refusal = refusalOf(error);
  if (auto failure = deviceFailureOf(refusal)) raiseFailure(*failure, site, detail);
  if (refusal == Refusal::NoSuchDirectory) raiseFailure(FailureNumber::PathNotFound, site, detail);
  if (creating && (refusal == Refusal::NoDirectoryRoom || refusal == Refusal::DiskFull)) {
    raiseFailure(FailureNumber::TooManyFiles, site, detail);
  }
  raiseFailure(FailureNumber::PathFileAccessError, site, detail);
}

// The failure of a refused read or write (a write to a file opened for
// reading only, for instance), told as `detail`.
[[noreturn]] void raiseTransferFailure(int error, const FailureDetail& detail, const CallSite& site) {
  if (auto failure = deviceFailureOf(refusalOf(error))) raiseFailure(*failure, site, detail);
  raiseFailure(FailureNumber::PathFileAccessError, site, detail);
}

}  // namespace

void RecordFile::open(std::string_view name, int recordLength, const CallSite& site) {
  directory_.checkName(name, false, site);
  if (channel_.isOpen()) raiseFailure(FailureNumber::FileAlreadyOpen, site, {channel_.storedName, "already open"});
  if (recordLength < 1 || recordLength > std::numeric_limits<std::int16_t>::max()) {
    raiseFailure(FailureNumber::IllegalFunctionCall, site,
                 {std::string(name), "record length " + std::to_string(recordLength)});
  }

  std::optional<DirectoryEntry> entry = directory_.find(name, site);
  std::string path;
  int handle = -1;
  bool readOnly = false;
  if (!entry) {
    // Created under the run's own spelling, and only while no entry of
    // that name exists: never through a link, never over a file another
    // program made meanwhile.
    FailureNumber ignored{};
    path = resolveName(name, false, ignored)->path();
    SysResult created = platform_.open(path, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (created.failed()) raiseOpenFailure(created.error, true, path, site);
    directory_.noteCreated(path);
    handle = static_cast<int>(created.value);
  } else {
    path = entry->name;
    if (entry->info.type == EntryType::Directory)
      raiseFailure(FailureNumber::PathFileAccessError, site, {path, "not a regular file"});
    // Read and write, else write only, else read only: the first that the
    // system grants is used.
    SysResult opened;
    int granted = O_RDWR;
    for (int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
      granted = access;
      opened = platform_.open(path, access, 0);
      if (!opened.failed() || refusalOf(opened.error) != Refusal::AccessDenied) break;
    }
    if (opened.failed()) raiseOpenFailure(opened.error, false, path, site);
    handle = static_cast<int>(opened.value);

    // The lookup has just described the entry; only a link needs asking
    // what it leads to.
    FileInfo info = entry->info;
    if (info.type == EntryType::SymbolicLink) {
      SysResult looked = platform_.fstat(handle, info);
      if (looked.failed() || info.type == EntryType::Directory) {
        platform_.close(handle);
        if (looked.failed()) raiseOpenFailure(looked.error, false, path, site);
        raiseFailure(FailureNumber::PathFileAccessError, site, {path, "not a regular file"});
      }
    }
    // Root is granted writing to a read-only file; the program is not.
    if (isReadOnly(info)) {
      readOnly = true;
      if (granted != O_RDONLY) {
        platform_.close(handle);
        SysResult reopened = platform_.open(path, O_RDONLY, 0);
        if (reopened.failed()) raiseOpenFailure(reopened.error, false, path, site);
        handle = static_cast<int>(reopened.value);
      }
    }
  }

  channel_.mode = ChannelMode::Record;
  channel_.handle = handle;
  channel_.storedName = path;
  channel_.recordLength = recordLength;
  channel_.readOnly = readOnly;
  channel_.currentRecord = 0;
}

off_t RecordFile::positionOf(std::int32_t n, std::size_t length, const CallSite& site) const {
  FailureDetail noRecord{channel_.storedName, "no record " + std::to_string(n)};
  if (n <= 0) raiseFailure(FailureNumber::BadRecordNumber, site, noRecord);
  if (!channel_.isOpen()) raiseFailure(FailureNumber::BadFileNameOrNumber, site, {"file channel", "not open"});
  if (channel_.mode != ChannelMode::Record)
    raiseFailure(FailureNumber::BadFileMode, site, {channel_.storedName, "not a record file"});
  if (length > static_cast<std::size_t>(channel_.recordLength)) {
    raiseFailure(FailureNumber::BadRecordLength, site,
                 {channel_.storedName,
                  std::to_string(length) + " bytes for records of " + std::to_string(channel_.recordLength)});
  }
  std::uint64_t position = static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(channel_.recordLength);
  if (position > std::numeric_limits<std::uint32_t>::max())
    raiseFailure(FailureNumber::BadRecordNumber, site, noRecord);
  return static_cast<off_t>(position);
}

void RecordFile::read(std::int32_t n, std::span<char> record, const CallSite& site) {
  off_t position = positionOf(n, record.size(), site);
  SysResult got = platform_.pread(channel_.handle, record.data(), record.size(), position);
  if (got.failed()) raiseTransferFailure(got.error, {channel_.storedName, errorText(got.error)}, site);
  channel_.currentRecord = n;
  // What lies beyond the end of the file reads as zero bytes.
  auto delivered = static_cast<std::size_t>(got.value);
  std::memset(record.data() + delivered, 0, record.size() - delivered);
}

void RecordFile::write(std::int32_t n, std::span<const char> record, const CallSite& site) {
  off_t position = positionOf(n, record.size(), site);
  SysResult put = platform_.pwrite(channel_.handle, record.data(), record.size(), position);
  bool full =
      put.failed() ? refusalOf(put.error) == Refusal::DiskFull : static_cast<std::size_t>(put.value) < record.size();
  if (full) {
    // The bytes taken stay; the channel is released at once.
    FailureDetail detail{channel_.storedName, errorText(put.failed() ? put.error : ENOSPC)};
    platform_.close(channel_.handle);
    channel_ = FileChannel{};
    raiseFailure(FailureNumber::DiskFull, site, std::move(detail));
  }
  // A file opened for reading only refuses the write with EBADF; what
  // matters to the operator is why it was opened so.
  if (put.failed())
    raiseTransferFailure(put.error, {channel_.storedName, channel_.readOnly ? "read-only" : errorText(put.error)},
                         site);
  channel_.currentRecord = n;
}

void RecordFile::close(const CallSite& site) {
  if (channel_.mode != ChannelMode::Record) return;
  SysResult closed = platform_.close(channel_.handle);
  FailureDetail detail{channel_.storedName, closed.failed() ? errorText(closed.error) : std::string()};
  channel_ = FileChannel{};
  // The descriptor is released either way; a device error is still told,
  // since written records may not have reached the disk.
  if (closed.failed()) {
    if (auto failure = deviceFailureOf(refusalOf(closed.error))) raiseFailure(*failure, site, detail);
    if (refusalOf(closed.error) == Refusal::DiskFull) raiseFailure(FailureNumber::DiskFull, site, detail);
  }
}

std::int32_t recordNumberOf(float slotNumber, const CallSite& site) {
  float rounded = std::nearbyint(slotNumber);
  if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
    raiseFailure(FailureNumber::Overflow, site, {"", "number too large"});
  return static_cast<std::int32_t>(rounded);
}

}  // namespace nightjob
