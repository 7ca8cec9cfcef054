#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace nightjob::testing {

// How to start the built nightjob for one end-to-end test.
struct RunOptions {
  std::vector<std::string> arguments;
  // A frozen local time such as "1996-02-19 12:00:00" (libfaketime); empty
  // for the real clock.
  std::string fakeTime;
  // Extra environment; a value of "\x01unset" removes the variable.
  std::map<std::string, std::string> environment;
  // Bytes fed on standard input (never a terminal).
  std::string input;
  // Wrap the program, e.g. {"strace", "-f", "-o", "log"}: prefixed to argv.
  // A wrapped run has leak checks off: LeakSanitizer cannot work under
  // ptrace; the other sanitizer checks still run.
  std::vector<std::string> wrapper;
};

struct RunResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, if any
  std::string out;
  std::string err;
  long peakMemoryKib = 0;  // the run's largest resident set (ru_maxrss)
};

// Runs the built nightjob with `directory` as its current directory and
// standard output and error captured (so its console is redirected).
RunResult runNightjob(const std::filesystem::path& directory, const RunOptions& options = {});

// The CR LF terminated failure report for a failure text, with the address
// masked as hhhh:hhhh, for comparing with masked output.
std::string maskedReport(const std::string& text);

// Output with every "address XXXX:XXXX" made "address hhhh:hhhh".
std::string maskAddresses(const std::string& output);

}  // namespace nightjob::testing
