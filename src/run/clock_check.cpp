#include "run/clock_check.h"

#include <array>
#include <cstddef>

#include "files/text_file.h"
#include "run/presence_probe.h"
#include "run/run_files.h"
#include "text/clock_text.h"

namespace nightjob {
namespace {

// A date's year, month and day, in the order that compares them.
using CalendarDate = std::array<int, 3>;

std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (char c : text.substr(at, count)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// MM-DD-YYYY with a month from 01 to 12 and a day from 01 to 31.
std::optional<CalendarDate> dateOf(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  std::optional<int> month = digitsAt(text, 0, 2);
  std::optional<int> day = digitsAt(text, 3, 2);
  std::optional<int> year = digitsAt(text, 6, 4);
  if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

}  // namespace

std::optional<std::string> clockBehindLastRun(Services& services, std::string_view dateLine) {
  // Compared as dates, not by the purge's day numbers: those count the
  // whole of a date's month, so by them the last of January lies after
  // the first of February.
  std::optional<CalendarDate> lastRun = dateOf(dateLine);
  Text today = dateText(services.platform);
  std::optional<CalendarDate> now = dateOf(today);
  if (!lastRun || !now || *lastRun <= *now) return std::nullopt;
  Directory& directory = services.directory;
  CallSite site = CallSite::current();
  std::optional<DirectoryEntry> daily = directory.find(directory.resolve(kDailyFile, false, site), site);
  std::string name = daily ? daily->name : std::string(kDailyFile);
  return "nightjob: " + name + ": the last run was on " + std::string(dateLine) + ", after today (" + today +
         "); is the clock right? If it is, remove " + name + "\n";
}

std::optional<std::string> clockBehindLastRun(Services& services) {
  // The listing is not about daily2.fil: one it cannot read has no date to
  // judge by, and the run itself reports it.
  Text dateLine;
  try {
    if (presenceProbe(services.directory, join(kDailyFile, characterOf(0))) == -1) return std::nullopt;
    TextFile& file = services.textFile;
    file.openForReading(kDailyFileAsRead);
    dateLine = file.readTextItem();
    file.close();
  } catch (const RunFailure&) {
    closeChannelAtEnd(services.platform, services.channel);
    return std::nullopt;
  }
  return clockBehindLastRun(services, dateLine);
}

}  // namespace nightjob
