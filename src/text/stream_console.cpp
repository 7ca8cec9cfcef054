#include "text/stream_console.h"

#include <unistd.h>

namespace nightjob {

void StreamConsole::emit(std::string_view bytes) {
  // Output that cannot be written (a closed pipe, a full disk) is dropped:
  // the run's files matter more than its console lines.
  while (!bytes.empty()) {
    SysResult written = platform_.write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written.failed() || written.value == 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written.value));
  }
}

void StreamConsole::writeText(std::string_view piece) {
  if (column_ != 1 && static_cast<long>(piece.size()) > kColumns - column_ + 1) lineEnd();
  std::string out;
  out.reserve(piece.size() + 8);
  for (char byte : piece) {
    if (byte == '\0') continue;
    if (byte == '\r' || byte == '\n') {
      out += "\r\n";
      column_ = 1;
    } else {
      out += byte;
      ++column_;
    }
  }
  emit(out);
}

void StreamConsole::lineEnd() {
  emit("\r\n");
  column_ = 1;
}

void StreamConsole::placeCursor(int row, int column, const CallSite& site) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) raiseOutsideScreen(kRows, kColumns, row, column, site);
}

void StreamConsole::beforeCommand() {}

void StreamConsole::afterCommand() {}

void StreamConsole::writeReport(std::string_view bytes) { emit(bytes); }

}  // namespace nightjob
