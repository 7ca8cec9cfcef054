#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/standard_error.h"

namespace nightjob {

// The run's lines for the operator on standard error ("nightjob: NAME:
// REASON"). Each is written when it is said, except when standard error is
// the terminal the screen is drawn on (descriptors 1 and 2 both terminals
// of one device): there a line would land in the middle of the screen, so
// it is held until the end has put the terminal back, and then written on
// a line of its own, where the person at the keyboard still reads it.
class OperatorLines {
 public:
  explicit OperatorLines(Platform& platform) : platform_(platform) {}

  // Writes `line` (ended by a line feed) on standard error, or holds it:
  // a failure's line.
  void say(const std::string& line);

  // The same for a warning, after which the run goes on.
  void warn(const std::string& line);

  // Writes the lines held, in the order they were said; call once the
  // terminal has been put back.
  void writeHeld();

 private:
  void add(const std::string& line, LinePriority priority);

  struct HeldLine {
    std::string line;
    LinePriority priority;
  };

  Platform& platform_;
  std::vector<HeldLine> held_;
};

}  // namespace nightjob
