#include "platform/spawn_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>

#include "platform/inherited_descriptors.h"

namespace nightjob {

SpawnAttributes::SpawnAttributes(const sigset_t& mask, Own own) {
  error_ = ::posix_spawnattr_init(&attributes_);
  if (error_ != 0) return;
  made_ = true;
  sigset_t defaults;
  sigemptyset(&defaults);
  // SIGTTIN and SIGTTOU too, even where the run's starter ignored them: a
  // command that reaches the terminal before the run has handed it the
  // foreground then stops until it has it, rather than reading EIO.
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTTIN, SIGTTOU}) sigaddset(&defaults, signal);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  flags |= own == Own::Session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
  check(::posix_spawnattr_setsigdefault(&attributes_, &defaults));
  check(::posix_spawnattr_setsigmask(&attributes_, &mask));
  // Group 0: one numbered as the command itself.
  check(::posix_spawnattr_setpgroup(&attributes_, 0));
  check(::posix_spawnattr_setflags(&attributes_, flags));
}

SpawnAttributes::~SpawnAttributes() {
  if (made_) (void)::posix_spawnattr_destroy(&attributes_);
}

PassedDescriptors::PassedDescriptors(const std::vector<int>& passed) {
  for (int fd : passed) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirst + static_cast<int>(passed.size()));
    if (copy < 0) {
      error_ = errno;
      return;
    }
    copies_.push_back(copy);
  }
}

PassedDescriptors::~PassedDescriptors() {
  for (int copy : copies_) (void)::close(copy);
}

bool SpawnedDescriptors::make() {
  error_ = ::posix_spawn_file_actions_init(&actions_);
  made_ = error_ == 0;
  return made_;
}

void SpawnedDescriptors::give(const PassedDescriptors& passed) {
  for (std::size_t i = 0; i < passed.copies().size(); ++i) {
    check(::posix_spawn_file_actions_adddup2(&actions_, passed.copies()[i],
                                             PassedDescriptors::kFirst + static_cast<int>(i)));
  }
}

SpawnedDescriptors::SpawnedDescriptors(const PassedDescriptors& passed) {
  if (make()) give(passed);
}

SpawnedDescriptors::SpawnedDescriptors(int output, int errors, const PassedDescriptors& passed) {
  if (!make()) return;
  check(::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
  check(::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO));
  check(::posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO));
  give(passed);
#ifdef NIGHTJOB_SPAWN_CLOSES_DESCRIPTORS
  check(::posix_spawn_file_actions_addclosefrom_np(&actions_, passed.end()));
#else
  // The run's own descriptors are all close-on-exec but those it was
  // started with: these are marked too, once and for all.
  check(markCloseOnExecFrom(STDERR_FILENO + 1));
#endif
}

SpawnedDescriptors::~SpawnedDescriptors() {
  if (made_) (void)::posix_spawn_file_actions_destroy(&actions_);
}

}  // namespace nightjob
