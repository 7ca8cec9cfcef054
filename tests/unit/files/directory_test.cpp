#include "files/directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory_fixture.h"
#include "failure_of.h"
#include "fake_platform.h"
#include "fault_platform.h"
#include "files/letter_case.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

class DirectoryTest : public DirectoryFixture {
 protected:
  std::optional<DirectoryEntry> entryOf(std::string_view name) {
    return directory.find(directory.resolve(name, false, CallSite::current()), CallSite::current());
  }

  std::string foundName(std::string_view name) { return storedName(directory, name); }

  std::vector<std::string> matchingNames(std::string_view pattern) {
    return testing::matchingNames(directory, pattern);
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
  dir.write("daily2.fil", "a");
  dir.write("Daily2.fil", "b");
  dir.write("DAILY2.fiL", "c");
  EXPECT_EQ(foundName("user.maz"), "uSER.maz");
  EXPECT_EQ(foundName("USER.MAZ"), "uSER.maz");
  for (const char* asked : {"daily2.fil", "Daily2.fil", "DAILY2.FIL"}) EXPECT_EQ(foundName(asked), "DAILY2.fiL");
  EXPECT_EQ(foundName("limit.fil"), "absent");
}

// A name's variants are taken when it is first asked for: in a small
// directory from one listing, taken once for every name after it, in a
// large one by asking for each of them.
TEST_F(DirectoryTest, TakesANamesVariantsFromAListingOnlyInASmallDirectory) {
  const bool ignoresCase = dir.ignoresCase();
  dir.write("Daily2.fil", "");
  dir.write("daily2.FIL", "");  // where case is ignored, Daily2.fil again
  EXPECT_EQ(foundName("DAILY2.FIL"), "Daily2.fil");
  EXPECT_EQ(platform.count("listDirectory"), 1);
  EXPECT_LE(platform.count("lstat"), 2);    // the directory and the answer
  EXPECT_EQ(foundName("5.plr"), "absent");  // few letters: its 8 variants asked for
  EXPECT_EQ(platform.count("listDirectory"), 1);

  for (int i = 0; i < 4000; ++i) dir.write("other" + std::to_string(i) + ".dat", "");
  directory.invalidate();
  int lstats = platform.count("lstat");
  EXPECT_EQ(foundName("DAILY2.FIL"), "Daily2.fil");
  if (ignoresCase) {
    // Every variant answered: the stored one is the listing's, then looked at.
    EXPECT_EQ(platform.count("listDirectory"), 2);
    EXPECT_EQ(platform.count("lstat") - lstats, 1 + 256 + 1);
  } else {
    EXPECT_EQ(platform.count("listDirectory"), 1);
    EXPECT_EQ(platform.count("lstat") - lstats, 1 + 256);  // the directory, then every variant
  }
}

TEST_F(DirectoryTest, CountsEveryKindOfEntryAsPresent) {
  std::filesystem::create_directory(dir / "Sub.Dir");
  std::filesystem::create_symlink("nowhere", dir / "dangling.lnk");
  dir.write("ro.fil", "");
  ::chmod((dir / "ro.fil").c_str(), 0444);
  EXPECT_EQ(entryOf("sub.dir")->info.type, EntryType::Directory);
  EXPECT_EQ(entryOf("DANGLING.LNK")->info.type, EntryType::SymbolicLink);
  EXPECT_EQ(entryOf("RO.FIL")->info.mode, 0444u);
}

TEST_F(DirectoryTest, ResolveRaisesTheRefusalNamingTheNameAsWritten) {
  dir.write(".hidden", "");
  struct Refused {
    const char* name;
    bool patternAllowed;
    const char* failure;
  };
  const Refused cases[] = {
      {"", false, "Bad file name or number"}, {"c:user.maz", false, "Device unavailable"},
      {"5_*.*", false, "Bad file name"},      {".hidden", false, "Bad file name"},
      {"a+b", true, "Bad file name"},         {"a//b", true, "Bad file name"},
  };
  for (const Refused& c : cases) {
    try {
      directory.resolve(c.name, c.patternAllowed, CallSite::current());
      ADD_FAILURE() << c.name << " resolved";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failureText(failure.number()), c.failure) << c.name;
      EXPECT_EQ(failure.detail().name, c.name);
      EXPECT_EQ(failure.detail().reason, "not a valid file name");
    }
  }
  EXPECT_EQ(platform.count("lstat"), 0);  // refused before anything is asked
}

