/*
 * Exercises RecordFile, which reads and writes fixed-length records by number on a FileChannel,
 * against a real temporary directory and a platform that records and can refuse system calls.
 * Record n starts at byte (n - 1) * length, and what lies past the end of the file reads as zero
 * bytes. Opening needs an existing file; createWhole makes a new one under a temporary name, which
 * close turns into the real one. Some failures close the channel and others leave it usable, so
 * the tests check its state along with the failure text.
 */
#include "files/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "directory_fixture.h"
#include "failure_of.h"
#include "fault_platform.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

class RecordFileTest : public DirectoryFixture {
 protected:
  FileChannel channel;
  // Built on the channel above, which therefore has to be declared first and is destroyed after
  // it.
  RecordFile file{platform, directory, channel};

  // Tests end with the file open, already closed or never opened, so close has to accept a channel
  // that holds nothing.
  ~RecordFileTest() override { file.close(); }

  std::string readRecord(std::int32_t n, std::size_t length = 30) {
    // Filled with a byte the test files do not contain, so a part of the buffer that the read
    // leaves alone cannot pass for zeros.
    std::string record(length, '\x55');
    file.read(n, std::span<char>(record.data(), record.size()));
    return record;
  }

  void writeRecord(std::int32_t n, const std::string& record) {
    file.write(n, std::span<const char>(record.data(), record.size()));
  }

  std::string failureOfRead(std::int32_t n, std::size_t length = 30) {
    return failureOf([&] { readRecord(n, length); });
  }
  // The record is all 'w', so a partly taken write can be recognised in the file afterwards.
  std::string failureOfWrite(std::int32_t n, std::size_t length = 30) {
    return failureOf([&] { writeRecord(n, std::string(length, 'w')); });
  }
};

// The letters repeat every 26 bytes while the records are 30 long, so neighbouring records differ
// and a read from the wrong offset shows: record 2 starts at byte 30, and 30 % 26 = 4 gives 'e'.
std::string bytes(std::size_t count, char first = 'a') {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

TEST_F(RecordFileTest, ReadsPastTheEndAsZeroBytes) {
  dir.write("full.maz", bytes(1500));
  file.open("full.maz", 30);
  // 1500 bytes are exactly 50 records. Record 50 starts at 49 * 30 = 1470, and record 51 starts
  // right at the end of the file.
  EXPECT_EQ(readRecord(50), bytes(1500).substr(1470));
  EXPECT_EQ(readRecord(51), std::string(30, '\0'));
  file.close();

  dir.write("cut.maz", bytes(75));
  directory.invalidate();  // the directory changed behind the run's back
  file.open("cut.maz", 30);
  // Record 3 covers bytes 60 to 89, of which the file has the first 15. The rest of the buffer
  // must be zeroed.
  EXPECT_EQ(readRecord(3), bytes(75).substr(60) + std::string(15, '\0'));
  EXPECT_EQ(readRecord(2, 10), bytes(75).substr(30, 10));  // a shorter buffer reads its own length
}

TEST_F(RecordFileTest, WritesGrowTheFileRecordByRecordAndChangeNothingElse) {
  dir.write("new.maz", "");
  file.open("new.maz", 30);
  EXPECT_EQ(dir.read("new.maz"), "");
  EXPECT_EQ(readRecord(1), std::string(30, '\0'));
  for (int n = 1; n <= 3; ++n) {
    writeRecord(n, std::string(30, static_cast<char>('0' + n)));
    // The size after the first write is 30, so the read of the empty file above did not lengthen
    // it.
    EXPECT_EQ(std::filesystem::file_size(dir / "new.maz"), 30u * n);
  }
  file.close();

  dir.write("old.maz", bytes(300));
  directory.invalidate();  // the directory changed behind the run's back
  file.open("old.maz", 30);
  // Record 11 starts at byte 300, exactly the end, and extends the file. Record 5 starts at 120
  // and is overwritten in place.
  writeRecord(11, std::string(30, 'X'));
  writeRecord(5, std::string(30, 'Y'));
  file.close();
  std::string expected = bytes(300);
  expected.replace(120, 30, std::string(30, 'Y'));
  EXPECT_EQ(dir.read("old.maz"), expected + std::string(30, 'X'));
}

TEST_F(RecordFileTest, EachRecordIsOnePositionedTransferStraightToTheBuffer) {
  dir.write("user.maz", bytes(1500));
  file.open("user.maz", 30);
  // Drops the calls that opening made, so that only the transfers are counted.
  platform.calls.clear();
  for (int n = 1; n <= 50; ++n) {
    std::string record = readRecord(n);
    writeRecord(n, record);
  }
  EXPECT_EQ(platform.count("pread"), 50);
  EXPECT_EQ(platform.count("pwrite"), 50);
  // 50 reads and 50 writes account for every call: there is no separate seek, no reading ahead and
  // no holding back of writes.
  EXPECT_EQ(platform.calls.size(), 100u);
  EXPECT_EQ(dir.read("user.maz"), bytes(1500));
}

TEST_F(RecordFileTest, RefusesBadRecordNumbersAndBuffersWithoutTransferring) {
  dir.write("user.maz", bytes(90));
  file.open("user.maz", 30);
  platform.calls.clear();
  // For the smallest value, n - 1 would overflow in 32-bit arithmetic, so the number has to be
  // refused before the offset is worked out.
  for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(failureOfRead(n), "Bad record number") << n;
    EXPECT_EQ(failureOfWrite(n), "Bad record number") << n;
  }
  // (n - 1) * 30 must fit in 32 bits unsigned: 143,165,577 is the last record that does.
  EXPECT_EQ(failureOfRead(143'165'578), "Bad record number");
  EXPECT_EQ(failureOfRead(std::numeric_limits<std::int32_t>::max()), "Bad record number");
  // One byte more than the record length would run into the next record. A shorter buffer is
  // accepted.
  EXPECT_EQ(failureOfRead(2, 31), "Bad record length");
  EXPECT_EQ(failureOfWrite(2, 31), "Bad record length");
  EXPECT_EQ(platform.calls.size(), 0u);
  // This record starts at 143,165,576 * 30 = 4,294,967,280, just under 2^32 = 4,294,967,296; the
  // next would start at 4,294,967,310. It lies far past the end of the file, so the read completes
  // without changing it.
  EXPECT_EQ(failureOfRead(143'165'577), "completed");
  EXPECT_EQ(dir.read("user.maz"), bytes(90));
}

