#include "run/link_checked_walk.h"

#include <fcntl.h>

#include <cerrno>
#include <string_view>

#include "platform/refusal.h"

namespace nightjob {
namespace {

// More links than this on one walk is ELOOP, as the kernel bounds its own.
constexpr int kMostLinks = 40;

// A directory entered on the way: never a link, never anything else.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

class CheckedWalk {
 public:
  explicit CheckedWalk(Platform& platform) : platform_(platform) {}

  // Opens the directory that `path` leads to from the directory open on
  // `from` (from "/" when `path` is absolute): its descriptor, or -1 once
  // the reason is set.
  int open(int from, std::string_view path) {
    SysResult start =
        path.starts_with('/') ? platform_.open("/", kDirectoryFlags, 0) : platform_.openAt(from, ".", kDirectoryFlags);
    if (start.failed()) return stopped(start.error);
    int current = static_cast<int>(start.value);
    std::size_t at = 0;
    while (current >= 0 && at < path.size()) {
      std::size_t end = path.find('/', at);
      if (end == std::string_view::npos) end = path.size();
      std::string name(path.substr(at, end - at));
      at = end + 1;
      if (!name.empty() && name != ".") current = step(current, name);
    }
    return current;
  }

  const std::string& reason() const { return reason_; }

 private:
  // From the directory open on `current`, which is closed here, into its
  // entry `name`.
  int step(int current, const std::string& name) {
    SysResult opened = platform_.openAt(current, name, kDirectoryFlags);
    int next = -1;
    if (!opened.failed()) {
      next = static_cast<int>(opened.value);
    } else if (opened.error == ENOTDIR || opened.error == ELOOP) {
      // A link is refused as "not a directory" too: asked what it is.
      next = throughLink(current, name, opened.error);
    } else {
      stopped(opened.error);
    }
    (void)platform_.close(current);
    return next;
  }

  // Follows the entry `name` of the directory open on `current` when it is
  // a link that may be followed; `refused` is what opening it gave.
  int throughLink(int current, const std::string& name, int refused) {
    FileInfo link;
    std::string target;
    for (;;) {
      if (--linksLeft_ < 0) return stopped(ELOOP);
      SysResult looked = platform_.lstatAt(current, name, link);
      if (looked.failed()) return stopped(looked.error);
      if (link.type != EntryType::SymbolicLink) return stopped(refused);
      SysResult read = platform_.readLinkAt(current, name, target);
      if (read.failed()) return stopped(read.error);
      // A link's text never changes, so the same link before and after the
      // read is the owner of the text read; a link renamed over it
      // meanwhile is asked again.
      FileInfo after;
      looked = platform_.lstatAt(current, name, after);
      if (looked.failed()) return stopped(looked.error);
      if (after.device == link.device && after.inode == link.inode && after.owner == link.owner) break;
    }
    int led = open(current, target);
    if (led < 0) return -1;
    FileInfo directory;
    SysResult examined = platform_.fstat(led, directory);
    if (!examined.failed() && (link.owner == 0 || link.owner == directory.owner)) return led;
    (void)platform_.close(led);
    if (examined.failed()) return stopped(examined.error);
    reason_ = "a link of uid " + std::to_string(link.owner) + " leads to a directory of uid " +
              std::to_string(directory.owner);
    return -1;
  }

  int stopped(int error) {
    reason_ = errorText(error);
    return -1;
  }

  Platform& platform_;
  int linksLeft_ = kMostLinks;
  std::string reason_;
};

}  // namespace

std::optional<std::string> enterThroughCheckedLinks(Platform& platform, const std::string& path) {
  CheckedWalk walk(platform);
  int fd = walk.open(AT_FDCWD, path);
  if (fd < 0) return walk.reason();
  SysResult entered = platform.changeDirectoryTo(fd);
  (void)platform.close(fd);
  if (entered.failed()) return errorText(entered.error);
  return std::nullopt;
}

}  // namespace nightjob
