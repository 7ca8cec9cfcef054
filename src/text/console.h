#pragma once

#include <string_view>

#include "failure/run_failure.h"
#include "platform/owned_descriptor.h"
#include "platform/platform.h"

namespace nightjob {

// Where the screen reads the terminal's replies (the cursor report): the
// terminal of standard output opened for reading, closed when this goes, or
// standard output itself when it is readable; nowhere when `fd` is -1, and
// the cursor is not asked for.
struct TerminalInput {
  OwnedDescriptor opened;  // the terminal opened afresh, when it was
  int fd = -1;
};

// Whether standard input and standard output are the console (a terminal),
// and where the screen reads the terminal's replies.
struct ConsoleAttachment {
  bool input = false;
  bool output = false;
  TerminalInput terminalInput;
};

ConsoleAttachment findConsoleAttachment(Platform& platform);

// When standard output is a terminal, opens it for reading (without making
// it the controlling terminal), so its replies can be read even when
// descriptor 1 is write-only and whatever identity the run takes later;
// failing that, standard output itself when it was opened for reading;
// otherwise nowhere.
TerminalInput openOutputTerminal(Platform& platform);

// "Illegal function call" for a cursor placement outside a screen of
// `rows` by `columns`, naming the terminal and what it lacks.
[[noreturn]] void raiseOutsideScreen(int rows, int columns, int row, int column, const CallSite& site);

// The run's console: the screen of the terminal on standard output, or the
// redirected standard output as a byte stream. Decided once, at start.
class Console {
 public:
  virtual ~Console() = default;

  // Writes one piece of a console line. When the piece is longer than the
  // columns left on the row and the cursor is not in column 1, a line end
  // comes first.
  virtual void writeText(std::string_view piece) = 0;

  // Ends the current line.
  virtual void lineEnd() = 0;

  // Writes `text`, then a line end.
  void writeTextLine(std::string_view text);

  // Writes the print form of `value`, then a line end.
  void writeNumberLine(float value);

  // Moves the cursor to row `row`, column `column` (from 1) without writing;
  // "Illegal function call" outside the screen.
  virtual void placeCursor(int row, int column, const CallSite& site = CallSite::current()) = 0;

  // Hands the terminal to a command: the cursor placed and shown where the
  // run's next output would go, the terminal in its normal state.
  virtual void beforeCommand() = 0;

  // Takes the terminal back after a command: the cursor read back, and a
  // line end when it stands on the last row.
  virtual void afterCommand() = 0;

  // Writes bytes of the failure report as plain output on standard output,
  // starting where the run's output stopped.
  virtual void writeReport(std::string_view bytes) = 0;

  // The key prompt, only when both standard streams are the console: an
  // empty line, "Hit any key to return to system", keys typed before it
  // discarded, a wait for one key without echo, a line end.
  virtual void keyPrompt() = 0;

  // Puts the terminal back as it was found: scroll region, cursor shown
  // where the output stopped, settings. Safe to call more than once.
  virtual void restore() = 0;

  // The errno of the first write to a redirected standard output that
  // failed; 0 when none did. A screen that cannot be written loses nothing
  // the run must report.
  virtual int lostOutput() const { return 0; }
};

}  // namespace nightjob
