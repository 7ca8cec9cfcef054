#pragma once

#include <signal.h>
#include <spawn.h>

#include <vector>

namespace nightjob {

// The attributes of a posix_spawn that starts the run's command: SIGINT,
// SIGQUIT, SIGPIPE, SIGTTIN and SIGTTOU at their default actions, the signal mask `mask`,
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

// The descriptors that a command is given as 3, 4, ... in their order:
// each is first copied above every number they go to, so that giving one
// never overwrites another still to be given. The copies close with the
// object. error() as for SpawnAttributes.
class PassedDescriptors {
 public:
  explicit PassedDescriptors(const std::vector<int>& passed);
  ~PassedDescriptors();
  PassedDescriptors(const PassedDescriptors&) = delete;
  PassedDescriptors& operator=(const PassedDescriptors&) = delete;

  static constexpr int kFirst = 3;
  const std::vector<int>& copies() const { return copies_; }
  // The lowest number that none of them is given as.
  int end() const { return kFirst + static_cast<int>(copies_.size()); }
  int error() const { return error_; }

 private:
  std::vector<int> copies_;
  int error_ = 0;
};

// The descriptors of a command: the run's own standard streams and
// `passed`; or, for a relayed command, standard input on /dev/null,
// `output` and `errors` as its standard output and standard error,
// `passed`, and no other descriptor of the run's, whether close-on-exec or
// not. error() as for SpawnAttributes.
class SpawnedDescriptors {
 public:
  explicit SpawnedDescriptors(const PassedDescriptors& passed);
  SpawnedDescriptors(int output, int errors, const PassedDescriptors& passed);
  ~SpawnedDescriptors();
  SpawnedDescriptors(const SpawnedDescriptors&) = delete;
  SpawnedDescriptors& operator=(const SpawnedDescriptors&) = delete;

  const posix_spawn_file_actions_t* get() const { return &actions_; }
  int error() const { return error_; }

 private:
  void check(int result) {
    if (error_ == 0) error_ = result;
  }
  // Makes the actions; false when that failed.
  bool make();
  void give(const PassedDescriptors& passed);

  posix_spawn_file_actions_t actions_;
  bool made_ = false;
  int error_ = 0;
};

}  // namespace nightjob
