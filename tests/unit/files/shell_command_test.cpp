/*
 * Runs real commands through runShellCommand in a temporary directory and checks which shell is
 * chosen, which failures are raised, and what output and descriptors pass between the command and
 * the run. A text that is too long or a COMSPEC that is not an absolute path is refused before the
 * console gives up the terminal. Past that point the console hears "before" and "after" even when
 * the program cannot be started. Relayed output is made printable and cut at a limit, and the call
 * returns the number of bytes dropped.
 */
#include "files/shell_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "directory_fixture.h"
#include "failure_of.h"
#include "fault_platform.h"
#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// A console that records the terminal's handover around a command.
class HandoverConsole final : public Console {
 public:
  std::vector<std::string> events;

  void writeText(std::string_view) override {}
  void lineEnd() override {}
  void placeCursor(int, int, const CallSite&) override {}
  void beforeCommand() override { events.emplace_back("before"); }
  void afterCommand() override { events.emplace_back("after"); }
  void writeReport(std::string_view) override {}
  void keyPrompt() override {}
  void restore() override {}
};

class ShellCommandTest : public DirectoryFixture {
 protected:
  HandoverConsole console;

  // The bytes of relayed output the last command dropped.
  std::size_t dropped = 0;

  std::string running(std::string_view command, CommandStreams streams = CommandStreams::Inherited,
                      const std::vector<int>& passed = {}) {
    // This PATH is handed over with the command. It is separate from platform.environmentStrings,
    // where the tests set COMSPEC and the locale.
    CommandHolding holding{streams, {"PATH=/usr/bin:/bin"}};
    return failureOf([&] {
      // Preparing the command happens inside the lambda, so its refusals are reported too. On a
      // failure, dropped keeps its earlier value.
      dropped = runShellCommand(platform, console, directory, prepareShellCommand(platform, command), holding, passed);
    });
  }

  // Replaces the whole environment of the platform, so no COMSPEC from elsewhere can come first.
  void useShell(const std::string& program) {
    platform.environmentStrings = {"PATH=/usr/bin:/bin", "COMSPEC=" + program};
  }
};

TEST_F(ShellCommandTest, RunsUpTo124CharactersAndStartsNothingBeyond) {
  std::string command = "echo ran > ran.txt";
  // Pads with trailing spaces, which the shell ignores, to exactly 124 characters. The one space
  // added below makes 125.
  command.resize(124, ' ');
  EXPECT_EQ(running(command), "completed");
  EXPECT_EQ(dir.read("ran.txt"), "ran\n");
  EXPECT_EQ(console.events, (std::vector<std::string>{"before", "after"}));

  platform.calls.clear();
  console.events.clear();
  EXPECT_EQ(running(command + " "), "Illegal function call");
  EXPECT_EQ(platform.count("runProgram"), 0);
  EXPECT_TRUE(console.events.empty());
}

TEST_F(ShellCommandTest, TheShellIsTheFirstExactComspecGivenDashCAndTheText) {
  // The script writes its own path and then each argument in brackets, one to a line, because
  // printf repeats its format until the arguments run out.
  dir.write("shell.sh", "#!/bin/sh\nprintf '[%s]\\n' \"$0\" \"$@\" > args.txt\n");
  ::chmod((dir / "shell.sh").c_str(), 0755);
  std::string shell = (dir / "shell.sh").string();
  // The lower-case and the longer name must not count, and of the two exact entries the first
  // wins. /bin/false would leave no args.txt behind.
  platform.environmentStrings = {"comspec=/bin/false", "COMSPECX=/bin/false", "COMSPEC=" + shell, "COMSPEC=/bin/false"};
  EXPECT_EQ(running("copy  user.maz 'user.bak'"), "completed");
  // The text arrives as a single argument after -c, with its double space and quotes untouched.
  EXPECT_EQ(dir.read("args.txt"), "[" + shell + "]\n[-c]\n[copy  user.maz 'user.bak']\n");
}

TEST_F(ShellCommandTest, WithoutComspecTheShellIsBinSh) {
  platform.environmentStrings = std::vector<std::string>{"PATH=/usr/bin:/bin"};
  EXPECT_EQ(running("echo $0 > shell.txt"), "completed");
  EXPECT_EQ(platform.calls.back().subject, "/bin/sh");
  EXPECT_EQ(dir.read("shell.txt"), "/bin/sh\n");
}

TEST_F(ShellCommandTest, TheCommandsOwnEndIsNeverLookedAt) {
  // A non-zero exit, a failing program and a shell killed by its own signal all count as
  // completed.
  for (const char* command : {"exit 3", "cp no-such-file elsewhere 2>/dev/null", "kill -9 $$"}) {
    EXPECT_EQ(running(command), "completed") << command;
  }
}

