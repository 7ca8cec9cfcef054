#include "run/link_checked_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "fake_platform.h"
#include "in_directory.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kDaemon = 1;

// Renames the game user's link over `name` right after the walk's first
// look at it, as a user racing the walk would: what the walk then reads is
// that user's link, not the one it looked at.
class SwappingPlatform final : public FakePlatform {
 public:
  SwappingPlatform(std::string name, std::filesystem::path replacement, std::filesystem::path at)
      : name_(std::move(name)), replacement_(std::move(replacement)), at_(std::move(at)) {}

  SysResult lstatAt(int directory, const std::string& name, FileInfo& info) override {
    SysResult looked = FakePlatform::lstatAt(directory, name, info);
    if (name == name_ && !swapped_) {
      swapped_ = true;
      std::filesystem::rename(replacement_, at_);
    }
    return looked;
  }

 private:
  std::string name_;
  std::filesystem::path replacement_;
  std::filesystem::path at_;
  bool swapped_ = false;
};

TEST(LinkCheckedWalk, ALinkRenamedOverTheOneLookedAtIsJudgedByItsOwnOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes links of other owners";
  TempDir home;
  TempDir rootsOwn;
  TempDir elsewhere;
  ASSERT_EQ(::chown(elsewhere.path().c_str(), kDaemon, kDaemon), 0);
  // Root's own link, which may be followed, and the game user's link to
  // another user's directory, waiting beside it.
  std::filesystem::create_symlink(rootsOwn.path(), home / "game");
  std::filesystem::create_symlink(elsewhere.path(), home / ".swap");
  ASSERT_EQ(::lchown((home / ".swap").c_str(), kNobody, kNobody), 0);

  InDirectory restored{home.path()};
  SwappingPlatform platform("game", home / ".swap", home / "game");
  std::optional<std::string> reason = enterThroughCheckedLinks(platform, (home / "game").string());
  EXPECT_EQ(reason, "a link of uid 65534 (nobody) leads to a directory of uid 1 (daemon)");
  EXPECT_EQ(std::filesystem::current_path(), home.path());
}

}  // namespace
}  // namespace nightjob::testing
