/*
 * Writes text through a temporary file that takes the stored name at close, and reads a file back
 * item by item. Output gathers in the channel's buffer and goes out when that is full or at close,
 * which then has moveIntoPlace put the new file in place. Each item read wraps the channel's input
 * in a short-lived ChannelSource, while buffer, position and end state stay in the channel. An
 * open needs a closed channel; reads and writes need one open in their own direction.
 */
#include "files/text_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

#include "files/data_file.h"
#include "files/refusal_failures.h"
#include "text/item_reader.h"
#include "text/leading_number.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr unsigned kNewFileMode = 0666;

// The channel's file as the item reader sees it: read 512 bytes at a time,
// ended by a read that gives nothing or by a byte 1A.
class ChannelSource final : public ByteSource {
 public:
  ChannelSource(FileChannel::TextInput& input, const CallSite& site) : input_(input), site_(site) {}

  std::optional<unsigned char> peek() override {
    if (input_.endReached) return std::nullopt;
    // The next block is read only when the last one is used up, so bytes left over from one item
    // serve the next.
    if (input_.position == input_.filled) {
      input_.filled = input_.file.read(input_.buffer.data(), input_.buffer.size(), site_);
      input_.position = 0;
      if (input_.filled == 0) {
        input_.endReached = true;
        // Set only when a read gives nothing, not at a 1A byte: the line-end flags then cover
        // every byte of the file.
        input_.wholeFileRead = true;
        return std::nullopt;
      }
      std::string_view block(input_.buffer.data(), input_.filled);
      input_.lineFeedRead = input_.lineFeedRead || block.find('\n') != std::string_view::npos;
      input_.carriageReturnRead = input_.carriageReturnRead || block.find('\r') != std::string_view::npos;
    }
    auto byte = static_cast<unsigned char>(input_.buffer[input_.position]);
    // The byte is not taken, but endReached is kept in the channel, so later items also end here
    // even if more bytes follow.
    if (byte == kEndOfFileByte) {
      input_.endReached = true;
      return std::nullopt;
    }
    return byte;
  }

  // Relies on a peek() that gave a byte; there is no bounds check or refill here.
  void take() override { ++input_.position; }

 private:
  FileChannel::TextInput& input_;
  const CallSite& site_;
};

}  // namespace

template <class Mode>
Mode& TextFile::requireMode(const CallSite& site) {
  // Asked first, because as<Mode>() gives null on a closed channel too, which would then be
  // reported as open for the other direction.
  channel_.requireOpen(site);
  Mode* open = channel_.as<Mode>();
  if (open == nullptr) raiseFailure(FailureNumber::BadFileMode, site, {storedName(), "open for the other direction"});
  return *open;
}

std::string TextFile::storedName() const { return channel_.storedName().value_or(std::string()); }

void TextFile::createReplacement(const std::string& storedName, Replacement how, const CallSite& site) {
  channel_.requireClosed(site);
  // A umask of 022 turns 0666 into 0644; an existing file's own bits take over below.
  unsigned mode = kNewFileMode & ~platform_.umask();
  std::optional<DirectoryEntry> old;
  if (how == Replacement::OverExisting) {
    // Looked up before the temporary file is made, so a missing or unsuitable old file raises with
    // nothing created.
    old = existingDataFile(directory_, directory_.resolve(storedName, false, site), site);
    mode = old->info.mode & 0777;
  }

  OpenFile file = createTemporary(platform_, storedName, O_WRONLY, mode, createFailure, site);
  // The new file keeps the old one's owner where the process may give it
  // (a run as root over a game-owned directory); otherwise it is the runner's,
  // as any newly created file would be.
  if (old) (void)file.tryChown(old->info.owner, old->info.group);

  channel_.hold(FileChannel::TextOutput{.file = std::move(file), .how = how});
}

