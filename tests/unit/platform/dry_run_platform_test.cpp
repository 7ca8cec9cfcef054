// The dry-run platform over the real one, in a temporary directory: every
// effect lands in the overlay, every answer takes the overlay into account,
// and the directory on disk stays exactly as it was.
#include "platform/dry_run_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fault_platform.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

class DryRunPlatformTest : public ::testing::Test {
 protected:
  DryRunPlatformTest() : dry(posixPlatform()) {}

  std::string at(std::string_view name) const { return (dir / name).string(); }

  // What the file system holds, stamps included.
  std::string onDisk() const {
    std::string state;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      state += entry.path().filename().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
               " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
               std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "\n";
      if (entry.is_regular_file()) state += dir.read(entry.path().filename().string()) + "\n";
    }
    return state;
  }

  std::string listing() {
    std::string names;
    EXPECT_FALSE(dry.listDirectory(dir.path().string(),
                                   [&](std::string_view name) {
                                     if (name != "." && name != "..") names += std::string(name) + " ";
                                   })
                     .failed());
    return names;
  }

  std::string contents(std::string_view name) {
    SysResult opened = dry.open(at(name), O_RDONLY, 0);
    EXPECT_FALSE(opened.failed()) << name;
    std::string bytes(100, '\0');
    SysResult got = dry.read(static_cast<int>(opened.value), bytes.data(), bytes.size());
    dry.close(static_cast<int>(opened.value));
    bytes.resize(static_cast<std::size_t>(got.value));
    return bytes;
  }

  int openFor(std::string_view name, int flags, unsigned mode = 0666) {
    SysResult opened = dry.open(at(name), flags, mode);
    EXPECT_FALSE(opened.failed()) << name << ": " << opened.error;
    return static_cast<int>(opened.value);
  }

  TempDir dir;
  DryRunPlatform dry;
};

TEST_F(DryRunPlatformTest, WritesLandInACopyThatLaterReadsSee) {
  dir.write("user.maz", "hello world");
  std::string before = onDisk();

  int fd = openFor("user.maz", O_RDWR);
  EXPECT_EQ(dry.pwrite(fd, "J", 1, 0).value, 1);
  EXPECT_EQ(dry.pwrite(fd, "!", 1, 15).value, 1);  // beyond the end: a gap of zero bytes
  char back[16];
  EXPECT_EQ(dry.pread(fd, back, sizeof back, 0).value, 16);
  EXPECT_EQ(std::string(back, 16), std::string("Jello world\0\0\0\0!", 16));
  FileInfo info;
  ASSERT_FALSE(dry.fstat(fd, info).failed());
  EXPECT_EQ(info.size, 16);
  EXPECT_EQ(dry.close(fd).error, 0);

  // A new descriptor, and the entry itself, see the copy.
  EXPECT_EQ(contents("user.maz"), std::string("Jello world\0\0\0\0!", 16));
  ASSERT_FALSE(dry.lstat(at("user.maz"), info).failed());
  EXPECT_EQ(info.size, 16);
  // Cutting to length 0 and writing afresh.
  fd = openFor("user.maz", O_WRONLY | O_TRUNC);
  EXPECT_EQ(dry.write(fd, "ab", 2).value, 2);
  EXPECT_EQ(dry.write(fd, "cd", 2).value, 2);
  dry.close(fd);
  EXPECT_EQ(contents("user.maz"), "abcd");

  EXPECT_EQ(onDisk(), before);
}

