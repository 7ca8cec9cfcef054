#include "held_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nightjob::testing {

HeldRun::HeldRun(const TempDir& dir, const std::string& file, RunOptions options) {
  for (const char* fifo : {"held", "release"}) ::mkfifo((fifos_ / fifo).c_str(), 0600);
  // Read and write ends both here: neither open waits, and a read waits
  // for a byte rather than ending for want of a writer.
  held_ = ::open((fifos_ / "held").c_str(), O_RDWR | O_CLOEXEC);
  release_ = ::open((fifos_ / "release").c_str(), O_RDWR | O_CLOEXEC);
  std::string preload = NIGHTJOB_HOLD_OPEN;
  if (!options.fakeTime.empty()) preload += std::string(":") + NIGHTJOB_FAKETIME_LIB;
  options.environment["LD_PRELOAD"] = preload;
  options.environment["NIGHTJOB_HOLD_FILE"] = file;
  options.environment["NIGHTJOB_HOLD_DIR"] = fifos_.path().string();
  run_ = std::async(std::launch::async, [this, &dir, options] {
    RunResult result = runNightjob(dir.path(), options);
    (void)!::write(held_, "x", 1);  // ended without being held: the wait below ends too
    return result;
  });
  char byte = 0;
  isHeld_ = ::read(held_, &byte, 1) == 1 && byte == 'h';
}

HeldRun::~HeldRun() {
  if (run_.valid()) finish();
  ::close(held_);
  ::close(release_);
}

RunResult HeldRun::finish() {
  (void)!::write(release_, "r", 1);
  return run_.get();
}

}  // namespace nightjob::testing
