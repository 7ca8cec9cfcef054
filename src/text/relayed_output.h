#pragma once

#include <unistd.h>

#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "text/terminal_text.h"

namespace nightjob {

// Writes what a relayed command wrote on the run's own standard output and
// standard error, stream for stream, in the order it comes: the same bytes
// where the stream is not a terminal, on a terminal only text (see
// TerminalText), so nothing the command writes acts on it. A write that is
// refused loses those bytes; the command goes on.
class RelayedOutput {
 public:
  explicit RelayedOutput(Platform& platform);

  // Bytes the command wrote on `stream` (STDOUT_FILENO or STDERR_FILENO).
  void write(int stream, std::string_view bytes);

  // The end of the command's output: what a terminal was kept waiting for
  // is drawn.
  void end();

 private:
  static constexpr int kStreams[2] = {STDOUT_FILENO, STDERR_FILENO};

  void put(int stream, std::string_view bytes);

  Platform& platform_;
  // Of standard output and standard error: empty when it is not a terminal.
  std::optional<TerminalText> terminals_[2];
};

}  // namespace nightjob
