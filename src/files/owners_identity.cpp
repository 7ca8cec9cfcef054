#include "files/owners_identity.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "files/command_environment.h"
#include "files/directory.h"
#include "files/fuse_mount.h"
#include "files/open_file.h"
#include "files/refusal_failures.h"
#include "files/run_files.h"
#include "files/user_names.h"
#include "platform/refusal.h"
#include "text/standard_error.h"

namespace nightjob {
namespace {

// What an earlier run as root may have left root's.
bool leftByRoot(const FileInfo& info) { return info.type == EntryType::Regular && info.owner == 0 && info.links == 1; }

// Gives the data file to the directory's owner when root left it behind;
// the open follows no link, and the open file must be the inode looked at,
// still root's with one link. A refused call raises its failure, naming
// the file and the system's text.
void handOver(Platform& platform, Directory& names, std::string_view name, const FileInfo& directory) {
  CallSite site = CallSite::current();
  std::optional<DirectoryEntry> entry = names.find(names.resolve(name, false, site), site);
  if (!entry) return;
  // Another name of the file may be anyone's way into root's own files;
  // the run meets it unchanged, and the operator learns why.
  if (entry->info.type == EntryType::Regular && entry->info.owner == 0 && entry->info.links > 1) {
    warnOnStandardError(platform, entry->name + ": not handed over to the directory's owner: " +
                                      std::to_string(entry->info.links) + " links");
  }
  if (!leftByRoot(entry->info)) return;
  int refused = 0;
  OpenFile file = tryOpenFile(platform, entry->name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, refused);
  // Gone, or a link or a socket now: nothing of root's to hand over, and
  // the run meets what is there at the file's first use, under its name.
  if (refused == ENOENT || refused == ELOOP || refused == ENXIO) return;
  if (refused != 0) raiseRefused(FailureNumber::PermissionDenied, entry->name, refused, site);
  FileInfo info;
  SysResult result = file.tryStat(info);
  if (result.failed()) raiseRefused(FailureNumber::PermissionDenied, entry->name, result.error, site);
  // Only the very file looked at is given: a name switched between the
  // look and the open gives away nothing.
  if (!leftByRoot(info) || info.device != entry->info.device || info.inode != entry->info.inode) return;
  SysResult given = file.tryChown(directory.owner, directory.group);
  if (given.failed()) raiseRefused(FailureNumber::PermissionDenied, entry->name, given.error, site);
}

// The refusal of an owner whose identity cannot be taken, for `reason`.
[[noreturn]] void refuseOwnersIdentity(const FileInfo& directory, const Account& account, const std::string& reason) {
  raiseRefusal("cannot take the identity of the directory's owner (" + userNamed(directory.owner, account.name) +
               "): " + reason);
}

// Hands over each data file root left behind. The first failure, of a
// lookup or of a call on a file, refuses the start with its reason.
void handOverRootsFiles(Platform& platform, const FileInfo& directory, const Account& account) {
  try {
    Directory names(platform);
    for (std::string_view name : kDataFiles) handOver(platform, names, name, directory);
  } catch (const RunFailure& failure) {
    refuseOwnersIdentity(directory, account, reasonOf(failure));
  }
}

// A FUSE file system shows whatever owners and modes the user who mounted
// it says, so a directory there is that user's: refuses the start when it
// is not root's, or when it cannot be told whose it is.
void refuseAUsersOwnMount(Platform& platform, const EnteredDirectory& entered) {
  std::string unknown;
  std::optional<uid_t> user = ownersWordOf(platform, entered.fd(), entered.info().device, unknown);
  if (!user) raiseRefusal(".: " + unknown + "; run it as the game's user");
  if (*user != 0)
    raiseRefusal(".: on a file system that " + userText(platform, *user) + " mounted; run it as that user");
}

// Takes the identity of the directory's owner where root runs; `taken` is
// the account whose identity was taken.
void takeIdentity(Platform& platform, const EnteredDirectory& entered, RootsFiles rootsFiles, Account& taken) {
  if (platform.effectiveUser() != 0) return;
  refuseAUsersOwnMount(platform, entered);
  const FileInfo& directory = entered.info();
  if (directory.owner == 0) {
    if ((directory.mode & 022) == 0) return;
    std::string_view writers = (directory.mode & 020) != 0 ? "its group or others" : "others";
    raiseRefusal(".: owned by root but writable by " + std::string(writers) + "; run it as the game's user");
  }
  // The account is looked up first, so an owner without one, or a failed
  // lookup, leaves every file as it was.
  Account account;
  SysResult found = platform.findAccount(directory.owner, account);
  if (found.failed()) refuseOwnersIdentity(directory, account, errorText(found.error));
  if (found.value == 0) refuseOwnersIdentity(directory, account, "no account has that uid");
  if (rootsFiles == RootsFiles::HandedOver) handOverRootsFiles(platform, directory, account);
  // Exactly what the owner logs in with: the directory's own group is never
  // taken, so a directory left as owner:root gives the run no root group.
  SysResult switched = platform.setIdentity(account.groups, account.group, directory.owner);
  if (switched.failed()) refuseOwnersIdentity(directory, account, errorText(switched.error));
  taken = account;
}

}  // namespace

void takeDirectoryOwnersIdentity(Platform& platform, EnteredDirectory& entered, RootsFiles rootsFiles) {
  Account owner;
  if (rootsFiles == RootsFiles::Kept) return takeIdentity(platform, entered, rootsFiles, owner);
  bool root = platform.effectiveUser() == 0;
  takeIdentity(platform, entered, rootsFiles, owner);
  // Root that has become the owner: the owner may trace and signal what the
  // run starts from now on.
  if (root && platform.effectiveUser() != 0) {
    entered.holdCommand({CommandStreams::Relayed, ownersCommandEnvironment(owner, platform.environment())});
  }
}

}  // namespace nightjob
