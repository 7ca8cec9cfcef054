#include "files/text_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "failure/device_failure.h"
#include "platform/refusal.h"
#include "text/item_reader.h"
#include "text/leading_number.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr unsigned kNewFileMode = 0666;
constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kReadOnly = "read-only";

// Open for reading: a missing file, and any refusal not named otherwise,
// is "File not found".
FailureNumber openFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  switch (refusal) {
    case Refusal::NoSuchDirectory: return FailureNumber::PathNotFound;
    case Refusal::AccessDenied: return FailureNumber::PathFileAccessError;
    default: return FailureNumber::FileNotFound;
  }
}

// Create for writing, and moving a replacement into place: no handle or no
// room for the entry is "Too many files", any other refusal an access error.
FailureNumber createFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  switch (refusal) {
    case Refusal::NoSuchDirectory: return FailureNumber::PathNotFound;
    case Refusal::NoFreeHandle:
    case Refusal::NoDirectoryRoom:
    case Refusal::DiskFull: return FailureNumber::TooManyFiles;
    default: return FailureNumber::PathFileAccessError;
  }
}

// A read, a write, a flush or a close of an open file.
FailureNumber transferFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  if (refusal == Refusal::DiskFull) return FailureNumber::DiskFull;
  return FailureNumber::PathFileAccessError;
}

bool readOnly(const FileInfo& info) { return (info.mode & 0222) == 0; }

// Writes all of `bytes`; the errno when the file takes fewer: the refusal's
// own, or ENOSPC when a write stores nothing.
std::optional<int> writeAll(Platform& platform, int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    SysResult written = platform.write(fd, bytes, count);
    if (written.failed()) return written.error;
    if (written.value == 0) return ENOSPC;
    bytes += written.value;
    count -= static_cast<std::size_t>(written.value);
  }
  return std::nullopt;
}

// What the standard-error line says of a refused call on the file `name`.
FailureDetail refusedOn(const std::string& name, int error) { return FailureDetail{name, errorText(error)}; }

// The channel's file as the item reader sees it: read 512 bytes at a time,
// ended by a read that gives nothing or by a byte 1A.
class ChannelSource final : public ByteSource {
 public:
  ChannelSource(Platform& platform, FileChannel& channel, const CallSite& site)
      : platform_(platform), channel_(channel), site_(site) {}

  std::optional<unsigned char> peek() override {
    if (channel_.endReached) return std::nullopt;
    if (channel_.position == channel_.filled) {
      SysResult got = platform_.read(channel_.handle, channel_.buffer.data(), channel_.buffer.size());
      if (got.failed()) raiseFailure(transferFailure(got.error), site_, refusedOn(channel_.storedName, got.error));
      channel_.position = 0;
      channel_.filled = static_cast<std::size_t>(got.value);
      if (got.value == 0) {
        channel_.endReached = true;
        return std::nullopt;
      }
    }
    auto byte = static_cast<unsigned char>(channel_.buffer[channel_.position]);
    if (byte == kEndOfFileByte) {
      channel_.endReached = true;
      return std::nullopt;
    }
    return byte;
  }

  void take() override { ++channel_.position; }

 private:
  Platform& platform_;
  FileChannel& channel_;
  const CallSite& site_;
};

}  // namespace

std::string replacementNameFor(std::string_view storedName) {
  std::string name = ".";
  for (char c : storedName) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return name + ".nightjob-new";
}

void TextFile::requireClosed(const CallSite& site) {
  if (channel_.isOpen()) raiseFailure(FailureNumber::FileAlreadyOpen, site, {channel_.storedName, "already open"});
}

void TextFile::requireMode(ChannelMode mode, const CallSite& site) {
  if (!channel_.isOpen()) raiseFailure(FailureNumber::BadFileNameOrNumber, site, {"file channel", "not open"});
  if (channel_.mode != mode)
    raiseFailure(FailureNumber::BadFileMode, site, {channel_.storedName, "open for the other direction"});
}

