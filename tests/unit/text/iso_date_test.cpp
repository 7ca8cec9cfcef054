// A stored MM-DD-YYYY date as YYYY-MM-DD, and nothing for what is not a
// real day of the calendar.
#include "text/iso_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace nightjob {
namespace {

// Runs a table of stored dates through isoDate and expects nullopt, not an empty string, for each
// refused one. Leap years follow the century rule: 02-29-2000 is accepted because 2000 divides by
// 400, while 02-29-1900 is refused because 1900 divides by 100 but not by 400.
TEST(IsoDate, ARealDayIsWrittenYearFirstAndAnythingElseIsNone) {
  struct Case {
    // A view can carry the ten zero bytes below with an explicit length; taken from the literal
    // alone it would be empty.
    std::string_view stored;
    std::optional<std::string> iso;
  };
  for (const Case& c : {
           Case{"12-22-2026", "2026-12-22"},  Case{"01-01-0001", "0001-01-01"},
           Case{"12-31-9999", "9999-12-31"},  Case{"02-29-1996", "1996-02-29"},
           Case{"02-29-2000", "2000-02-29"},  Case{"02-29-1900", std::nullopt},
           Case{"02-29-2026", std::nullopt},  Case{"04-31-2026", std::nullopt},
           Case{"13-01-2026", std::nullopt},  Case{"00-10-2026", std::nullopt},
           Case{"10-00-2026", std::nullopt},  Case{"10-10-0000", std::nullopt},
           Case{"01/01/1980", std::nullopt},  Case{"1-5-1996  ", std::nullopt},
           Case{"01-01-9E99", std::nullopt},  Case{"01- 1-1996", std::nullopt},
           Case{"+1-01-1996", std::nullopt},  Case{std::string_view("\0\0\0\0\0\0\0\0\0\0", 10), std::nullopt},
           Case{"01-01-19960", std::nullopt}, Case{"", std::nullopt},
       }) {
    EXPECT_EQ(isoDate(c.stored), c.iso) << c.stored;
  }
}

}  // namespace
}  // namespace nightjob
