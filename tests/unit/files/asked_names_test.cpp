#include "files/asked_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory_fixture.h"
#include "fault_platform.h"
#include "files/directory.h"
#include "files/dos_wildcard.h"
#include "files/letter_case.h"
#include "in_directory.h"
#include "run/roster.h"
#include "temp_dir.h"
#include "text/number_form.h"

namespace nightjob::testing {
namespace {

constexpr const char* kDataFiles[] = {"daily2.fil", "limit.fil", "user.maz", "user.bak"};

bool foldsTo(std::string_view name, std::string_view plain) { return compareFolded(name, foldedName(plain)) == 0; }

// Whether any name or pattern that a run asks for matches `name`: a data
// file, or for a slot its N_1.maz, the pattern N_*.* and N.plr.
bool aRunRequestMatches(std::string_view name) {
  if (std::any_of(std::begin(kDataFiles), std::end(kDataFiles),
                  [&](const char* dataFile) { return foldsTo(name, dataFile); })) {
    return true;
  }
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    std::string number = slotText(static_cast<float>(slot));
    if (foldsTo(name, number + "_1.maz") || dosWildcardMatch(number + "_*.*", name) || foldsTo(name, number + ".plr"))
      return true;
  }
  return false;
}

// Names near those of the run: slot numbers and what resembles them,
// followed by player-file tails and what resembles them, and the data files
// with their near misses.
std::vector<std::string> namesNearTheRuns() {
  std::vector<std::string> names = {
      "daily2.fil", "DAILY2.FIL", "Daily2.Fil", "daily2.fil.bak",  "daily2.fi",          "daily2",   "xdaily2.fil",
      "limit.fil",  "LIMIT.FIL",  "limit.fil~", "user.maz",        "User.Maz",           "USER.BAK", "user.ba",
      "user.maz.",  "user",       "other.dat",  "other000001.dat", std::string(213, 'x')};
  const char* stems[] = {"",   "0",   "00",  "1",  "5",  "05", "9",  "10", "49", "50",  "51",
                         "99", "100", "500", "5x", "x5", "-5", "+5", " 5", "5 ", "1e1", "5\xff"};
  const char* tails[] = {"",       "_",       "_1.maz", "_1.MAZ",   "_2.dat", "_x",   "_a.b.c", "_.",
                         ".plr",   ".PLR",    ".Plr",   ".plr.bak", ".plrx",  ".pl",  "plr",    ".",
                         "-1.maz", " _1.maz", "__",     "._1.maz",  ".maz",   "_*.*", "*.*",    "?_1.maz"};
  for (const char* stem : stems) {
    for (const char* tail : tails) names.push_back(std::string(stem) + tail);
  }
  return names;
}

TEST(AskedNames, KeepsExactlyTheNamesThatARunRequestCanMatch) {
  for (const std::string& name : namesNearTheRuns()) EXPECT_EQ(runMayAskFor(name), aRunRequestMatches(name)) << name;
  // Among them, the entries a run must never lose sight of.
  for (const char* name : {"Daily2.Fil", "USER.BAK", "5_", "5_x", "5_a.b.c", "50_2.dat", "7.PLR", "1_1.MAZ"})
    EXPECT_TRUE(runMayAskFor(name)) << name;
  for (const char* name : {"other.dat", "51_1.maz", "05_1.maz", "0_1.maz", "5.plr.bak", "x5_1.maz", "5-1.maz"})
    EXPECT_FALSE(runMayAskFor(name)) << name;
}

// A directory that keeps only the run's names answers each of the run's
// requests exactly as one that keeps every name: the same entries, the
// bytewise smallest case variant, directory order.
class AskedNamesDirectoryTest : public ::testing::Test {
 protected:
  std::vector<std::string> answers(Directory& directory) {
    std::vector<std::string> found;
    CallSite site = CallSite::current();
    for (const char* dataFile : kDataFiles) {
      std::optional<DirectoryEntry> entry = directory.find(directory.resolve(dataFile, false, site), site);
      found.push_back(entry ? entry->name : "absent");
    }
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      std::string number = slotText(static_cast<float>(slot));
      std::optional<DirectoryEntry> probed = directory.find(directory.resolve(number + "_1.maz", false, site), site);
      found.push_back(probed ? probed->name : "absent");
      for (const std::string& pattern : {number + "_*.*", number + ".plr"}) {
        for (const std::string& name : matchingNames(directory, pattern))
          found.emplace_back(pattern + ": ").append(name);
      }
    }
    return found;
  }

  TempDir dir;
  InDirectory inside{dir.path()};
};

TEST_F(AskedNamesDirectoryTest, AnswersEveryRunRequestAsAListingOfEveryName) {
  for (const std::string& name : namesNearTheRuns()) {
    if (name.find('/') == std::string::npos && !name.empty() && name.front() != '.') dir.write(name, "");
  }
  for (const char* name : {"dAILY2.fil", "Limit.fil", "uSER.maz", "user.BAK", "5_1.maz", "5_2.Dat", "5.plr", "17_x"})
    dir.write(name, "");
  FaultPlatform everyPlatform;
  Directory every(everyPlatform);
  FaultPlatform runsPlatform;
  Directory runs(runsPlatform, runMayAskFor);
  EXPECT_EQ(answers(runs), answers(every));
  // Both answered from a listing, not from asking for each variant.
  EXPECT_EQ(runsPlatform.count("listDirectory"), 1);
  EXPECT_EQ(everyPlatform.count("listDirectory"), 1);
}

TEST_F(AskedNamesDirectoryTest, AListingHoldsNoOtherName) {
  for (const char* name : {"other.dat", "5_1.maz", "notes.txt", "51_1.maz", "Daily2.fil", "5.plr.bak"})
    dir.write(name, "");
  FaultPlatform platform;
  Directory runs(platform, runMayAskFor);
  std::vector<std::string> listed = matchingNames(runs, "*.*");
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"5_1.maz", "Daily2.fil"}));
  // Nor does it take one in when the run makes it.
  runs.noteCreated("notes.bak");
  dir.write("notes.bak", "");
  EXPECT_EQ(matchingNames(runs, "notes.*"), std::vector<std::string>{});
}

}  // namespace
}  // namespace nightjob::testing
