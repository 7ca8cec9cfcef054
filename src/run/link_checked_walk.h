#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace nightjob {

// Root's way into -C's directory. A shell's cd, and chdir(2), follow every
// symbolic link along the path, so a user who may rename an entry on the way
// could send root into root's own directories or into another user's. Here
// `path` is entered one entry at a time from "/" or the current directory,
// each opened without following a link; a link met on the way is followed
// only when root owns it or its owner also owns the directory it leads to,
// each link of a chain on its own, its text walked the same way. Gives the
// reason when it cannot be entered: the system's text of the refused call
// (as chdir would give it), or "a link of uid U (NAME) leads to a
// directory of uid V (NAME)", each with its account's name where one has
// that uid; nothing is touched then.
std::optional<std::string> enterThroughCheckedLinks(Platform& platform, const std::string& path);

}  // namespace nightjob
