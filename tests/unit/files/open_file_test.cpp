// An open file closes its descriptor exactly once, wherever it is moved,
// and a close it was asked for says what the system answered.
#include "files/open_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "fault_platform.h"
#include "temp_dir.h"

namespace nightjob {
namespace {

using testing::FaultPlatform;
using testing::TempDir;

class OpenFileTest : public ::testing::Test {
 protected:
  // Opens through the recording platform, so the later close is counted there. A second call opens
  // the same path again and gets a descriptor of its own.
  OpenFile opened() {
    SysResult result = platform.open((dir / "user.maz").string(), O_RDWR | O_CREAT, 0600);
    EXPECT_FALSE(result.failed());
    return OpenFile(platform, static_cast<int>(result.value));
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

}  // namespace
}  // namespace nightjob
