#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "failure/run_failure.h"
#include "files/open_file.h"
#include "files/replacement.h"
#include "platform/platform.h"

namespace nightjob {

// The run's single numbered channel (number 1): at most one file is open at
// a time, as a text file read or written, or as a record file. Each mode
// holds its open file, which closes itself and carries the directory
// entry's name as stored, after name matching; the text-file and
// record-file services act on it.
class FileChannel {
 public:
  static constexpr std::size_t kBufferSize = 512;

  // A text file read 512 bytes at a time into the buffer.
  struct TextInput {
    OpenFile file;
    std::array<char, kBufferSize> buffer{};
    std::size_t filled = 0;    // bytes read in
    std::size_t position = 0;  // next unread byte
    bool endReached = false;   // a read gave nothing, or a byte 1A came
    // For the reason of a failure: whether the bytes read so far held a
    // line feed or a carriage return, and whether a read gave nothing.
    bool lineFeedRead = false;
    bool carriageReturnRead = false;
    bool wholeFileRead = false;
  };

  // A text file written as a replacement: the output collects in the buffer
  // until 512 bytes are full or the file is closed, written to the
  // temporary file open as `file` (named for the file it replaces) and
  // moved into place at close as `how` says.
  struct TextOutput {
    OpenFile file;
    Replacement how = Replacement::OverExisting;
    std::array<char, kBufferSize> buffer{};
    std::size_t filled = 0;
  };

  // A file of fixed-length records.
  struct Records {
    OpenFile file;
    int recordLength = 0;
    bool readOnly = false;  // could be opened for reading only
    // A new file: `file` is its temporary file, moved into place at close
    // only while the name is free.
    bool whole = false;
  };

  using Held = std::variant<std::monostate, TextInput, TextOutput, Records>;

  bool isOpen() const { return !std::holds_alternative<std::monostate>(held_); }

  // The stored name of the file open on the channel; empty when it is closed.
  std::optional<std::string> storedName() const;

  // "Bad file name or number" when no file is open on the channel.
  void requireOpen(const CallSite& site) const;
  // "File already open", naming the file, when one is open on the channel.
  void requireClosed(const CallSite& site) const;

  // The file open in `Mode`, or null when the channel holds no such file.
  template <class Mode>
  Mode* as() {
    return std::get_if<Mode>(&held_);
  }
  template <class Mode>
  const Mode* as() const {
    return std::get_if<Mode>(&held_);
  }

  // Holds `opened`: the channel's file from now on.
  template <class Mode>
  Mode& hold(Mode opened) {
    return held_.template emplace<Mode>(std::move(opened));
  }

  const Held& held() const { return held_; }

  // What the channel held, its file now the caller's; the channel is left
  // closed.
  Held taken() { return std::exchange(held_, Held{}); }

  // Closes the file and leaves the channel closed: the system's answer to
  // the close. Nothing happens on a closed channel.
  SysResult close();

  // Closes the file as it stands, removes a replacement's temporary file
  // and leaves the channel closed.
  void abandon(Platform& platform);

 private:
  Held held_;
};

// The name of the temporary file that `held` writes to, when it is one that
// moves into place at close; empty otherwise.
std::string temporaryNameOf(const FileChannel::Held& held);

}  // namespace nightjob
