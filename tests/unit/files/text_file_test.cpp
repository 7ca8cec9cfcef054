/*
 * Drives creating, writing, reading and closing of text files in a temporary directory, and checks
 * both the bytes on disk and the failure number raised when a system call is refused. The file
 * object and the tests share one channel, so a test can ask after a request whether the file is
 * still open. Written bytes gather into 512-byte blocks and go to a temporary name, which becomes
 * the wanted name at close. That is why many refusals surface from the close and not from the
 * write that caused them. One file must be finished, by a close, an abandon or a failure that
 * closes it, before the next is begun.
 */
#include "files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "directory_fixture.h"
#include "failure_of.h"
#include "fault_platform.h"
#include "temp_dir.h"

namespace nightjob {
namespace {

using testing::DirectoryFixture;
using testing::failureNumberOf;
using testing::FaultPlatform;
using testing::TempDir;

// Text files in a fresh current directory, over a platform that records
// every write and can fail any call.
class TextFileTest : public DirectoryFixture {
 protected:
  // Some tests end with a file still open, so the channel is abandoned here, while the base
  // fixture's platform and directory still exist.
  ~TextFileTest() override { channel.abandon(platform); }

  // Masks off the file type and keeps the nine permission bits. A failed stat is reported with the
  // name and gives 0, from the zeroed struct.
  unsigned modeOf(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
    return st.st_mode & 0777;
  }