void TextFile::openForReading(std::string_view name, const CallSite& site) {
  channel_.requireClosed(site);
  DirectoryEntry entry = existingDataFile(directory_, directory_.resolve(name, false, site), site);
  channel_.hold(FileChannel::TextInput{.file = openDataFileToRead(platform_, entry.name, site).file});
}

void TextFile::flushBuffer(FileChannel::TextOutput& output, const CallSite& site) {
  int error = output.file.tryWrite(std::string_view(output.buffer.data(), output.filled));
  // A file that took only part of its output is closed here, its temporary
  // file removed.
  if (error != 0) {
    // Copied before abandon(), since `output` belongs to the channel being given up.
    std::string name = output.file.name();
    channel_.abandon(platform_);
    raiseRefused(transferFailure, name, error, site);
  }
  output.filled = 0;
}

void TextFile::append(std::string_view bytes, const CallSite& site) {
  auto& output = requireMode<FileChannel::TextOutput>(site);
  while (!bytes.empty()) {
    // With 500 of 512 bytes filled, a text of 20 puts in 12, flushes, then puts in the other 8.
    std::size_t count = std::min(bytes.size(), output.buffer.size() - output.filled);
    std::memcpy(output.buffer.data() + output.filled, bytes.data(), count);
    output.filled += count;
    bytes.remove_prefix(count);
    // Flushing as soon as the buffer is full leaves room at every pass; with none, count would be
    // 0 and the loop would not end.
    if (output.filled == output.buffer.size()) flushBuffer(output, site);
  }
}

void TextFile::writeText(std::string_view text, const CallSite& site) { append(text, site); }

void TextFile::writeTextLine(std::string_view text, const CallSite& site) {
  append(text, site);
  append("\r\n", site);
}

void TextFile::writeNumberLine(float value, const CallSite& site) { writeTextLine(printForm(value), site); }

Text TextFile::readTextItem(const CallSite& site) {
  auto& input = requireMode<FileChannel::TextInput>(site);
  ChannelSource source(input, site);
  std::optional<std::string> item = readTextItemFrom(source);
  if (!item)
    raiseFailure(FailureNumber::InputPastEndOfFile, site, {input.file.name(), "no text before the end of the file"});
  return *item;
}

// The item has left the input before its value is worked out, so a failure there does not put it
// back.
float TextFile::readNumberItem(const CallSite& site) { return numberItemValue(readNumberItemAsRead(site), site); }

Text TextFile::readNumberItemAsRead(const CallSite& site) {
  auto& input = requireMode<FileChannel::TextInput>(site);
  ChannelSource source(input, site);
  std::optional<std::string> item = collectNumberItem(source);
  if (!item) {
    // A file written with LF line ends looks whole, yet holds one long item.
    bool lineFeedsAlone = input.wholeFileRead && input.lineFeedRead && !input.carriageReturnRead;
    raiseFailure(FailureNumber::InputPastEndOfFile, site,
                 {input.file.name(), std::string("no number before the end of the file") +
                                         (lineFeedsAlone ? "; its lines end in LF alone, not CR LF" : "")});
  }
  return std::move(*item);
}

void TextFile::close(const CallSite& site) {
  auto* output = channel_.as<FileChannel::TextOutput>();
  // Null for a channel that is closed or open for reading: nothing to flush or move.
  if (output == nullptr) {
    std::string name = storedName();
    SysResult closed = channel_.close();
    if (closed.failed()) raiseRefused(transferFailure, name, closed.error, site);
    return;
  }
  // A failure here raises before the move, so the stored file stays as it was.
  flushBuffer(*output, site);
  // The temporary name, stored name and `how` are read while the channel still holds the file;
  // taken() then hands it over.
  std::string temporary = temporaryNameOf(channel_.held());
  std::string name = output->file.name();
  Replacement how = output->how;
  FileChannel::Held done = channel_.taken();
  moveIntoPlace(platform_, directory_, std::move(std::get<FileChannel::TextOutput>(done).file), temporary, name, how,
                site);
}

}  // namespace nightjob
