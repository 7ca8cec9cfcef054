/*
 * Ends a run in one of three ways and gives its exit status. Each end closes the game directory,
 * restores the console, writes the held operator lines and lastly lets statusAfterConsole check
 * for lost output, which must come after everything the console had to write. failureLine and
 * failureReportText word the same failure for the operator and for the console.
 */
#include "run/run_end.h"

#include <cstdio>
#include <string_view>

#include "files/text_file.h"
#include "text/escaped_bytes.h"
#include "text/standard_error.h"

namespace nightjob {
namespace {

// After the console's last output: when lines to a redirected standard
// output were lost, says so on standard error and makes the status 1.
int statusAfterConsole(Services& services, int status) {
  int lost = services.console.lostOutput();
  if (lost == 0) return status;
  sayConsoleLinesLost(services.game.platform(), lost);
  return 1;
}

constexpr std::string_view kModuleName = "NIGHTJOB";

}  // namespace

std::string failureLine(const RunFailure& failure, const FileChannel& channel) {
  FailureDetail detail = failure.detail();
  // Without a reason both parts are replaced, even if the detail had a name. With a reason only a
  // missing name is filled in, and the module's name stands in when the channel has none.
  if (detail.reason.empty()) {
    detail = {std::string(kModuleName), std::string(failureText(failure.number()))};
  } else if (detail.name.empty()) {
    // A number too large or of the wrong type: the file it was read from.
    detail.name = channel.storedName().value_or(std::string(kModuleName));
  }
  return "nightjob: " + escapedBytes(detail.name) + ": " + escapedBytes(detail.reason) + "\n";
}

std::string failureReportText(const RunFailure& failure) {
  // Room for four hex digits, a colon, four digits and the closing NUL: segment 18 and offset 52
  // give 0012:0034.
  char address[10];
  (void)std::snprintf(address, sizeof address, "%04X:%04X", failure.location().segment, failure.location().offset);
  std::string text(failureText(failure.number()));
  text += " in module ";
  text += kModuleName;
  text += " at address ";
  text += address;
  return text;
}

int runEnd(Services& services) {
  services.game.showRunEnd(services.console);
  services.game.close();
  services.console.restore();
  services.operatorLines.writeHeld();
  return statusAfterConsole(services, 0);
}

int stoppedRunEnd(Services& services, const std::string& line) {
  services.operatorLines.say(line);
  services.game.close();
  services.console.restore();
  services.operatorLines.writeHeld();
  return statusAfterConsole(services, 1);
}

int failureEnd(Services& services, const RunFailure& failure) {
  services.console.writeReport("\r\n" + failureReportText(failure) + "\r\n");
  // Must come before the close, because failureLine may ask the channel for the name of its open
  // file.
  services.operatorLines.say(failureLine(failure, services.channel));
  services.game.close();
  // The files are closed by now, so waiting for a key does not keep the directory locked.
  services.console.keyPrompt();
  services.console.restore();
  services.operatorLines.writeHeld();
  return statusAfterConsole(services, 1);
}

}  // namespace nightjob
