// Drives the run's console from the command line, so the screen can be
// tested on a real terminal before the stages use it. Each argument is one
// operation:
//   t:TEXT  write text       l:TEXT  write text line   n:NUMBER  write number line
//   e       line end         p:R,C   cursor placement  c:COMMAND a command through /bin/sh
//   k:N     wait until N typed bytes wait on standard input
//   s       wait for a signal to end the run
//   f       fail with "File not found"
// TEXT takes \xHH, \r, \n and \\ escapes. Ends as the run ends.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "run/run_end.h"
#include "run/services.h"
#include "text/console_start.h"

namespace {

std::string unescaped(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    char kind = text[++i];
    if (kind == 'x' && i + 2 < text.size() + 1) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      bytes += kind == 'r' ? '\r' : kind == 'n' ? '\n' : kind;
    }
  }
  return bytes;
}

void perform(nightjob::Services& services, std::string_view op) {
  using namespace nightjob;
  std::string_view arg = op.size() > 2 ? op.substr(2) : std::string_view();
  switch (op[0]) {
    case 't': services.console.writeText(unescaped(arg)); break;
    case 'l': services.console.writeTextLine(unescaped(arg)); break;
    case 'n': services.console.writeNumberLine(std::stof(std::string(arg))); break;
    case 'e': services.console.lineEnd(); break;
    case 'p': {
      std::string place(arg);
      services.console.placeCursor(std::stoi(place), std::stoi(place.substr(place.find(',') + 1)));
      break;
    }
    case 'c':
      services.console.beforeCommand();
      services.game.platform().runProgram("/bin/sh", {"sh", "-c", std::string(arg)}, {});
      services.console.afterCommand();
      break;
    case 'k':
      for (int waiting = 0; ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting < std::stoi(std::string(arg));) {
        ::usleep(1000);
      }
      break;
    case 's':
      for (;;) ::pause();
    case 'f': raiseFailure(FailureNumber::FileNotFound, CallSite::current());
    default: std::abort();
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nightjob;
  Platform& platform = posixPlatform();
  catchTerminatingSignals(platform);
  std::unique_ptr<Console> console = startConsole(platform, openOutputTerminal(platform));
  GameDirectory game(platform);
  Services services(game, *console);
  try {
    for (int i = 1; i < argc; ++i) perform(services, argv[i]);
    return runEnd(services);
  } catch (const RunFailure& failure) {
    return failureEnd(services, failure);
  }
}
