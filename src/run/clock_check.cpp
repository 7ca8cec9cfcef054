#include "run/clock_check.h"

#include <optional>
#include <string>

#include "files/presence_probe.h"
#include "files/run_files.h"
#include "files/text_file.h"
#include "text/clock_text.h"
#include "text/iso_date.h"

namespace nightjob {

std::optional<std::string> clockBehindLastRun(FileServices& services, std::string_view dateLine) {
  // Compared as dates, not by the purge's day numbers: those count the
  // whole of a date's month, so by them the last of January lies after
  // the first of February. YYYY-MM-DD sorts as the dates do.
  std::optional<std::string> lastRun = isoDate(dateLine);
  Text today = services.clock.date();
  std::optional<std::string> now = isoDate(today);
  if (!lastRun || !now || *lastRun <= *now) return std::nullopt;
  std::string name = services.directory.storedNameOf(kDailyFile, CallSite::current());
  return "nightjob: " + name + ": the last run was on " + std::string(dateLine) + ", after today (" + today +
         "); is the clock right? If it is, remove " + name + "\n";
}

std::optional<std::string> clockBehindLastRun(FileServices& services) {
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
    services.game.closeChannel();
    return std::nullopt;
  }
  return clockBehindLastRun(services, dateLine);
}

}  // namespace nightjob
