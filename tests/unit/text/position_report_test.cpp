/*
 * Checks how lastPositionReport finds a cursor position, ESC [ row ; column R, among bytes that
 * may also hold typed keys. Each table row is compared as an optional, so a reply without a whole
 * report must give nullopt.
 */
#include "text/position_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace nightjob {
namespace {

struct Reply {
  const char* label;
  std::string_view bytes;  // what came before the status reply
  std::optional<ReportedPosition> position;
};

// A key can have the form of a report, as ESC [1;5R does, so the later one wins. A cut-off report
// does not displace a whole one before it: ESC [5;6R followed by ESC [7; gives 5 and 6.
TEST(PositionReport, TakesTheLastWholeReportTypedAheadKeysIncluded) {
  const Reply replies[] = {
      {"a report alone", "\x1b[12;40R", ReportedPosition{12, 40}},
      {"keys typed before it", "abc\r\x1b[3;1R", ReportedPosition{3, 1}},
      {"an arrow key before it", "\x1b[A\x1b[24;80R", ReportedPosition{24, 80}},
      {"an arrow key after it", "\x1b[24;80R\x1b[B", ReportedPosition{24, 80}},
      {"keys that look like a report, then the report", "\x1b[1;5R\x1b[7;9R", ReportedPosition{7, 9}},
      {"a function key with a modifier", "\x1b[1;5A\x1b[2;2R", ReportedPosition{2, 2}},
      {"five digits each", "\x1b[99999;12345R", ReportedPosition{99999, 12345}},
      {"six digits", "\x1b[123456;1R", std::nullopt},
      {"no column", "\x1b[12R", std::nullopt},
      {"an empty row", "\x1b[;5R", std::nullopt},
      {"cut off", "\x1b[12;4", std::nullopt},
      {"a report cut off after a whole one", "\x1b[5;6R\x1b[7;", ReportedPosition{5, 6}},
      {"a space inside", "\x1b[1 ;2R", std::nullopt},
      {"nothing", "", std::nullopt},
      {"only keys", "hello", std::nullopt},
  };
  for (const Reply& reply : replies) EXPECT_EQ(lastPositionReport(reply.bytes), reply.position) << reply.label;
}

}  // namespace
}  // namespace nightjob