void TextFile::createForWriting(std::string_view name, const CallSite& site) {
  requireClosed(site);
  directory_.checkName(name, false, site);
  std::optional<DirectoryEntry> entry = directory_.find(name, site);
  if (entry && entry->info.type == EntryType::Directory)
    raiseFailure(FailureNumber::PathFileAccessError, site, {entry->name, std::string(kNotRegular)});
  if (entry && entry->info.type == EntryType::Regular && readOnly(entry->info))
    raiseFailure(FailureNumber::PathFileAccessError, site, {entry->name, std::string(kReadOnly)});

  std::string stored = entry ? entry->name : std::string(name);
  // O_NONBLOCK: a FIFO of that name must not hang the run.
  SysResult opened = platform_.open(stored, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, kNewFileMode);
  if (opened.failed()) raiseFailure(createFailure(opened.error), site, refusedOn(stored, opened.error));
  if (!entry) directory_.noteCreated(stored);

  channel_ = FileChannel{};
  channel_.mode = ChannelMode::TextOutput;
  channel_.handle = static_cast<int>(opened.value);
  channel_.storedName = stored;
}

void TextFile::createReplacement(const std::string& storedName, Replacement how, const CallSite& site) {
  requireClosed(site);
  unsigned mode = kNewFileMode & ~platform_.umask();
  std::optional<DirectoryEntry> old;
  if (how == Replacement::OverExisting) {
    old = directory_.find(storedName, site);
    if (!old) raiseFailure(FailureNumber::FileNotFound, site, refusedOn(storedName, ENOENT));
    // A link's own bits say nothing: the new file then gets the default.
    if (old->info.type == EntryType::Regular) mode = old->info.mode & 0777;
  }

  std::string temporary = replacementNameFor(storedName);
  platform_.unlink(temporary);  // left by an interrupted run, if there
  // The failures name the file replaced, not its temporary stand-in.
  SysResult opened = platform_.open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (opened.failed()) raiseFailure(createFailure(opened.error), site, refusedOn(storedName, opened.error));
  int fd = static_cast<int>(opened.value);
  SysResult chmodded = platform_.fchmod(fd, mode);
  if (chmodded.failed()) {
    platform_.close(fd);
    platform_.unlink(temporary);
    raiseFailure(createFailure(chmodded.error), site, refusedOn(storedName, chmodded.error));
  }
  // The new file keeps the old one's owner where the process may give it
  // (a run as root over a game-owned directory); otherwise it is the runner's,
  // as any newly created file would be.
  if (old && old->info.type == EntryType::Regular) platform_.fchown(fd, old->info.owner, old->info.group);

  channel_ = FileChannel{};
  channel_.mode = ChannelMode::TextOutput;
  channel_.handle = fd;
  channel_.storedName = storedName;
  channel_.temporaryName = temporary;
  channel_.replaceExisting = how == Replacement::OverExisting;
}

void TextFile::openForReading(std::string_view name, const CallSite& site) {
  requireClosed(site);
  directory_.checkName(name, false, site);
  std::optional<DirectoryEntry> entry = directory_.find(name, site);
  if (!entry) raiseFailure(FailureNumber::FileNotFound, site, refusedOn(std::string(name), ENOENT));
  if (entry->info.type == EntryType::Directory)
    raiseFailure(FailureNumber::PathFileAccessError, site, {entry->name, std::string(kNotRegular)});

  // O_NONBLOCK: a FIFO of that name reads as an empty file instead of
  // hanging the run.
  SysResult opened = platform_.open(entry->name, O_RDONLY | O_NONBLOCK, 0);
  if (opened.failed()) raiseFailure(openFailure(opened.error), site, refusedOn(entry->name, opened.error));
  int fd = static_cast<int>(opened.value);
  FileInfo info;
  SysResult stat = platform_.fstat(fd, info);
  if (stat.failed() || info.type == EntryType::Directory) {
    platform_.close(fd);
    if (stat.failed()) raiseFailure(transferFailure(stat.error), site, refusedOn(entry->name, stat.error));
    raiseFailure(FailureNumber::PathFileAccessError, site, {entry->name, std::string(kNotRegular)});
  }

  channel_ = FileChannel{};
  channel_.mode = ChannelMode::TextInput;
  channel_.handle = fd;
  channel_.storedName = entry->name;
}

void TextFile::abandonOutput(int error, const CallSite& site) {
  FailureDetail detail = refusedOn(channel_.storedName, error);
  platform_.close(channel_.handle);
  if (!channel_.temporaryName.empty()) platform_.unlink(channel_.temporaryName);
  channel_ = FileChannel{};
  raiseFailure(transferFailure(error), site, std::move(detail));
}

void TextFile::flushBuffer(const CallSite& site) {
  std::optional<int> error = writeAll(platform_, channel_.handle, channel_.buffer.data(), channel_.filled);
  // A file that took only part of its output is closed here; the blocks
  // written before stay in it (a replacement's temporary file goes).
  if (error) abandonOutput(*error, site);
  channel_.filled = 0;
}

