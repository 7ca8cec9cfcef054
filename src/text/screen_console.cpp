#include "text/screen_console.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/write_all.h"
#include "text/cp437.h"
#include "text/position_report.h"
#include "text/utf8_locale.h"

namespace nightjob {
namespace {

constexpr int kDefaultRows = 25;
constexpr int kDefaultColumns = 80;
constexpr int kReportTimeoutMilliseconds = 500;
constexpr std::size_t kLongestReply = 4096;  // typed-ahead keys included
constexpr int kPromptPauseMilliseconds = 150;
constexpr int kKeyTailMilliseconds = 50;

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kNormalColours = "\x1b[0m";
constexpr std::string_view kResetRegion = "\x1b[r";
constexpr std::string_view kIndex =
    "\x1b"
    "D";  // down one row, scrolling at the region's bottom
constexpr std::string_view kEraseRow = "\x1b[2K";
constexpr std::string_view kAskPosition = "\x1b[6n\x1b[5n";
constexpr std::string_view kStatusReply = "\x1b[0n";
// Cancels a control sequence that a signal may have cut short.
constexpr char kCancel = 0x18;

// Appends the decimal digits of a positive number; usable in a signal handler.
char* appendNumber(char* out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 12);
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* appendBytes(char* out, std::string_view bytes) {
  for (char byte : bytes) *out++ = byte;
  return out;
}

// ESC [ row ; column H
char* appendPosition(char* out, int row, int column) {
  out = appendBytes(out, "\x1b[");
  out = appendNumber(out, row);
  *out++ = ';';
  out = appendNumber(out, column);
  *out++ = 'H';
  return out;
}

}  // namespace

ScreenConsole::ScreenConsole(Platform& platform, ConsoleAttachment&& attachment)
    : platform_(platform),
      keyboard_(attachment.input),
      replies_(std::move(attachment.terminalInput)),
      utf8_(localeIsUtf8(platform)) {
  TerminalSize size;
  if (!platform_.terminalSize(STDOUT_FILENO, size).failed() && size.rows >= 2 && size.columns >= 1) {
    rows_ = size.rows;
    columns_ = size.columns;
  } else {
    rows_ = kDefaultRows;
    columns_ = kDefaultColumns;
  }
}

void ScreenConsole::start() {
  if (platform_.inForeground(STDOUT_FILENO) && !platform_.getTerminalMode(STDOUT_FILENO, found_).failed()) {
    running_ = found_;
    running_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    running_.c_cc[VMIN] = 0;
    running_.c_cc[VTIME] = 0;
    takeSettings();
  }
  readCursor();
}

bool ScreenConsole::takeSettings() {
  if (!platform_.inForeground(STDOUT_FILENO)) return false;
  if (platform_.setTerminalMode(STDOUT_FILENO, running_).failed()) return false;
  settingsTaken_ = true;
  return true;
}

void ScreenConsole::readCursor() {
  // Without the run's settings a report would be echoed or held in a line.
  row_ = rows_;
  column_ = 1;
  terminalAtCursor_ = false;
  if (!settingsTaken_ || !reportAnswered_ || replies_.fd < 0) return;

  writeOut(kAskPosition.data(), kAskPosition.size());
  std::string reply;
  std::size_t status = std::string::npos;
  while (status == std::string::npos && reply.size() < kLongestReply) {
    char chunk[256];
    SysResult got = platform_.readWithTimeout(replies_.fd, chunk, sizeof chunk, kReportTimeoutMilliseconds);
    if (got.failed() || got.value == 0) break;
    reply.append(chunk, static_cast<std::size_t>(got.value));
    status = reply.find(kStatusReply);
  }
  if (status == std::string::npos) {
    reportAnswered_ = false;
    return;
  }
  if (auto position = lastPositionReport(std::string_view(reply).substr(0, status))) {
    row_ = std::clamp(position->row, 1, rows_);
    column_ = std::clamp(position->column, 1, columns_);
  }
}

void ScreenConsole::appendCursorPosition(int row, int column) {
  char sequence[32];
  char* end = appendPosition(sequence, row, std::min(column, columns_));
  out_.append(sequence, end);
}

void ScreenConsole::activate() {
  if (state_ == Drawing) return;
  out_ += kNormalColours;
  out_ += kHideCursor;
  // Setting the region moves the terminal's cursor home.
  out_ += "\x1b[1;";
  char number[12];
  out_.append(number, appendNumber(number, rows_ - 1));
  out_ += 'r';
  terminalAtCursor_ = false;
  state_ = Drawing;
  if (starting_ && row_ == rows_) {
    // Started on the last row: the text area scrolls once and the output
    // begins on the row above.
    appendCursorPosition(rows_ - 1, 1);
    out_ += kIndex;
    row_ = rows_ - 1;
  }
  starting_ = false;
}

void ScreenConsole::syncCursor() {
  if (terminalAtCursor_) return;
  appendCursorPosition(row_, column_);
  terminalAtCursor_ = true;
}

void ScreenConsole::newLine() {
  if (row_ >= rows_ - 1) {
    // The text area's top row is lost and its bottom row comes in blank.
    appendCursorPosition(rows_ - 1, 1);
    out_ += kIndex;
    row_ = rows_ - 1;
  } else {
    ++row_;
  }
  column_ = 1;
  terminalAtCursor_ = false;
  syncCursor();
}

void ScreenConsole::drawCell(unsigned char byte) {
  if (column_ > columns_) newLine();
  syncCursor();
  if (utf8_) {
    out_ += cp437Glyph(byte);
  } else if (byte >= 0x20 && byte <= 0x7E) {
    out_ += static_cast<char>(byte);
  } else {
    out_ += byte == 0 ? ' ' : '?';
  }
  ++column_;
  // After the last column the terminal's cursor stays on it.
  terminalAtCursor_ = column_ <= columns_;
}

void ScreenConsole::put(unsigned char byte) {
  switch (byte) {
    case 0x07: out_ += '\a'; break;
    case 0x08:
      if (column_ > 1) {
        column_ = std::min(column_, columns_ + 1) - 1;
        terminalAtCursor_ = false;
        drawCell(' ');
        --column_;
        terminalAtCursor_ = false;
      }
      break;
    case 0x09: do { drawCell(' ');
      } while ((column_ - 1) % 8 != 0);
      break;
    case 0x0A:
    case 0x0D: newLine(); break;
    case 0x0B:
      row_ = 1;
      column_ = 1;
      terminalAtCursor_ = false;
      break;
    case 0x0C:
      for (int row = 1; row < rows_; ++row) {
        appendCursorPosition(row, 1);
        out_ += kEraseRow;
      }
      row_ = 1;
      column_ = 1;
      terminalAtCursor_ = false;
      break;
    case 0x1C:
      if (column_ < columns_) ++column_;
      terminalAtCursor_ = false;
      break;
    case 0x1D:
      if (column_ > 1) column_ = std::min(column_ - 1, columns_);
      terminalAtCursor_ = false;
      break;
    case 0x1E:
      if (row_ > 1) --row_;
      terminalAtCursor_ = false;
      break;
    case 0x1F:
      if (row_ < rows_ - 1) ++row_;
      terminalAtCursor_ = false;
      break;
    default: drawCell(byte);
  }
}

void ScreenConsole::writeText(std::string_view piece) {
  activate();
  if (column_ != 1 && static_cast<long>(piece.size()) > static_cast<long>(columns_) - column_ + 1) newLine();
  for (char byte : piece) put(static_cast<unsigned char>(byte));
  flush();
}

void ScreenConsole::lineEnd() {
  activate();
  newLine();
  flush();
}

void ScreenConsole::placeCursor(int row, int column, const CallSite& site) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) raiseOutsideScreen(rows_, columns_, row, column, site);
  activate();
  flush();
  row_ = row;
  column_ = column;
  terminalAtCursor_ = false;
  shownRow_ = row_;
  shownColumn_ = column_;
}

