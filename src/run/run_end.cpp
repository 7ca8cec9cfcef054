#include "run/run_end.h"

#include <cstdio>

#include "files/text_file.h"
#include "run/dry_run_lines.h"

namespace nightjob {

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
  return 0;
}

int failureEnd(Services& services, const RunFailure& failure) {
  services.console.writeReport("\r\n" + failureReportText(failure) + "\r\n");
  closeChannelAtEnd(services.platform, services.channel);
  closeWorkingDirectory(services.platform, services.workingDirectory);
  services.console.keyPrompt();
  services.console.restore();
  return 1;
}

}  // namespace nightjob
