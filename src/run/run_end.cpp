#include "run/run_end.h"

#include <unistd.h>

#include <cstdio>

#include "files/text_file.h"
#include "platform/refusal.h"
#include "platform/write_all.h"
#include "run/dry_run_lines.h"

namespace nightjob {
namespace {

// After the console's last output: when lines to a redirected standard
// output were lost, says so on standard error and makes the status 1.
int statusAfterConsole(Services& services, int status) {
  int lost = services.console.lostOutput();
  if (lost == 0) return status;
  std::string line = "nightjob: standard output: " + errorText(lost) + "; console lines were lost\n";
  (void)writeAll(services.platform, STDERR_FILENO, line);
  return 1;
}

}  // namespace

std::string failureReportText(const RunFailure& failure) {
  char address[10];
  (void)std::snprintf(address, sizeof address, "%04X:%04X", failure.location().segment, failure.location().offset);
  std::string text(failureText(failure.number()));
  text += " in module NIGHTJOB at address ";
  text += address;
  return text;
}

int runEnd(Services& services) {
  if (services.dryRun != nullptr) showNothingChanged(services.console);
  closeChannelAtEnd(services.platform, services.channel);
  closeWorkingDirectory(services.platform, services.workingDirectory);
  services.console.restore();
  return statusAfterConsole(services, 0);
}

int failureEnd(Services& services, const RunFailure& failure) {
  services.console.writeReport("\r\n" + failureReportText(failure) + "\r\n");
  closeChannelAtEnd(services.platform, services.channel);
  closeWorkingDirectory(services.platform, services.workingDirectory);
  services.console.keyPrompt();
  services.console.restore();
  return statusAfterConsole(services, 1);
}

}  // namespace nightjob
