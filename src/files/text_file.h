#pragma once

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "files/file_channel.h"
#include "files/replacement.h"
#include "platform/platform.h"
#include "text/texts.h"

namespace nightjob {

// Text files on the file channel: lines ended by CR LF, written and read
// through a 512-byte buffer, items read as the game's files hold them.
// Bytes reach a file in 512-byte blocks and at close, and nothing is added
// to them. A failed request leaves done what it did; a failed read stores
// nothing. Every file is a data file: an existing entry that is not a
// regular file (a link, a directory, a FIFO, a device) is "Path/File access
// error" at the open, and nothing is opened through a link.
class TextFile {
 public:
  TextFile(Platform& platform, Directory& directory, FileChannel& channel)
      : platform_(platform), directory_(directory), channel_(channel) {}

  // Opens the channel for writing on a new file that replaces `storedName`
  // at close: written to a temporary file in the same directory, flushed to
  // disk and renamed into place, so the old file or the new one is there at
  // every moment, never none and never part of one. The new file gets the
  // old one's permission bits (0666 less the umask when there is none).
  // Over an existing file: "File not found" when there is none.
  void createReplacement(const std::string& storedName, Replacement how, const CallSite& site = CallSite::current());

  // Opens the channel for reading at the first byte of an existing file.
  void openForReading(std::string_view name, const CallSite& site = CallSite::current());

  void writeText(std::string_view text, const CallSite& site = CallSite::current());
  void writeTextLine(std::string_view text, const CallSite& site = CallSite::current());
  void writeNumberLine(float value, const CallSite& site = CallSite::current());

  // "Input past end of file" when only blanks are left before the end.
  Text readTextItem(const CallSite& site = CallSite::current());
  float readNumberItem(const CallSite& site = CallSite::current());
  // The next number item as read, its bytes not yet taken for a number
  // (see numberItemValue); "Input past end of file" as for readNumberItem.
  Text readNumberItemAsRead(const CallSite& site = CallSite::current());

  // Writes what is left in the buffer and closes the file; a replacement
  // is then moved into place. Nothing happens on a closed channel.
  void close(const CallSite& site = CallSite::current());

  // The stored name of the text file open on the channel, for the failures
  // of what it held; empty when no text file is open.
  std::string storedName() const;

 private:
  // The text file open on the channel in `Mode`: "Bad file name or number"
  // on a closed channel, "Bad file mode" on one open otherwise.
  template <class Mode>
  Mode& requireMode(const CallSite& site);
  void append(std::string_view bytes, const CallSite& site);
  void flushBuffer(FileChannel::TextOutput& output, const CallSite& site);

  Platform& platform_;
  Directory& directory_;
  FileChannel& channel_;
};

}  // namespace nightjob
