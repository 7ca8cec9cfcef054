/*
 * Passes a command's output through one text converter per stream, under a byte budget that both
 * streams share. Input is counted before conversion, so escapes that lengthen the text use up none
 * of it.
 */
#include "text/relayed_output.h"

#include <algorithm>

#include "platform/write_all.h"
#include "text/utf8_locale.h"

namespace nightjob {
namespace {

TerminalText textFor(Platform& platform, int stream, bool utf8) {
  return TerminalText(utf8,
                      platform.isTerminal(stream) ? TerminalText::Controls::Drawn : TerminalText::Controls::Escaped);
}

}  // namespace

RelayedOutput::RelayedOutput(Platform& platform) : RelayedOutput(platform, localeIsUtf8(platform)) {}

RelayedOutput::RelayedOutput(Platform& platform, bool utf8)
    : platform_(platform), texts_{textFor(platform, kStreams[0], utf8), textFor(platform, kStreams[1], utf8)} {}

void RelayedOutput::put(int stream, std::string_view bytes) {
  // Output that cannot be written is the command's loss, as when it wrote
  // there itself; the run's files matter more.
  if (!bytes.empty()) (void)writeAll(platform_, stream, bytes);
}

void RelayedOutput::write(int stream, std::string_view bytes) {
  // relayed_ never passes the limit, so the subtraction cannot wrap. With 65530 bytes relayed, a
  // piece of 10 gives taken 6 and dropped 4.
  std::size_t taken = std::min(bytes.size(), kRelayedBytes - relayed_);
  relayed_ += taken;
  dropped_ += bytes.size() - taken;
  if (taken > 0) put(stream, texts_[stream == STDERR_FILENO ? 1 : 0].shown(bytes.substr(0, taken)));
}

void RelayedOutput::end() {
  for (int i = 0; i < 2; ++i) put(kStreams[i], texts_[i].ended());
}

}  // namespace nightjob
