#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failure_of.h"
#include "fault_platform.h"
#include "text/screen_console.h"
#include "text/stream_console.h"

namespace nightjob {
namespace {

using testing::failureNumberOf;
using testing::FaultPlatform;

// Redirected standard output, by its exact bytes.
TEST(StreamConsole, WritesTheBytesWithLineEndsAsCrLf) {
  using namespace std::string_literals;
  struct Case {
    std::function<void(Console&)> write;
    std::string bytes;
  } cases[] = {
      {[](Console& c) {
         c.writeText("old merchant:");
         c.writeNumberLine(42);
       },
       "old merchant: 42 \r\n"},
      {[](Console& c) { c.writeTextLine("Bo\0\0b"s); }, "Bob\r\n"},
      {[](Console& c) { c.writeText("a\rb\nc\r\nd"); }, "a\r\nb\r\nc\r\n\r\nd"},
      {[](Console& c) { c.writeText("\x1b[2J\x07\x08\t\x0c\xff"); }, "\x1b[2J\x07\x08\t\x0c\xff"},
      // Cursor placements write nothing: removal lines follow each other.
      {[](Console& c) {
         c.placeCursor(22, 1);
         c.writeTextLine("first");
         c.placeCursor(22, 1);
         c.writeTextLine("2nd");
       },
       "first\r\n2nd\r\n"},
      // A piece longer than what is left of the 80 columns starts a new line.
      {[](Console& c) {
         c.writeText(std::string(75, 'a'));
         c.writeText("12345");
         c.writeText("6");
       },
       std::string(75, 'a') + "12345\r\n6"},
      {[](Console& c) {
         c.writeText(std::string(75, 'a'));
         c.writeText("123456");
       },
       std::string(75, 'a') + "\r\n123456"},
      {[](Console& c) {
         c.writeText(std::string(90, 'a'));
         c.writeText("b");
       },
       std::string(90, 'a') + "\r\nb"},
      // The column counts the bytes written: zero bytes do not count, line ends reset it.
      {[](Console& c) {
         c.writeText(std::string(70, '\0') + "ab\r" + std::string(79, 'x'));
         c.writeText("y");
       },
       "ab\r\n" + std::string(79, 'x') + "y"},
      // No line end follows a command, and none of its bytes are the console's.
      {[](Console& c) {
         c.writeText("x");
         c.beforeCommand();
         c.afterCommand();
         c.writeText("y");
       },
       "xy"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    FaultPlatform platform;
    StreamConsole console(platform);
    cases[i].write(console);
    console.keyPrompt();
    console.restore();
    EXPECT_EQ(platform.standardOutput(), cases[i].bytes) << "case " << i;
  }
}

TEST(StreamConsole, PlacementIsCheckedOnA25By80Screen) {
  FaultPlatform platform;
  StreamConsole stream(platform);
  Console& console = stream;
  for (std::pair place : {std::pair{1, 1}, {25, 80}, {22, 1}})
    EXPECT_EQ(failureNumberOf([&] { console.placeCursor(place.first, place.second); }), std::nullopt)
        << place.first << "," << place.second;
  for (std::pair place : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}})
    EXPECT_EQ(failureNumberOf([&] { console.placeCursor(place.first, place.second); }),
              FailureNumber::IllegalFunctionCall)
        << place.first << "," << place.second;
  EXPECT_EQ(platform.standardOutput(), "");
}

// The screen over a fake terminal that never answers a cursor report.
TEST(ScreenConsole, PlacementFollowsTheTerminalsSize) {
  struct Case {
    TerminalSize size;
    bool sizeKnown;
    std::pair<int, int> last;
  } cases[] = {{{30, 100}, true, {30, 100}}, {{0, 0}, true, {25, 80}}, {{40, 120}, false, {25, 80}}};
  for (const Case& c : cases) {
    FaultPlatform platform;
    platform.terminal = true;
    platform.environmentStrings = std::vector<std::string>{"LANG=C.UTF-8"};
    platform.size = c.size;
    if (!c.sizeKnown) platform.failCall("terminalSize", ENOTTY);
    ScreenConsole screen(platform, {true, true, {{}, STDOUT_FILENO}});
    screen.start();
    Console& console = screen;
    EXPECT_EQ(failureNumberOf([&] { console.placeCursor(c.last.first, c.last.second); }), std::nullopt);
    EXPECT_EQ(failureNumberOf([&] { console.placeCursor(c.last.first + 1, 1); }), FailureNumber::IllegalFunctionCall);
    EXPECT_EQ(failureNumberOf([&] { console.placeCursor(1, c.last.second + 1); }), FailureNumber::IllegalFunctionCall);
  }
}

TEST(ScreenConsole, AnUnansweredReportIsNotAskedAgain) {
  FaultPlatform platform;
  platform.terminal = true;
  platform.environmentStrings = std::vector<std::string>{"LANG=C.UTF-8"};
  ScreenConsole console(platform, {true, true, {{}, STDOUT_FILENO}});
  console.start();
  console.writeTextLine("a");
  console.beforeCommand();
  console.afterCommand();
  console.writeTextLine("b");
  console.restore();
  std::string out = platform.standardOutput();
  EXPECT_EQ(platform.count("readWithTimeout"), 1);
  EXPECT_EQ(out.find("\x1b[6n"), out.rfind("\x1b[6n"));
  // Taken to be on the last row: the text area scrolls and output goes above it.
  EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(out.find("\x1b[24;1Ha"), std::string::npos);
  // Put back at the end: region reset, cursor placed and shown.
  EXPECT_TRUE(out.ends_with("\x18\x1b[r\x1b[24;1H\x1b[?25h")) << ::testing::PrintToString(out);
}

// Without a descriptor to read the reply from, the cursor is never asked
// for; an unanswered report has the terminal's input terminalInput at the end,
// so a late reply is not left for the next program.
TEST(ScreenConsole, AsksForTheCursorOnlyWhereTheReplyCanBeRead) {
  for (int replies : {-1, FaultPlatform::kTerminalForReading}) {
    FaultPlatform platform;
    platform.terminal = true;
    platform.environmentStrings = std::vector<std::string>{"LANG=C.UTF-8"};
    ScreenConsole console(platform, {true, true, {{}, replies}});
    console.start();
    console.writeTextLine("a");
    console.restore();
    bool asked = platform.standardOutput().find("\x1b[6n") != std::string::npos;
    EXPECT_EQ(asked, replies >= 0) << replies;
    std::vector<std::string> terminalInput;
    for (const FaultPlatform::Call& call : platform.calls) {
      if (call.name == "readWithTimeout" || call.name == "discardInput")
        terminalInput.push_back(call.name + " " + call.subject);
    }
    std::vector<std::string> expected;
    if (replies >= 0) expected = {"readWithTimeout 1000", "discardInput 1000"};
    EXPECT_EQ(terminalInput, expected);
  }
}

// The terminal opened afresh for the replies goes with the console that
// reads them; standard output, read when it could not be opened, stays.
TEST(ScreenConsole, ClosesTheTerminalItOpenedForRepliesButNeverStandardOutput) {
  for (bool opens : {true, false}) {
    FaultPlatform platform;
    platform.terminal = true;
    platform.environmentStrings = std::vector<std::string>{"LANG=C.UTF-8"};
    if (!opens) platform.failCall("openTerminalForReading", ENXIO);
    TerminalInput replies = openOutputTerminal(platform);
    int fd = replies.fd;
    EXPECT_EQ(fd, opens ? FaultPlatform::kTerminalForReading : STDOUT_FILENO);
    {
      ScreenConsole console(platform, {true, true, std::move(replies)});
      console.start();
      console.writeTextLine("a");
      console.restore();
      EXPECT_EQ(platform.count("close"), 0) << opens;
    }
    std::vector<std::string> closed;
    for (const FaultPlatform::Call& call : platform.calls)
      if (call.name == "close") closed.push_back(call.subject);
    EXPECT_EQ(closed, opens ? std::vector<std::string>{std::to_string(fd)} : std::vector<std::string>{}) << opens;
  }
}

}  // namespace
}  // namespace nightjob
