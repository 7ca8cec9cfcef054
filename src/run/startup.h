#pragma once

#include <memory>
#include <string>

#include "files/entered_directory.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// What start-up leaves for the run: its directory, open and locked (with
// what the shell command may hold of the run's), and the console.
struct StartedRun {
  EnteredDirectory directory;
  std::unique_ptr<Console> console;
};

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT put the terminal of the console
// started below back before they end the process as their default would.
void catchTerminatingSignals(Platform& platform);

// The console attachment and the console: the screen when standard output
// is a terminal, with its reports read from `terminalInput` when that is
// open (see openOutputTerminal), else the redirected stream.
std::unique_ptr<Console> startConsole(Platform& platform, TerminalInput terminalInput);

// Start-up once the command line is read: the terminating signals made to
// put the terminal back before they end the process; the change into
// `directory` (-C's; none when empty); "." opened and examined; the terminal of standard output opened for reading,
// before any change of identity; root's hand-over and change to the directory owner's identity, after which the
// command's streams are relayed and its environment is its own; the directory locked
// with `lockOperation`; the clock read once; then the console attachment and the console. The step that stops the
// run raises its refusal to start instead, with nothing touched. On POSIX the version, memory and trap checks have
// no counterpart.
StartedRun startUp(Platform& platform, const std::string& directory, int lockOperation);

// The start of --list, which changes nothing: the change into
// `directory`, "." opened and examined, the directory owner's identity
// taken (root's files keep their owner), the directory locked shared, the
// clock read once. No
// signal is caught and no console started: the listing draws no screen.
// The step that stops it raises its refusal to start.
EnteredDirectory startListing(Platform& platform, const std::string& directory);

}  // namespace nightjob
