#include "files/game_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "failure_of.h"
#include "fault_platform.h"
#include "files/dry_run_game_directory.h"
#include "in_directory.h"
#include "platform/dry_run_platform.h"
#include "temp_dir.h"
#include "text_console.h"

namespace nightjob::testing {
namespace {

// A game directory over a fresh temporary directory, made the current one:
// slot 3 has two mazes and a player file, slot 30 a maze of its own.
class GameDirectoryTest : public ::testing::Test {
 protected:
  TempDir dir;
  InDirectory inside{dir.path()};
  FaultPlatform platform;
  TextConsole console;

  void SetUp() override {
    for (std::string_view name : {"3_1.maz", "3_2.maz", "3.plr", "30_1.maz"}) dir.write(name, "maze");
  }

  // Hands `game` the directory, open as start-up leaves it.
  void enter(GameDirectory& game, Platform& through) { game.adopt(openWorkingDirectory(through)); }

  // The deletes and flushes that reached the system, in order: a name
  // unlinked, or "flush" for the directory's.
  std::vector<std::string> deletesAndFlushes() const {
    std::vector<std::string> made;
    for (const FaultPlatform::Call& call : platform.calls) {
      if (call.name == "unlink") made.push_back(call.subject);
      if (call.name == "fsync") made.emplace_back("flush");
    }
    return made;
  }

  bool present(std::string_view name) const { return std::filesystem::exists(dir / name); }

  // The bytes of the file `name` as `through` shows it.
  static std::string bytesThrough(Platform& through, const std::string& name) {
    OpenFile file = openFile(through, name, O_RDONLY, 0, transferFailure);
    std::string bytes(4096, '\0');
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return bytes;
  }
};

TEST_F(GameDirectoryTest, ASlotsFilesGoWithTheProbedMazeLastAndTheDirectoryFlushedBeforeItAndAfterAll) {
  GameDirectory game(platform);
  enter(game, platform);
  game.deletePlayerFiles(3, console);
  EXPECT_EQ(deletesAndFlushes(), (std::vector<std::string>{"3_2.maz", "flush", "3_1.maz", "3.plr", "flush"}));
  EXPECT_TRUE(present("30_1.maz"));
  EXPECT_EQ(console.text, "");
}

TEST_F(GameDirectoryTest, TheDryFormDeletesAndFlushesNothingAndNamesWhatItWouldDelete) {
  DryRunPlatform heldBack(platform);
  DryRunGameDirectory game(heldBack);
  enter(game, heldBack);
  game.deletePlayerFiles(3, console);
  game.deletePlayerFiles(7, console);
  EXPECT_EQ(deletesAndFlushes(), std::vector<std::string>{});
  for (std::string_view name : {"3_1.maz", "3_2.maz", "3.plr"}) EXPECT_TRUE(present(name)) << name;
  EXPECT_EQ(console.text, "  would delete: 3_2.maz 3_1.maz 3.plr\n  would delete: no player files\n");
}

TEST_F(GameDirectoryTest, TheDryFormsBackupIsMadeWithoutACommandAndLeavesTheOldBackup) {
  dir.write("user.maz", std::string(1500, 'r'));
  dir.write("user.bak", "the old backup");
  DryRunPlatform heldBack(platform);
  DryRunGameDirectory game(heldBack);
  enter(game, heldBack);
  EXPECT_EQ(failureOf([&] {
              game.backUpRoster(console,
                                [](std::size_t) { ADD_FAILURE() << "no command ran, so none dropped output"; });
            }),
            "completed");
  // The dry run goes on with the backup the real one would have made.
  EXPECT_EQ(bytesThrough(heldBack, "user.bak"), std::string(1500, 'r'));
  EXPECT_EQ(platform.count("runProgram") + platform.count("runRelayedProgram"), 0);
  EXPECT_EQ(dir.read("user.bak"), "the old backup");
  EXPECT_FALSE(present(".user.bak.nightjob-new"));
  EXPECT_EQ(deletesAndFlushes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace nightjob::testing