TEST_F(RecordFileTest, RefusesTransfersOnAChannelThatHoldsNoRecordFile) {
  EXPECT_EQ(failureOfRead(1), "Bad file name or number");
  EXPECT_EQ(failureOfWrite(1), "Bad file name or number");
  // The channel is now in use but for another kind of file, so the failure changes from a bad
  // number to a bad mode.
  channel.hold(FileChannel::TextInput{});
  EXPECT_EQ(failureOfRead(1), "Bad file mode");
  EXPECT_EQ(failureOfWrite(1), "Bad file mode");
  EXPECT_EQ(failureOf([&] { file.open("user.maz", 30); }), "File already open");
  // Empties the channel again, so that the fixture's close does not meet the text input put there
  // by hand.
  channel = FileChannel{};
}

TEST_F(RecordFileTest, OpenChecksNameChannelAndRecordLength) {
  EXPECT_EQ(failureOf([&] { file.open("", 30); }), "Bad file name or number");
  EXPECT_EQ(failureOf([&] { file.open("user.*", 30); }), "Bad file name");
  EXPECT_EQ(failureOf([&] { file.open("none/user.maz", 30); }), "Path not found");
  // The file does not exist yet, but the zero length is what gets reported: the length is judged
  // before the file is missed.
  EXPECT_EQ(failureOf([&] { file.open("user.maz", 0); }), "Illegal function call");
  EXPECT_EQ(failureOf([&] { file.open("user.maz", 30); }), "File not found");
  EXPECT_EQ(dir.listing(), "");
  dir.write("user.maz", "");
  directory.invalidate();  // made by another program
  file.open("user.maz", 30);
  EXPECT_EQ(failureOf([&] { file.open("user.maz", 30); }), "File already open");
  // The channel is what is taken, so another name does not help, nor does creating instead of
  // opening.
  EXPECT_EQ(failureOf([&] { file.createWhole("other.maz", 30); }), "File already open");
}

TEST_F(RecordFileTest, OpensAnExistingCaseVariantAndNeverCreatesOne) {
  dir.write("USER.MAZ", bytes(60));
  file.open("user.maz", 30);
  EXPECT_EQ(readRecord(2), bytes(60).substr(30));
  EXPECT_EQ(file.size(), 60);
  file.close();
  EXPECT_EQ(dir.listing(), "USER.MAZ\n");
  EXPECT_EQ(dir.read("USER.MAZ"), bytes(60));

  EXPECT_EQ(failureOf([&] { file.open("New.Maz", 30); }), "File not found");
  EXPECT_EQ(dir.listing(), "USER.MAZ\n");
}

