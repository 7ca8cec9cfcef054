#include "run/roster_listing.h"

#include <unistd.h>

#include <cmath>
#include <vector>

#include "files/pattern_delete.h"
#include "files/text_file.h"
#include "platform/refusal.h"
#include "platform/write_all.h"
#include "run/calendar.h"
#include "run/purge.h"
#include "run/roster.h"
#include "run/run_end.h"
#include "run/start_refusal.h"
#include "text/escaped_bytes.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

constexpr std::string_view kColumnGap = "  ";

std::string rightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A number as the run writes it, without the blank of a sign position.
std::string plainNumber(float value) {
  std::string text = numberText(value);
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

// The names a dry run gives for the slot's deletes, in its order.
std::vector<std::string> playerFilesOf(Directory& directory, float slot) {
  std::vector<std::string> names;
  forPlayerFilePatterns(directory, slot, [&](const Text& pattern, const Text& probed) {
    for (const DirectoryEntry& entry : matchesInDeleteOrder(directory, pattern, probed, CallSite::current())) {
      names.push_back(entry.name);
    }
  });
  return names;
}

std::string slotLine(const RunState& state, Services& services, float slot) {
  const RosterRecord& record = state.record;
  SlotVerdict verdict = judgeSlot(state, record);
  std::string line = rightAligned(slotText(slot), 2);
  line += kColumnGap;
  line += escapedBytes(fieldAsText(record.name()));
  line += kColumnGap;
  line += escapedBytes(fieldAsText(record.lastOn()));
  line += kColumnGap;
  line += rightAligned(plainNumber(verdict.figure), 7);
  line += kColumnGap;
  if (verdict.freed) {
    line += "removed by the next run";
  } else {
    line += plainNumber(state.inactivityLimit - std::fabs(verdict.figure)) + " days left";
  }
  std::string_view separator = kColumnGap;
  for (const std::string& name : playerFilesOf(services.directory, slot)) {
    line += separator;
    line += escapedBytes(name);
    separator = " ";
  }
  return line + "\n";
}

}  // namespace

std::string rosterListing(RunState& state, Services& services) {
  monthTableBuild(state, services);
  todaysDayNumber(state, services);
  readInactivityLimit(state, services);

  RecordFile& roster = services.recordFile;
  roster.openForReading("user.maz", RosterRecord::kSize);
  requireWholeRoster(roster.size(), services.channel.storedName);
  std::string lines;
  int occupied = 0;
  for (float slot = 1; slot <= kSlotCount; ++slot) {
    roster.read(recordNumberOf(slot), state.record.bytes);
    if (isVacant(state.record)) continue;
    ++occupied;
    lines += slotLine(state, services, slot);
  }
  roster.close();
  lines += "occupied: " + std::to_string(occupied) + ", vacant: " + std::to_string(kSlotCount - occupied) +
           ", limit: " + plainNumber(state.inactivityLimit) + "\n";
  return lines;
}

int listingFailureEnd(Services& services, const RunFailure& failure) {
  // Named before the channel closes: a number read names the file it was in.
  std::string line = failureLine(failure, services.channel);
  closeChannelAtEnd(services.platform, services.channel);
  closeWorkingDirectory(services.platform, services.workingDirectory);
  (void)writeAll(services.platform, STDERR_FILENO, line);
  return 1;
}

int writeListing(Platform& platform, std::string_view lines) {
  int error = writeAll(platform, STDOUT_FILENO, lines);
  if (error == 0) return 0;
  sayOnStandardError(platform, "standard output: " + errorText(error));
  return 1;
}

}  // namespace nightjob