TEST_F(DirectoryTest, ResolveSplitsTheNameAndRaisesPathNotFoundForAMissingDirectory) {
  std::filesystem::create_directory(dir / "sub");
  dir.write("plain", "");
  ResolvedName pattern = directory.resolve("./5_*.*", true, CallSite::current());
  EXPECT_EQ(pattern.directory, "");
  EXPECT_EQ(pattern.last, "5_*.*");
  ResolvedName inSub = directory.resolve("sub/x/../X.fil", false, CallSite::current());
  EXPECT_EQ(inSub.path(), "sub/X.fil");
  EXPECT_EQ(failureOf([&] { directory.resolve("none/x.fil", false, CallSite::current()); }), "Path not found");
  EXPECT_EQ(failureOf([&] { directory.resolve("plain/x.fil", false, CallSite::current()); }), "Path not found");
}

TEST_F(DirectoryTest, NamesInOtherDirectoriesAreMatchedThere) {
  std::filesystem::create_directory(dir / "sub");
  dir.write("sub/Five.PLR", "");
  EXPECT_EQ(foundName("sub/five.plr"), "sub/Five.PLR");
  EXPECT_EQ(matchingNames("sub/F*.*"), std::vector<std::string>{"sub/Five.PLR"});
  // A directory gone since the name was resolved holds nothing.
  EXPECT_FALSE(directory.find({"none", "five.plr"}, CallSite::current()));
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
    std::string outcome = std::string(f.call) == "lstat" ? failureOf([&] {
      fresh.find({"", "user.maz"}, CallSite::current());
    })
                                                         : failureOf([&] {
                                                             fresh.matching({"", "5_*.*"}, CallSite::current());
                                                           });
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
  // A name of few letters is looked up by its variants, without a listing.
  EXPECT_EQ(foundName("ab.c"), "absent");
  dir.write("ab.c", "");
  directory.noteCreated("ab.c");
  int lstats = platform.count("lstat");
  EXPECT_EQ(foundName("AB.C"), "ab.c");
  EXPECT_EQ(platform.count("lstat") - lstats, 1);  // the known name only, not every variant

  int listings = platform.count("listDirectory");
  matchingNames("9_*.*");
  dir.write("9_new.maz", "");
  directory.noteCreated("9_new.maz");
  EXPECT_EQ(matchingNames("9_*.*"), std::vector<std::string>{"9_new.maz"});
  std::filesystem::remove(dir / "ab.c");
  directory.noteRemoved("ab.c");
  EXPECT_EQ(foundName("ab.c"), "absent");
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
  dir.write("A.FIL", "");  // where case is ignored, a.fil again
  const bool ignoresCase = dir.ignoresCase();
  EXPECT_EQ(foundName("a.fil"), ignoresCase ? "a.fil" : "A.FIL");
  std::filesystem::remove(dir / (ignoresCase ? "a.fil" : "A.FIL"));
  EXPECT_EQ(foundName("a.fil"), ignoresCase ? "absent" : "a.fil");
}

// A platform whose file-system clock the test sets, counting lookups.
class StampedPlatform final : public FakePlatform {
 public:
  timespec clock{};
  int lookups = 0;

  timespec fileSystemClock() override { return clock; }
  SysResult lstat(const std::string& path, FileInfo& info) override {
    ++lookups;
    return FakePlatform::lstat(path, info);
  }
};

