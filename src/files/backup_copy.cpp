#include "files/backup_copy.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <utility>

#include "files/refusal_failures.h"
#include "files/replacement.h"
#include "platform/write_all.h"

namespace nightjob {
namespace {

// Both files are gone through this much at a time, whatever their length.
constexpr std::size_t kPiece = 4096;
using Piece = std::array<char, kPiece>;

// Fills `piece` from the file at `offset`, short only at its end; the count
// of bytes. Read at offsets: the command shares the descriptors' positions.
std::size_t readPiece(Platform& platform, int fd, off_t offset, Piece& piece, const std::string& name,
                      const CallSite& site) {
  std::size_t filled = 0;
  while (filled < piece.size()) {
    SysResult got =
        platform.pread(fd, piece.data() + filled, piece.size() - filled, offset + static_cast<off_t>(filled));
    if (got.failed()) raiseRefused(recordTransferFailure, name, got.error, site);
    if (got.value == 0) break;
    filled += static_cast<std::size_t>(got.value);
  }
  return filled;
}

}  // namespace

BackupCopy::BackupCopy(Platform& platform, std::string rosterName, OpenDataFile roster, std::string backupName,
                       const CallSite& site)
    : platform_(platform),
      rosterName_(std::move(rosterName)),
      roster_(std::move(roster)),
      backupName_(std::move(backupName)),
      temporary_(replacementNameFor(backupName_)) {
  // The new copy takes the old one's place, so it must be one that cp
  // could have written into: a read-only backup stays as it is.
  SysResult opened = platform_.open(backupName_, O_WRONLY | O_NOCTTY | kDataFileFlags, 0);
  if (!opened.failed()) {
    OpenFile backup(platform_, static_cast<int>(opened.value));
    SysResult looked = platform_.fstat(backup.fd(), old_);
    if (looked.failed()) raiseRefused(recordTransferFailure, backupName_, looked.error, site);
    requireRegularFile(old_, backupName_, site);
  } else if (opened.error != ENOENT) {
    raiseRefused(recordOpenFailure, backupName_, opened.error, site);
  }
  // Writable by the run whatever the old backup's bits, for the command
  // reopens it; the bits come at the check.
  SysResult made = createTemporary(platform_, temporary_, O_RDWR, 0600);
  if (made.failed()) raiseRefused(recordCreateFailure, backupName_, made.error, site);
  copy_ = OpenFile(platform_, static_cast<int>(made.value));
}

BackupCopy::~BackupCopy() {
  if (!placed_) {
    (void)copy_.close();
    platform_.unlink(temporary_);
  }
}

std::vector<int> BackupCopy::descriptors() const { return {roster_.file.fd(), copy_.fd()}; }

void BackupCopy::copyWithoutCommand(const CallSite& site) {
  Piece piece{};
  off_t at = 0;
  for (std::size_t count; (count = readPiece(platform_, roster_.file.fd(), at, piece, rosterName_, site)) > 0;) {
    // A write that stores nothing counts as a full disk.
    int error = writeAll(platform_, copy_.fd(), std::string_view(piece.data(), count));
    if (error != 0) raiseRefused(transferFailure, backupName_, error, site);
    at += static_cast<off_t>(count);
  }
}

void BackupCopy::place(Directory& directory, const CallSite& site) {
  auto notACopy = [&] { raiseFailure(FailureNumber::PathFileAccessError, site, {backupName_, kNotACopy}); };
  FileInfo copied;
  SysResult looked = platform_.fstat(copy_.fd(), copied);
  if (looked.failed()) raiseRefused(transferFailure, backupName_, looked.error, site);
  if (copied.size != roster_.info.size) notACopy();
  Piece fromRoster{};
  Piece fromCopy{};
  for (off_t at = 0;; at += kPiece) {
    std::size_t count = readPiece(platform_, roster_.file.fd(), at, fromRoster, rosterName_, site);
    if (readPiece(platform_, copy_.fd(), at, fromCopy, backupName_, site) != count ||
        !std::equal(fromRoster.begin(), fromRoster.begin() + static_cast<std::ptrdiff_t>(count), fromCopy.begin())) {
      notACopy();
    }
    if (count < kPiece) break;
  }

  bool replaces = old_.type == EntryType::Regular;
  // As the old backup was, where the process may give its owner; a first
  // one as cp would have made it.
  if (replaces) platform_.fchown(copy_.fd(), old_.owner, old_.group);
  unsigned mode = replaces ? old_.mode : roster_.info.mode & 0777 & ~platform_.umask();
  SysResult chmodded = giveTemporaryMode(platform_, copy_.fd(), mode);
  if (chmodded.failed()) raiseRefused(transferFailure, backupName_, chmodded.error, site);
  // From here the move cleans up after itself.
  placed_ = true;
  moveIntoPlace(platform_, directory, std::move(copy_), temporary_, backupName_, Replacement::OverExisting, site);
  directory.lookUpAfresh(backupName_, site);
}

}  // namespace nightjob
