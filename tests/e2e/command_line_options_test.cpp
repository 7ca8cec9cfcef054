// The command line, read as getopt reads it: exactly -n / --dry-run, -C DIR /
// -CDIR / --directory=DIR / --directory DIR, --list, --json (with --list),
// --help and --version, and "--" as the last argument. --help or --version
// anywhere wins; anything else is one line on standard error naming what is
// wrong, exit 2, with no file touched. -C works in DIR as a run started
// there would, and a DIR that cannot be entered is "nightjob: DIR: REASON",
// exit 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// Follows the part that names the fault, so it begins with "; " and carries the line's one
// newline. The tests compare standard error with the whole line, so a change to the program's
// usage text must be made here too.
const std::string kUsage = "; usage: nightjob [-n] [-C DIR] [--list [--json]] [--help] [--version]\n";

RunOptions withArguments(std::vector<std::string> arguments) {
  RunOptions options = gameRunOptions();
  options.arguments = std::move(arguments);
  return options;
}

// Brackets keep an empty argument visible in a failure's trace: {"-n", "-C", ""} becomes
// [-n][-C][].
std::string described(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// A run in a typical game directory, and whether it left the directory as it was.
struct Ended {
  RunResult result;
  bool untouched = false;
};
// The first snapshot comes after the game is populated and the second after the run has ended, so
// any difference between them is the run's doing.
Ended runInTypicalGame(const std::vector<std::string>& arguments) {
  TempDir dir;
  populateGame(dir, GameKind::Typical);
  const Snapshot before = snapshotOf(dir);
  RunResult result = runNightjob(dir.path(), withArguments(arguments));
  return Ended{result, snapshotOf(dir) == before};
}

// A typical game directory and a run of it started inside it.
struct GameAndItsRun {
  // Populates two games the same way but runs in `inside` alone. `game` is left as it was
  // populated, so a test can run on it by another route and compare the output with `run` and the
  // files with `after`. This relies on populateGame giving both directories the same content.
  explicit GameAndItsRun(const std::vector<std::string>& arguments) {
    populateGame(game, GameKind::Typical);
    TempDir inside;
    populateGame(inside, GameKind::Typical);
    run = runNightjob(inside.path(), withArguments(arguments));
    after = snapshotOf(inside);
  }

  TempDir game;
  RunResult run;
  Snapshot after;
};

TEST(CommandLineOptions, EveryUsageErrorIsOneLineNamingItAndTouchesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  // A second game, outside the one the runs start in, for the arguments that name a directory. It
  // is shared by all cases and compared once after the loop, so a rejected command line that still
  // worked in the named directory would show there.
  TempDir other;
  populateGame(other, GameKind::Typical);
  const Snapshot otherBefore = snapshotOf(other);
  const std::string elsewhere = other.path().string();
  // The cases fix which words a message uses. A repeated option is named as spelled the second
  // time: -C followed by --directory= reports '--directory'. A conflict quotes the dry run as it
  // was given, '-n' or '--dry-run'. Short options are not bundled (-nC) and long ones not
  // abbreviated (--dry), so both are unknown arguments. Control bytes come back escaped: a tab in
  // the argument is expected as the four characters \x09.
  const std::vector<Case> cases = {
      {{"-x"}, "unknown argument '-x'"},
      {{"-nC", elsewhere}, "unknown argument '-nC'"},
      {{"-nC" + elsewhere}, "unknown argument '-nC" + elsewhere + "'"},
      {{"--dry"}, "unknown argument '--dry'"},
      {{"--lis"}, "unknown argument '--lis'"},
      {{"--dir=" + elsewhere}, "unknown argument '--dir=" + elsewhere + "'"},
      {{elsewhere}, "unknown argument '" + elsewhere + "'"},
      {{"-"}, "unknown argument '-'"},
      {{"--", "-n"}, "unknown argument '-n' after '--'"},
      {{"-n", "--", elsewhere}, "unknown argument '" + elsewhere + "' after '--'"},
      {{"--", "--"}, "unknown argument '--' after '--'"},
      {{"---"}, "unknown argument '---'"},
      {{""}, "unknown argument ''"},
      {{"-n", "x\ty\x1B[2J"}, "unknown argument 'x\\x09y\\x1B[2J'"},
      {{"-C"}, "option '-C' needs a directory"},
      {{"--directory"}, "option '--directory' needs a directory"},
      {{"--directory="}, "option '--directory' needs a directory"},
      {{"-n", "-C", ""}, "option '-C' needs a directory"},
      {{"-n", "-n"}, "'-n' given twice"},
      {{"-n", "--dry-run"}, "'--dry-run' given twice"},
      {{"--list", "--list"}, "'--list' given twice"},
      {{"-C", elsewhere, "--directory=" + elsewhere}, "'--directory' given twice"},
      {{"-C" + elsewhere, "-C" + elsewhere}, "'-C' given twice"},
      {{"--directory", elsewhere, "-C", elsewhere}, "'-C' given twice"},
      {{"--list", "-n"}, "'--list' cannot be combined with '-n'"},
      {{"--dry-run", "-C", elsewhere, "--list"}, "'--list' cannot be combined with '--dry-run'"},
      {{"--json"}, "'--json' needs '--list'"},
      {{"-n", "--json"}, "'--json' needs '--list'"},
      {{"--json", "-C", elsewhere}, "'--json' needs '--list'"},
      {{"--list", "--json", "--json"}, "'--json' given twice"},
      {{"--json", "--list", "-n"}, "'--list' cannot be combined with '-n'"},
      {{"--jso", "--list"}, "unknown argument '--jso'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(described(c.arguments));
    Ended ended = runInTypicalGame(c.arguments);
    EXPECT_EQ(ended.result.exitStatus, 2);
    EXPECT_EQ(ended.result.out, "");
    // For -x the whole of standard error is "nightjob: unknown argument '-x'" followed by kUsage;
    // equality also rules out a second line.
    EXPECT_EQ(ended.result.err, "nightjob: " + c.line + kUsage);
    EXPECT_TRUE(ended.untouched);
  }
  EXPECT_EQ(snapshotOf(other), otherBefore);
}

TEST(CommandLineOptions, HelpOrVersionAnywhereWinsOverEverythingElse) {
  struct Case {
    std::vector<std::string> arguments;
    std::string begins;
  };
  // Where both are given the first one decides: --help before --version expects the usage, the
  // reverse order the version. In the last case --version stands where -C would take its
  // directory, and still wins. "Usage: nightjob" and "nightjob " cannot both begin the same
  // output, so the prefix tells the two apart.
  for (const Case& c : {Case{{"-x", "--help"}, "Usage: nightjob"}, Case{{"--list", "-n", "--version"}, "nightjob "},
                        Case{{"-C", "/no/such/directory", "--help"}, "Usage: nightjob"},
                        Case{{"-n", "-n", "--help", "--version"}, "Usage: nightjob"},
                        Case{{"--version", "--help"}, "nightjob "}, Case{{"-C", "--version"}, "nightjob "}}) {
    SCOPED_TRACE(described(c.arguments));
    Ended ended = runInTypicalGame(c.arguments);
    EXPECT_EQ(ended.result.exitStatus, 0);
    // rfind with position 0 can match at the very start alone, so this is a prefix test that
    // leaves the rest of the text open.
    EXPECT_EQ(ended.result.out.rfind(c.begins, 0), 0u) << ended.result.out;
    EXPECT_EQ(ended.result.err, "");
    EXPECT_TRUE(ended.untouched);
  }
}

TEST(CommandLineOptions, TheRunAndTheDryRunInEachSpellingDoWhatTheyDoInside) {
  // The first element spells out its type so that the bare brace lists after it convert to the
  // same one; being empty, it stands for the plain run.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-n"}, {"--dry-run"}}) {
    SCOPED_TRACE(described(arguments));
    GameAndItsRun expected(arguments);
    ASSERT_EQ(expected.run.exitStatus, 0) << expected.run.out << expected.run.err;
    // Here the run starts inside the twin that the constructor left alone, with the same
    // arguments, so both output and files must match.
    RunResult result = runNightjob(expected.game.path(), withArguments(arguments));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, expected.run.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(snapshotOf(expected.game), expected.after);
  }
}

TEST(CommandLineOptions, DirectoryInEverySpellingWorksThereAsARunStartedThere) {
  for (bool dry : {false, true}) {
    // The bound must equal the number of entries in `spellings`, which is indexed by it.
    for (int spelling = 0; spelling < 7; ++spelling) {
      // Built anew for each spelling, because the run below works on `game` and the next spelling
      // needs one that no run has touched.
      GameAndItsRun expected(dry ? std::vector<std::string>{"-n"} : std::vector<std::string>{});
      TempDir cwd;
      std::string path = expected.game.path().string();
      // The list is rebuilt inside the loop since its paths depend on this pass's directories. The
      // relative spelling is computed from `cwd`, where the run is started; from another starting
      // directory it would lead elsewhere.
      std::vector<std::vector<std::string>> spellings = {
          {"-C", path},
          {"--directory=" + path},
          {"--directory", path},
          {"-C", std::filesystem::relative(expected.game.path(), cwd.path()).string()},
          {"-C" + path},
          {"-C" + path, "--"},
          {"--directory", path, "--"}};
      // In the dry pass -n goes in front for even spellings and at the end for odd ones. The
      // comparison with "--" counts as 1 when true and moves the place back by one: spelling 5
      // becomes -CDIR -n --, while spelling 1, without "--", becomes --directory=DIR -n.
      std::vector<std::string> arguments = spellings[spelling];
      // Before the options or after them, but never after "--".
      if (dry)
        arguments.insert(spelling % 2 == 0 ? arguments.begin() : arguments.end() - (arguments.back() == "--"), "-n");
      SCOPED_TRACE(described(arguments));
      RunResult result = runNightjob(cwd.path(), withArguments(arguments));
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(result.out, expected.run.out);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(snapshotOf(expected.game), expected.after);
      // `cwd` was never populated, so an empty listing shows the run left nothing behind where it
      // was started.
      EXPECT_EQ(cwd.listing(), "");
    }
  }
}

TEST(CommandLineOptions, ADirectoryThatCannotBeEnteredIsItsLineAndExitTwo) {
  TempDir cwd;
  // The starting directory holds a complete game, so a run that ignored the failed -C and carried
  // on here would have files to change, and the snapshot would show it.
  populateGame(cwd, GameKind::Typical);
  cwd.write("plain", "a file");
  const Snapshot before = snapshotOf(cwd);
  struct Case {
    std::string directory;
    std::string reason;
  };
  // This path is absolute, while "plain" and "plain/below" are relative and resolve against `cwd`.
  // The last fails as "Not a directory" because a file stands where the path needs a directory.
  const std::string missing = (cwd / "missing").string();
  for (const Case& c : {Case{missing, "No such file or directory"}, Case{"plain", "Not a directory"},
                        Case{"plain/below", "Not a directory"}}) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-C", c.directory},
                                                      {"--directory=" + c.directory, "-n"},
                                                      {"--list", "-C", c.directory},
                                                      {"-C" + c.directory, "--"}}) {
      SCOPED_TRACE(described(arguments));
      RunResult result = runNightjob(cwd.path(), withArguments(arguments));
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.out, "");
      // The directory is repeated as it was given, so "plain" stays relative in the message, and
      // --list, -n or a closing "--" leaves the line unchanged.
      EXPECT_EQ(result.err, "nightjob: " + c.directory + ": " + c.reason + "\n");
      EXPECT_EQ(snapshotOf(cwd), before);
    }
  }
}

