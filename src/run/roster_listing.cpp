/*
 * Works out what the next run would do to each slot without doing it. rosterListing fills the
 * RunState with the run's own stage functions, reads the records one by one into the state's
 * single record buffer and has listedSlot judge each occupied one through the purge's judgeSlot,
 * so listing and purge follow one rule. Vacant slots are only collected, for the search for
 * unclaimed files at the end. listingFailureEnd is the way out when this fails.
 */
#include "run/roster_listing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "files/player_files.h"
#include "files/roster_record.h"
#include "files/run_files.h"
#include "files/text_file.h"
#include "run/calendar.h"
#include "run/clock_check.h"
#include "run/purge.h"
#include "run/roster.h"
#include "run/run_end.h"
#include "text/clock_text.h"
#include "text/standard_error.h"

namespace nightjob {
namespace {

std::string withoutTrailingBlanks(std::string text) {
  // For a text of blanks alone the search gives npos, and npos + 1 is 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

ListedSlot listedSlot(const RunState& state, FileServices& services, float slot) {
  const RosterRecord& record = state.record;
  SlotVerdict verdict = judgeSlot(state, record);
  // The days left use the distance from today in either direction: with a limit of 30, a figure of
  // 4 or of -4 leaves 26.
  return ListedSlot{
      .slot = static_cast<int>(slot),
      .name = withoutTrailingBlanks(fieldAsText(record.name())),
      .lastOn = fieldAsText(record.lastOn()),
      .figure = verdict.figure,
      .removed = verdict.freed,
      .daysLeft = verdict.freed ? 0 : state.inactivityLimit - std::fabs(verdict.figure),
      .playerFiles = playerFilesOf(services.directory, slot),
  };
}

}  // namespace

int RosterListing::vacant() const { return kSlotCount - static_cast<int>(slots.size()); }

int RosterListing::removed() const {
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const ListedSlot& s) { return s.removed; }));
}

RosterListing rosterListing(RunState& state, FileServices& services) {
  // Told, and the roster shown all the same, judged against today.
  if (std::optional<std::string> behind = clockBehindLastRun(services)) {
    writeOnStandardError(services.game.platform(), *behind, LinePriority::Warning);
  }
  // All of this comes before the first slot, since judgeSlot reads the month table, today's number
  // and the limit from `state`. The limit's file is closed again before the roster is opened.
  monthTableBuild(state, services);
  todaysDayNumber(state, services);
  readInactivityLimit(state, services);

  RosterListing listing{.directory = services.game.path(),
                        .today = services.clock.date(),
                        .limit = state.inactivityLimit,
                        .slots = {},
                        .unclaimedFiles = {}};
  RecordFile& roster = services.recordFile;
  roster.openForReading(kRosterFile, RosterRecord::kSize);
  requireWholeRoster(roster.size(), roster.storedName());
  std::vector<float> vacantSlots;
  for (float slot = 1; slot <= kSlotCount; ++slot) {
    // Each read overwrites the buffer, so listedSlot must copy what it needs before the next pass.
    roster.read(recordNumberOf(slot), state.record.bytes);
    if (isVacant(state.record)) {
      vacantSlots.push_back(slot);
    } else {
      listing.slots.push_back(listedSlot(state, services, slot));
    }
  }
  roster.close();
  listing.unclaimedFiles = unclaimedPlayerFiles(services.directory, vacantSlots);
  return listing;
}

int listingFailureEnd(FileServices& services, const RunFailure& failure) {
  // Named before the channel closes: a number read names the file it was in.
  std::string line = failureLine(failure, services.channel);
  // Closing first means that the lock is not held while the line is being written.
  services.game.close();
  writeOnStandardError(services.game.platform(), line, LinePriority::Failure);
  return 1;
}

}  // namespace nightjob
