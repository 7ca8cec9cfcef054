#pragma once

#include <string>

#include "text/console.h"

namespace nightjob {

// The console when standard output is redirected: a byte stream with a
// column count, on a notional screen of 25 rows by 80 columns.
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
  void restore() override {}

 private:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  void emit(std::string_view bytes);

  Platform& platform_;
  int column_ = 1;
};

}  // namespace nightjob