TEST(CommandLineOptions, RootTakesTheIdentityOfTheOwnerOfTheDirectoryGiven) {
  // The chown calls below need root as well, so the skip comes before anything is set up.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can change its identity";
  constexpr uid_t kGameUser = 65534;  // nobody, and its own group
  constexpr gid_t kGameGroup = 65534;
  TempDir game;
  populateGame(game, GameKind::Fresh);
  ASSERT_EQ(::chown((game / "limit.fil").c_str(), kGameUser, kGameGroup), 0);
  ASSERT_EQ(::chown(game.path().c_str(), kGameUser, kGameGroup), 0);
  // Made by root and not handed over, so its owner differs from the game's. Files owned by 65534
  // therefore show that the identity came from the directory given with -C, not from the one the
  // run started in.
  TempDir cwd;
  RunResult result = runNightjob(cwd.path(), withArguments({"-C", game.path().string()}));
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  for (const char* made : {"daily2.fil", "user.maz", "user.bak"}) {
    struct stat st {};
    // lstat looks at the entry itself rather than at what a symbolic link points to. A file
    // created while still root would show uid 0 here.
    ASSERT_EQ(::lstat((game / made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, kGameUser) << made;
    EXPECT_EQ(st.st_gid, kGameGroup) << made;
  }
  EXPECT_EQ(cwd.listing(), "");
}

}  // namespace
}  // namespace nightjob::testing