TEST_F(ShellCommandTest, AShellThatCannotBeExecutedIsIllegalFunctionCall) {
  dir.write("plain.txt", "not a program");
  ::chmod((dir / "plain.txt").c_str(), 0644);
  std::filesystem::create_directory(dir / "adir");
  // In turn: a missing file, a file without execute permission, a directory, and a path whose
  // parent directories are missing.
  for (const std::string& shell : {(dir / "missing").string(), (dir / "plain.txt").string(), (dir / "adir").string(),
                                   (dir / "no/such/sh").string()}) {
    useShell(shell);
    console.events.clear();
    EXPECT_EQ(running("echo never > ran.txt"), "Illegal function call") << shell;
    // The start is attempted here, so the terminal has been handed over and must come back despite
    // the failure.
    EXPECT_EQ(console.events, (std::vector<std::string>{"before", "after"})) << shell;
  }
  EXPECT_FALSE(dir.exists("ran.txt"));
}

TEST_F(ShellCommandTest, AComspecThatIsNotAnAbsolutePathStartsNothing) {
  dir.write("sh", "#!/bin/sh\necho planted > ran.txt\n");
  ::chmod((dir / "sh").c_str(), 0755);
  // The script sh lies in the current directory and would run if a relative path were accepted. An
  // empty value is refused as well and does not fall back to /bin/sh.
  for (std::string shell : {"sh", "./sh", "bin/../sh", ""}) {
    useShell(shell);
    platform.calls.clear();
    console.events.clear();
    EXPECT_EQ(running("echo never > ran.txt"), "Illegal function call") << shell;
    EXPECT_EQ(platform.count("runProgram"), 0) << shell;
    EXPECT_TRUE(console.events.empty()) << shell;
  }
  EXPECT_FALSE(dir.exists("ran.txt"));
}

TEST_F(ShellCommandTest, NoProcessToBeMadeIsOutOfMemoryAndAnyOtherRefusalIllegal) {
  struct Case {
    int error;
    const char* failure;
  } cases[] = {{ENOMEM, "Out of memory"}, {ETXTBSY, "Illegal function call"}, {ENOEXEC, "Illegal function call"}};
  struct Start {
    CommandStreams streams;
    const char* call;
  } starts[] = {{CommandStreams::Inherited, "runProgram"}, {CommandStreams::Relayed, "runRelayedProgram"}};
  // Inherited and relayed commands start through different platform calls, and each has to turn
  // the errors into the same failures.
  for (const Start& start : starts) {
    for (const Case& c : cases) {
      platform.fault = [&](const FaultPlatform::Call& call) { return call.name == start.call ? c.error : 0; };
      console.events.clear();
      EXPECT_EQ(running("true", start.streams), c.failure) << c.error << " " << start.call;
      EXPECT_EQ(console.events, (std::vector<std::string>{"before", "after"}));
    }
  }
}

TEST_F(ShellCommandTest, ARelayedCommandsOutputReachesTheRunsStreamsAsTextDrawnOrEscaped) {
  using namespace std::string_literals;
  struct Case {
    bool terminal;
    const char* locale;
    std::string out;
    std::string err;
  } cases[] = {
      {false, "LANG=C.UTF-8", "a\\x1B[2J\\xC2\\x9B\xc3\xa9\r\n\\x00\\\\", "e\\x07"},
      {false, "LANG=C", "a\\x1B[2J\\xC2\\x9B\\xC3\\xA9\r\n\\x00\\\\", "e\\x07"},
      {true, "LANG=C.UTF-8", "a\u2190[2J\u252c\u00a2\u00e9\r\n \\", "e\u2022"},
      {true, "LANG=C", "a?[2J????\r\n \\", "e?"},
  };
  // The command prints an escape, the two bytes of the control character U+009B, an e with acute
  // accent, a line end, a NUL and a backslash. Off a terminal, control bytes become \x escapes and
  // the backslash is doubled, so the two cannot be confused. On a terminal they are drawn as
  // glyphs, with '?' where the C locale has none. The line end passes unchanged in each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.terminal ? " on a terminal" : ""));
    platform.terminal = c.terminal;
    platform.environmentStrings = {"PATH=/usr/bin:/bin", c.locale};
    // The recorded streams keep growing from case to case, so only what follows the present size
    // belongs to this command.
    std::size_t out = platform.standardStream(STDOUT_FILENO).size();
    std::size_t err = platform.standardStream(STDERR_FILENO).size();
    EXPECT_EQ(
        running("printf 'a\\033[2J\\302\\233\\303\\251\\r\\n\\0\\\\'; printf 'e\\007' >&2", CommandStreams::Relayed),
        "completed");
    EXPECT_EQ(platform.standardStream(STDOUT_FILENO).substr(out), c.out);
    EXPECT_EQ(platform.standardStream(STDERR_FILENO).substr(err), c.err);
    EXPECT_EQ(dropped, 0u);
  }
}

