#pragma once

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// The console when standard output is redirected: a byte stream with a
// column count, on a notional screen of 25 rows by 80 columns. Output goes
// out a line at a time: one write at each line end, before a command and
// at the run's end, so every line is written before the run acts on what
// follows it.
class StreamConsole final : public Console {
 public:
  explicit StreamConsole(Platform& platform) : platform_(platform) {}

  void writeText(std::string_view piece) override;
  void lineEnd() override;
  void placeCursor(int row, int column, const CallSite& site) override;
  void beforeCommand() override;
  void afterCommand() override;
  void writeReport(std::string_view bytes) override;
  void keyPrompt() override {}
  // Writes out a line not yet ended.
  void restore() override;
  int lostOutput() const override { return firstFailure_; }

 private:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  void emit();

  Platform& platform_;
  int column_ = 1;
  std::string pending_;  // the current line, not yet written
  int firstFailure_ = 0;
};

}  // namespace nightjob
