/*
 * Works on whichever mode the channel holds: one helper turns the variant into a pointer to its
 * open file, null when closed, and the other functions build on that. Closing and abandoning both
 * leave the channel empty; abandoning also unlinks the temporary file, if the mode has one.
 */
#include "files/file_channel.h"

#include <type_traits>

namespace nightjob {
namespace {

// The open file of whatever mode `held` is in; null when closed.
template <class Held>
auto* fileOf(Held& held) {
  using File = std::conditional_t<std::is_const_v<Held>, const OpenFile, OpenFile>;
  return std::visit(
      [](auto& mode) -> File* {
        if constexpr (std::is_same_v<std::decay_t<decltype(mode)>, std::monostate>) {
          return nullptr;
        } else {
          return &mode.file;
        }
      },
      held);
}

}  // namespace

std::optional<std::string> FileChannel::storedName() const {
  if (const OpenFile* file = fileOf(held_)) return file->name();
  return std::nullopt;
}

void FileChannel::requireOpen(const CallSite& site) const {
  if (!isOpen()) raiseFailure(FailureNumber::BadFileNameOrNumber, site, {"file channel", "not open"});
}

void FileChannel::requireClosed(const CallSite& site) const {
  if (std::optional<std::string> open = storedName())
    raiseFailure(FailureNumber::FileAlreadyOpen, site, {*open, "already open"});
}

SysResult FileChannel::close() {
  OpenFile* file = fileOf(held_);
  if (file == nullptr) return SysResult{};
  SysResult closed = file->close();
  // Emptied even when the close failed, so a second call finds nothing open and returns a default
  // result.
  held_ = Held{};
  return closed;
}

void FileChannel::abandon(Platform& platform) {
  // Taken before the reset, because the name is derived from the file still held.
  std::string temporary = temporaryNameOf(held_);
  held_ = Held{};  // closes the file
  if (!temporary.empty()) platform.unlink(temporary);
}

std::string temporaryNameOf(const FileChannel::Held& held) {
  const auto* records = std::get_if<FileChannel::Records>(&held);
  bool movesIntoPlace = std::holds_alternative<FileChannel::TextOutput>(held) || (records && records->whole);
  // Both modes that get here hold a file, so the pointer is not null; the empty string tells
  // `abandon` to unlink nothing.
  return movesIntoPlace ? replacementNameFor(fileOf(held)->name()) : std::string();
}

}  // namespace nightjob
