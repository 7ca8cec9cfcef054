// The whole maintenance run over arbitrary daily2.fil, limit.fil and
// user.maz contents in a scratch directory, with the clock stopped at a date
// taken from the input and standard output sent to /dev/null. Every run ends
// normally or with a failure end, and leaves the files as the run promises:
// daily2.fil old or new and complete, every roster slot either as it was or
// freed, player files gone only for freed slots (and the slot being freed),
// user.bak a copy of the roster as it stood before the purge, and no
// temporary file behind. A roster missing beside an older backup is a
// failure that creates nothing and leaves that backup as it was; a
// daily2.fil dated after today stops the run with nothing changed.
//
// Input: one byte of flags, three bytes of date, then the contents of
// daily2.fil, limit.fil and user.maz, separated by "~~~\n".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/entered_directory.h"
#include "files/game_directory.h"
#include "fuzz_support.h"
#include "run/driver.h"
#include "run/run_end.h"
#include "run/services.h"
#include "text/stream_console.h"

using namespace nightjob;
using nightjob::fuzzing::brokenPromise;
using nightjob::fuzzing::readFile;
using nightjob::fuzzing::writeFile;

namespace {

enum Flag : unsigned {
  kNoDaily = 1,
  kNoLimit = 2,
  kNoRoster = 4,
  kPlayerFiles = 8,
  kDailyInCapitals = 16,
  kRosterReadOnly = 32,
  kOldBackup = 64,
  kDailyReadOnly = 128,
};

constexpr int kSlots = 50;
constexpr std::size_t kRecord = 30;
constexpr int kSlotsWithFiles = 12;
const std::string kDefaultDaily = "01/01/1980\r\n 7 \r\n 7 \r\n 7 \r\n 7 \r\n";

std::vector<std::string_view> split(std::string_view rest) {
  std::vector<std::string_view> parts;
  for (int i = 0; i < 2; ++i) {
    std::size_t at = rest.find("~~~\n");
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + 4);
  }
  parts.push_back(rest);
  while (parts.size() < 3) parts.emplace_back();
  return parts;
}

std::vector<std::string> playerFilesOf(int slot) {
  std::string n = std::to_string(slot);
  return {n + "_1.maz", n + "_2.dat", n + ".plr"};
}

std::set<std::string> entries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename());
  return names;
}

std::string slotOf(const std::string& roster, int slot) {
  std::string bytes(kRecord, '\0');
  std::size_t start = static_cast<std::size_t>(slot - 1) * kRecord;
  if (start < roster.size()) {
    std::string present = roster.substr(start, kRecord);
    std::copy(present.begin(), present.end(), bytes.begin());
  }
  return bytes;
}

