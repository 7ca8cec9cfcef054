#pragma once

#include <string>

#include "platform/platform.h"

namespace nightjob {

// Root's way into -C's directory. A shell's cd, and chdir(2), follow every
// symbolic link along the path, so a user who may rename an entry on the way
// could send root into root's own directories or into another user's. Here
// `path` is entered one entry at a time from "/" or the current directory,
// each opened without following a link; a link met on the way is followed
// only when it is root's own (root owns it, it has one link and it sits in
// a directory that only root may write) or when its owner, not root, also
// owns the directory it leads to; each link of a chain is judged on its
// own, its text walked the same way. A link on a FUSE file system that a
// user mounted is that user's, whatever owner it shows. When it cannot be
// entered, refuses the start with "PATH: REASON" and the exit status of
// a usage error, nothing touched: the system's text of the refused call
// (as chdir would give it), "a link of uid U (NAME) leads to a directory
// of uid V (NAME)", each uid with its account's name where one has it, or
// why the user who mounted a link's FUSE file system cannot be told (see
// ownersWordOf).
void enterThroughCheckedLinks(Platform& platform, const std::string& path);

// Makes `path` (-C's directory) the current directory; nothing to do when
// it is empty. Root enters it through checked links only, any other user
// by chdir. Refuses the start with "PATH: REASON" and the exit status 2
// when it cannot be entered.
void enterDirectory(Platform& platform, const std::string& path);

}  // namespace nightjob
