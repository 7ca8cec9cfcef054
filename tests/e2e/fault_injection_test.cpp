// Every system call of one kind that a run makes on its game directory (or
// on standard output) fails in turn, with each of ENOSPC, EIO, EACCES and
// EMFILE: opens, reads, writes, positioned reads and writes, flushes (of
// files, of the roster's data, of the directory), deletes, renames and
// directory reads, injected by strace into the built binary. Each run ends with the failure its service names for that
// refusal (or, for the console, goes on without the lost output) and leaves the files as the failure handling promises.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "game_directory.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "traced_run.h"
#include "traced_suite.h"

namespace nightjob::testing {
namespace {

// How a run may end when one call fails: normally (the lost call did not
// matter) and/or by a failure reported with one of `texts` (any failure
// when empty).
struct Ending {
  bool normal = false;
  bool failure = true;
  std::set<std::string> texts;
};

const std::string kAccess = "Path/File access error";
const std::string kNotFound = "File not found";
const std::string kTooMany = "Too many files";
const std::string kDiskFull = "Disk full";

// The ending for `call` failing with `error`, by the part the call plays.
Ending expectedEnding(const TracedCall& call, const std::string& error) {
  const std::string& file = call.file;
  auto has = [&](const char* flag) { return call.arguments.find(flag) != std::string::npos; };
  bool temporary = file.front() == '.' && file != ".";
  if (call.name == "unlink" && temporary) return {true, true, {}};  // clearing a leftover temporary file
  if (error == "EIO") return {false, true, {"Device I/O error"}};
  if (file == "." || call.name == "getdents64" || call.name == "rename" || call.name == "renameat2") {
    return {};  // the directory's lookup or update: the failure the refusal maps to
  }
  if (call.name == "openat" && has("O_RDONLY")) {  // a text file opened for reading
    return {false, true, {error == "EACCES" ? kAccess : kNotFound}};
  }
  if (call.name == "openat" && has("O_CREAT") && has("O_WRONLY")) {  // a text file created for writing
    if (error == "EACCES") return {false, true, {kAccess}};
    if (error == "EMFILE") return {false, true, {kTooMany}};
    return {false, true, {kTooMany, kDiskFull}};
  }
  if (call.name == "openat") {  // the roster opened, or created, as a record file
    if (error == "ENOSPC" && has("O_CREAT")) return {false, true, {kTooMany, kDiskFull}};
    if (error == "EACCES" && has("O_CREAT")) return {false, true, {kAccess, kTooMany}};
    return {false, true, {kAccess}};
  }
  if (call.name == "unlink") return {false, true, {error == "EACCES" ? kAccess : kNotFound}};
  if (call.name == "read" && error == "ENOSPC") return {false, true, {kAccess, kDiskFull}};  // no read meets it
  if (call.name == "read" || call.name == "pread64") return {false, true, {kAccess}};
  return {false, true, {error == "ENOSPC" ? kDiskFull : kAccess}};  // writes, and the flush of a file
}

class FaultInjection : public TracedSuite {};

TEST_P(FaultInjection, EachCallFailsInTurnAndTheFilesHold) {
  const std::string& syscall = GetParam().what;
  std::vector<TracedCall> calls;
  for (const TracedCall& call : trace_) {
    if (call.name == syscall && !call.file.empty()) calls.push_back(call);
  }
  int tried = 0;
  // The first open of "." is start-up's: a refusal there starts no run.
  int startUpOpen = 0;
  for (const TracedCall& call : calls) {
    if (call.name == "openat" && call.file == ".") {
      startUpOpen = call.occurrence;
      break;
    }
  }
  for (const TracedCall& call : shardOf(calls)) {
    bool startUp = call.name == "openat" && call.occurrence == startUpOpen;
    for (const std::string error : {"ENOSPC", "EIO", "EACCES", "EMFILE"}) {
      SCOPED_TRACE(call.describe() + " " + call.arguments + " fails with " + error);
      InjectedRun run = inject(call, "error=" + error);
      ASSERT_TRUE(run.met) << "the injection missed the call";
      const RunResult& result = run.result;
      const TempDir& dir = *run.dir;
      ++tried;

      if (startUp) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("nightjob: .: ")) << result.err;
        EXPECT_EQ(snapshotOf(dir), before_);
        continue;
      }
      if (call.file == "<stdout>") {
        // Console output that cannot be written is dropped, and said at the end.
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.err.find("; console lines were lost\n"), std::string::npos) << result.err;
        EXPECT_EQ(snapshotOf(dir), after_);
        continue;
      }
      Ending expected = expectedEnding(call, error);
      if (result.exitStatus == 0 && expected.normal) {
        EXPECT_EQ(snapshotOf(dir), after_);
        continue;
      }
      ASSERT_TRUE(expected.failure) << "exit status " << result.exitStatus << "\n" << result.out;
      ASSERT_EQ(result.exitStatus, 1) << result.out << result.err;
      std::string out = maskAddresses(result.out);
      std::size_t start = out.rfind("\r\n", out.size() - 3);
      ASSERT_NE(start, std::string::npos) << out;
      std::string report = out.substr(start + 2, out.size() - start - 4);
      const std::string tail = " in module NIGHTJOB at address hhhh:hhhh";
      ASSERT_TRUE(report.ends_with(tail)) << out;
      std::string text = report.substr(0, report.size() - tail.size());
      if (!expected.texts.empty()) {
        EXPECT_EQ(expected.texts.count(text), 1u) << "reported: " << text;
      }
      EXPECT_EQ(inconsistency(snapshotOf(dir), before_, after_, false), "");
    }
  }
  RecordProperty("fault_points", tried);
  EXPECT_GT(tried, 0) << "the run makes no " << syscall << " call on its files in this shard";
}

// The calls of each kind, in shards of about a dozen calls.
INSTANTIATE_TEST_SUITE_P(Syscalls, FaultInjection,
                         ::testing::ValuesIn(shardsOf({
                             {GameKind::Typical, "openat", 2},
                             {GameKind::Typical, "write", 4},
                             {GameKind::Typical, "pwrite64", 4},
                             {GameKind::Typical, "fsync", 2},
                             {GameKind::Typical, "fdatasync"},
                             {GameKind::Typical, "unlink"},
                             {GameKind::Typical, "rename"},
                             {GameKind::Typical, "getdents64", 2},
                             {GameKind::Typical, "read"},
                             {GameKind::Typical, "pread64", 4},
                             {GameKind::Fresh, "openat", 2},
                             {GameKind::Fresh, "write", 2},
                             {GameKind::Fresh, "pwrite64", 8},
                             {GameKind::Fresh, "fsync"},
                             {GameKind::Fresh, "renameat2"},
                         })),
                         shardName);

}  // namespace
}  // namespace nightjob::testing
