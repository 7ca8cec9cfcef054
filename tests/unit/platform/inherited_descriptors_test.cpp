/*
 * Runs three ways of marking descriptors close-on-exec over the same layout of open descriptors
 * and reads the flag back with fcntl. Each pass opens its own set and closes it at the end, so
 * flags set by one way cannot make the next one pass.
 */
#include "platform/inherited_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace nightjob {
namespace {

bool closesOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(InheritedDescriptors, EachWayMarksEveryDescriptorFromTheLowestUpAndNoOther) {
  struct Way {
    const char* what;
    int (*mark)(int lowest);
  } ways[] = {{"the first way there is", markCloseOnExecFrom},
              {"by /proc/self/fd", markListedCloseOnExec},
              {"up to the limit", markCloseOnExecUpToLimit}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // Inherited, not close-on-exec: one below the lowest, two above it.
    int below = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(below, 0);
    // F_DUPFD takes the lowest free number from its argument up and leaves close-on-exec clear, so
    // 250 and 300 must be free here.
    int lowest = ::fcntl(below, F_DUPFD, 250);
    int above = ::fcntl(below, F_DUPFD, 300);
    ASSERT_EQ(lowest, 250);
    ASSERT_EQ(above, 300);
    // A soft limit lowered below a descriptor still open hides nothing.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    // 256 lies between the two duplicates, so 300 stays open above the limit.
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(way.mark(250), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_FALSE(closesOnExec(below));
    EXPECT_TRUE(closesOnExec(lowest));
    EXPECT_TRUE(closesOnExec(above));
    for (int fd : {below, lowest, above}) ::close(fd);
  }
}

}  // namespace
}  // namespace nightjob
