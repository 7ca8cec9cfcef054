/*
 * Builds the run's lines for standard error and reports output that could not be written. The say
 * and warn helpers frame a message and differ only in priority; one writer then adds the journal
 * mark and swaps in the directory's name, which is kept for the whole process.
 */
#include "text/standard_error.h"

#include <unistd.h>

#include <charconv>
#include <optional>
#include <system_error>

#include "platform/environment_value.h"
#include "platform/refusal.h"
#include "platform/write_all.h"
#include "text/escaped_bytes.h"

namespace nightjob {
namespace {

constexpr std::string_view kDirectoryLine = "nightjob: .: ";

// Empty until a name is set, and the writer then leaves "." in place.
std::string& directoryAsGiven() {
  static std::string given;
  return given;
}

// Whether the text is "DEVICE:INODE" in decimal with exactly these numbers.
bool namesFile(std::string_view text, const FileInfo& file) {
  // Both numbers must parse and the second must reach the end of the text: "8:1234" matches device
  // 8, inode 1234, while "8:1234x" and "8" match nothing.
  unsigned long long device = 0;
  unsigned long long inode = 0;
  const char* end = text.data() + text.size();
  auto [afterDevice, deviceError] = std::from_chars(text.data(), end, device);
  if (deviceError != std::errc() || afterDevice == end || *afterDevice != ':') return false;
  auto [afterInode, inodeError] = std::from_chars(afterDevice + 1, end, inode);
  return inodeError == std::errc() && afterInode == end && device == file.device && inode == file.inode;
}

bool standardErrorIsTheJournal(Platform& platform) {
  std::optional<std::string> stream = environmentValue(platform, "JOURNAL_STREAM");
  if (!stream) return false;
  FileInfo error;
  return !platform.fstat(STDERR_FILENO, error).failed() && namesFile(*stream, error);
}

std::string lineOf(std::string_view message) {
  std::string line = "nightjob: ";
  line += message;
  line += '\n';
  return line;
}

}  // namespace

// Escaped once here, so the writer can insert the name as it stands.
void nameTheDirectoryAs(const std::string& given) { directoryAsGiven() = escapedBytes(given); }

void writeOnStandardError(Platform& platform, std::string_view line, LinePriority priority) {
  std::string written;
  if (standardErrorIsTheJournal(platform)) written = priority == LinePriority::Failure ? "<3>" : "<4>";
  const std::string& directory = directoryAsGiven();
  // The prefix includes the colon after the dot, so a name that merely begins with a dot is left
  // alone. With "/srv/a" stored, "nightjob: .: full" goes out as "nightjob: /srv/a: full", after
  // any journal mark.
  if (line.starts_with(kDirectoryLine) && !directory.empty()) {
    written += "nightjob: " + directory + ": ";
    line.remove_prefix(kDirectoryLine.size());
  }
  written += line;
  (void)writeAll(platform, STDERR_FILENO, written);
}

void sayOnStandardError(Platform& platform, std::string_view message) {
  writeOnStandardError(platform, lineOf(message), LinePriority::Failure);
}

void warnOnStandardError(Platform& platform, std::string_view message) {
  writeOnStandardError(platform, lineOf(message), LinePriority::Warning);
}

int writeStandardOutput(Platform& platform, std::string_view text, int status) {
  // The caller's status survives only a write that reports no error; otherwise 1 replaces it, even
  // when it was already a failure.
  int error = writeAll(platform, STDOUT_FILENO, text);
  if (error == 0) return status;
  sayOnStandardError(platform, "standard output: " + errorText(error));
  return 1;
}

void sayConsoleLinesLost(Platform& platform, int error) {
  sayOnStandardError(platform, "standard output: " + errorText(error) + "; console lines were lost");
}

}  // namespace nightjob
