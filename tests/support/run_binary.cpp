/*
 * Starts the built program as a child process and gathers what it leaves behind: exit status or
 * signal, both output streams and peak memory. Each run has a temporary directory holding its
 * input and captured output, so no pipe can fill up and stall it. The environment, argument list
 * and paths are prepared first, then the child redirects its streams and executes, and the parent
 * waits before reading the captures. The masking helpers make failure reports comparable between
 * runs.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "faketime_memory.h"
#include "temp_dir.h"

extern char** environ;

namespace nightjob::testing {
namespace {

// A file that cannot be opened gives an empty string, as an empty one does.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The built binary, or, where some user may not pass through to it (a
// checkout in root's own 0700 home), a copy in a directory every user may
// reach, made once and removed when the test process ends: a run started as
// another user (setpriv) must be able to execute it.
class BinaryForEveryUser {
 public:
  BinaryForEveryUser() : path_(NIGHTJOB_BINARY) {
    if (everyUserPasses(path_.parent_path())) return;
    copyDir_.emplace(Reach::EveryUser);
    std::filesystem::path copy = copyDir_->path() / path_.filename();
    std::filesystem::copy_file(path_, copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    path_ = copy;
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  // Held as a member so that the copy lives as long as path_ points into it.
  std::optional<TempDir> copyDir_;
};

const std::filesystem::path& binaryForEveryUser() {
  // Built on the first call, so the path check and the copy happen once per test process.
  static const BinaryForEveryUser binary;
  return binary.path();
}

}  // namespace

RunResult runNightjob(const std::filesystem::path& directory, const RunOptions& options) {
  TempDir capture;
  // The temporary stream closes at the end of this statement, so the input is complete before the
  // child opens it.
  std::ofstream(capture / "in", std::ios::binary) << options.input;

  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // Splits at the first equals sign: "A=b=c" gives the name A and the value "b=c".
    auto eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  if (!options.fakeTime.empty()) {
    env["LD_PRELOAD"] = NIGHTJOB_FAKETIME_LIB;
    env["FAKETIME"] = options.fakeTime;
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
    env["FAKETIME_NO_CACHE"] = "1";
    env["FAKETIME_SHARED"] = faketimeShared();
  }
  // Appended, so options already set are kept. The caller's environment is applied afterwards and
  // can still replace the whole value.
  if (!options.wrapper.empty()) env["ASAN_OPTIONS"] += ":detect_leaks=0";
  for (const auto& [name, value] : options.environment) {
    if (value == "\x01unset") {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  std::vector<std::string> envStrings;
  envStrings.reserve(env.size());
  for (const auto& [name, value] : env) {
    std::string& text = envStrings.emplace_back(name);
    text += '=';
    text += value;
  }
  std::vector<char*> envp;
  envp.reserve(envStrings.size() + 1);
  // Pointers are taken only once envStrings is complete, since a growing vector would move the
  // strings they point into.
  for (auto& text : envStrings) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = options.wrapper;
  args.emplace_back(binaryForEveryUser());
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::string inPath = (capture / "in").string();
  std::string outPath = (capture / "out").string();
  std::string errPath = (capture / "err").string();
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 127 therefore means a failed set-up as well as a failed exec. _exit skips the exit
    // handlers and buffered output inherited from the test process.
    if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) _exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // A descriptor already numbered 0 to 2 is now a standard stream and must stay open.
    for (int fd : {in, out, err}) {
      if (fd > 2) ::close(fd);
    }
    ::setsid();  // no controlling terminal: the run must not find one
    ::execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
  }
  RunResult result;
  result.peakMemoryKib = usage.ru_maxrss;
  // A run killed by signal 9 keeps exitStatus at -1 and gets signal 9.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

std::string maskedReport(const std::string& text) {
  return "\r\n" + text + " in module NIGHTJOB at address hhhh:hhhh\r\n";
}

std::string maskAddresses(const std::string& output) {
  // Matches upper-case digits only: "address 0A1F:00B2" is masked, "address 0a1f:00b2" is not.
  static const std::regex address("address [0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(output, address, "address hhhh:hhhh");
}

}  // namespace nightjob::testing
