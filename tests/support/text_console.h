#pragma once

#include <string>
#include <string_view>

#include "text/console.h"

namespace nightjob::testing {

// A console that keeps the text written to it, a line end as "\n"; the
// cursor, the terminal and the reports are left alone.
class TextConsole final : public Console {
 public:
  std::string text;

  void writeText(std::string_view piece) override { text += piece; }
  void lineEnd() override { text += '\n'; }
  void placeCursor(int, int, const CallSite&) override {}
  void beforeCommand() override {}
  void afterCommand() override {}
  void writeReport(std::string_view) override {}
  void keyPrompt() override {}
  void restore() override {}
};

}  // namespace nightjob::testing
