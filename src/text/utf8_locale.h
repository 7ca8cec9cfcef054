#pragma once

#include "platform/platform.h"

namespace nightjob {

// True when the locale of the character set (LC_ALL, else LC_CTYPE, else
// LANG, the first that is set and not empty) names UTF-8.
bool localeIsUtf8(Platform& platform);

}  // namespace nightjob
