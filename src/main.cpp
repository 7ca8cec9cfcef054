#include <unistd.h>

#include <cstdio>
#include <new>
#include <span>

#include "failure/run_end.h"
#include "failure/startup.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/services.h"
#include "version.h"

namespace {

// Writes an option's text and gives the exit status; text that cannot be
// written (a full disk, a closed pipe) is an error, said on standard error.
int print(std::FILE* stream, std::string_view text, int status) {
  std::fwrite(text.data(), 1, text.size(), stream);
  if (std::fflush(stream) == 0) return status;
  std::fputs("nightjob: write error\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nightjob;
  switch (parseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)))) {
    case Action::Help:
      return print(stdout, helpText(), 0);
    case Action::Version:
      return print(stdout, std::string("nightjob ") + kProgramVersion + "\n", 0);
    case Action::Usage:
      return print(stderr, usageLine(), 2);
    case Action::Run:
      break;
  }

  Platform& platform = posixPlatform();
  std::unique_ptr<Console> console = startUp(platform);
  Services services(platform, *console);
  try {
    return maintenanceRun(services);
  } catch (const RunFailure& failure) {
    return failureEnd(services, failure);
  } catch (const std::bad_alloc&) {
    return failureEnd(services, RunFailure(FailureNumber::OutOfMemory, CallSite::current()));
  }
}
