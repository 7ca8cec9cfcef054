#pragma once

#include <unistd.h>

#include <cstddef>
#include <string_view>

#include "platform/platform.h"
#include "text/terminal_text.h"

namespace nightjob {

// Writes what a relayed command wrote on the run's own standard output and
// standard error, stream for stream, in the order it comes, as text only
// (see TerminalText): drawn on a terminal, escaped where the stream is not
// one, so nothing the command writes acts on a terminal now or when a log
// is shown later. At most kRelayedBytes of the command's bytes are written
// in all; the rest is counted and dropped. A write that is refused loses
// those bytes; the command goes on.
class RelayedOutput {
 public:
  static constexpr std::size_t kRelayedBytes = 65536;

  explicit RelayedOutput(Platform& platform);

  // Bytes the command wrote on `stream` (STDOUT_FILENO or STDERR_FILENO).
  void write(int stream, std::string_view bytes);

  // The end of the command's output: what was kept waiting for the bytes
  // that might complete a character is written.
  void end();

  // The command's bytes beyond kRelayedBytes, which were not written.
  std::size_t dropped() const { return dropped_; }

 private:
  static constexpr int kStreams[2] = {STDOUT_FILENO, STDERR_FILENO};

  RelayedOutput(Platform& platform, bool utf8);

  void put(int stream, std::string_view bytes);

  Platform& platform_;
  // Of standard output and standard error.
  TerminalText texts_[2];
  std::size_t relayed_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace nightjob