// After another program ran, a view is kept only when the directory's
// stamps are unchanged and were older than the view: then any change since
// would have moved them.
TEST(DirectoryRecheck, KeepsAViewOnlyWhileTheDirectorysStampsShowNoChange) {
  TempDir dir;
  InDirectory inside{dir.path()};
  for (int i = 0; i < 4000; ++i) dir.write("other" + std::to_string(i) + ".dat", "");  // no listing
  dir.write("User.Maz", "");
  // Where case is ignored, a lookup that every variant answers is settled
  // by a listing, its stored name then looked at.
  const int settled = dir.ignoresCase() ? 1 : 0;
  // Stamps long past (1982), so that a new entry moves them even on a file
  // system that keeps them in whole seconds.
  const timespec past[2] = {{400000000, 0}, {400000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.path().c_str(), past, 0), 0);
  StampedPlatform platform;
  Directory directory{platform};
  auto found = [&](std::string_view name) { return storedName(directory, name); };

  platform.clock = {std::numeric_limits<time_t>::max(), 0};  // every stamp older
  EXPECT_EQ(found("user.maz"), "User.Maz");
  EXPECT_EQ(found("user.bak"), "absent");
  directory.recheck();
  platform.lookups = 0;
  EXPECT_EQ(found("user.maz"), "User.Maz");
  EXPECT_EQ(found("user.bak"), "absent");
  EXPECT_EQ(platform.lookups, 2);  // the directory and the one known name

  dir.write("USER.BAK", "");  // an entry made: the stamps move
  directory.recheck();
  EXPECT_EQ(found("user.bak"), "USER.BAK");

  // Stamps no older than the clock could hide a change made in the same tick.
  platform.clock = {0, 0};
  directory.invalidate();
  EXPECT_EQ(found("user.maz"), "User.Maz");
  directory.recheck();
  platform.lookups = 0;
  EXPECT_EQ(found("user.maz"), "User.Maz");
  EXPECT_EQ(platform.lookups, 1 + 128 + settled);  // the directory, then every variant again
}

// A file system that ignores case, as the kernel's case-folding ones do:
// every spelling of a stored name answers, with that entry.
class CaseBlindPlatform final : public FakePlatform {
 public:
  int listings = 0;

  SysResult lstat(const std::string& path, FileInfo& info) override {
    SysResult looked = FakePlatform::lstat(path, info);
    if (!looked.failed() || path.find('/') != std::string::npos) return looked;
    std::string stored;
    FakePlatform::listDirectory(".", [&](std::string_view name) {
      if (foldedName(name) == foldedName(path)) stored = name;
    });
    return stored.empty() ? looked : FakePlatform::lstat(stored, info);
  }
  SysResult listDirectory(const std::string& path, const EntryNames& each) override {
    ++listings;
    return FakePlatform::listDirectory(path, each);
  }
};

TEST(CaseBlindDirectory, NamesEachEntryByItsStoredSpelling) {
  TempDir dir;
  InDirectory inside{dir.path()};
  dir.write("1.plr", "");
  CaseBlindPlatform platform;
  Directory directory{platform};
  auto found = [&](std::string_view name) { return storedName(directory, name); };
  EXPECT_EQ(found("1.PLR"), "1.plr");  // its 8 spellings answer: one entry
  EXPECT_EQ(platform.listings, 1);

  for (int i = 0; i < 4000; ++i) dir.write("other" + std::to_string(i) + ".dat", "");
  dir.write("User.Maz", "");
  directory.invalidate();
  EXPECT_EQ(found("user.maz"), "User.Maz");
  EXPECT_EQ(found("USER.BAK"), "absent");
  EXPECT_EQ(found("1.Plr"), "1.plr");
  EXPECT_EQ(platform.listings, 2);  // the large directory listed once, after its answers aliased
}

}  // namespace
}  // namespace nightjob::testing
