#include "files/backup_copy.h"

#include <fcntl.h>

#include <algorithm>
#include <array>

#include "files/data_file.h"
#include "files/directory_flush.h"
#include "files/refusal_failures.h"
#include "platform/write_all.h"

namespace nightjob {
namespace {

// Both files are gone through this much at a time, whatever their length.
constexpr std::size_t kPiece = 4096;
using Piece = std::array<char, kPiece>;

// Fills `piece` from the file, short only at its end; the count of bytes.
std::size_t readPiece(Platform& platform, int fd, Piece& piece, const std::string& name, const CallSite& site) {
  std::size_t filled = 0;
  while (filled < piece.size()) {
    SysResult got = platform.read(fd, piece.data() + filled, piece.size() - filled);
    if (got.failed()) raiseRefused(transferFailure, name, got.error, site);
    if (got.value == 0) break;
    filled += static_cast<std::size_t>(got.value);
  }
  return filled;
}

[[noreturn]] void raiseNotACopy(const std::string& backupName, const CallSite& site) {
  raiseFailure(FailureNumber::PathFileAccessError, site, {backupName, kNotACopy});
}

}  // namespace

void checkBackupCopy(Platform& platform, Directory& directory, const std::string& rosterName,
                     const std::string& backupName, int directoryFd, const CallSite& site) {
  DirectoryEntry roster = existingDataFile(directory, directory.resolve(rosterName, false, site), site);
  std::optional<DirectoryEntry> backup = directory.find(directory.resolve(backupName, false, site), site);
  if (!backup) raiseNotACopy(backupName, site);
  requireRegularFile(backup->info, backup->name, site);

  OpenDataFile rosterFile = openDataFileToRead(platform, roster.name, site);
  OpenDataFile backupFile = openBackupToRead(platform, backup->name, site);
  if (rosterFile.info.size != backupFile.info.size) raiseNotACopy(backup->name, site);
  Piece fromRoster{};
  Piece fromBackup{};
  for (;;) {
    std::size_t count = readPiece(platform, rosterFile.file.fd(), fromRoster, roster.name, site);
    if (readPiece(platform, backupFile.file.fd(), fromBackup, backup->name, site) != count ||
        !std::equal(fromRoster.begin(), fromRoster.begin() + static_cast<std::ptrdiff_t>(count), fromBackup.begin())) {
      raiseNotACopy(backup->name, site);
    }
    if (count < kPiece) break;
  }
  // The copy command flushes nothing, and the check read the page cache:
  // the backup and its entry reach the disk before any removal may.
  SysResult synced = platform.fsync(backupFile.file.fd());
  if (synced.failed()) raiseRefused(transferFailure, backup->name, synced.error, site);
  flushDirectory(platform, directoryFd, site);
}

void copyDataFile(Platform& platform, const std::string& from, const std::string& to, const CallSite& site) {
  OpenDataFile source = openDataFileToRead(platform, from, site);
  SysResult opened = platform.open(to, O_WRONLY | O_CREAT | O_TRUNC | kDataFileFlags, 0666);
  if (opened.failed()) raiseRefused(FailureNumber::PathFileAccessError, to, opened.error, site);
  OpenFile target(platform, static_cast<int>(opened.value));
  checkOpenDataFile(platform, target, to, site);
  Piece piece{};
  for (std::size_t count; (count = readPiece(platform, source.file.fd(), piece, from, site)) > 0;) {
    // A write that stores nothing counts as a full disk.
    int error = writeAll(platform, target.fd(), std::string_view(piece.data(), count));
    if (error != 0) raiseRefused(transferFailure, to, error, site);
  }
}

}  // namespace nightjob
