// An open file closes its descriptor exactly once, wherever it is moved,
// and a close it was asked for says what the system answered. Its calls
// raise the failure that the kind of call gives, naming the file.
#include "files/open_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "fault_platform.h"
#include "files/refusal_failures.h"
#include "temp_dir.h"

namespace nightjob {
namespace {

using testing::FaultPlatform;
using testing::TempDir;

class OpenFileTest : public ::testing::Test {
 protected:
  OpenFile opened() {
    std::string path = (dir / "user.maz").string();
    SysResult result = platform.open(path, O_RDWR | O_CREAT, 0600);
    EXPECT_FALSE(result.failed());
    return OpenFile(platform, result.descriptor(), path);
  }

  TempDir dir;
  FaultPlatform platform;
};

TEST_F(OpenFileTest, ClosesOnceWhenItGoesWhereverItWasMoved) {
  {
    OpenFile first = opened();
    OpenFile second = std::move(first);
    OpenFile third;
    // The target holds nothing yet, so this assignment closes nothing; the one close comes when
    // the three objects leave their scope.
    third = std::move(second);
    EXPECT_TRUE(third.isOpen());
    EXPECT_EQ(platform.count("close"), 0);
  }
  EXPECT_EQ(platform.count("close"), 1);
}

TEST_F(OpenFileTest, GivenAnotherFileClosesTheOneItHeld) {
  OpenFile file = opened();
  file = opened();
  EXPECT_EQ(platform.count("close"), 1);
  file = OpenFile();
  EXPECT_EQ(platform.count("close"), 2);
}

TEST_F(OpenFileTest, AClosedFileIsNotClosedAgain) {
  OpenFile file = opened();
  platform.failCall("close", EIO);
  SysResult closed = file.close();
  EXPECT_EQ(closed.error, EIO);
  EXPECT_FALSE(file.isOpen());
  // The failed close has already given the descriptor up. Asking again succeeds without a system
  // call, as the number could by then belong to another file.
  EXPECT_FALSE(file.close().failed());
  EXPECT_EQ(platform.count("close"), 1);
}

// The failure a call raised: its number (none when it completed) and its
// detail.
struct Refused {
  std::optional<FailureNumber> number;
  FailureDetail detail;
};

Refused refusedOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunFailure& failure) {
    return {failure.number(), failure.detail()};
  }
  return {};
}

TEST_F(OpenFileTest, EachCallRaisesTheFailureOfItsKindNamingTheFile) {
  struct Case {
    const char* call;
    int error;
    FailureNumber failure;
    std::function<void(const OpenFile&)> run;
  } cases[] = {
      // A read or write the disk cannot take is a full disk ...
      {"read", ENOSPC, FailureNumber::DiskFull,
       [](const OpenFile& f) {
         char b[4];
         (void)f.read(b, sizeof b);
       }},
      {"write", ENOSPC, FailureNumber::DiskFull, [](const OpenFile& f) { f.write("abc"); }},
      // ... a positioned one is of a record file, where a full disk is
      // told before, so it is an access error.
      {"pread", ENOSPC, FailureNumber::PathFileAccessError,
       [](const OpenFile& f) {
         char b[4];
         (void)f.pread(b, sizeof b, 0);
       }},
      {"pread", EIO, FailureNumber::DeviceIOError,
       [](const OpenFile& f) {
         char b[4];
         (void)f.pread(b, sizeof b, 0);
       }},
      // A look at the file gives the failure of the table it is asked with.
      {"fstat", ENOSPC, FailureNumber::DiskFull, [](const OpenFile& f) { (void)f.stat(transferFailure); }},
      {"fstat", ENOSPC, FailureNumber::PathFileAccessError,
       [](const OpenFile& f) { (void)f.stat(recordTransferFailure); }},
  };
  for (const Case& c : cases) {
    OpenFile file = opened();
    platform.failCall(c.call, c.error);
    Refused refused = refusedOf([&] { c.run(file); });
    EXPECT_EQ(refused.number, c.failure) << c.call << " " << c.error;
    EXPECT_EQ(refused.detail.name, file.name()) << c.call;
    EXPECT_EQ(refused.detail.reason, std::strerror(c.error)) << c.call;
    EXPECT_TRUE(file.isOpen()) << c.call;  // a refused call leaves the file open
  }
}

TEST_F(OpenFileTest, TheTryFormsGiveTheRefusalAndRaiseNothing) {
  OpenFile file = opened();
  platform.failCall("write", EIO);
  EXPECT_EQ(file.tryWrite("abc"), EIO);
  platform.failCall("fsync", EINVAL);
  EXPECT_EQ(file.trySync().error, EINVAL);
  platform.failCall("fdatasync", ENOSPC);
  EXPECT_EQ(file.tryDataSync().error, ENOSPC);
  platform.failCall("fchown", EPERM);
  EXPECT_EQ(file.tryChown(0, 0).error, EPERM);
  EXPECT_TRUE(file.isOpen());
}

TEST_F(OpenFileTest, AnOpenKeepsTheNameAndARefusedOneRaisesItsTablesFailure) {
  std::string path = (dir / "limit.fil").string();
  OpenFile file = openFile(platform, path, O_RDWR | O_CREAT, 0600, createFailure);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.name(), path);
  file.write("30\r\n");
  char bytes[8] = {};
  EXPECT_EQ(file.pread(bytes, sizeof bytes, 0), 4u);
  EXPECT_EQ(std::string(bytes), "30\r\n");

  platform.failCall("open", EMFILE);
  Refused refused = refusedOf([&] { (void)openFile(platform, path, O_RDONLY, 0, createFailure); });
  EXPECT_EQ(refused.number, FailureNumber::TooManyFiles);
  EXPECT_EQ(refused.detail.name, path);
  platform.failCall("open", EMFILE);
  EXPECT_EQ(refusedOf([&] { (void)openFile(platform, path, O_RDONLY, 0, openFailure); }).number,
            FailureNumber::FileNotFound);

  int error = 0;
  OpenFile missing = tryOpenFile(platform, (dir / "missing.fil").string(), O_RDONLY, 0, error);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(missing.isOpen());
  OpenFile again = tryOpenFile(platform, path, O_RDONLY, 0, error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(again.isOpen());
}

}  // namespace
}  // namespace nightjob
