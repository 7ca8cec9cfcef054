// What a refused call makes the services say on the standard-error line:
// the entry as stored and the system's own text for the refusal.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "fault_platform.h"
#include "files/pattern_delete.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "temp_dir.h"

namespace nightjob {
namespace {

using testing::FaultPlatform;
using testing::TempDir;

// Gathers what a row's lambda may touch. The rows are built before any test runs, so they can only
// be handed the objects later, by reference; text and records share the one channel.
struct FileServices {
  FaultPlatform& platform;
  Directory& directory;
  FileChannel& channel;
  TextFile& text;
  RecordFile& records;
};

struct RefusedCall {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* label;
  const char* call;  // the platform call that fails
  // The two lookup rows turn on this: with 0 the refused lstat is the one on ".", with 1 that one
  // passes and the one on user.maz is refused.
  int skip;          // calls of that name let through first
  int error;
  std::function<void(FileServices&)> run;
  const char* name;  // the name the detail gives
};

// GoogleTest finds this by its argument's type and shows the label where it would otherwise dump
// the row's bytes.
void PrintTo(const RefusedCall& refused, std::ostream* out) { *out << refused.label; }

const RefusedCall kRefusedCalls[] = {
    {"ReadOfATextFileStoredInCapitals", "read", 0, EIO,
     [](FileServices& s) {
       // Asked for in small letters but stored as LIMIT.FIL, so the expected name shows that the
       // detail carries the stored spelling.
       s.text.openForReading("limit.fil");
       s.text.readNumberItem();
     },
     "LIMIT.FIL"},
    {"LookupOfAName", "lstat", 1, EACCES, [](FileServices& s) { s.text.openForReading("user.maz"); }, "user.maz"},
    {"LookupOfTheDirectory", "lstat", 0, EACCES, [](FileServices& s) { s.text.openForReading("user.maz"); }, "."},
    {"RecordWrite", "pwrite", 0, EIO,
     [](FileServices& s) {
       s.records.open("user.maz", 30);
       s.records.write(1, std::string(30, 'x'));
     },
     "user.maz"},
    {"ListingForAPattern", "listDirectory", 0, EACCES,
     [](FileServices& s) { patternDelete(s.platform, s.directory, s.channel, "3_*.*"); }, "."},
    {"DeleteOfAMatch", "unlink", 0, EPERM,
     [](FileServices& s) { patternDelete(s.platform, s.directory, s.channel, "3_*.*"); }, "3_1.maz"},
    {"ReplacementMovedIntoPlace", "rename", 0, EACCES,
     [](FileServices& s) {
       // The rename comes with the close, and the detail must name user.maz, not the temporary
       // file being moved.
       s.text.createReplacement("user.maz", Replacement::OverExisting);
       s.text.close();
     },
     "user.maz"},
};

class FailureDetailTest : public ::testing::TestWithParam<RefusedCall> {};

TEST_P(FailureDetailTest, NamesTheEntryAndGivesTheSystemsText) {
  TempDir dir;
  std::filesystem::path previous = std::filesystem::current_path();
  // The services are given bare names, so the test's directory has to be the current one.
  std::filesystem::current_path(dir.path());
  dir.write("LIMIT.FIL", "30\r\n");
  dir.write("user.maz", std::string(30, ' '));
  dir.write("3_1.maz", "player file");

  FaultPlatform platform;
  Directory directory(platform);
  FileChannel channel;
  TextFile text(platform, directory, channel);
  RecordFile records(platform, directory, channel);
  FileServices services{platform, directory, channel, text, records};
  // Armed after the services are built, so that nothing done while building them can use up the
  // refusal.
  platform.failCall(GetParam().call, GetParam().error, GetParam().skip);
  FailureDetail detail;
  try {
    GetParam().run(services);
    // Not fatal, so the clean-up below still runs; the empty detail then fails the name check too.
    ADD_FAILURE() << "completed";
  } catch (const RunFailure& failure) {
    detail = failure.detail();
  }
  // A refused call can leave the channel holding a file. It is let go before the directory changes
  // back, since its names are relative to it.
  channel.abandon(platform);
  std::filesystem::current_path(previous);
  EXPECT_EQ(detail.name, GetParam().name);
  EXPECT_EQ(detail.reason, std::strerror(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Calls, FailureDetailTest, ::testing::ValuesIn(kRefusedCalls),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace nightjob