TEST_F(RecordFileTest, ACreatedFileAppearsWholeAtCloseAndOnlyWhileItsNameIsFree) {
  // The temporary name is a dot, the wanted name in lower case and a fixed ending. A leftover of
  // that name must neither block the new file nor leave its bytes in it.
  dir.write(".new.maz.nightjob-new", "left by an interrupted run");
  file.createWhole("New.Maz", 30);
  for (int n = 1; n <= 3; ++n) writeRecord(n, bytes(30));
  // Until close, only the temporary name exists, so an interrupted run never leaves a half-written
  // New.Maz.
  EXPECT_EQ(dir.listing(), ".new.maz.nightjob-new\n");
  EXPECT_EQ(dir.read(".new.maz.nightjob-new"), bytes(30) + bytes(30) + bytes(30));
  file.close();
  EXPECT_EQ(dir.listing(), "New.Maz\n");
  EXPECT_EQ(dir.read("New.Maz"), bytes(30) + bytes(30) + bytes(30));
  // Found without an invalidate: closing the created file has to make the directory object aware
  // of its name.
  EXPECT_EQ(directory.find({"", "NEW.MAZ"}, CallSite::current())->name, "New.Maz");

  // A file that another program put in place meanwhile is kept.
  file.createWhole("user.maz", 30);
  writeRecord(1, bytes(30, 'A'));
  // The name was free when the creation began and is taken only now, so the check that counts is
  // the one made at close.
  dir.write("user.maz", "theirs");
  EXPECT_EQ(failureOf([&] { file.close(); }), "Path/File access error");
  // A close that fails still frees the channel, and the listing below shows that the temporary
  // file is gone as well.
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(dir.listing(), "New.Maz\nuser.maz\n");
  EXPECT_EQ(dir.read("user.maz"), "theirs");

  // A disk that fills removes the temporary file with the channel.
  file.createWhole("full.maz", 30);
  platform.pwriteLimit = 10;
  EXPECT_EQ(failureOfWrite(1), "Disk full");
  EXPECT_EQ(dir.listing(), "New.Maz\nuser.maz\n");
}

TEST_F(RecordFileTest, AReadOnlyFileReadsNormallyAndRefusesTheFirstWriteEvenForRoot) {
  dir.write("user.maz", bytes(60));
  ::chmod((dir / "user.maz").c_str(), 0444);
  file.open("user.maz", 30);
  EXPECT_EQ(readRecord(1), bytes(30));
  // Root passes the kernel's permission check on a 0444 file, so this refusal cannot rest on the
  // system turning the write down.
  EXPECT_EQ(failureOfWrite(1), "Path/File access error");
  EXPECT_EQ(dir.read("user.maz"), bytes(60));
}

TEST_F(RecordFileTest, LinksAndSpecialFilesAreNeverOpened) {
  dir.write("real.maz", bytes(30));
  std::filesystem::create_symlink("real.maz", dir / "user.maz");
  std::filesystem::create_symlink("elsewhere.maz", dir / "dangling.maz");
  std::filesystem::create_directory(dir / "adir");
  std::filesystem::create_symlink("adir", dir / "dirlink.maz");
  // Following this link would read an endless run of zero bytes, which looks like a file of empty
  // records.
  std::filesystem::create_symlink("/dev/zero", dir / "zero.maz");
  // Opening a FIFO for reading normally blocks until a writer comes, so an open that reached it
  // could hang the run.
  ASSERT_EQ(::mkfifo((dir / "fifo.maz").c_str(), 0644), 0);
  for (const char* name : {"user.maz", "dangling.maz", "dirlink.maz", "zero.maz", "fifo.maz"}) {
    EXPECT_EQ(failureOf([&] { file.open(name, 30); }), "Path/File access error") << name;
    EXPECT_FALSE(channel.isOpen()) << name;
  }
  EXPECT_EQ(dir.read("real.maz"), bytes(30));
  // An open that followed the dangling link and allowed creation would have made this file.
  EXPECT_FALSE(dir.exists("elsewhere.maz"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "adir"));
}

TEST_F(RecordFileTest, ADirectoryOfTheNameCannotBeOpened) {
  std::filesystem::create_directory(dir / "User.Maz");
  EXPECT_EQ(failureOf([&] { file.open("user.maz", 30); }), "Path/File access error");
  EXPECT_FALSE(channel.isOpen());
  // The lookup alone shows that the name is a directory, so the system is never asked to open it.
  EXPECT_EQ(platform.count("open"), 0);
}