// The terminal's own scroll region and cursor back, at the run's cursor.
void ScreenConsole::handBack() {
  if (state_ != Drawing) return;
  out_ += kResetRegion;
  appendCursorPosition(row_, column_);
  out_ += kShowCursor;
  state_ = Plain;
}

void ScreenConsole::beforeCommand() {
  handBack();
  flush();
  if (settingsTaken_ && platform_.inForeground(STDOUT_FILENO) &&
      !platform_.setTerminalMode(STDOUT_FILENO, found_).failed())
    settingsTaken_ = false;
}

void ScreenConsole::afterCommand() {
  if (!settingsTaken_) takeSettings();
  starting_ = false;
  readCursor();
  // The command may have left other colours, a visible cursor or its own
  // scroll region: the screen is set up afresh.
  state_ = Untouched;
  activate();
  if (row_ == rows_) newLine();
  syncCursor();
  flush();
}

void ScreenConsole::writeReport(std::string_view bytes) {
  handBack();
  out_ += bytes;
  flush();
}

void ScreenConsole::keyPrompt() {
  if (!keyboard_) return;
  writeReport("\r\nHit any key to return to system");

  termios before{};
  if (platform_.inForeground(STDIN_FILENO) && !platform_.getTerminalMode(STDIN_FILENO, before).failed()) {
    termios waiting = before;
    waiting.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    waiting.c_cc[VMIN] = 1;
    waiting.c_cc[VTIME] = 0;
    if (!platform_.setTerminalMode(STDIN_FILENO, waiting).failed()) {
      platform_.sleepMilliseconds(kPromptPauseMilliseconds);
      platform_.discardInput(STDIN_FILENO);
      char key;
      platform_.read(STDIN_FILENO, &key, 1);
      // The rest of a key that sends several bytes must not reach the shell.
      platform_.sleepMilliseconds(kKeyTailMilliseconds);
      platform_.discardInput(STDIN_FILENO);
      platform_.setTerminalMode(STDIN_FILENO, before);
    }
  }
  writeReport("\r\n");
}

void ScreenConsole::writeOut(const char* bytes, std::size_t count) {
  // Output the terminal does not take (a hang-up) is dropped: the run's
  // files matter more than its screen.
  (void)writeAll(platform_, STDOUT_FILENO, std::string_view(bytes, count));
}

void ScreenConsole::flush() {
  writeOut(out_.data(), out_.size());
  out_.clear();
  shownRow_ = row_;
  shownColumn_ = column_;
}

void ScreenConsole::restore() {
  int state = state_;
  if (state != Untouched) {
    char sequence[64];
    char* end = sequence;
    *end++ = kCancel;
    // Resetting the region moves the cursor home: it is placed again. Plain
    // output has its region reset already and leaves the cursor where it stops.
    if (state == Drawing) {
      end = appendBytes(end, kResetRegion);
      end = appendPosition(end, shownRow_, std::min<int>(shownColumn_, columns_));
    }
    end = appendBytes(end, kShowCursor);
    writeOut(sequence, static_cast<std::size_t>(end - sequence));
  }
  if (settingsTaken_ && platform_.inForeground(STDOUT_FILENO)) platform_.setTerminalMode(STDOUT_FILENO, found_);
  // A reply that came too late must not be read by the next program.
  if (!reportAnswered_ && replies_.fd >= 0) platform_.discardInput(replies_.fd);
}

}  // namespace nightjob