TEST_F(DryRunPlatformTest, CreationsDeletionsAndRenamesChangeOnlyTheOverlay) {
  dir.write("a.fil", "A");
  dir.write("b.fil", "B");
  dir.write("c.fil", "C");
  std::string realOrder = listing();
  std::string before = onDisk();

  // A created file: there for lstat, open and the listing, after the real entries.
  int fd = openFor(".new", O_WRONLY | O_CREAT | O_EXCL, 0640);
  dry.write(fd, "N", 1);
  ASSERT_FALSE(dry.fchmod(fd, 0604).failed());
  ASSERT_FALSE(dry.fchown(fd, 1234, static_cast<gid_t>(-1)).failed());
  dry.close(fd);
  EXPECT_EQ(dry.open(at(".new"), O_WRONLY | O_CREAT | O_EXCL, 0666).error, EEXIST);
  FileInfo info;
  ASSERT_FALSE(dry.lstat(at(".new"), info).failed());
  EXPECT_EQ(info.type, EntryType::Regular);
  EXPECT_EQ(info.mode, 0604u);
  EXPECT_EQ(info.owner, 1234u);
  EXPECT_EQ(listing(), realOrder + ".new ");

  // Unlinking a real file: gone for every later call, and recorded.
  EXPECT_EQ(dry.unlink(at("b.fil")).error, 0);
  EXPECT_EQ(dry.lstat(at("b.fil"), info).error, ENOENT);
  EXPECT_EQ(dry.open(at("b.fil"), O_RDONLY, 0).error, ENOENT);
  EXPECT_EQ(dry.unlink(at("b.fil")).error, ENOENT);
  EXPECT_EQ(dry.record().deletedNames, std::vector<std::string>{at("b.fil")});

  // Renaming over a real file; a no-replace rename onto an entry is refused.
  EXPECT_EQ(dry.renameExclusive(at(".new"), at("a.fil")).error, EEXIST);
  EXPECT_EQ(dry.rename(at(".new"), at("a.fil")).error, 0);
  EXPECT_EQ(contents("a.fil"), "N");
  EXPECT_EQ(dry.lstat(at(".new"), info).error, ENOENT);
  EXPECT_EQ(dry.renameExclusive(at("c.fil"), at("b.fil")).error, 0);
  EXPECT_EQ(contents("b.fil"), "C");
  EXPECT_EQ(dry.rename(at("missing"), at("x")).error, ENOENT);

  // Names the overlay holds keep their place in the real order; c.fil has gone.
  std::string expected = realOrder;
  expected.erase(expected.find("c.fil "), 6);
  EXPECT_EQ(listing(), expected);
  // A file made again after its unlink is a new one.
  fd = openFor("c.fil", O_WRONLY | O_CREAT | O_EXCL);
  dry.close(fd);
  EXPECT_EQ(contents("c.fil"), "");

  EXPECT_EQ(onDisk(), before);
  EXPECT_TRUE(dir.exists("c.fil"));
  EXPECT_FALSE(dir.exists(".new"));
}

TEST_F(DryRunPlatformTest, ALinkGivesTheOneFileASecondNameInTheOverlay) {
  dir.write("a.fil", "A");
  dir.write("b.fil", "B");
  std::string before = onDisk();

  // A real file linked, then its first name unlinked: the move a file
  // system without an exclusive rename makes.
  EXPECT_EQ(dry.link(at("a.fil"), at("c.fil")).error, 0);
  int fd = openFor("c.fil", O_WRONLY);
  EXPECT_EQ(dry.pwrite(fd, "C", 1, 0).value, 1);
  dry.close(fd);
  EXPECT_EQ(contents("a.fil"), "C");  // the two names share the bytes
  EXPECT_EQ(dry.unlink(at("a.fil")).error, 0);
  EXPECT_EQ(contents("c.fil"), "C");

  EXPECT_EQ(dry.link(at("c.fil"), at("b.fil")).error, EEXIST);
  EXPECT_EQ(dry.link(at("a.fil"), at("d.fil")).error, ENOENT);
  EXPECT_EQ(dry.link(at("missing"), at("d.fil")).error, ENOENT);
  EXPECT_EQ(contents("b.fil"), "B");
  EXPECT_EQ(listing().find("d.fil"), std::string::npos);

  EXPECT_EQ(onDisk(), before);
}

TEST_F(DryRunPlatformTest, DescriptorsKeepTheirAccessAndRefusalsAreTheRealOnes) {
  dir.write("daily2.fil", "12\r\n");
  std::filesystem::create_directory(dir / "subdir");
  std::string before = onDisk();

  // Opened for reading: a write fails as through a real read-only descriptor.
  int reading = openFor("daily2.fil", O_RDONLY);
  EXPECT_EQ(dry.write(reading, "x", 1).error, EBADF);
  EXPECT_EQ(dry.pwrite(reading, "x", 1, 0).error, EBADF);
  char byte;
  EXPECT_EQ(dry.read(reading, &byte, 1).value, 1);
  dry.close(reading);
  // Opened for writing only: reading fails.
  int writing = openFor("daily2.fil", O_WRONLY);
  EXPECT_EQ(dry.read(writing, &byte, 1).error, EBADF);
  dry.close(writing);

  // What the real file system refuses.
  EXPECT_EQ(dry.open(at("subdir"), O_RDWR, 0).error, EISDIR);
  EXPECT_EQ(dry.open(at("missing"), O_RDWR, 0).error, ENOENT);
  EXPECT_EQ(dry.open(at("nodir/new"), O_WRONLY | O_CREAT, 0666).error, ENOENT);
  EXPECT_EQ(dry.open(at("daily2.fil/x"), O_WRONLY | O_CREAT, 0666).error, ENOTDIR);
  EXPECT_EQ(dry.unlink(at("subdir")).error, EISDIR);

  EXPECT_EQ(onDisk(), before);
}