// A complete daily2.fil as the rewrite makes it: today's date line and four
// number lines.
bool isRewrittenDaily(const std::string& daily, const std::string& today) {
  if (daily.rfind(today + "\r\n", 0) != 0) return false;
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = daily.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  return lines == 5 && daily.size() >= 2 && daily.compare(daily.size() - 2, 2, "\r\n") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  fuzzing::enterScratchDirectory();
  fuzzing::clearCurrentDirectory();

  unsigned flags = data[0];
  LocalTime now{1980 + data[1] % 120, data[2] % 12 + 1, data[3] % 28 + 1, 12, 0, 0, 0};
  char todayText[16];
  std::snprintf(todayText, sizeof todayText, "%02d-%02d-%04d", now.month, now.day, now.year);
  const std::string today = todayText;
  const std::string vacant = "None                " + today;

  std::vector<std::string_view> parts = split(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
  const bool dailyBefore = (flags & kNoDaily) == 0;
  // A missing daily2.fil is created under the run's own spelling.
  const std::string dailyName = dailyBefore && (flags & kDailyInCapitals) != 0 ? "DAILY2.FIL" : "daily2.fil";
  const bool rosterBefore = (flags & kNoRoster) == 0;
  const std::string oldDaily(parts[0]);
  const std::string oldRoster(parts[2]);
  if (dailyBefore) writeFile(dailyName, oldDaily);
  if ((flags & kNoLimit) == 0) writeFile("limit.fil", parts[1]);
  if (rosterBefore) writeFile("user.maz", oldRoster);
  if ((flags & kOldBackup) != 0) writeFile("user.bak", "an older backup");
  if ((flags & kPlayerFiles) != 0) {
    for (int slot = 1; slot <= kSlotsWithFiles; ++slot) {
      for (const std::string& name : playerFilesOf(slot)) writeFile(name, name);
    }
  }
  namespace fs = std::filesystem;
  if ((flags & kRosterReadOnly) != 0 && rosterBefore)
    fs::permissions("user.maz", fs::perms::owner_read | fs::perms::group_read);
  if ((flags & kDailyReadOnly) != 0 && dailyBefore)
    fs::permissions(dailyName, fs::perms::owner_read | fs::perms::group_read);

  fuzzing::FixedClockPlatform platform(now);
  std::unique_ptr<Console> console = std::make_unique<StreamConsole>(platform);
  bool normalEnd = false;
  bool stopped = false;
  {
    GameDirectory game(platform);
    game.adopt(openWorkingDirectory(platform));
    Services services(game, *console);
    try {
      int status = maintenanceRun(services);
      normalEnd = status == 0;
      stopped = status == 1;
      if (!normalEnd && !stopped) brokenPromise("a run end with a status other than 0 or 1");
    } catch (const RunFailure& failure) {
      if (failureEnd(services, failure) != 1) brokenPromise("a failure end with a status other than 1");
    }
  }

  std::set<std::string> after = entries();
  for (const std::string& name : after) {
    if (name.front() == '.') brokenPromise("a temporary file left behind", name);
  }

  // Nothing is made where the roster was lost; a stopped run changes nothing.
  const bool oldBackup = (flags & kOldBackup) != 0;
  if (!rosterBefore && oldBackup) {
    if (normalEnd) brokenPromise("a run went on beside a lost roster's backup");
    if (after.count("user.maz") != 0) brokenPromise("a roster created beside a lost roster's backup");
  }
  if (oldBackup && (!rosterBefore || stopped) && readFile("user.bak") != "an older backup") {
    brokenPromise("the older backup changed");
  }
  if (stopped && (readFile(dailyName) != oldDaily || (rosterBefore && readFile("user.maz") != oldRoster))) {
    brokenPromise("a stopped run changed a file");
  }

  // daily2.fil: the old file, the default one this run made, or a new one.
  if (dailyBefore && (flags & kDailyInCapitals) != 0 && after.count("daily2.fil") != 0) {
    brokenPromise("a second case variant of daily2.fil");
  }
  std::string daily = readFile(dailyName);
  if (normalEnd) {
    if (!isRewrittenDaily(daily, today)) brokenPromise("a normal end without a rewritten daily2.fil", daily);
  } else if (!(dailyBefore && daily == oldDaily) && !(!dailyBefore && daily == kDefaultDaily) &&
             !isRewrittenDaily(daily, today)) {
    brokenPromise("daily2.fil neither old nor new after a failure", daily);
  }

  // user.maz: every slot as it was or freed today; nothing beyond slot 50 changes.
  std::string roster = readFile("user.maz");
  const std::string& rosterBase = rosterBefore ? oldRoster : std::string();
  std::vector<bool> freed(kSlots + 1, false);
  if (after.count("user.maz") != 0) {
    if (normalEnd && roster.size() < kSlots * kRecord) brokenPromise("a roster shorter than 50 slots");
    for (int slot = 1; slot <= kSlots; ++slot) {
      std::string now = slotOf(roster, slot);
      std::string before = rosterBefore ? slotOf(oldRoster, slot) : vacant;
      freed[static_cast<std::size_t>(slot)] = now != before;
      if (now != before && now != vacant) brokenPromise("a slot neither kept nor freed", now);
    }
    if (rosterBase.size() > kSlots * kRecord &&
        roster.substr(kSlots * kRecord) != rosterBase.substr(kSlots * kRecord)) {
      brokenPromise("bytes beyond slot 50 changed");
    }
  } else if (normalEnd) {
    brokenPromise("a normal end without user.maz");
  }

  // user.bak: the roster as it stood before the purge.
  if (normalEnd) {
    std::string expected = rosterBefore ? oldRoster : std::string();
    if (!rosterBefore) {
      for (int slot = 1; slot <= kSlots; ++slot) expected += vacant;
    }
    if (readFile("user.bak") != expected) brokenPromise("user.bak is not the roster before the purge");
  }

  // Player files: gone only for freed slots and, at a failure, the one
  // slot being freed when it came; a normal end leaves none of a freed slot.
  if ((flags & kPlayerFiles) != 0) {
    int lastFreed = 0;
    for (int slot = 1; slot <= kSlots; ++slot) {
      if (freed[static_cast<std::size_t>(slot)]) lastFreed = slot;
    }
    int beingFreed = 0;
    for (int slot = 1; slot <= kSlotsWithFiles; ++slot) {
      std::vector<std::string> files = playerFilesOf(slot);
      bool anyGone = std::any_of(files.begin(), files.end(), [&](const std::string& f) { return after.count(f) == 0; });
      bool allGone =
          std::none_of(files.begin(), files.end(), [&](const std::string& f) { return after.count(f) != 0; });
      if (freed[static_cast<std::size_t>(slot)]) {
        if (normalEnd && !allGone) brokenPromise("a freed slot kept player files", std::to_string(slot));
      } else if (anyGone) {
        if (normalEnd || beingFreed != 0 || slot < lastFreed) {
          brokenPromise("player files deleted for a slot that was not freed", std::to_string(slot));
        }
        beingFreed = slot;
      }
    }
  }
  return 0;
}
