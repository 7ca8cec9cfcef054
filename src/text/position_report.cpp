/*
 * Tries each ESC [ in the reply and lets a later whole report replace an earlier one, so reports
 * of 3;4 and then 10;20 give row 10, column 20.
 */
#include "text/position_report.h"

#include <cctype>
#include <cstddef>

namespace nightjob {

std::optional<ReportedPosition> lastPositionReport(std::string_view reply) {
  std::optional<ReportedPosition> found;
  for (std::size_t at = reply.find("\x1b["); at != std::string_view::npos; at = reply.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    int numbers[2] = {0, 0};
    bool ok = true;
    for (int n = 0; n < 2 && ok; ++n) {
      std::size_t digitsFrom = i;
      // Stopping at five digits keeps the int from overflowing; a sixth then fails the separator
      // test.
      while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i])) && i - digitsFrom < 5)
        numbers[n] = numbers[n] * 10 + (reply[i++] - '0');
      char expected = n == 0 ? ';' : 'R';
      ok = i > digitsFrom && i < reply.size() && reply[i] == expected;
      ++i;
    }
    if (ok) found = ReportedPosition{numbers[0], numbers[1]};
  }
  return found;
}

}  // namespace nightjob