void TextFile::append(std::string_view bytes, const CallSite& site) {
  requireMode(ChannelMode::TextOutput, site);
  while (!bytes.empty()) {
    std::size_t count = std::min(bytes.size(), channel_.buffer.size() - channel_.filled);
    std::memcpy(channel_.buffer.data() + channel_.filled, bytes.data(), count);
    channel_.filled += count;
    bytes.remove_prefix(count);
    if (channel_.filled == channel_.buffer.size()) flushBuffer(site);
  }
}

void TextFile::writeText(std::string_view text, const CallSite& site) { append(text, site); }

void TextFile::writeTextLine(std::string_view text, const CallSite& site) {
  append(text, site);
  append("\r\n", site);
}

void TextFile::writeNumberLine(float value, const CallSite& site) { writeTextLine(printForm(value), site); }

Text TextFile::readTextItem(const CallSite& site) {
  requireMode(ChannelMode::TextInput, site);
  ChannelSource source(platform_, channel_, site);
  std::optional<std::string> item = readTextItemFrom(source);
  if (!item)
    raiseFailure(FailureNumber::InputPastEndOfFile, site, {channel_.storedName, "no text before the end of the file"});
  return *item;
}

float TextFile::readNumberItem(const CallSite& site) {
  requireMode(ChannelMode::TextInput, site);
  ChannelSource source(platform_, channel_, site);
  std::optional<std::string> item = collectNumberItem(source);
  if (!item)
    raiseFailure(FailureNumber::InputPastEndOfFile, site,
                 {channel_.storedName, "no number before the end of the file"});
  return storeSingle(leadingNumberValue(*item, site), site);
}

void TextFile::closeReplacement(const CallSite& site) {
  SysResult synced = platform_.fsync(channel_.handle);
  if (synced.failed()) abandonOutput(synced.error, site);

  std::string temporary = channel_.temporaryName;
  std::string stored = channel_.storedName;
  bool overExisting = channel_.replaceExisting;
  int fd = channel_.handle;
  channel_ = FileChannel{};
  SysResult closed = platform_.close(fd);
  if (closed.failed()) {
    platform_.unlink(temporary);
    raiseFailure(transferFailure(closed.error), site, refusedOn(stored, closed.error));
  }

  SysResult moved = overExisting ? platform_.rename(temporary, stored) : platform_.renameNoReplace(temporary, stored);
  if (moved.failed()) {
    platform_.unlink(temporary);
    raiseFailure(createFailure(moved.error), site, refusedOn(stored, moved.error));
  }
  if (!overExisting) directory_.noteCreated(stored);

  // The rename itself must reach the disk before the run goes on.
  SysResult dir = platform_.open(".", O_RDONLY | O_DIRECTORY, 0);
  if (dir.failed()) raiseFailure(transferFailure(dir.error), site, refusedOn(".", dir.error));
  SysResult dirSynced = platform_.fsync(static_cast<int>(dir.value));
  platform_.close(static_cast<int>(dir.value));
  // EINVAL: the file system keeps no directory to flush.
  if (dirSynced.failed() && dirSynced.error != EINVAL)
    raiseFailure(transferFailure(dirSynced.error), site, refusedOn(".", dirSynced.error));
}

void TextFile::close(const CallSite& site) {
  switch (channel_.mode) {
    case ChannelMode::Closed: return;
    case ChannelMode::TextOutput:
      flushBuffer(site);
      if (!channel_.temporaryName.empty()) {
        closeReplacement(site);
        return;
      }
      break;
    case ChannelMode::TextInput:
    case ChannelMode::Record: break;
  }
  int fd = channel_.handle;
  std::string stored = channel_.storedName;
  channel_ = FileChannel{};
  SysResult closed = platform_.close(fd);
  if (closed.failed()) raiseFailure(transferFailure(closed.error), site, refusedOn(stored, closed.error));
}

void closeChannelAtEnd(Platform& platform, FileChannel& channel) {
  if (!channel.isOpen()) return;
  if (channel.mode == ChannelMode::TextOutput && channel.temporaryName.empty())
    writeAll(platform, channel.handle, channel.buffer.data(), channel.filled);
  platform.close(channel.handle);
  if (!channel.temporaryName.empty()) platform.unlink(channel.temporaryName);
  channel = FileChannel{};
}

}  // namespace nightjob
