#include "text/relayed_output.h"

#include "platform/write_all.h"
#include "text/utf8_locale.h"

namespace nightjob {

RelayedOutput::RelayedOutput(Platform& platform) : platform_(platform) {
  bool utf8 = localeIsUtf8(platform);
  for (int i = 0; i < 2; ++i) {
    if (platform.isTerminal(kStreams[i])) terminals_[i].emplace(utf8);
  }
}

void RelayedOutput::put(int stream, std::string_view bytes) {
  // Output that cannot be written is the command's loss, as when it wrote
  // there itself; the run's files matter more.
  if (!bytes.empty()) (void)writeAll(platform_, stream, bytes);
}

void RelayedOutput::write(int stream, std::string_view bytes) {
  std::optional<TerminalText>& terminal = terminals_[stream == STDERR_FILENO ? 1 : 0];
  if (terminal) {
    put(stream, terminal->shown(bytes));
  } else {
    put(stream, bytes);
  }
}

void RelayedOutput::end() {
  for (int i = 0; i < 2; ++i) {
    if (terminals_[i]) put(kStreams[i], terminals_[i]->ended());
  }
}

}  // namespace nightjob
