#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "files/file_channel.h"
#include "platform/platform.h"

namespace nightjob {

// Deletes every ordinary file that the name or DOS wildcard pattern matches,
// in directory order, except that the entry the plain name `last` finds
// (when one of the matches) goes after all the others, and `beforeLast` is
// called just before it when anything was deleted before it. "File not
// found" when nothing may be deleted, "File already open" for the file open
// on the channel, "Path/File access error" at a read-only match; a failure
// leaves the later matches in place.
void patternDelete(Platform& platform, Directory& directory, const FileChannel& channel, std::string_view pattern,
                   std::string_view last = {}, const std::function<void()>& beforeLast = {},
                   const CallSite& site = CallSite::current());

// The checks a plain-name delete makes, without deleting: the entry that
// would be deleted. The name checks of name resolution, "File not found"
// when no ordinary file of that name is there, "File already open" for the
// file open on the channel, "Path/File access error" when it is read-only.
DirectoryEntry deletableEntry(Directory& directory, const FileChannel& channel, std::string_view name,
                              const CallSite& site = CallSite::current());

}  // namespace nightjob
