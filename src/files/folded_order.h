#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nightjob {

// Sorts `offsets`, each the start of a NUL-terminated name in `names`, by
// the names with ASCII letters folded, and names that fold alike bytewise,
// so that case variants sit together, the smallest first; the names agree,
// folded, in their first `depth` bytes. Time grows with the bytes that tell
// the names apart, not with comparisons of whole names.
void sortByFoldedName(std::span<std::uint32_t> offsets, const std::string& names, std::size_t depth = 0);

// Puts `offsets` in order of their names' first folded byte alone, so that
// each bucket can be sorted when it is first needed; where the names of
// each byte begin, and their end at 256.
std::array<std::size_t, 257> bucketByFirstFoldedByte(std::span<std::uint32_t> offsets, const std::string& names);

}  // namespace nightjob
