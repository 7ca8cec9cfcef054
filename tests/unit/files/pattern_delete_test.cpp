/*
 * Runs patternDelete and deletableEntry against a real temporary directory, through a platform
 * that records its system calls and can make chosen ones fail. A test lays out files, runs a
 * delete, and compares both the text failureOf gives ("completed" when nothing was raised) and the
 * names still in the directory. The directory object can remember what it has read, so where files
 * are added after a lookup and the next one has to see them, the test calls invalidate first.
 */
#include "files/pattern_delete.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "directory_fixture.h"
#include "failure_of.h"
#include "fault_platform.h"
#include "files/record_file.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

class PatternDeleteTest : public DirectoryFixture {
 protected:
  // The open-file test builds its RecordFile on this same channel, which is how a delete can meet
  // a file that the run holds open.
  FileChannel channel;

  std::string deleting(std::string_view pattern) {
    return failureOf([&] { patternDelete(platform, directory, channel, pattern); });
  }

  // The names in the order the file system lists them.
  std::vector<std::string> directoryOrder() {
    std::vector<std::string> names;
    // Goes through the real platform, so the listing neither shows up in platform.calls nor meets
    // an injected fault. The path "." relies on the test's directory being the current one.
    posixPlatform().listDirectory(".", [&](std::string_view name) {
      if (name != "." && name != "..") names.emplace_back(name);
    });
    return names;
  }
};

TEST_F(PatternDeleteTest, TheSlotPatternDeletesOnlyThatSlotsOrdinaryFiles) {
  // Only 5_1.MAZ and 5_A.DAT are ordinary matches: 15_1.MAZ does not begin with "5_", .5_2.MAZ
  // begins with a dot, and 5.plr has no underscore.
  for (const char* name : {"5_1.MAZ", "5_A.DAT", "15_1.MAZ", ".5_2.MAZ", "5.plr", "target.fil"}) dir.write(name, "x");
  std::filesystem::create_directory(dir / "5_D.MAZ");
  std::filesystem::create_symlink("target.fil", dir / "5_L.MAZ");
  EXPECT_EQ(deleting("5_*.*"), "completed");
  // The link 5_L.MAZ is gone while target.fil stays, and the directory 5_D.MAZ is passed over
  // without a failure.
  EXPECT_EQ(dir.listing(), ".5_2.MAZ\n15_1.MAZ\n5.plr\n5_D.MAZ\ntarget.fil\n");
}

TEST_F(PatternDeleteTest, NothingDeletableIsFileNotFound) {
  std::filesystem::create_directory(dir / "5_D.MAZ");
  dir.write("15_1.MAZ", "");
  dir.write(".5_H.MAZ", "");
  EXPECT_EQ(deleting("5_*.*"), "File not found");
  EXPECT_EQ(deleting("5.plr"), "File not found");
  // Naming the directory exactly gives the same answer as a pattern that happens to cover it.
  EXPECT_EQ(deleting("5_D.MAZ"), "File not found");
  EXPECT_EQ(dir.listing(), ".5_H.MAZ\n15_1.MAZ\n5_D.MAZ\n");
}

TEST_F(PatternDeleteTest, AFileOfThreeGibibytesIsDeletedLikeAnyOther) {
  // Sparse, and larger than a 32-bit offset reaches: without 64-bit
  // offsets, looking at it fails, and the purge with it every night.
  dir.write("5_1.MAZ", "x");
  dir.write("5_BIG.DAT", "");
  // 3 << 30 is 3,221,225,472, past 2,147,483,647, the largest signed 32-bit offset. The ULL keeps
  // the shift itself from overflowing an int.
  std::filesystem::resize_file(dir / "5_BIG.DAT", 3ULL << 30);
  EXPECT_EQ(deleting("5_*.*"), "completed");
  EXPECT_EQ(dir.listing(), "");
}

TEST_F(PatternDeleteTest, BadNamesAreRefusedBeforeAnyDelete) {
  dir.write("a.fil", "");
  EXPECT_EQ(deleting(""), "Bad file name or number");
  EXPECT_EQ(deleting("a+.fil"), "Bad file name");
  // The pattern *.* would match a.fil if the missing directory were ignored and the current one
  // searched instead.
  EXPECT_EQ(deleting("none/*.*"), "Path not found");
  EXPECT_EQ(dir.listing(), "a.fil\n");
}

