#include "files/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "directory_fixture.h"
#include "failure_of.h"
#include "fault_platform.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

class DirectoryTest : public DirectoryFixture {
 protected:
  std::string foundName(std::string_view name) {
    std::optional<DirectoryEntry> entry = directory.find(name, CallSite::current());
    return entry ? entry->name : "absent";
  }

  std::vector<std::string> matchingNames(std::string_view pattern) {
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : directory.matching(pattern, CallSite::current())) names.push_back(entry.name);
    return names;
  }

  // The names in the order the file system lists them.
  std::vector<std::string> directoryOrder() {
    std::vector<std::string> names;
    posixPlatform().listDirectory(".", [&](std::string_view name) { names.emplace_back(name); });
    return names;
  }
};

TEST_F(DirectoryTest, FindsNamesWithoutRegardToCaseAndPicksTheBytewiseSmallest) {
  dir.write("uSER.maz", "x");
  EXPECT_EQ(foundName("user.maz"), "uSER.maz");
  EXPECT_EQ(foundName("USER.MAZ"), "uSER.maz");
  dir.write("daily2.fil", "a");
  dir.write("Daily2.fil", "b");
  dir.write("DAILY2.fiL", "c");
  for (const char* asked : {"daily2.fil", "Daily2.fil", "DAILY2.FIL"}) EXPECT_EQ(foundName(asked), "DAILY2.fiL");
  EXPECT_EQ(foundName("limit.fil"), "absent");
}

// A name's variants are taken when it is first asked for: in a small
// directory from one listing, in a large one by asking for each of them.
TEST_F(DirectoryTest, TakesANamesVariantsFromAListingOnlyInASmallDirectory) {
  dir.write("Daily2.fil", "");
  dir.write("daily2.FIL", "");
  EXPECT_EQ(foundName("DAILY2.FIL"), "Daily2.fil");
  EXPECT_EQ(platform.count("listDirectory"), 1);
  EXPECT_LE(platform.count("lstat"), 2);    // the directory and the answer
  EXPECT_EQ(foundName("5.plr"), "absent");  // few letters: its 8 variants asked for
  EXPECT_EQ(platform.count("listDirectory"), 1);

  for (int i = 0; i < 2000; ++i) dir.write("other" + std::to_string(i) + ".dat", "");
  directory.invalidate();
  int lstats = platform.count("lstat");
  EXPECT_EQ(foundName("DAILY2.FIL"), "Daily2.fil");
  EXPECT_EQ(platform.count("listDirectory"), 1);
  EXPECT_EQ(platform.count("lstat") - lstats, 1 + 256);  // the directory, then every variant
}

TEST_F(DirectoryTest, CountsEveryKindOfEntryAsPresent) {
  std::filesystem::create_directory(dir / "Sub.Dir");
  std::filesystem::create_symlink("nowhere", dir / "dangling.lnk");
  dir.write("ro.fil", "");
  ::chmod((dir / "ro.fil").c_str(), 0444);
  EXPECT_EQ(directory.find("sub.dir", CallSite::current())->info.type, EntryType::Directory);
  EXPECT_EQ(directory.find("DANGLING.LNK", CallSite::current())->info.type, EntryType::SymbolicLink);
  EXPECT_EQ(directory.find("RO.FIL", CallSite::current())->info.mode, 0444u);
}

TEST_F(DirectoryTest, NamesThatResolutionRefusesMatchNothingWithoutAsking) {
  dir.write(".hidden", "");
  for (const char* name : {"", ".hidden", "a+b", "5_*.*", "c:user.maz", "a//b"}) {
    EXPECT_EQ(foundName(name), "absent") << name;
  }
  EXPECT_EQ(platform.count("lstat"), 0);
}

TEST_F(DirectoryTest, CheckNameRaisesTheRefusalsAndPathNotFound) {
  std::filesystem::create_directory(dir / "sub");
  dir.write("plain", "");
  EXPECT_EQ(failureOf([&] { directory.checkName("", false, CallSite::current()); }), "Bad file name or number");
  EXPECT_EQ(failureOf([&] { directory.checkName("5_*.*", false, CallSite::current()); }), "Bad file name");
  EXPECT_EQ(failureOf([&] { directory.checkName("5_*.*", true, CallSite::current()); }), "completed");
  EXPECT_EQ(failureOf([&] { directory.checkName("a:b", false, CallSite::current()); }), "Device unavailable");
  EXPECT_EQ(failureOf([&] { directory.checkName("sub/x.fil", false, CallSite::current()); }), "completed");
  EXPECT_EQ(failureOf([&] { directory.checkName("none/x.fil", false, CallSite::current()); }), "Path not found");
  EXPECT_EQ(failureOf([&] { directory.checkName("plain/x.fil", false, CallSite::current()); }), "Path not found");
}

TEST_F(DirectoryTest, NamesInOtherDirectoriesAreMatchedThere) {
  std::filesystem::create_directory(dir / "sub");
  dir.write("sub/Five.PLR", "");
  EXPECT_EQ(foundName("sub/five.plr"), "sub/Five.PLR");
  EXPECT_EQ(matchingNames("sub/F*.*"), std::vector<std::string>{"sub/Five.PLR"});
  EXPECT_EQ(foundName("none/five.plr"), "absent");
}

