#pragma once

#include "files/entered_directory.h"
#include "platform/platform.h"

namespace nightjob {

// Root on a FUSE file system that another user mounted refuses (its owners
// are whatever that user says), as it does where the mount table cannot
// tell who mounted it. Root in a directory of another user first gives each of daily2.fil,
// limit.fil, user.maz and user.bak that root owns (a regular file with one
// link, never reached through a link) to the directory's owner and group,
// then takes the identity of the owner's account (its groups, its own
// group, its uid), so the run acts with that user's rights and what it
// creates belongs to the game, and the directory holds the shell command as
// relayed, in the owner's environment. An owner that no account has is refused
// before anything is touched. Root in a root-owned directory that group or
// others may write refuses. Any other user, and root in a directory that
// only root may write, go on as they are. With RootsFiles::Kept (--list,
// which changes nothing) no owner is changed: the identity alone is taken,
// and no command is held. Each refusal refuses the start (exit status 1).
enum class RootsFiles { HandedOver, Kept };
void takeDirectoryOwnersIdentity(Platform& platform, EnteredDirectory& directory, RootsFiles rootsFiles);

}  // namespace nightjob
