#include "files/text_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "files/data_file.h"
#include "files/read_only.h"
#include "files/refusal_failures.h"
#include "platform/write_all.h"
#include "text/item_reader.h"
#include "text/leading_number.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr unsigned kNewFileMode = 0666;
constexpr std::string_view kReadOnly = "read-only";

// The channel's file as the item reader sees it: read 512 bytes at a time,
// ended by a read that gives nothing or by a byte 1A.
class ChannelSource final : public ByteSource {
 public:
  ChannelSource(Platform& platform, FileChannel& channel, const CallSite& site)
      : platform_(platform), channel_(channel), site_(site) {}

  std::optional<unsigned char> peek() override {
    if (channel_.endReached) return std::nullopt;
    if (channel_.position == channel_.filled) {
      SysResult got = platform_.read(channel_.file.fd(), channel_.buffer.data(), channel_.buffer.size());
      if (got.failed()) raiseRefused(transferFailure, channel_.storedName, got.error, site_);
      channel_.position = 0;
      channel_.filled = static_cast<std::size_t>(got.value);
      if (got.value == 0) {
        channel_.endReached = true;
        channel_.wholeFileRead = true;
        return std::nullopt;
      }
      std::string_view block(channel_.buffer.data(), channel_.filled);
      channel_.lineFeedRead = channel_.lineFeedRead || block.find('\n') != std::string_view::npos;
      channel_.carriageReturnRead = channel_.carriageReturnRead || block.find('\r') != std::string_view::npos;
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
  ResolvedName resolved = directory_.resolve(name, false, site);
  std::optional<DirectoryEntry> entry = directory_.find(resolved, site);
  if (entry) requireRegularFile(entry->info, entry->name, site);
  if (entry && isReadOnly(entry->info))
    raiseFailure(FailureNumber::PathFileAccessError, site, {entry->name, std::string(kReadOnly)});

  std::string stored = entry ? entry->name : resolved.path();
  SysResult opened = platform_.open(stored, O_WRONLY | O_CREAT | O_TRUNC | kDataFileFlags, kNewFileMode);
  if (opened.failed()) raiseRefused(createFailure, stored, opened.error, site);
  OpenFile file(platform_, static_cast<int>(opened.value));
  checkOpenDataFile(platform_, file, stored, site);
  if (!entry) directory_.noteCreated(stored);

  channel_.hold(ChannelMode::TextOutput, std::move(file), stored);
}

void TextFile::createReplacement(const std::string& storedName, Replacement how, const CallSite& site) {
  requireClosed(site);
  unsigned mode = kNewFileMode & ~platform_.umask();
  std::optional<DirectoryEntry> old;
  if (how == Replacement::OverExisting) {
    old = existingDataFile(directory_, directory_.resolve(storedName, false, site), site);
    mode = old->info.mode & 0777;
  }

  // The failures name the file replaced, not its temporary stand-in.
  std::string temporary = replacementNameFor(storedName);
  SysResult opened = createTemporary(platform_, temporary, O_WRONLY, mode);
  if (opened.failed()) raiseRefused(createFailure, storedName, opened.error, site);
  OpenFile file(platform_, static_cast<int>(opened.value));
  // The new file keeps the old one's owner where the process may give it
  // (a run as root over a game-owned directory); otherwise it is the runner's,
  // as any newly created file would be.
  if (old) platform_.fchown(file.fd(), old->info.owner, old->info.group);

  channel_.hold(ChannelMode::TextOutput, std::move(file), storedName);
  channel_.temporaryName = temporary;
  channel_.replaceExisting = how == Replacement::OverExisting;
}

void TextFile::openForReading(std::string_view name, const CallSite& site) {
  requireClosed(site);
  DirectoryEntry entry = existingDataFile(directory_, directory_.resolve(name, false, site), site);
  channel_.hold(ChannelMode::TextInput, openDataFileToRead(platform_, entry.name, site).file, entry.name);
}

void TextFile::abandonOutput(int error, const CallSite& site) {
  std::string name = channel_.storedName;
  channel_.abandon(platform_);
  raiseRefused(transferFailure, name, error, site);
}

void TextFile::flushBuffer(const CallSite& site) {
  int error = writeAll(platform_, channel_.file.fd(), std::string_view(channel_.buffer.data(), channel_.filled));
  // A file that took only part of its output is closed here; the blocks
  // written before stay in it (a replacement's temporary file goes).
  if (error != 0) abandonOutput(error, site);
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

float TextFile::readNumberItem(const CallSite& site) { return numberItemValue(readNumberItemAsRead(site), site); }

Text TextFile::readNumberItemAsRead(const CallSite& site) {
  requireMode(ChannelMode::TextInput, site);
  ChannelSource source(platform_, channel_, site);
  std::optional<std::string> item = collectNumberItem(source);
  if (!item) {
    // A file written with LF line ends looks whole, yet holds one long item.
    bool lineFeedsAlone = channel_.wholeFileRead && channel_.lineFeedRead && !channel_.carriageReturnRead;
    raiseFailure(FailureNumber::InputPastEndOfFile, site,
                 {channel_.storedName, std::string("no number before the end of the file") +
                                           (lineFeedsAlone ? "; its lines end in LF alone, not CR LF" : "")});
  }
  return std::move(*item);
}

void TextFile::closeReplacement(const CallSite& site) {
  FileChannel done = channel_.taken();
  moveIntoPlace(platform_, directory_, std::move(done.file), done.temporaryName, done.storedName,
                done.replaceExisting ? Replacement::OverExisting : Replacement::OnlyIfAbsent, site);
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
  FileChannel done = channel_.taken();
  SysResult closed = done.file.close();
  if (closed.failed()) raiseRefused(transferFailure, done.storedName, closed.error, site);
}

void closeChannelAtEnd(Platform& platform, FileChannel& channel) {
  if (!channel.isOpen()) return;
  if (channel.mode == ChannelMode::TextOutput && channel.temporaryName.empty())
    (void)writeAll(platform, channel.file.fd(), std::string_view(channel.buffer.data(), channel.filled));
  channel.abandon(platform);
}

}  // namespace nightjob
