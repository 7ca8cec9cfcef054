#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// The console when standard output is a terminal: a screen of text cells
// driven with ECMA-48 sequences. Rows 1 to last-1 are the scrolling text
// area and the last row never scrolls; the console tracks its own cursor
// and places the terminal's with CUP, never relying on autowrap or on how
// the tty turns line feeds into output. Every shown byte is drawn as its
// code page 437 glyph in one cell, so no byte of the data ever reaches the
// terminal as a control. The terminal's cursor stays hidden while the run
// writes.
class ScreenConsole final : public Console {
 public:
  ScreenConsole(Platform& platform, ConsoleAttachment&& attachment);

  // Takes the terminal: when the process is in its foreground, echo and
  // line editing off for the run (so keys typed meanwhile do not land on
  // the screen) and the starting cursor read from a cursor-position report,
  // when there is a descriptor to read the reply from.
  void start();

  void writeText(std::string_view piece) override;
  void lineEnd() override;
  void placeCursor(int row, int column, const CallSite& site) override;
  void beforeCommand() override;
  void afterCommand() override;
  void writeReport(std::string_view bytes) override;
  void keyPrompt() override;

  // Async-signal-safe: only fixed buffers, write(), tcsetattr() and tcflush().
  void restore() override;

 private:
  // What the terminal shows of the run's screen handling.
  enum ScreenState : int {
    Untouched,  // nothing changed on the terminal
    Drawing,    // scroll region set, cursor hidden, cells drawn by the run
    Plain,      // region reset and cursor shown: output goes as plain bytes
  };

  void activate();
  void put(unsigned char byte);
  void drawCell(unsigned char byte);
  void newLine();
  void syncCursor();
  void appendCursorPosition(int row, int column);
  void handBack();
  void flush();
  void writeOut(const char* bytes, std::size_t count);
  void readCursor();
  bool takeSettings();

  Platform& platform_;
  bool keyboard_;          // standard input is the console too
  TerminalInput replies_;  // where the terminal's replies are read
  bool utf8_;
  int rows_ = 25;
  int columns_ = 80;

  // The run's cursor; column_ is columns_ + 1 after the last column is
  // written ("beyond the row's end").
  int row_ = 1;
  int column_ = 1;
  bool terminalAtCursor_ = false;  // the terminal's cursor stands at the run's
  bool starting_ = true;           // no output yet since the start
  std::string out_;

  termios found_{};    // as found at start, put back at every end
  termios running_{};  // echo and line editing off

  // Read by restore(), possibly in a signal handler.
  std::atomic<int> state_{Untouched};
  std::atomic<bool> settingsTaken_{false};
  // False once a report went unanswered: its reply may still come, and is
  // discarded at the end.
  std::atomic<bool> reportAnswered_{true};
  std::atomic<int> shownRow_{1};
  std::atomic<int> shownColumn_{1};
};

}  // namespace nightjob
