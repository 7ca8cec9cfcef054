#pragma once

#include <optional>
#include <string_view>

namespace nightjob {

// A cursor position as the terminal reports it, counted from 1.
struct ReportedPosition {
  int row = 0;
  int column = 0;

  bool operator==(const ReportedPosition&) const = default;
};

// The position of the last well-formed cursor-position report, ESC [ row ;
// column R with one to five digits in each number, in `reply`: what the
// terminal sent before its status reply. Keys typed ahead come before the
// report and may look like one; a piece that is not a whole report is
// passed over.
std::optional<ReportedPosition> lastPositionReport(std::string_view reply);

}  // namespace nightjob
