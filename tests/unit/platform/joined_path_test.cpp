// Joining a directory and a name: one slash between them, never two, and
// none before a name without a directory.
#include "platform/joined_path.h"

#include <gtest/gtest.h>

namespace nightjob {
namespace {

TEST(JoinedPath, PutsOneSlashBetweenDirectoryAndName) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;
  };
  for (const Case& c :
       {Case{"", "user.maz", "user.maz"}, Case{"/", "user.maz", "/user.maz"}, Case{"game", "user.maz", "game/user.maz"},
        Case{"game/", "user.maz", "game/user.maz"}, Case{"/srv/game", "3_1.maz", "/srv/game/3_1.maz"}}) {
    EXPECT_EQ(joinedPath(c.directory, c.name), c.path) << c.directory << " + " << c.name;
  }
}

}  // namespace
}  // namespace nightjob