TEST_F(ShellCommandTest, ARelayedCommandHasItsFirst65536BytesShownOfBothStreamsTogether) {
  // 40,000 bytes on each stream: standard error is cut after 25,536.
  std::size_t out = platform.standardStream(STDOUT_FILENO).size();
  std::size_t err = platform.standardStream(STDERR_FILENO).size();
  // The semicolon makes the first pipeline finish before the second starts, so standard output
  // uses up its 40,000 bytes first and the cut falls on standard error.
  EXPECT_EQ(running("head -c 40000 /dev/zero | tr '\\0' o; head -c 40000 /dev/zero | tr '\\0' e >&2",
                    CommandStreams::Relayed),
            "completed");
  EXPECT_EQ(platform.standardStream(STDOUT_FILENO).substr(out), std::string(40000, 'o'));
  EXPECT_EQ(platform.standardStream(STDERR_FILENO).substr(err), std::string(25536, 'e'));
  // 65,536 - 40,000 leaves 25,536 bytes for standard error, and 40,000 - 25,536 = 14,464 are
  // dropped.
  EXPECT_EQ(dropped, 14464u);
}

TEST_F(ShellCommandTest, NothingKnownOfTheDirectoryIsTrustedAfterwards) {
  // This lookup lets the directory object learn that the name is absent. The one after the command
  // finds the file without an invalidate, so running a command must discard that knowledge.
  EXPECT_FALSE(directory.find({"", "made.fil"}, CallSite::current()));
  EXPECT_EQ(running("echo x > Made.Fil"), "completed");
  EXPECT_EQ(directory.find({"", "made.fil"}, CallSite::current())->name, "Made.Fil");
}

// Passed in the order that a plain dup2 of each would undo when the second
// is descriptor 3 (the lowest free number, as it is here): giving the first
// as 3 must not close it. A relayed command holds nothing else.
// Puts an open file on the descriptor `wanted` for the object's lifetime,
// whatever the process held there, which comes back afterwards.
class DescriptorAt {
 public:
  // Whatever was open on the wanted number is first copied to 10 or above, clear of the low
  // numbers under test. The copy is -1 when nothing was open there.
  DescriptorAt(const std::filesystem::path& path, int flags, int wanted)
      : wanted_(wanted), saved_(::fcntl(wanted, F_DUPFD_CLOEXEC, 10)) {
    // Close-on-exec keeps the file from reaching the command by itself; it gets there only by
    // being passed.
    int opened = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    EXPECT_GE(opened, 0);
    // open may happen to return the wanted number itself. dup3 fails when both numbers are equal,
    // and the close would then lose the file.
    if (opened != wanted) {
      EXPECT_EQ(::dup3(opened, wanted, O_CLOEXEC), wanted);
      ::close(opened);
    }
  }
  ~DescriptorAt() {
    // Nothing was open on this number before, so closing it restores the earlier state. Otherwise
    // dup3 puts the saved file back over ours.
    if (saved_ < 0) {
      ::close(wanted_);
      return;
    }
    ::dup3(saved_, wanted_, O_CLOEXEC);
    ::close(saved_);
  }
  // A copy would close or restore the same descriptors a second time.
  DescriptorAt(const DescriptorAt&) = delete;
  DescriptorAt& operator=(const DescriptorAt&) = delete;

 private:
  int wanted_;
  int saved_;
};

TEST_F(ShellCommandTest, PassedDescriptorsReachTheCommandAsThreeFourAndSoOnInTheirOrder) {
  for (CommandStreams streams : {CommandStreams::Inherited, CommandStreams::Relayed}) {
    SCOPED_TRACE(streams == CommandStreams::Relayed ? "relayed" : "inherited");
    dir.write("from.txt", "the roster");
    // Each on the number the other is to be given: passed naively, the
    // first would overwrite the second before it is passed on.
    DescriptorAt from(dir / "from.txt", O_RDONLY, 3);
    DescriptorAt to(dir / "to.txt", O_RDWR | O_CREAT | O_TRUNC, 4);
    std::size_t out = platform.standardStream(STDOUT_FILENO).size();
    // The list {4, 3} makes to.txt the command's descriptor 3 and from.txt its 4, so the copy
    // succeeds only if both were moved without one overwriting the other.
    EXPECT_EQ(running("cp /dev/fd/4 /dev/fd/3 && ls /proc/$$/fd", streams, {4, 3}), "completed");
    EXPECT_EQ(dir.read("to.txt"), "the roster");
    if (streams == CommandStreams::Relayed) {
      // $$ is the shell's own process, so the listing shows the three standard streams and the two
      // passed files, and proves that no other descriptor of the run leaks into a relayed command.
      EXPECT_EQ(platform.standardStream(STDOUT_FILENO).substr(out), "0\n1\n2\n3\n4\n");
    }
  }
}

}  // namespace
}  // namespace nightjob::testing
