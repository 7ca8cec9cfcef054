#include "run/daily_state.h"

#include <cmath>
#include <string>
#include <string_view>

#include "files/pattern_delete.h"
#include "files/presence_probe.h"
#include "files/run_files.h"
#include "text/clock_text.h"

namespace nightjob {
namespace {

constexpr float kDefaultNumber = 7;

// Draws until the value differs from every excluded one.
float drawExcluding(RandomSource& random, float excludedA, float excludedB) {
  float drawn;
  do {
    drawn = positionDraw(random);
  } while (drawn == excludedA || drawn == excludedB);
  return drawn;
}

void showPosition(Console& console, std::string_view label, float position) {
  console.writeText(label);
  console.writeNumberLine(position);
}

}  // namespace

float positionDraw(RandomSource& random) { return std::floor(random.next() * 100.0f) + 1.0f; }

void dailyStateLoad(RunState& state, Services& services) {
  TextFile& file = services.textFile;
  if (presenceProbe(services.directory, join(kDailyFile, characterOf(0))) == -1) {
    file.createReplacement(std::string(kDailyFile), Replacement::OnlyIfAbsent);
    file.writeTextLine("01/01/1980");
    for (int line = 0; line < 4; ++line) file.writeNumberLine(kDefaultNumber);
    file.close();
  }
  file.openForReading(kDailyFileAsRead);
  state.daily.dateLine = file.readTextItem();
  state.daily.carriedValue = file.readNumberItem();
  state.daily.wellPos = file.readNumberItem();
  state.daily.pitPos = file.readNumberItem();
  state.daily.merchantPos = file.readNumberItem();
  file.close();
}

void positionReroll(RunState& state, Services& services) {
  DailyState& daily = state.daily;
  Console& console = services.console;
  state.random.seed(services.clock.timeOfDay());

  showPosition(console, "old merchant:", daily.merchantPos);
  daily.merchantPos = drawExcluding(state.random, daily.merchantPos, daily.merchantPos);
  showPosition(console, "new mer:", daily.merchantPos);

  showPosition(console, "old well:", daily.wellPos);
  daily.wellPos = drawExcluding(state.random, daily.wellPos, daily.merchantPos);
  showPosition(console, "new well:", daily.wellPos);

  // The pit may land on the well: only its own old position and the
  // merchant's new one are excluded.
  showPosition(console, "old pit:", daily.pitPos);
  daily.pitPos = drawExcluding(state.random, daily.pitPos, daily.merchantPos);
  showPosition(console, "new pit:", daily.pitPos);
}

void dailyStateRewrite(RunState& state, Services& services) {
  // The delete's checks stay, but the old file goes only when the new one
  // takes its place, so no stop in between can lose the day's state.
  DirectoryEntry old = deletableEntry(services.directory, services.channel, kDailyFile);
  TextFile& file = services.textFile;
  file.createReplacement(old.name, Replacement::OverExisting);
  file.writeTextLine(services.clock.date());
  file.writeNumberLine(state.daily.carriedValue);
  file.writeNumberLine(state.daily.wellPos);
  file.writeNumberLine(state.daily.pitPos);
  file.writeNumberLine(state.daily.merchantPos);
  file.close();
}

}  // namespace nightjob
