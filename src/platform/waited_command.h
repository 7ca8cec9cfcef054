#pragma once

#include <signal.h>
#include <sys/types.h>

namespace nightjob {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT: the signals that end the run.
sigset_t terminatingSignals();

// The standard stream (0 to 2) that is on the run's controlling terminal
// while the run's process group is the terminal's foreground group; -1
// when there is none.
int foregroundStream();

// The command the run waits for, in a process group of its own, from its
// start until it has ended (but is not yet reaped, so its group's number
// cannot pass to another process meanwhile). Made while the terminating
// signals are blocked, so none finds the command started but not known.
// With a terminal stream, the command's group holds the terminal's
// foreground meanwhile, as a shell gives it to a job it waits for: the
// command writes and reads there, and the keys that signal (^C, ^\, ^Z)
// reach it, as when it shared the run's group.
class WaitedCommand {
 public:
  WaitedCommand(pid_t group, int terminal);
  ~WaitedCommand();
  WaitedCommand(const WaitedCommand&) = delete;
  WaitedCommand& operator=(const WaitedCommand&) = delete;

  // The command was stopped by `signal`. For want of the terminal
  // (SIGTTIN, SIGTTOU: it reached it before it had the foreground) while
  // the run holds the foreground, it is given it and goes on. Otherwise
  // (^Z) the run takes the foreground back and stops as well, as it would
  // have in the command's group; once continued, it lets the command go
  // on, in the foreground again when the run is.
  void stopped(int signal);

  pid_t group() const { return group_; }

 private:
  pid_t group_;
  int terminal_;
};

// For the handler of the terminating signals, before anything else: the
// waited command's whole group killed (SIGKILL), so that nothing it
// started writes after the run, and the terminal's foreground taken back.
// Only async-signal-safe calls.
void killWaitedCommand();

// For the handler of SIGINT and SIGQUIT while a command in a session of
// its own runs: the signal sent on to its group. Async-signal-safe.
void passOnToWaitedCommand(int signal);

}  // namespace nightjob
