#include "platform/waited_command.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

namespace nightjob {
namespace {

// Read by the signal handlers: the waited command's group (0 for none) and
// the terminal stream whose foreground it holds (-1 for none).
std::atomic<pid_t> waitedGroup{0};
std::atomic<int> handedTerminal{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Makes the run's group the terminal's foreground group again; SIGTTOU,
// which a call from the background would get, is held meanwhile.
void takeForeground(int terminal) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &ttou, &before);
  (void)::tcsetpgrp(terminal, ::getpgrp());
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Gives the foreground to `group` when `terminal` is a stream; then lets
// the group go on, should a member have stopped on the terminal before it
// had the foreground.
void handForeground(int terminal, pid_t group) {
  if (terminal >= 0) (void)::tcsetpgrp(terminal, group);
  (void)::kill(-group, SIGCONT);
}

}  // namespace

sigset_t terminatingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
  return signals;
}

int foregroundStream() {
  pid_t own = ::getpgrp();
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::tcgetpgrp(fd) == own) return fd;
  }
  return -1;
}

WaitedCommand::WaitedCommand(pid_t group, int terminal) : group_(group), terminal_(terminal) {
  waitedGroup = group;
  if (terminal < 0) return;
  handedTerminal = terminal;
  handForeground(terminal, group);
}

WaitedCommand::~WaitedCommand() {
  if (terminal_ >= 0) takeForeground(terminal_);
  handedTerminal = -1;
  waitedGroup = 0;
}

void WaitedCommand::stopped(int signal) {
  bool wantedTerminal = signal == SIGTTIN || signal == SIGTTOU;
  if (!wantedTerminal || foregroundStream() < 0) {
    if (terminal_ >= 0) takeForeground(terminal_);
    (void)::raise(SIGTSTP);
  }
  // Continued: in the foreground, or in the background (bg).
  terminal_ = foregroundStream();
  handedTerminal = terminal_;
  handForeground(terminal_, group_);
}

void killWaitedCommand() {
  int saved = errno;
  if (pid_t group = waitedGroup.load(); group > 0) (void)::kill(-group, SIGKILL);
  if (int terminal = handedTerminal.load(); terminal >= 0) takeForeground(terminal);
  errno = saved;
}

void passOnToWaitedCommand(int signal) {
  int saved = errno;
  if (pid_t group = waitedGroup.load(); group > 0) (void)::kill(-group, signal);
  errno = saved;
}

}  // namespace nightjob
