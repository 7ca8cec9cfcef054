#include "files/fuse_mount.h"

#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "platform/refusal.h"

namespace nightjob {
namespace {

// The pieces of `text` between the `separator`s.
std::vector<std::string_view> piecesOf(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find(separator, at);
    if (end == std::string_view::npos) end = text.size();
    pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

bool isFuse(std::string_view type) { return type == "fuse" || type == "fuseblk" || type.starts_with("fuse."); }

// The number of the option user_id=N among the comma-separated `options`.
std::optional<uid_t> userOption(std::string_view options) {
  constexpr std::string_view kUser = "user_id=";
  for (std::string_view option : piecesOf(options, ',')) {
    if (!option.starts_with(kUser)) continue;
    option.remove_prefix(kUser.size());
    uid_t user = 0;
    auto [stop, error] = std::from_chars(option.data(), option.data() + option.size(), user);
    if (error != std::errc() || stop != option.data() + option.size() || option.empty()) return std::nullopt;
    return user;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uid_t> fuseMountingUser(std::string_view table, dev_t device) {
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  for (std::string_view line : piecesOf(table, '\n')) {
    // A space in a path or a name is written as \040, so it splits none.
    std::vector<std::string_view> fields = piecesOf(line, ' ');
    if (fields.size() < 3 || fields[2] != wanted) continue;
    // ID, parent, device, root, mount point, options, optional fields up
    // to "-", then the type, the source and the file system's options.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 3 >= fields.size()) continue;
    if (isFuse(fields[separator + 1])) return userOption(fields[separator + 3]);
  }
  return std::nullopt;
}

std::optional<uid_t> ownersWordOf(Platform& platform, int fd, dev_t device, std::string& unknown) {
  SysResult fuse = platform.onFuseFileSystem(fd);
  if (fuse.failed()) {
    unknown = "its file system cannot be told (" + errorText(fuse.error) + ")";
    return std::nullopt;
  }
  if (fuse.value == 0) return 0;
  std::string table;
  SysResult read = platform.readMountTable(table);
  std::optional<uid_t> user;
  if (!read.failed()) user = fuseMountingUser(table, device);
  if (!user) {
    std::string reason = read.error == EFBIG ? "more than " + std::to_string(kMostMountTableBytes) + " bytes"
                         : read.failed()     ? errorText(read.error)
                                             : "no line of its device names a user";
    unknown = "on a FUSE file system whose mount /proc/self/mountinfo does not tell (" + reason + ")";
  }
  return user;
}

}  // namespace nightjob
