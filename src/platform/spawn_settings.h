#pragma once

#include <signal.h>
#include <spawn.h>

namespace nightjob {

// The attributes of a posix_spawn that starts the run's command: SIGINT,
// SIGQUIT and SIGPIPE at their default actions, the signal mask `mask`,
// and a process group of its own, or with Own::Session a session of its
// own (and so no controlling terminal). error() is the errno of the first
// call that failed, 0 when all went well.
class SpawnAttributes {
 public:
  enum class Own { Group, Session };
  SpawnAttributes(const sigset_t& mask, Own own);
  ~SpawnAttributes();
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }
  int error() const { return error_; }

 private:
  void check(int result) {
    if (error_ == 0) error_ = result;
  }

  posix_spawnattr_t attributes_;
  bool made_ = false;
  int error_ = 0;
};

// The descriptors of a relayed command: standard input on /dev/null,
// `output` and `errors` as its standard output and standard error, and no
// other descriptor of the run's, whether close-on-exec or not. error() as
// for SpawnAttributes.
class SpawnedDescriptors {
 public:
  SpawnedDescriptors(int output, int errors);
  ~SpawnedDescriptors();
  SpawnedDescriptors(const SpawnedDescriptors&) = delete;
  SpawnedDescriptors& operator=(const SpawnedDescriptors&) = delete;

  const posix_spawn_file_actions_t* get() const { return &actions_; }
  int error() const { return error_; }

 private:
  void check(int result) {
    if (error_ == 0) error_ = result;
  }

  posix_spawn_file_actions_t actions_;
  bool made_ = false;
  int error_ = 0;
};

}  // namespace nightjob
