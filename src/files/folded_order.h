#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nightjob {

// Sorts `offsets`, each the start of a NUL-terminated name in `names`, by
// the names with ASCII letters folded, and names that fold alike bytewise,
// so that case variants sit together, the smallest first. Time grows with
// the bytes that tell the names apart, not with comparisons of whole names.
void sortByFoldedName(std::vector<std::uint32_t>& offsets, const std::string& names);

}  // namespace nightjob
