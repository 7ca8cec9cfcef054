#include "files/owners_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "failure_of.h"
#include "fake_platform.h"
#include "in_directory.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

constexpr uid_t kOwner = 4242;
constexpr gid_t kGroup = 4343;

// Root's view of a directory of another user's, faked: every file shows as
// root's, the identity is only recorded as taken, and each file given away
// is recorded by name instead. `beforeOpen` runs before each open, where a
// rival may switch a name.
class RootPlatform final : public FakePlatform {
 public:
  std::function<void(const std::string& path)> beforeOpen = [](const std::string&) {};
  std::set<std::string> givenAway;
  bool identityTaken = false;

  uid_t effectiveUser() override { return identityTaken ? kOwner : 0; }
  SysResult findAccount(uid_t, Account& account) override {
    account = Account{kGroup, {kGroup}};
    return {1, 0};
  }
  SysResult setIdentity(const std::vector<gid_t>&, gid_t, uid_t) override {
    identityTaken = true;
    return {};
  }
  SysResult lstat(const std::string& path, FileInfo& info) override {
    return asRoots(FakePlatform::lstat(path, info), info);
  }
  SysResult fstat(int fd, FileInfo& info) override { return asRoots(FakePlatform::fstat(fd, info), info); }
  SysResult open(const std::string& path, int flags, unsigned mode) override {
    beforeOpen(path);
    return FakePlatform::open(path, flags, mode);
  }
  SysResult fchown(int fd, uid_t owner, gid_t group) override {
    EXPECT_EQ(owner, kOwner);
    EXPECT_EQ(group, kGroup);
    givenAway.insert(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename());
    return {};
  }

 private:
  static SysResult asRoots(SysResult result, FileInfo& info) {
    info.owner = 0;
    return result;
  }
};

class HandOver : public ::testing::Test {
 protected:
  HandOver() {
    for (const char* name : {"daily2.fil", "limit.fil", "user.maz", "user.bak", "spare"}) dir.write(name, name);
  }

  // The directory as start-up opened it, as the owner's.
  std::optional<RunFailure> takeIdentity() {
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FileInfo info;
    EXPECT_FALSE(posixPlatform().fstat(fd, info).failed());
    info.owner = kOwner;
    info.group = kGroup;
    EnteredDirectory working(OpenFile(posixPlatform(), fd), info);
    return refusalRaisedBy([&] { takeDirectoryOwnersIdentity(platform, working, RootsFiles::HandedOver); });
  }

  TempDir dir;
  InDirectory inside{dir.path()};
  RootPlatform platform;
};

TEST_F(HandOver, GivesEachDataFileRootLeftToTheDirectorysOwner) {
  EXPECT_FALSE(takeIdentity());
  EXPECT_TRUE(platform.identityTaken);
  EXPECT_EQ(platform.givenAway, (std::set<std::string>{"daily2.fil", "limit.fil", "user.maz", "user.bak"}));
}

// Another of root's files renamed over the name between the hand-over's
// look at it and its open: the open file is not the inode looked at, and
// nothing is given for that name; the run still takes the identity.
TEST_F(HandOver, ANameSwitchedBetweenTheLookAndTheOpenGivesNothingAway) {
  for (const char* switched : {"limit.fil", "user.bak"}) {
    SCOPED_TRACE(switched);
    platform.givenAway.clear();
    platform.identityTaken = false;
    dir.write("spare", "root's other file");
    platform.beforeOpen = [&](const std::string& path) {
      if (path == switched) {
        ASSERT_EQ(std::rename("spare", switched), 0);
      }
    };
    EXPECT_FALSE(takeIdentity());
    EXPECT_TRUE(platform.identityTaken);
    std::set<std::string> expected{"daily2.fil", "limit.fil", "user.maz", "user.bak"};
    expected.erase(switched);
    EXPECT_EQ(platform.givenAway, expected);
  }
}

}  // namespace
}  // namespace nightjob::testing
