#pragma once

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "files/file_channel.h"
#include "platform/platform.h"
#include "text/texts.h"

namespace nightjob {

// How a replacement moves into place at close.
enum class Replacement {
  OverExisting,  // renamed over the existing file of that name
  OnlyIfAbsent,  // moved into place only while no entry of that name exists
};

// Text files on the file channel: lines ended by CR LF, written and read
// through a 512-byte buffer, items read as the game's files hold them.
class TextFile {
 public:
  TextFile(Platform& platform, Directory& directory, FileChannel& channel)
      : platform_(platform), directory_(directory), channel_(channel) {}

  // Opens the channel for writing on an empty file of that name: an
  // existing file is cut to length 0, a missing one created under `name`.
  void createForWriting(std::string_view name, const CallSite& site = CallSite::current());

  // Opens the channel for writing on a new file that replaces `storedName`
  // at close: written to a temporary file in the same directory, flushed to
  // disk and renamed into place, so the old file or the new one is there at
  // every moment, never none and never part of one.
  void createReplacement(const std::string& storedName, Replacement how,
                         const CallSite& site = CallSite::current());

  // Opens the channel for reading at the first byte of an existing file.
  void openForReading(std::string_view name, const CallSite& site = CallSite::current());

  void writeText(std::string_view text, const CallSite& site = CallSite::current());
  void writeTextLine(std::string_view text, const CallSite& site = CallSite::current());
  void writeNumberLine(float value, const CallSite& site = CallSite::current());

  Text readTextItem(const CallSite& site = CallSite::current());
  float readNumberItem(const CallSite& site = CallSite::current());

  // Writes what is left in the buffer and closes the file.
  void close(const CallSite& site = CallSite::current());

 private:
  Platform& platform_;
  Directory& directory_;
  FileChannel& channel_;
};

// At a failure end: writes out the pending output of an open text file (a
// replacement is then discarded, its old file kept) and closes whatever is
// open on the channel. Never raises.
void closeChannelAtEnd(Platform& platform, FileChannel& channel);

}  // namespace nightjob