TEST_F(RecordFileTest, RefusedOpensAndCreationsGiveTheirFailures) {
  struct Case {
    int error;
    // Decides both whether user.maz is there and which call is tested: open when true, createWhole
    // when false.
    bool existing;
    const char* failure;
  };
  const Case cases[] = {
      {EACCES, true, "Path/File access error"},  {EMFILE, true, "Path/File access error"},
      {EBUSY, true, "Permission denied"},        {EIO, true, "Device I/O error"},
      {EROFS, false, "Permission denied"},       {ENOSPC, false, "Too many files"},
      {EMLINK, false, "Too many files"},         {ENOTDIR, false, "Path not found"},
      {EACCES, false, "Path/File access error"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "user.maz");
    if (c.existing) dir.write("user.maz", "");
    // Each case gets its own platform, directory and channel, so the count of opens starts at zero
    // and no earlier lookup or fault carries over.
    FaultPlatform failing;
    failing.fault = [&](const FaultPlatform::Call& call) { return call.name == "open" ? c.error : 0; };
    Directory fresh(failing);
    FileChannel closed;
    RecordFile refused(failing, fresh, closed);
    EXPECT_EQ(failureOf([&] {
                if (c.existing) {
                  refused.open("user.maz", 30);
                } else {
                  refused.createWhole("user.maz", 30);
                }
              }),
              c.failure)
        << c.error;
    EXPECT_FALSE(closed.isOpen());
    // All three kinds of access are tried before access is refused.
    if (c.error == EACCES && c.existing) {
      EXPECT_EQ(failing.count("open"), 3);
    }
  }
}

TEST_F(RecordFileTest, AWriteTheDiskTakesOnlyInPartClosesTheChannelAtOnce) {
  dir.write("user.maz", bytes(60));
  file.open("user.maz", 30);
  // The system takes 10 of the record's 30 bytes, which counts as a full disk although the call
  // itself reports no error.
  platform.pwriteLimit = 10;
  EXPECT_EQ(failureOfWrite(2), "Disk full");
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(platform.calls.back().name, "close");
  // The bytes already taken are not undone: 30 to 39 hold the new 'w's, and from 40 on the old
  // record remains.
  EXPECT_EQ(dir.read("user.maz"), bytes(30) + std::string(10, 'w') + bytes(60).substr(40));
}

TEST_F(RecordFileTest, RefusedWritesAndFlushesGiveTheirFailures) {
  struct Case {
    int error;
    const char* failure;
    // Only the two errors that mean a full disk or quota give up the channel; after the others it
    // stays open.
    bool closes;
  };
  const Case cases[] = {
      {ENOSPC, "Disk full", true},
      {EDQUOT, "Disk full", true},
      {EIO, "Device I/O error", false},
      {EAGAIN, "Permission denied", false},
      {EBADF, "Path/File access error", false},
  };
  // A flush that the system refuses is a refused write of what it flushes.
  for (std::string_view refused : {"pwrite", "fdatasync"}) {
    for (const Case& c : cases) {
      dir.write("user.maz", bytes(60));
      file.open("user.maz", 30);
      // Gives the flush something to flush; it is made before the fault is set, so it succeeds.
      writeRecord(2, bytes(30));
      platform.fault = [&](const FaultPlatform::Call& call) { return call.name == refused ? c.error : 0; };
      auto transfer = [&] { refused == "pwrite" ? writeRecord(1, bytes(30)) : file.flush(); };
      EXPECT_EQ(failureOf(transfer), c.failure) << refused << " " << c.error;
      EXPECT_EQ(channel.isOpen(), !c.closes) << refused << " " << c.error;
      // Cleared before the close, which then runs without the injected error. In the cases that
      // closed the channel, this close finds nothing open.
      platform.fault = nullptr;
      file.close();
    }
  }
  EXPECT_EQ(failureOf([&] { file.flush(); }), "Bad file name or number");
  dir.write("user.maz", bytes(60));
  file.open("user.maz", 30);
  platform.fault = [&](const FaultPlatform::Call& call) { return call.name == "pread" ? EIO : 0; };
  EXPECT_EQ(failureOfRead(1), "Device I/O error");
  platform.fault = nullptr;
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. -0.5 gives 0, which is no failure
// here although a read or write refuses record 0. 3e9 is beyond 2,147,483,647, the largest 32-bit
// number, and overflows.
TEST(RecordNumber, SlotNumbersRoundToTheNearestTiesToEven) {
  EXPECT_EQ(recordNumberOf(1.0f), 1);
  EXPECT_EQ(recordNumberOf(50.0f), 50);
  EXPECT_EQ(recordNumberOf(2.5f), 2);
  EXPECT_EQ(recordNumberOf(3.5f), 4);
  EXPECT_EQ(recordNumberOf(1.4f), 1);
  EXPECT_EQ(recordNumberOf(-0.5f), 0);
  EXPECT_EQ(failureOf([] { recordNumberOf(3e9f); }), "Overflow");
}

}  // namespace
}  // namespace nightjob::testing
