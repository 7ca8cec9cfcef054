#include "traced_run.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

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
    return std::stoi(text);
  } catch (const std::exception&) {
    return -1;
  }
}

// Waits until no process works in `directory` any more: a command the run
// started may outlive a run that was killed.
void awaitProcessesIn(const std::filesystem::path& directory) {
  std::error_code ignored;
  std::filesystem::path target = std::filesystem::canonical(directory, ignored);
  for (int tries = 0; tries < 500; ++tries) {
    bool busy = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
      std::filesystem::path cwd = std::filesystem::read_symlink(entry.path() / "cwd", ignored);
      if (!ignored && cwd == target) busy = true;
    }
    if (!busy) return;
    ::usleep(10'000);
  }
}

// Removes the shared memory that libfaketime made for the traced process:
// a killed process leaves it behind, and a later process given the same
// pid would then start with other system calls.
void removeFaketimeMemory(const std::filesystem::path& log) {
  static const std::regex made(R"re("(/dev/shm/(faketime_shm_|sem\.faketime_sem_)[0-9]+)")re");
  std::ifstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::smatch match;
    if (text.rfind("openat(", 0) == 0 && std::regex_search(text, match, made)) ::unlink(match[1].str().c_str());
  }
}

}  // namespace

bool makesCall(const std::vector<TracedCall>& trace, const TracedCall& call) {
  for (const TracedCall& made : trace) {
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
    if (!std::regex_match(text, match, line)) continue;
    TracedCall call{match[1], match[2], match[3], ++counts[match[1]], {}};
    bool namesPath = call.name == "openat" || call.name == "unlink" || call.name == "rename" ||
                     call.name == "renameat2" || call.name == "newfstatat" || call.name == "unlinkat";
    if (namesPath) {
      std::string path = firstPath(call.arguments);
      if (!path.empty() && path.front() != '/') call.file = path;
    } else if (call.name != "exit_group") {
      auto known = descriptors.find(firstNumber(call.arguments));
      if (known != descriptors.end()) call.file = known->second;
    }
    int value = firstNumber(call.result);
    if (call.name == "openat" && value >= 0 && !call.file.empty()) descriptors[value] = call.file;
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
    wrapper.push_back("-e");
    wrapper.push_back(option);
  }
  options.wrapper = wrapper;
  RunResult result = runNightjob(directory, options);
  awaitProcessesIn(directory);
  removeFaketimeMemory(logDir / "log");
  if (trace != nullptr) *trace = readTrace(logDir / "log");
  return result;
}

InjectedRun runInjected(const TracedCall& call, const std::string& action,
                        const std::function<void(const TempDir&)>& prepare, const RunOptions& options) {
  std::string inject = "inject=" + call.name + ":" + action + ":when=" + std::to_string(call.occurrence);
  InjectedRun run;
  for (int attempt = 0; attempt < 3 && !run.met; ++attempt) {
    run.dir = std::make_unique<TempDir>();
    prepare(*run.dir);
    std::vector<TracedCall> made;
    run.result = runTraced(run.dir->path(), {inject}, options, &made);
    run.met = makesCall(made, call);
  }
  return run;
}

}  // namespace nightjob::testing
