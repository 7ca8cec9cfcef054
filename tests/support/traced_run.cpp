/*
 * Runs the program under strace, turns the log into numbered calls, and aims an injection at one
 * such call by its name and number. A call from an earlier trace goes into runInjected, which
 * prepares a new directory, runs it through runTraced and compares the new trace with the call.
 * The log is read only once the wait for the run's descendants is over.
 */
#include "traced_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>
#include <utility>

#include "temp_dir.h"

namespace nightjob::testing {
namespace {

// The first quoted string of the logged arguments, if any.
std::string firstPath(const std::string& arguments) {
  std::size_t open = arguments.find('"');
  if (open == std::string::npos) return {};
  std::size_t close = arguments.find('"', open + 1);
  return arguments.substr(open + 1, close - open - 1);
}

int firstNumber(const std::string& text) {
  try {
    // stoi stops at the first character that does not fit: "3, ..." gives 3, while "AT_FDCWD, ..."
    // or "?" throws and becomes -1.
    return std::stoi(text);
  } catch (const std::exception&) {
    return -1;
  }
}

// The write end of a pipe that every process a run starts inherits (no
// close-on-exec, far above the descriptors the run opens): reading the read
// end to its end waits until the last of them, the shell command's children
// included, has gone, however busy the machine is.
class Descendants {
 public:
  Descendants() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read_ = ends[0];
    // F_DUPFD takes the lowest free descriptor from 100 up and leaves close-on-exec off the copy;
    // the read end keeps the flag.
    write_ = ::fcntl(ends[1], F_DUPFD, kInheritedDescriptor);
    ::close(ends[1]);
    if (write_ < 0) throw std::runtime_error("cannot place the inherited pipe end");
  }
  ~Descendants() {
    if (write_ >= 0) ::close(write_);
    ::close(read_);
  }
  Descendants(const Descendants&) = delete;
  Descendants& operator=(const Descendants&) = delete;

  // Waits until every process started since construction has ended.
  void awaitAll() {
    ::close(write_);
    // Keeps the destructor from closing the same number twice.
    write_ = -1;
    char byte;
    // The end of the pipe shows only when no write end is open, so this process had to close its
    // own first.
    while (::read(read_, &byte, 1) != 0) {
      if (errno != EINTR) break;
    }
  }

 private:
  static constexpr int kInheritedDescriptor = 100;
  int read_ = -1;
  int write_ = -1;
};

}  // namespace

bool makesCall(const std::vector<TracedCall>& trace, const TracedCall& call) {
  for (const TracedCall& made : trace) {
    // A name and occurrence pair is unique in a trace, so the first match settles the answer.
    if (made.name == call.name && made.occurrence == call.occurrence) {
      return made.file == call.file;
    }
  }
  return false;
}

std::string TracedCall::describe() const {
  return name + " #" + std::to_string(occurrence) + (file.empty() ? "" : " (" + file + ")");
}

std::vector<TracedCall> readTrace(const std::filesystem::path& log) {
  static const std::regex line(R"(^([a-z0-9_]+)\((.*)\)\s+= (.*)$)");
  std::ifstream in(log);
  std::vector<TracedCall> calls;
  std::map<std::string, int> counts;
  std::map<int, std::string> descriptors{{1, "<stdout>"}};
  for (std::string text; std::getline(in, text);) {
    std::smatch match;
    // Lines of another form, such as strace's signal and exit notices, are skipped and not
    // counted.
    if (!std::regex_match(text, match, line)) continue;
    TracedCall call{match[1], match[2], match[3], ++counts[match[1]], {}};
    bool namesPath = call.name == "openat" || call.name == "unlink" || call.name == "rename" ||
                     call.name == "renameat2" || call.name == "newfstatat" || call.name == "unlinkat";
    if (namesPath) {
      std::string path = firstPath(call.arguments);
      if (!path.empty() && path.front() != '/') call.file = path;
    } else if (call.name != "exit_group") {
      // The first argument is read as a descriptor; the 1 of exit_group(1) is a status and would
      // pass for <stdout>.
      auto known = descriptors.find(firstNumber(call.arguments));
      if (known != descriptors.end()) call.file = known->second;
    }
    int value = firstNumber(call.result);
    // After openat(AT_FDCWD, "limit.fil", ...) = 3, a later read(3, ...) is put down to limit.fil.
    if (call.name == "openat" && value >= 0 && !call.file.empty()) descriptors[value] = call.file;
    // Erased only after the lookup above, so the close itself still carries its file.
    if (call.name == "close" && value == 0) descriptors.erase(firstNumber(call.arguments));
    calls.push_back(std::move(call));
  }
  return calls;
}

RunResult runTraced(const std::filesystem::path& directory, const std::vector<std::string>& straceOptions,
                    RunOptions options, std::vector<TracedCall>* trace) {
  TempDir logDir;
  std::vector<std::string> wrapper{NIGHTJOB_STRACE, "-o", (logDir / "log").string()};
  for (const std::string& option : straceOptions) {
    wrapper.emplace_back("-e");
    wrapper.push_back(option);
  }
  options.wrapper = wrapper;
  // Must exist before the run starts, or the processes would not inherit the write end.
  Descendants descendants;
  RunResult result = runNightjob(directory, options);
  descendants.awaitAll();
  if (trace != nullptr) *trace = readTrace(logDir / "log");
  return result;
}

InjectedRun runInjected(const TracedCall& call, const std::string& action,
                        const std::function<void(const TempDir&)>& prepare, const RunOptions& options) {
  // For the third openat and "error=EIO" this gives "inject=openat:error=EIO:when=3".
  std::string inject = "inject=" + call.name + ":" + action + ":when=" + std::to_string(call.occurrence);
  InjectedRun run;
  run.dir = std::make_unique<TempDir>();
  prepare(*run.dir);
  std::vector<TracedCall> made;
  run.result = runTraced(run.dir->path(), {inject}, options, &made);
  run.met = makesCall(made, call);
  return run;
}

}  // namespace nightjob::testing
