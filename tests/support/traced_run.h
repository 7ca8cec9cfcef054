#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {

// One system call of the traced process, as strace logged it.
struct TracedCall {
  std::string name;       // "openat", "write", ...
  std::string arguments;  // as logged, between the parentheses
  std::string result;     // as logged, after " = "
  int occurrence = 0;     // 1 for the first call of this name, 2 for the second, ...
  // The file of the current directory that the call names or works on:
  // the relative path it names, or the one its descriptor was opened on;
  // "<stdout>" for descriptor 1; empty for anything else.
  std::string file;

  // "openat #3 (limit.fil)" for messages.
  std::string describe() const;
};

// The calls of the traced process in order, from its first one.
std::vector<TracedCall> readTrace(const std::filesystem::path& log);

// Whether the run of `trace` made `call` (of another run) as the same
// occurrence of its name, on the same file: a `when=N` injection then met
// the call meant.
bool makesCall(const std::vector<TracedCall>& trace, const TracedCall& call);

// Runs the built nightjob in `directory` under strace (without -f: the
// shell command's children run untraced) with the given -e options, e.g.
// {"inject=write:error=ENOSPC:when=3"} (and leak checks off under
// AddressSanitizer, which cannot make them under ptrace), and waits until
// every process it started has ended. The log goes to `trace` when given.
RunResult runTraced(const std::filesystem::path& directory, const std::vector<std::string>& straceOptions,
                    RunOptions options = {}, std::vector<TracedCall>* trace = nullptr);

// A run with one call tampered with.
struct InjectedRun {
  std::unique_ptr<TempDir> dir;  // the directory it ran in
  RunResult result;
  bool met = false;  // the tampering met the call meant
};

// Prepares a fresh directory and runs the binary in it with `action`
// ("error=EIO", "signal=SIGKILL") injected into `call`, the call of a clean
// run of such a directory. Every run of a directory makes the same calls
// from its first one on, the loader's and libfaketime's included, so the
// count meets the call meant; `met` says whether it did.
InjectedRun runInjected(const TracedCall& call, const std::string& action,
                        const std::function<void(const TempDir&)>& prepare, const RunOptions& options);

}  // namespace nightjob::testing
