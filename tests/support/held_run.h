#pragma once

#include <future>
#include <string>

#include "run_binary.h"
#include "temp_dir.h"

namespace nightjob::testing {

// A run of the built nightjob in a directory, held at its first open of one
// file (named as the program names it) by a preloaded shim until the test
// lets it go.
class HeldRun {
 public:
  // Starts the run with `options` and returns once it is held or has ended.
  HeldRun(const TempDir& dir, const std::string& file, RunOptions options);
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;
  ~HeldRun();

  // Whether the run is held at the file; false when it ended without opening it.
  bool held() const { return isHeld_; }

  // Lets the run go on, and waits for its end.
  RunResult finish();

 private:
  TempDir fifos_;
  int held_ = -1;
  int release_ = -1;
  bool isHeld_ = false;
  std::future<RunResult> run_;
};

}  // namespace nightjob::testing
