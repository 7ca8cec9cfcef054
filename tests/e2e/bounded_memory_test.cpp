// A data file of any size is read holding a bounded amount of it: an item
// keeps its first 32,767 bytes and the rest is passed over.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "data_files.h"
#include "game_directory.h"

namespace nightjob::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// Far beyond what an item keeps, within what a data file may hold (64 MiB).
constexpr std::size_t kHugeItem = 48u << 20;
constexpr long kMemoryBoundKib = 16L * 1024;

// A file of one item of 48 MiB of `filler`, then `tail`.
struct HugeFile {
  const char* name;
  char filler;
  const char* tail;
  int exitStatus;
  const char* report;  // the failure text, empty for a normal end
};

// Written in pieces: the test process must not hold the file, since a
// child's peak memory counts what it shared with its parent before exec.
void writeHugeFile(const TempDir& dir, const HugeFile& file) {
  std::ofstream out(dir / file.name, std::ios::binary | std::ios::trunc);
  const std::string piece(1u << 16, file.filler);
  for (std::size_t written = 0; written < kHugeItem; written += piece.size()) out << piece;
  out << file.tail;
}

TEST(BoundedMemory, AHugeItemIsReadInBoundedMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory hides the run's own";
  const HugeFile cases[] = {
      // Beyond the single-precision range, however many digits follow.
      {"limit.fil", '9', "\r\n", 1, "Overflow"},
      // The date line is read as a text item and only written back as today's.
      {"daily2.fil", 'x', "\r\n7\r\n12\r\n55\r\n81\r\n", 0, ""},
  };
  for (const HugeFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    populateGame(dir, GameKind::Typical);
    writeHugeFile(dir, c);
    RunResult result = runNightjob(dir.path(), gameRunOptions());
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out;
    EXPECT_LT(result.peakMemoryKib, kMemoryBoundKib);
    if (*c.report == '\0') {
      EXPECT_TRUE(isRewrittenDaily(dir.read("daily2.fil")));
    } else {
      EXPECT_NE(maskAddresses(result.out).find(maskedReport(c.report)), std::string::npos) << result.out;
      EXPECT_TRUE(dir.exists("3.plr")) << "a player was removed before the limit was read";
    }
  }
}

}  // namespace
}  // namespace nightjob::testing
