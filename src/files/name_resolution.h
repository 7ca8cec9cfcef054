#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "failure/run_failure.h"

namespace nightjob {

// A run name after name resolution: the directory part (empty for the
// current directory, "." and ".." components folded away) and the last
// component as written.
struct ResolvedName {
  std::string directory;
  std::string last;

  // The path to hand the system.
  std::string path() const;
};

// What name resolution makes of a run name: the name resolved, or, when
// `resolved` is empty, the failure that refuses it.
struct NameResolution {
  std::optional<ResolvedName> resolved;
  FailureNumber refusal = FailureNumber::BadFileName;
};

// Resolves a run name. It is refused with "Bad file name or number" when
// empty, "Device unavailable" for a drive prefix (there are no drives),
// "Bad file name" for a control character, a double quote or one of
// + , : ; < = > [ ] |, a component that begins with a dot other than . and
// .., a climb above the root, an empty component, or a wildcard where none
// is allowed (wildcards are allowed only in the last component, and only
// when `patternAllowed`).
NameResolution resolveName(std::string_view name, bool patternAllowed);

// Splits a path the run handed the system back into directory and name.
ResolvedName splitPath(std::string_view path);

// True when the name holds a wildcard, * or ?.
bool isPattern(std::string_view name);

// True for a name the platform counts as hidden: it begins with a dot.
inline bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

}  // namespace nightjob