TEST_F(DirectoryTest, LookupsThatFailRaiseAndNeverAnswerAbsent) {
  struct Fault {
    const char* call;
    int error;
    const char* failure;
  };
  const Fault faults[] = {
      {"lstat", EIO, "Device I/O error"},         {"lstat", EACCES, "Path/File access error"},
      {"lstat", ENOMEM, "Out of memory"},         {"listDirectory", EMFILE, "Too many files"},
      {"listDirectory", EIO, "Device I/O error"}, {"listDirectory", EACCES, "Path/File access error"},
  };
  dir.write("5_1.maz", "");
  for (const Fault& f : faults) {
    FaultPlatform failing;
    failing.fault = [&](const FaultPlatform::Call& call) { return call.name == f.call ? f.error : 0; };
    Directory fresh(failing);
    std::string outcome = std::string(f.call) == "lstat"
                              ? failureOf([&] { fresh.find("user.maz", CallSite::current()); })
                              : failureOf([&] { fresh.matching("5_*.*", CallSite::current()); });
    EXPECT_EQ(outcome, f.failure) << f.call << " " << f.error;
  }
}

TEST_F(DirectoryTest, PatternsMatchOnlyOrdinaryFilesInDirectoryOrder) {
  for (const char* name : {"5_1.MAZ", "5_a.dat", "15_1.MAZ", "5.plr", "5_2", ".5_3.MAZ", "target"}) dir.write(name, "");
  std::filesystem::create_directory(dir / "5_D.MAZ");
  std::filesystem::create_symlink("target", dir / "5_L.MAZ");
  std::vector<std::string> expected;
  for (const std::string& name : directoryOrder()) {
    if (name == "5_1.MAZ" || name == "5_a.dat" || name == "5_2" || name == "5_L.MAZ") expected.push_back(name);
  }
  EXPECT_EQ(matchingNames("5_*.*"), expected);
  EXPECT_EQ(matchingNames("5_?.*"), expected);
  EXPECT_EQ(matchingNames("5_D.*"), std::vector<std::string>{});
  EXPECT_EQ(matchingNames("5_L.MAZ"), std::vector<std::string>{"5_L.MAZ"});
}

TEST_F(DirectoryTest, APlainNameMatchesOnlyTheEntryThatFindPicks) {
  dir.write("5.plr", "");
  dir.write("5.PLR", "");
  EXPECT_EQ(matchingNames("5.Plr"), std::vector<std::string>{"5.PLR"});
  std::filesystem::create_directory(dir / "6.PLR");
  dir.write("6.plr", "");
  EXPECT_EQ(matchingNames("6.plr"), std::vector<std::string>{});  // the picked entry is a directory
}

TEST_F(DirectoryTest, ListsTheDirectoryOnceAndLooksOnlyAtNamesSharingThePrefix) {
  for (int i = 0; i < 2000; ++i) dir.write(std::to_string(i) + "_x.dat", "");
  for (int slot = 1; slot <= 50; ++slot) {
    std::string number = std::to_string(slot);
    EXPECT_NE(foundName(number + "_X.DAT"), "absent");
    int lstatsBefore = platform.count("lstat");
    std::vector<std::string> matched = matchingNames(number + "_*.*");
    EXPECT_EQ(matched.size(), 1u) << slot;
    // One lstat for the one match: the other 1,999 names are never looked at.
    EXPECT_EQ(platform.count("lstat") - lstatsBefore, 1) << slot;
    for (const std::string& name : matched) {
      std::filesystem::remove(dir / name);
      directory.noteRemoved(name);
    }
    EXPECT_EQ(foundName(number + "_x.dat"), "absent");
  }
  EXPECT_EQ(platform.count("listDirectory"), 1);
  directory.invalidate();
  matchingNames("1_*.*");
  EXPECT_EQ(platform.count("listDirectory"), 2);
}

TEST_F(DirectoryTest, KeepsInStepWithTheRunsOwnCreationsBeforeAndAfterTheListing) {
  EXPECT_EQ(foundName("user.maz"), "absent");
  dir.write("user.maz", "");
  directory.noteCreated("user.maz");
  int lstats = platform.count("lstat");
  EXPECT_EQ(foundName("USER.MAZ"), "user.maz");
  EXPECT_EQ(platform.count("lstat") - lstats, 1);  // the known name only, not every variant

  int listings = platform.count("listDirectory");
  matchingNames("9_*.*");
  dir.write("9_new.maz", "");
  directory.noteCreated("9_new.maz");
  EXPECT_EQ(matchingNames("9_*.*"), std::vector<std::string>{"9_new.maz"});
  std::filesystem::remove(dir / "user.maz");
  directory.noteRemoved("user.maz");
  EXPECT_EQ(foundName("user.maz"), "absent");
  EXPECT_EQ(platform.count("listDirectory") - listings, 1);
}

TEST_F(DirectoryTest, AfterInvalidationChangesByOthersAreSeen) {
  EXPECT_EQ(foundName("user.bak"), "absent");
  matchingNames("*.*");
  dir.write("User.Bak", "");
  directory.invalidate();
  EXPECT_EQ(foundName("user.bak"), "User.Bak");
}

TEST_F(DirectoryTest, AnEntryGoneBehindItsBackIsNotAnswered) {
  dir.write("a.fil", "");
  dir.write("A.FIL", "");
  EXPECT_EQ(foundName("a.fil"), "A.FIL");
  std::filesystem::remove(dir / "A.FIL");
  EXPECT_EQ(foundName("a.fil"), "a.fil");
}

}  // namespace
}  // namespace nightjob::testing
