/*
 * Drives a tmux session through shell commands so tests can see what a program really draws. Each
 * query or key press builds a tmux command line, runs it through popen and parses the printed
 * text. The screen changes independently of the test, so callers poll with waitUntil instead of
 * expecting a result at once.
 */
#include "tmux_screen.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace nightjob::testing {

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  // A quote inside closes the string, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

// A server name no other screen of any test process uses.
std::string newSocketName() {
  // The process id separates test processes, the atomic counter the screens within one.
  static std::atomic<int> count{0};
  return "nightjob-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

}  // namespace

TmuxScreen::TmuxScreen(const std::string& shellCommand, int rows, int columns) : socket_(newSocketName()) {
  tmux("new-session -d -s run -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
       shellQuote(shellCommand));
}

TmuxScreen::~TmuxScreen() {
  try {
    tmux("kill-server");
  } catch (const std::exception&) {
    // A server that cannot be reached has nothing left to end.
  }
}

std::string TmuxScreen::tmux(const std::string& arguments) {
  // With /dev/null as configuration, a user's tmux settings cannot alter the screen. The arguments
  // reach the shell as they are, so callers must quote them.
  std::string command =
      std::string(NIGHTJOB_TMUX) + " -u -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null";
  return commandOutput(command);
}

std::vector<std::string> TmuxScreen::rows() {
  std::istringstream lines(tmux("capture-pane -p -t run"));
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) {
    // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    shown.push_back(line);
  }
  return shown;
}

std::string TmuxScreen::row(int n) {
  std::vector<std::string> shown = rows();
  return n >= 1 && n <= static_cast<int>(shown.size()) ? shown[n - 1] : std::string();
}

std::pair<int, int> TmuxScreen::cursor() {
  std::istringstream position(format("#{cursor_y} #{cursor_x}"));
  // tmux counts from 0, so "4 11" becomes {5, 12}. An empty answer leaves both at -1 and returns
  // {0, 0}, which is no valid position.
  int row = -1, column = -1;
  position >> row >> column;
  return {row + 1, column + 1};
}

std::string TmuxScreen::format(const std::string& variable) {
  std::string value = tmux("display -p -t run " + shellQuote(variable));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// With -l, "Enter" is typed as five letters, not pressed as a key.
void TmuxScreen::type(const std::string& keys) { tmux("send-keys -t run -l " + shellQuote(keys)); }

bool TmuxScreen::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so even a zero timeout checks it once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string commandOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  char chunk[4096];
  // Reads by count, so zero bytes in the output are kept.
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  ::pclose(pipe);
  return output;
}

}  // namespace nightjob::testing
