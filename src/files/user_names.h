#pragma once

#include <sys/types.h>

#include <string>

#include "platform/platform.h"

namespace nightjob {

// A user id for a line the operator reads: "uid 999 (maze)" with the name
// of the account that has it, or "uid 999" when `name` is empty.
std::string userNamed(uid_t user, const std::string& name);

// The same, with the name of the account looked up; "uid 999" when no
// account has that id or the lookup fails.
std::string userText(Platform& platform, uid_t user);

}  // namespace nightjob