// Root gives its files over before it takes the owner's identity, and reads
// nothing then: a file given over through a descriptor is read through that
// descriptor when first used, never by its name; one that is no longer at
// its name (a link swapped in) takes no change and no refusal.
TEST_F(DryRunPlatformTest, AFileGivenOverIsReadThroughItsDescriptorAtFirstUse) {
  dir.write("daily2.fil", "first");
  dir.write("limit.fil", "30");
  int daily = openFor("daily2.fil", O_RDONLY | O_NOFOLLOW);
  int limit = openFor("limit.fil", O_RDONLY | O_NOFOLLOW);
  std::filesystem::create_symlink(dir / "daily2.fil", dir / ".link");
  std::filesystem::rename(dir / ".link", dir / "limit.fil");
  ASSERT_FALSE(dry.fchown(daily, 1234, 5678).failed());
  EXPECT_EQ(dry.fchown(limit, 1234, 5678).error, 0);
  dry.close(daily);
  dry.close(limit);

  // Changed in place, then another file renamed over its name: what is read
  // is the file given over, as it stands at its first use.
  int inPlace = ::open(at("daily2.fil").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(::write(inPlace, "second", 6), 6);
  ::close(inPlace);
  dir.write(".other", "another file");
  std::filesystem::rename(dir / ".other", dir / "daily2.fil");
  EXPECT_EQ(contents("daily2.fil"), "second");
  FileInfo info;
  ASSERT_FALSE(dry.lstat(at("daily2.fil"), info).failed());
  EXPECT_EQ(info.owner, 1234u);
  EXPECT_EQ(info.group, 5678u);
  EXPECT_EQ(info.size, 6);

  ASSERT_FALSE(dry.lstat(at("limit.fil"), info).failed());
  EXPECT_EQ(info.type, EntryType::SymbolicLink);
}

// Only asked whether it may be written, a file of any size costs no read;
// written, it keeps the bytes not written over.
TEST_F(DryRunPlatformTest, AFileOpenedForWritingIsReadOnlyWhenItsBytesAreNeeded) {
  dir.write("user.bak", "an older backup");
  FaultPlatform real;
  DryRunPlatform lazy(real);
  SysResult opened = lazy.open(at("user.bak"), O_WRONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  ASSERT_FALSE(opened.failed());
  FileInfo info;
  ASSERT_FALSE(lazy.fstat(static_cast<int>(opened.value), info).failed());
  EXPECT_EQ(info.size, 15);
  lazy.close(static_cast<int>(opened.value));
  EXPECT_EQ(real.count("pread") + real.count("read"), 0);

  opened = lazy.open(at("user.bak"), O_WRONLY, 0);
  ASSERT_EQ(lazy.pwrite(static_cast<int>(opened.value), "AN", 2, 0).value, 2);
  lazy.close(static_cast<int>(opened.value));
  opened = lazy.open(at("user.bak"), O_RDONLY, 0);
  std::string bytes(20, '\0');
  bytes.resize(static_cast<std::size_t>(lazy.read(static_cast<int>(opened.value), bytes.data(), bytes.size()).value));
  lazy.close(static_cast<int>(opened.value));
  EXPECT_EQ(bytes, "AN older backup");
  EXPECT_EQ(dir.read("user.bak"), "an older backup");
}

TEST_F(DryRunPlatformTest, NoProgramRunsAndOtherDescriptorsAreTheRealOnes) {
  SysResult ran = dry.runProgram("/bin/sh", {"sh", "-c", "echo ran > " + at("ran")}, {});
  EXPECT_FALSE(ran.failed());
  EXPECT_EQ(ran.value, 0);
  EXPECT_FALSE(dir.exists("ran"));

  // The console's standard streams and the like pass through.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(dry.write(ends[1], "line", 4).value, 4);
  char got[4];
  EXPECT_EQ(::read(ends[0], got, 4), 4);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace nightjob::testing
