#pragma once

#include <string_view>

namespace nightjob {

// Matches a name against a DOS wildcard pattern. Base name and extension
// (what follows the last dot; none without a dot) are matched separately:
// `*` stands for the rest of its part, `?` for any one character or, past
// the end of the name's part, for none; ASCII letters match without regard
// to case. Names are matched as they are, never shortened to 8.3.
bool dosWildcardMatch(std::string_view pattern, std::string_view name);

// The start that every name matching `pattern` shares, as written in the
// pattern (letters unfolded): what comes before its first wildcard, and
// never its last dot or anything after it, since a name without an
// extension can match an extension pattern.
std::string_view literalPrefix(std::string_view pattern);

}  // namespace nightjob
