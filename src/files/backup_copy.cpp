#include "files/backup_copy.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <utility>

#include "files/refusal_failures.h"
#include "files/replacement.h"

namespace nightjob {
namespace {

// Both files are gone through this much at a time, whatever their length.
constexpr std::size_t kPiece = 4096;
using Piece = std::array<char, kPiece>;

// Fills `piece` from the file at `offset`, short only at its end; the count
// of bytes. Read at offsets: the command shares the descriptors' positions.
std::size_t readPiece(const OpenFile& file, off_t offset, Piece& piece, const CallSite& site) {
  std::size_t filled = 0;
  while (filled < piece.size()) {
    std::size_t got =
        file.pread(piece.data() + filled, piece.size() - filled, offset + static_cast<off_t>(filled), site);
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

}  // namespace

BackupCopy::BackupCopy(Platform& platform, OpenDataFile roster, std::string backupName, const CallSite& site)
    : platform_(platform),
      roster_(std::move(roster)),
      backupName_(std::move(backupName)),
      temporary_(replacementNameFor(backupName_)) {
  // The new copy takes the old one's place, so it must be one that cp
  // could have written into: a read-only backup stays as it is.
  int refused = 0;
  if (OpenFile backup = tryOpenFile(platform_, backupName_, O_WRONLY | O_NOCTTY | kDataFileFlags, 0, refused);
      backup.isOpen()) {
    old_ = backup.stat(recordTransferFailure, site);
    requireRegularFile(old_, backupName_, site);
  } else if (refused != ENOENT) {
    raiseRefused(recordOpenFailure, backupName_, refused, site);
  }
  // Writable by the run whatever the old backup's bits, for the command
  // reopens it; the bits come at the check.
  copy_ = createTemporary(platform_, backupName_, O_RDWR, 0600, recordCreateFailure, site);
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
  for (std::size_t count; (count = readPiece(roster_.file, at, piece, site)) > 0;) {
    copy_.write(std::string_view(piece.data(), count), site);
    at += static_cast<off_t>(count);
  }
}

void BackupCopy::place(Directory& directory, const CallSite& site) {
  auto notACopy = [&] { raiseFailure(FailureNumber::PathFileAccessError, site, {backupName_, kNotACopy}); };
  if (copy_.stat(transferFailure, site).size != roster_.info.size) notACopy();
  Piece fromRoster{};
  Piece fromCopy{};
  for (off_t at = 0;; at += kPiece) {
    std::size_t count = readPiece(roster_.file, at, fromRoster, site);
    if (readPiece(copy_, at, fromCopy, site) != count ||
        !std::equal(fromRoster.begin(), fromRoster.begin() + static_cast<std::ptrdiff_t>(count), fromCopy.begin())) {
      notACopy();
    }
    if (count < kPiece) break;
  }

  bool replaces = old_.type == EntryType::Regular;
  // As the old backup was, where the process may give its owner; a first
  // one as cp would have made it.
  if (replaces) (void)copy_.tryChown(old_.owner, old_.group);
  unsigned mode = replaces ? old_.mode : roster_.info.mode & 0777 & ~platform_.umask();
  SysResult chmodded = giveTemporaryMode(copy_, mode);
  if (chmodded.failed()) raiseRefused(transferFailure, backupName_, chmodded.error, site);
  // From here the move cleans up after itself.
  placed_ = true;
  moveIntoPlace(platform_, directory, std::move(copy_), temporary_, backupName_, Replacement::OverExisting, site);
  directory.lookUpAfresh(backupName_, site);
}

}  // namespace nightjob
