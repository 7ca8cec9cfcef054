#include "text/stream_console.h"

#include <unistd.h>

#include "platform/write_all.h"

namespace nightjob {

void StreamConsole::emit() {
  // Output that cannot be written (a closed pipe, a full disk) does not stop
  // the run: the run's files matter more than its console lines. The first
  // refusal is kept, for the run's end to say that lines were lost.
  int failure = writeAll(platform_, STDOUT_FILENO, pending_);
  if (failure != 0 && firstFailure_ == 0) firstFailure_ = failure;
  pending_.clear();
}

void StreamConsole::writeText(std::string_view piece) {
  if (column_ != 1 && static_cast<long>(piece.size()) > kColumns - column_ + 1) lineEnd();
  for (char byte : piece) {
    if (byte == '\0') continue;
    if (byte == '\r' || byte == '\n') {
      lineEnd();
    } else {
      pending_ += byte;
      ++column_;
    }
  }
}

void StreamConsole::lineEnd() {
  pending_ += "\r\n";
  column_ = 1;
  emit();
}

void StreamConsole::placeCursor(int row, int column, const CallSite& site) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) raiseOutsideScreen(kRows, kColumns, row, column, site);
}

// The command's own output must follow what the run wrote.
void StreamConsole::beforeCommand() { emit(); }

void StreamConsole::afterCommand() {}

void StreamConsole::writeReport(std::string_view bytes) {
  pending_ += bytes;
  emit();
}

void StreamConsole::restore() { emit(); }

}  // namespace nightjob