TEST_F(PatternDeleteTest, AReadOnlyMatchStopsTheDeleteWhereItStands) {
  for (const char* name : {"7_a.maz", "7_b.maz", "7_c.maz", "7_d.maz"}) dir.write(name, "");
  // The file system decides the listing order, so the test reads it instead of assuming the order
  // of creation.
  std::vector<std::string> order = directoryOrder();
  // With the second listed entry read-only, exactly one file goes before the failure and two
  // writable ones come after it.
  const std::string readOnly = order[1];
  ::chmod((dir / readOnly).c_str(), 0444);
  EXPECT_EQ(deleting("7_*.*"), "Path/File access error");
  // What was deleted before the failure is not brought back, and nothing after the read-only entry
  // is tried.
  EXPECT_FALSE(dir.exists(order[0]));
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_TRUE(dir.exists(order[i])) << order[i];
}

TEST_F(PatternDeleteTest, TheProbedEntryGoesLastOnceTheOthersAreGone) {
  for (const char* name : {"7_b.dat", "7_1.MAZ", "7_1.maz", "7_a.maz"}) dir.write(name, "");
  std::string beforeLast;  // the entries left when it was called
  // The listing is taken inside the callback, so it shows the directory at the moment just before
  // the last delete.
  auto called = [&] { beforeLast = dir.listing(); };
  patternDelete(platform, directory, channel, "7_*.*", "7_1.maz", called);
  std::vector<std::string> unlinked;
  for (const FaultPlatform::Call& call : platform.calls) {
    if (call.name == "unlink") unlinked.push_back(call.subject);
  }
  // The entry the name finds is the byte-wise smallest of its case variants.
  ASSERT_EQ(unlinked.size(), 4u);
  // 'M' is byte 77 and 'm' is 109, so asking for 7_1.maz finds 7_1.MAZ. The lower-case variant is
  // deleted among the others.
  EXPECT_EQ(unlinked.back(), "7_1.MAZ");
  EXPECT_EQ(beforeLast, "7_1.MAZ\n");
  EXPECT_EQ(dir.listing(), "");
}

TEST_F(PatternDeleteTest, NothingGoesBeforeTheProbedEntryOrItIsNoMatch) {
  // Counts over all three deletes below. The callback belongs to the moment between the other
  // entries and the probed one, so it stays at 0 when there are no others or no probed match.
  int calls = 0;
  auto called = [&] { ++calls; };
  dir.write("7_1.maz", "");
  dir.write("7.plr", "");
  EXPECT_EQ(failureOf([&] { patternDelete(platform, directory, channel, "7_*.*", "7_1.maz", called); }), "completed");
  EXPECT_EQ(failureOf([&] { patternDelete(platform, directory, channel, "7.plr", "7.plr", called); }), "completed");
  // A directory of that name matches nothing: the others go in their order.
  std::filesystem::create_directory(dir / "8_1.maz");
  dir.write("8_a.maz", "");
  // The 8_ entries were made after the deletes above had already looked at the directory.
  directory.invalidate();
  EXPECT_EQ(failureOf([&] { patternDelete(platform, directory, channel, "8_*.*", "8_1.maz", called); }), "completed");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(dir.listing(), "8_1.maz\n");
}

TEST_F(PatternDeleteTest, AReadOnlyMatchFailsBeforeTheProbedEntryIsTouched) {
  for (const char* name : {"7_1.maz", "7_a.maz"}) dir.write(name, "");
  ::chmod((dir / "7_a.maz").c_str(), 0444);
  int calls = 0;
  EXPECT_EQ(failureOf([&] { patternDelete(platform, directory, channel, "7_*.*", "7_1.maz", [&] { ++calls; }); }),
            "Path/File access error");
  // The read-only file fails among the entries that go first, so the run never reaches the
  // callback or the writable 7_1.maz.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(dir.listing(), "7_1.maz\n7_a.maz\n");
}

