#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nightjob::testing {

// A real terminal for screen tests: a detached tmux session on a server of
// its own (its own socket), running one shell command in a pane of the
// given size. The server goes with the object.
class TmuxScreen {
 public:
  TmuxScreen(const std::string& shellCommand, int rows = 25, int columns = 80);
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  // The pane's rows as shown, row 1 first, trailing blanks removed.
  std::vector<std::string> rows();
  // One row, from 1.
  std::string row(int n);
  // The cursor as row and column, from 1.
  std::pair<int, int> cursor();
  // A tmux format of the pane, e.g. "#{cursor_flag}".
  std::string format(const std::string& variable);
  // Types the keys literally, as if at the keyboard.
  void type(const std::string& keys);

  // Polls until `done` holds; false when `timeout` passes first. The
  // timeout only ends a test that fails: it is long enough for a loaded
  // machine with two cores.
  static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::minutes(5));

 private:
  std::string tmux(const std::string& arguments);

  std::string socket_;
};

// A text quoted for the shell.
std::string shellQuote(const std::string& text);

// What the shell command prints on standard output, once it has ended.
std::string commandOutput(const std::string& command);

}  // namespace nightjob::testing