  // Must stay declared before the file, which is constructed with it: members are initialized in
  // the order of their declaration.
  FileChannel channel;
  TextFile file{platform, directory, channel};
};

TEST_F(TextFileTest, WritesExactlyTheBytesAskedFor) {
  file.createReplacement("daily2.fil", Replacement::OnlyIfAbsent);
  file.writeTextLine("01/01/1980");
  file.writeNumberLine(7);
  file.close();
  EXPECT_EQ(dir.read("daily2.fil"), "01/01/1980\r\n 7 \r\n");

  // The name now exists, so this second creation has to ask for a replacement; OnlyIfAbsent would
  // be refused at the close.
  file.createReplacement("daily2.fil", Replacement::OverExisting);
  file.writeTextLine("01/01/1980");
  for (int i = 0; i < 4; ++i) file.writeNumberLine(7);
  // Plain text gets no line end of its own, so the file ends right after this word.
  file.writeText("no line end");
  file.close();
  EXPECT_EQ(dir.read("daily2.fil"), "01/01/1980\r\n 7 \r\n 7 \r\n 7 \r\n 7 \r\nno line end");
}

TEST_F(TextFileTest, BytesReachTheFileIn512ByteBlocksAndAtClose) {
  file.createReplacement("big.fil", Replacement::OnlyIfAbsent);
  std::string line(99, 'x');
  for (int i = 0; i < 10; ++i) file.writeTextLine(line);  // 1010 bytes
  // Each line is 99 bytes plus CR and LF, 101 in all. Of the 1010 bytes one block of 512 has gone
  // out and 498 wait in the buffer.
  ASSERT_EQ(platform.fileWrites().size(), 1u);
  EXPECT_EQ(platform.fileWrites()[0].bytes.size(), 512u);
  file.writeText(std::string(14, 'y'));  // fills the second block exactly
  ASSERT_EQ(platform.fileWrites().size(), 2u);
  file.close();
  EXPECT_EQ(platform.fileWrites().size(), 2u);  // nothing was left

  file.createReplacement("small.fil", Replacement::OnlyIfAbsent);
  file.writeText("abc");
  EXPECT_EQ(platform.fileWrites().size(), 2u);
  file.close();
  ASSERT_EQ(platform.fileWrites().size(), 3u);
  // The record of writes runs on across files, so index 2 is the first write of small.fil.
  EXPECT_EQ(platform.fileWrites()[2].bytes, "abc");
  EXPECT_EQ(dir.read("big.fil").size(), 1024u);
}

TEST_F(TextFileTest, ReadsNumbersAndTextsUntilTheEnd) {
  dir.write("daily2.fil", "02-19-1996\r\n 7 \r\n\r\nNone\r\n 12,34\r\n");
  file.openForReading("daily2.fil");
  EXPECT_EQ(file.readTextItem(), "02-19-1996");
  // An empty line and a word without a leading number both read as 0, not as failures. The comma
  // ends an item just as a line end does, so 12,34 gives the number 12 and then the text 34.
  EXPECT_EQ(file.readNumberItem(), 7.0f);
  EXPECT_EQ(file.readNumberItem(), 0.0f);
  EXPECT_EQ(file.readNumberItem(), 0.0f);
  EXPECT_EQ(file.readNumberItem(), 12.0f);
  EXPECT_EQ(file.readTextItem(), "34");
  EXPECT_EQ(failureNumberOf([&] { file.readNumberItem(); }), FailureNumber::InputPastEndOfFile);
  EXPECT_EQ(failureNumberOf([&] { file.readTextItem(); }), FailureNumber::InputPastEndOfFile);
  file.close();
  EXPECT_FALSE(channel.isOpen());
}

TEST_F(TextFileTest, NumberItemsAreTheLeadingNumberOfTheirBytes) {
  // A line feed alone does not end an item: 12 and 34 on such lines run together as 1234. The last
  // case stops at the comma, and its exponent makes -2.5e1 into -25.
  struct Case {
    const char* file;
    float first;
  } cases[] = {{" 7 \r\n", 7}, {"7", 7}, {"12\n34\n", 1234}, {"1.677722E+07\r\n", 16777220.0F}, {" -2.5e1,3", -25}};
  for (const Case& c : cases) {
    dir.write("limit.fil", c.file);
    file.openForReading("limit.fil");
    EXPECT_EQ(file.readNumberItem(), c.first) << ::testing::PrintToString(c.file);
    file.close();
  }
  // The stored value keeps 7 significant digits on its way through a file.
  file.createReplacement("daily2.fil", Replacement::OnlyIfAbsent);
  // 16777215 has eight digits; rounded to seven it is written as 1.677722E+07, which reads back as
  // 16777220.
  file.writeNumberLine(16777215);
  file.close();
  EXPECT_EQ(dir.read("daily2.fil"), " 1.677722E+07 \r\n");
}

TEST_F(TextFileTest, AByte1AEndsTheFile) {
  dir.write("limit.fil",
            "30\x1a"
            "40\r\n");
  file.openForReading("limit.fil");
  // The end byte also finishes the item before it, so 30 is still delivered, while the 40 behind
  // it is never reached.
  EXPECT_EQ(file.readNumberItem(), 30.0f);
  EXPECT_EQ(failureNumberOf([&] { file.readNumberItem(); }), FailureNumber::InputPastEndOfFile);
}

TEST_F(TextFileTest, ReadsTheFileIn512ByteBlocks) {
  std::string contents;
  for (int i = 0; i < 150; ++i) contents += " 7 \r\n";  // 750 bytes
  dir.write("limit.fil", contents);
  file.openForReading("limit.fil");
  for (int i = 0; i < 150; ++i) ASSERT_EQ(file.readNumberItem(), 7.0f) << i;
  EXPECT_EQ(failureNumberOf([&] { file.readNumberItem(); }), FailureNumber::InputPastEndOfFile);
  EXPECT_EQ(platform.count("read"), 3);  // 512, 238, then none
}

TEST_F(TextFileTest, OpenForReadingFailures) {
  std::filesystem::create_directory(dir / "adir");
  EXPECT_EQ(failureNumberOf([&] { file.openForReading("missing.fil"); }), FailureNumber::FileNotFound);
  EXPECT_EQ(failureNumberOf([&] { file.openForReading("adir"); }), FailureNumber::PathFileAccessError);
  dir.write("limit.fil", "30\r\n");
  directory.invalidate();  // the directory changed behind the run's back
  // Running out of descriptors counts as a missing file when opening to read, but as too many
  // files when creating.
  struct Case {
    int error;
    FailureNumber failure;
  } cases[] = {{EMFILE, FailureNumber::FileNotFound},  {ENOENT, FailureNumber::FileNotFound},
               {ENOTDIR, FailureNumber::PathNotFound}, {EACCES, FailureNumber::PathFileAccessError},
               {EIO, FailureNumber::DeviceIOError},    {EBUSY, FailureNumber::PermissionDenied}};
  for (const Case& c : cases) {
    platform.failCall("open", c.error);
    EXPECT_EQ(failureNumberOf([&] { file.openForReading("limit.fil"); }), c.failure) << c.error;
    EXPECT_FALSE(channel.isOpen());
  }
}

TEST_F(TextFileTest, ARefusedCreateIsItsFailure) {
  struct Case {
    int error;
    FailureNumber failure;
  } cases[] = {{EMFILE, FailureNumber::TooManyFiles},    {ENOSPC, FailureNumber::TooManyFiles},
               {ENOTDIR, FailureNumber::PathNotFound},   {EACCES, FailureNumber::PathFileAccessError},
               {EROFS, FailureNumber::PermissionDenied}, {EIO, FailureNumber::DeviceIOError}};
  for (const Case& c : cases) {
    platform.failCall("open", c.error);
    EXPECT_EQ(failureNumberOf([&] { file.createReplacement("new.fil", Replacement::OnlyIfAbsent); }), c.failure)
        << c.error;
    EXPECT_FALSE(channel.isOpen());
  }
}

TEST_F(TextFileTest, ADiskThatTakesPartOfABlockIsDiskFullAndLeavesNothing) {
  file.createReplacement("daily2.fil", Replacement::OnlyIfAbsent);
  // The first text sends one block of 512 bytes and holds 88. The second completes another block,
  // of which only 700 - 512 = 188 bytes fit.
  platform.limitDiskSpace(700);
  file.writeText(std::string(600, 'a'));
  EXPECT_EQ(failureNumberOf([&] { file.writeText(std::string(500, 'b')); }), FailureNumber::DiskFull);
  EXPECT_FALSE(channel.isOpen());  // closed by the failing request
  EXPECT_EQ(dir.listing(), "");    // its temporary file removed
}

TEST_F(TextFileTest, ARefusedTransferIsItsFailure) {
  dir.write("limit.fil", "30\r\n");
  file.openForReading("limit.fil");
  platform.failCall("read", EIO);
  EXPECT_EQ(failureNumberOf([&] { file.readNumberItem(); }), FailureNumber::DeviceIOError);
  EXPECT_TRUE(channel.isOpen());  // a failed read leaves the file open
  file.close();

  file.createReplacement("out.fil", Replacement::OnlyIfAbsent);
  // Three bytes stay in the buffer, so the refused write is first met at the close, which must
  // still release the channel.
  file.writeText("abc");
  platform.failCall("write", EACCES);
  EXPECT_EQ(failureNumberOf([&] { file.close(); }), FailureNumber::PathFileAccessError);
  EXPECT_FALSE(channel.isOpen());
}

TEST_F(TextFileTest, AReplacementTakesTheOldNameAndPermissionsAtClose) {
  dir.write("Daily2.fil", "old contents\r\n");
  std::filesystem::permissions(dir / "Daily2.fil", std::filesystem::perms(0640));
  // A leftover under the temporary name must not block the new replacement, nor survive it.
  dir.write(replacementNameFor("Daily2.fil"), "left by an interrupted run");
  file.createReplacement("Daily2.fil", Replacement::OverExisting);
  file.writeTextLine("02-19-1996");
  EXPECT_EQ(dir.read("Daily2.fil"), "old contents\r\n");  // until the close
  file.close();
  EXPECT_EQ(dir.listing(), "Daily2.fil\n");
  EXPECT_EQ(dir.read("Daily2.fil"), "02-19-1996\r\n");
  EXPECT_EQ(modeOf("Daily2.fil"), 0640u);
  // The data reaches the disk before the rename, and the rename after it.
  std::vector<std::string> order;
  for (const FaultPlatform::Call& call : platform.calls)
    if (call.name == "fsync" || call.name == "rename") order.push_back(call.name);
  // The first sync keeps the name from pointing at contents not yet stored, should the system stop
  // in between.
  EXPECT_EQ(order, (std::vector<std::string>{"fsync", "rename", "fsync"}));
}

TEST_F(TextFileTest, ANewFileComesInPlaceOnlyWhileTheNameIsFree) {
  file.createReplacement("daily2.fil", Replacement::OnlyIfAbsent);
  file.writeTextLine("01/01/1980");
  file.close();
  EXPECT_EQ(dir.read("daily2.fil"), "01/01/1980\r\n");
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the new
  // file has mode 0644.
  unsigned mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(modeOf("daily2.fil"), 0666u & ~mask);

  // Creation succeeds although the name is taken; the refusal comes at the close, which also
  // removes the temporary file.
  file.createReplacement("daily2.fil", Replacement::OnlyIfAbsent);
  file.writeTextLine("defaults");
  EXPECT_EQ(failureNumberOf([&] { file.close(); }), FailureNumber::PathFileAccessError);
  EXPECT_EQ(dir.read("daily2.fil"), "01/01/1980\r\n");
  EXPECT_EQ(dir.listing(), "daily2.fil\n");
}

TEST_F(TextFileTest, AFailedReplacementLeavesTheOldFile) {
  // These four calls all happen within the close, since the short line is still buffered. A
  // refused open is tried separately below, because it fails at creation.
  const char* calls[] = {"write", "fsync", "close", "rename"};
  for (const char* call : calls) {
    dir.write("daily2.fil", "old\r\n");
    file.createReplacement("daily2.fil", Replacement::OverExisting);
    file.writeTextLine("new");
    platform.failCall(call, EIO);
    EXPECT_EQ(failureNumberOf([&] { file.close(); }), FailureNumber::DeviceIOError) << call;
    EXPECT_FALSE(channel.isOpen());
    EXPECT_EQ(dir.read("daily2.fil"), "old\r\n") << call;
    EXPECT_EQ(dir.listing(), "daily2.fil\n") << call;
  }
  platform.failCall("open", ENOSPC);
  EXPECT_EQ(failureNumberOf([&] { file.createReplacement("daily2.fil", Replacement::OverExisting); }),
            FailureNumber::TooManyFiles);
  // OverExisting needs a file to replace, so an absent name is refused at creation.
  EXPECT_EQ(failureNumberOf([&] { file.createReplacement("gone.fil", Replacement::OverExisting); }),
            FailureNumber::FileNotFound);
}

TEST_F(TextFileTest, AtAFailureEndAReplacementIsDiscarded) {
  dir.write("daily2.fil", "old\r\n");
  directory.invalidate();  // the directory changed behind the run's back
  file.createReplacement("daily2.fil", Replacement::OverExisting);
  // More than one block, so part of the new text has already been written when the channel is
  // abandoned.
  file.writeText(std::string(600, 'n'));
  channel.abandon(platform);
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(dir.read("daily2.fil"), "old\r\n");
  EXPECT_EQ(dir.listing(), "daily2.fil\n");
}

}  // namespace
}  // namespace nightjob