TEST_F(PatternDeleteTest, AFileOpenInTheRunIsNotDeleted) {
  dir.write("5_1.maz", "");
  RecordFile file(platform, directory, channel);
  // Opened under another case than the name on disk. The deletes below must still recognise it as
  // the same file, by pattern and by plain name.
  file.open("5_1.MAZ", 30);
  EXPECT_EQ(deleting("5_*.*"), "File already open");
  EXPECT_EQ(deleting("5_1.maz"), "File already open");
  file.close();
  EXPECT_EQ(deleting("5_*.*"), "completed");
  EXPECT_EQ(dir.listing(), "");
}

TEST_F(PatternDeleteTest, APlainNameDeletesOnlyTheEntryNameMatchingPicks) {
  dir.write("5.plr", "");
  dir.write("5.PLR", "");
  // An exact spelling gets no preference: 'P' (80) sorts before 'p' (112), so 5.PLR is the one
  // deleted and 5.plr needs the second call.
  EXPECT_EQ(deleting("5.plr"), "completed");
  EXPECT_EQ(dir.listing(), "5.plr\n");
  EXPECT_EQ(deleting("5.Plr"), "completed");
  EXPECT_EQ(deleting("5.plr"), "File not found");
}

TEST_F(PatternDeleteTest, RefusedDeletesGiveTheirFailures) {
  struct Case {
    int error;
    const char* failure;
  };
  // EACCES and EPERM share one failure, while a read-only file system (EROFS) gives a different
  // one.
  for (const Case& c :
       {Case{EACCES, "Path/File access error"}, Case{EPERM, "Path/File access error"}, Case{ENOENT, "File not found"},
        Case{EIO, "Device I/O error"}, Case{EROFS, "Permission denied"}}) {
    dir.write("5_1.maz", "");
    platform.fault = [&](const FaultPlatform::Call& call) { return call.name == "unlink" ? c.error : 0; };
    EXPECT_EQ(deleting("5_*.*"), c.failure) << c.error;
  }
}

TEST_F(PatternDeleteTest, ALinkIsDeletedItselfAndItsTargetStays) {
  dir.write("real.plr", "keep");
  std::filesystem::create_directory(dir / "real.dir");
  std::filesystem::create_symlink("real.plr", dir / "5.plr");
  std::filesystem::create_symlink("real.dir", dir / "5_D.MAZ");
  ::chmod((dir / "real.plr").c_str(), 0444);
  // The link's target is read-only and the next link leads to a directory, yet both links go: type
  // and permission are judged on the link itself, not on what it points to.
  EXPECT_EQ(deleting("5.plr"), "completed");
  EXPECT_EQ(deleting("5_*.*"), "completed");
  EXPECT_EQ(dir.listing(), "real.dir\nreal.plr\n");
  EXPECT_EQ(dir.read("real.plr"), "keep");
}

TEST_F(PatternDeleteTest, DeletableEntryChecksWithoutDeleting) {
  EXPECT_EQ(failureOf([&] { deletableEntry(directory, channel, "daily2.fil"); }), "File not found");
  std::filesystem::create_directory(dir / "daily2.fil");
  EXPECT_EQ(failureOf([&] { deletableEntry(directory, channel, "daily2.fil"); }), "File not found");
  std::filesystem::remove(dir / "daily2.fil");
  dir.write("Daily2.FIL", "state");
  directory.invalidate();
  // The entry carries the name as it is spelled on disk, not as it was asked for.
  EXPECT_EQ(deletableEntry(directory, channel, "daily2.fil").name, "Daily2.FIL");
  ::chmod((dir / "Daily2.FIL").c_str(), 0444);
  // The mode changed after the last lookup, so the remembered entry has to be dropped before the
  // check can see it.
  directory.invalidate();
  EXPECT_EQ(failureOf([&] { deletableEntry(directory, channel, "daily2.fil"); }), "Path/File access error");
  EXPECT_EQ(dir.read("Daily2.FIL"), "state");
  EXPECT_EQ(platform.count("unlink"), 0);
}

}  // namespace
}  // namespace nightjob::testing
