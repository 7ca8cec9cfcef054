#include "text/iso_date.h"

namespace nightjob {
namespace {

// The value of the digits of `text`, or -1 when any byte is not a digit.
int digitsValue(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

int daysInMonth(int month, int year) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::string> isoDate(std::string_view monthDayYear) {
  if (monthDayYear.size() != 10 || monthDayYear[2] != '-' || monthDayYear[5] != '-') return std::nullopt;
  std::string_view month = monthDayYear.substr(0, 2);
  std::string_view day = monthDayYear.substr(3, 2);
  std::string_view year = monthDayYear.substr(6, 4);
  int m = digitsValue(month);
  int d = digitsValue(day);
  int y = digitsValue(year);
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(m, y)) return std::nullopt;
  return std::string(year) + "-" + std::string(month) + "-" + std::string(day);
}

}  // namespace nightjob
