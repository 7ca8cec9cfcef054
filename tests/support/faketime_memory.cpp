#include "faketime_memory.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace nightjob::testing {
namespace {

// libfaketime maps this much of the shared memory, and starts it zeroed.
constexpr off_t kSharedSize = 4096;

// Every identity a run may take opens both entries.
constexpr mode_t kEveryIdentity = 0666;

class FaketimeMemory {
 public:
  FaketimeMemory() {
    std::string stem = "/nightjob-test-faketime-" + std::to_string(::getpid());
    semaphore_ = stem + "-sem";
    memory_ = stem + "-shm";
    // Entries of this name are left by an earlier test process that died.
    ::sem_unlink(semaphore_.c_str());
    ::shm_unlink(memory_.c_str());
    // The umask would take the others' bits off the semaphore.
    mode_t mask = ::umask(0);
    sem_t* semaphore = ::sem_open(semaphore_.c_str(), O_CREAT | O_EXCL, kEveryIdentity, 1);
    ::umask(mask);
    if (semaphore == SEM_FAILED) throw std::runtime_error("cannot make the semaphore " + semaphore_);
    ::sem_close(semaphore);
    int memory = ::shm_open(memory_.c_str(), O_CREAT | O_EXCL | O_RDWR, kEveryIdentity);
    if (memory < 0 || ::fchmod(memory, kEveryIdentity) != 0 || ::ftruncate(memory, kSharedSize) != 0) {
      throw std::runtime_error("cannot make the shared memory " + memory_);
    }
    ::close(memory);
    value_ = semaphore_ + " " + memory_;
  }
  ~FaketimeMemory() {
    ::sem_unlink(semaphore_.c_str());
    ::shm_unlink(memory_.c_str());
  }
  FaketimeMemory(const FaketimeMemory&) = delete;
  FaketimeMemory& operator=(const FaketimeMemory&) = delete;

  const std::string& value() const { return value_; }

 private:
  std::string semaphore_;
  std::string memory_;
  std::string value_;
};

}  // namespace

const std::string& faketimeShared() {
  static const FaketimeMemory memory;
  return memory.value();
}

std::string faketimeSharedAssignment() { return "FAKETIME_SHARED='" + faketimeShared() + "'"; }

}  // namespace nightjob::testing
