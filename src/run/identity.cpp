#include "run/identity.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "files/directory.h"
#include "files/game_files.h"
#include "files/open_file.h"
#include "platform/refusal.h"
#include "run/fuse_mount.h"
#include "run/user_names.h"

namespace nightjob {
namespace {

// What an earlier run as root may have left root's.
bool leftByRoot(const FileInfo& info) { return info.type == EntryType::Regular && info.owner == 0 && info.links == 1; }

// Gives the data file to the directory's owner when root left it behind;
// the open follows no link, and the open file must be the inode looked at,
// still root's with one link. The errno of a refused call, 0 otherwise.
int handOver(Platform& platform, Directory& names, std::string_view name, const FileInfo& directory) {
  CallSite site = CallSite::current();
  std::optional<DirectoryEntry> entry = names.find(names.resolve(name, false, site), site);
  if (!entry) return 0;
  // Another name of the file may be anyone's way into root's own files;
  // the run meets it unchanged, and the operator learns why.
  if (entry->info.type == EntryType::Regular && entry->info.owner == 0 && entry->info.links > 1) {
    warnOnStandardError(platform, entry->name + ": not handed over to the directory's owner: " +
                                      std::to_string(entry->info.links) + " links");
  }
  if (!leftByRoot(entry->info)) return 0;
  SysResult opened = platform.open(entry->name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  // Gone, or a link or a socket now: nothing of root's to hand over, and
  // the run meets what is there at the file's first use, under its name.
  if (opened.error == ENOENT || opened.error == ELOOP || opened.error == ENXIO) return 0;
  if (opened.failed()) return opened.error;
  OpenFile file(platform, static_cast<int>(opened.value));
  FileInfo info;
  SysResult result = platform.fstat(file.fd(), info);
  if (result.failed()) return result.error;
  // Only the very file looked at is given: a name switched between the
  // look and the open gives away nothing.
  if (!leftByRoot(info) || info.device != entry->info.device || info.inode != entry->info.inode) return 0;
  return platform.fchown(file.fd(), directory.owner, directory.group).error;
}

// Hands over each data file root left behind; the reason of the first
// refusal, if any.
std::optional<std::string> handOverRootsFiles(Platform& platform, const FileInfo& directory) {
  try {
    Directory names(platform);
    for (std::string_view name : kDataFiles) {
      if (int error = handOver(platform, names, name, directory)) return errorText(error);
    }
  } catch (const RunFailure& failure) {
    return reasonOf(failure);
  }
  return std::nullopt;
}

// A FUSE file system shows whatever owners and modes the user who mounted
// it says, so a directory there is that user's: gives the refusal when it
// is not root's, or when it cannot be told whose it is.
std::optional<StartRefusal> refuseAUsersOwnMount(Platform& platform, const WorkingDirectory& working) {
  std::string unknown;
  std::optional<uid_t> user = ownersWordOf(platform, working.fd, working.info.device, unknown);
  if (!user) return StartRefusal{".: " + unknown + "; run it as the game's user"};
  if (*user == 0) return std::nullopt;
  return StartRefusal{".: on a file system that " + userText(platform, *user) + " mounted; run it as that user"};
}

}  // namespace

std::optional<StartRefusal> takeDirectoryOwnersIdentity(Platform& platform, const WorkingDirectory& working,
                                                        RootsFiles rootsFiles, Account* taken) {
  if (platform.effectiveUser() != 0) return std::nullopt;
  if (auto refusal = refuseAUsersOwnMount(platform, working)) return refusal;
  const FileInfo& directory = working.info;
  if (directory.owner == 0) {
    if ((directory.mode & 022) == 0) return std::nullopt;
    std::string_view writers = (directory.mode & 020) != 0 ? "its group or others" : "others";
    return StartRefusal{".: owned by root but writable by " + std::string(writers) + "; run it as the game's user"};
  }
  // The account is looked up first, so an owner without one, or a failed
  // lookup, leaves every file as it was.
  Account account;
  SysResult found = platform.findAccount(directory.owner, account);
  auto cannot = [&](const std::string& reason) {
    return StartRefusal{"cannot take the identity of the directory's owner (" +
                        userNamed(directory.owner, account.name) + "): " + reason};
  };
  if (found.failed()) return cannot(errorText(found.error));
  if (found.value == 0) return cannot("no account has that uid");
  if (rootsFiles == RootsFiles::HandedOver) {
    if (std::optional<std::string> refused = handOverRootsFiles(platform, directory)) return cannot(*refused);
  }
  // Exactly what the owner logs in with: the directory's own group is never
  // taken, so a directory left as owner:root gives the run no root group.
  SysResult switched = platform.setIdentity(account.groups, account.group, directory.owner);
  if (switched.failed()) return cannot(errorText(switched.error));
  if (taken != nullptr) *taken = account;
  return std::nullopt;
}

}  // namespace nightjob
