#include "files/checked_walk.h"

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "failure/run_failure.h"
#include "files/fuse_mount.h"
#include "files/open_file.h"
#include "files/user_names.h"
#include "platform/refusal.h"
#include "text/escaped_bytes.h"

namespace nightjob {
namespace {

// The exit status of a -C directory that cannot be entered, as of a usage error.
constexpr int kDirectoryNotEntered = 2;

// More links than this on one walk is ELOOP, as the kernel bounds its own.
constexpr int kMostLinks = 40;

// A directory entered on the way: never a link, never anything else.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

// Root's own link: root made it, it has no other name, and it sits in a
// directory that only root may change (root's, with no write bit for its
// group or others), so no one else put it there or can swap it.
bool isRootsOwnLink(const FileInfo& link, const FileInfo& holder) {
  return link.owner == 0 && link.links == 1 && holder.owner == 0 && (holder.mode & 022) == 0;
}

class CheckedWalk {
 public:
  CheckedWalk(Platform& platform, const std::string& walked) : platform_(platform), walked_(walked) {}

  // Opens the directory that `path` leads to from the directory open on
  // `from` (from "/" when `path` is absolute).
  OpenFile open(int from, std::string_view path) {
    SysResult start =
        path.starts_with('/') ? platform_.open("/", kDirectoryFlags, 0) : platform_.openAt(from, ".", kDirectoryFlags);
    if (start.failed()) stopped(start.error);
    OpenFile current(platform_, start.descriptor());
    std::size_t at = 0;
    while (at < path.size()) {
      std::size_t end = path.find('/', at);
      if (end == std::string_view::npos) end = path.size();
      std::string name(path.substr(at, end - at));
      at = end + 1;
      if (!name.empty() && name != ".") current = step(std::move(current), name);
    }
    return current;
  }

  // Refuses the start for `reason`, naming the path walked.
  [[noreturn]] void refuse(const std::string& reason) const {
    raiseRefusal(escapedBytes(walked_) + ": " + reason, kDirectoryNotEntered);
  }

 private:
  // From the directory open as `current`, which is closed once the next
  // one is open, into its entry `name`.
  // cppcheck-suppress passedByValue ; taken, to be closed on the way out
  OpenFile step(OpenFile current, const std::string& name) {
    SysResult opened = platform_.openAt(current.fd(), name, kDirectoryFlags);
    if (!opened.failed()) return OpenFile(platform_, opened.descriptor());
    // A link is refused as "not a directory" too: asked what it is.
    if (opened.error == ENOTDIR || opened.error == ELOOP) return throughLink(current.fd(), name, opened.error);
    stopped(opened.error);
  }

  // Follows the entry `name` of the directory open on `current` when it is
  // a link that may be followed; `refused` is what opening it gave.
  OpenFile throughLink(int current, const std::string& name, int refused) {
    FileInfo link;
    std::string target;
    for (;;) {
      if (--linksLeft_ < 0) stopped(ELOOP);
      SysResult looked = platform_.lstatAt(current, name, link);
      if (looked.failed()) stopped(looked.error);
      if (link.type != EntryType::SymbolicLink) stopped(refused);
      SysResult read = platform_.readLinkAt(current, name, target);
      if (read.failed()) stopped(read.error);
      // A link's text never changes, so the same link before and after the
      // read is the owner of the text read; a link renamed over it
      // meanwhile is asked again.
      FileInfo after;
      looked = platform_.lstatAt(current, name, after);
      if (looked.failed()) stopped(looked.error);
      if (after.device == link.device && after.inode == link.inode && after.owner == link.owner) break;
    }
    FileInfo holder;
    SysResult held = platform_.fstat(current, holder);
    if (held.failed()) stopped(held.error);
    // On a FUSE mount of a user, every owner shown is that user's word: a
    // link there is that user's, whatever owner it shows.
    std::string unknown;
    std::optional<uid_t> word = ownersWordOf(platform_, current, holder.device, unknown);
    if (!word) refuse(unknown);
    if (*word != 0) link.owner = holder.owner = *word;
    bool rootsOwn = isRootsOwnLink(link, holder);
    OpenFile led = open(current, target);
    FileInfo directory;
    SysResult examined = led.tryStat(directory);
    // Any other link is followed only into a directory of its own owner. A
    // root-owned link that is not root's own (a hard link of one, planted
    // where a user may write) is followed nowhere: root's directories are
    // just where such a user must not send root.
    if (!examined.failed() && (rootsOwn || (link.owner != 0 && link.owner == directory.owner))) return led;
    (void)led.close();
    if (examined.failed()) stopped(examined.error);
    refuse("a link of " + userText(platform_, link.owner) + " leads to a directory of " +
           userText(platform_, directory.owner));
  }

  [[noreturn]] void stopped(int error) const { refuse(errorText(error)); }

  Platform& platform_;
  const std::string& walked_;
  int linksLeft_ = kMostLinks;
};

}  // namespace

void enterThroughCheckedLinks(Platform& platform, const std::string& path) {
  CheckedWalk walk(platform, path);
  OpenFile directory = walk.open(AT_FDCWD, path);
  SysResult entered = platform.changeDirectoryTo(directory.fd());
  (void)directory.close();
  if (entered.failed()) walk.refuse(errorText(entered.error));
}

void enterDirectory(Platform& platform, const std::string& path) {
  if (path.empty()) return;
  if (platform.effectiveUser() == 0) return enterThroughCheckedLinks(platform, path);
  SysResult entered = platform.changeDirectory(path);
  if (entered.failed()) raiseRefusal(escapedBytes(path) + ": " + errorText(entered.error), kDirectoryNotEntered);
}

}  // namespace nightjob
