#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "files/open_file.h"
#include "platform/platform.h"

namespace nightjob {

// What the one file channel of the run holds.
enum class ChannelMode { Closed, TextInput, TextOutput, Record };

// The run's single numbered channel (number 1): at most one file is open at
// a time, as a text file or as a record file. Its open file closes itself;
// the text-file and record-file services act on it.
struct FileChannel {
  static constexpr std::size_t kBufferSize = 512;

  ChannelMode mode = ChannelMode::Closed;
  OpenFile file;
  // The directory entry's name as stored, after name matching.
  std::string storedName;

  // Record files.
  int recordLength = 0;
  bool readOnly = false;  // could be opened for reading only
  long currentRecord = 0;

  // Text files: output collects here until 512 bytes are full or the file
  // is closed; input is read into it 512 bytes at a time.
  std::array<char, kBufferSize> buffer{};
  std::size_t filled = 0;    // bytes held (output) or read in (input)
  std::size_t position = 0;  // next unread byte (input)
  bool endReached = false;   // input: a read gave nothing, or a byte 1A came
  // Input, for the reason of a failure: whether the bytes read so far held
  // a line feed or a carriage return, and whether a read gave nothing.
  bool lineFeedRead = false;
  bool carriageReturnRead = false;
  bool wholeFileRead = false;

  // A text output that replaces a file: written under this temporary name
  // and renamed over `storedName` at close. Empty for a plain file.
  std::string temporaryName;
  bool replaceExisting = false;  // false: move into place only while the name is free

  bool isOpen() const { return mode != ChannelMode::Closed; }

  // Holds `opened`, stored as `name`, in `how`; every other field fresh.
  void hold(ChannelMode how, OpenFile opened, std::string name) {
    *this = FileChannel{};
    mode = how;
    file = std::move(opened);
    storedName = std::move(name);
  }

  // What the channel held, its file now the caller's; the channel is left
  // closed.
  FileChannel taken() {
    FileChannel held = std::move(*this);
    *this = FileChannel{};
    return held;
  }

  // Closes the file as it stands, removes a replacement's temporary file
  // and leaves the channel closed.
  void abandon(Platform& platform) {
    (void)file.close();
    if (!temporaryName.empty()) platform.unlink(temporaryName);
    *this = FileChannel{};
  }
};

}  // namespace nightjob
