/*
 * Gives the fuzz targets a scratch directory and file helpers that work on relative names. A
 * failed expectation, in a target or in the setup here, goes to brokenPromise, which traps.
 * enterScratchDirectory has to run before clearCurrentDirectory, because the latter empties
 * whatever directory the process is in.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace nightjob::fuzzing {

void brokenPromise(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "  detail (%zu bytes):", detail.size());
    // Hex keeps arbitrary bytes readable; as unsigned char, byte E9 prints as E9 rather than
    // sign-extended FFFFFFE9.
    for (unsigned char byte : detail) std::fprintf(stderr, " %02X", byte);
    std::fprintf(stderr, "\n");
  }
  __builtin_trap();
}

void enterScratchDirectory() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  std::string pattern = (std::filesystem::temp_directory_path() / "nightjob-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) brokenPromise("scratch directory");
  int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) brokenPromise("standard output to /dev/null");
  ::close(null);
  // The directory goes when the fuzzer ends normally; a crash leaves it for
  // inspection.
  static std::string scratch = pattern;
  // A captureless lambda converts to the plain function pointer atexit takes, hence the static
  // path. It is constructed before this registration, so it outlives the handler. Emptying comes
  // first because remove deletes only an empty directory.
  std::atexit([] {
    std::error_code ignored;
    clearCurrentDirectory();
    std::filesystem::remove(scratch, ignored);
  });
}

void clearCurrentDirectory() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(".", ignored)) {
    // A directory lacking owner rights could not be emptied; nofollow spares a symlink's target.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
    fs::remove_all(entry.path(), ignored);
  }
}

void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) brokenPromise("writing a fixture file", name);
}

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace nightjob::fuzzing
