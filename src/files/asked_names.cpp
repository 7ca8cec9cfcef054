#include "files/asked_names.h"

#include <algorithm>
#include <cstddef>

#include "files/letter_case.h"
#include "files/roster_record.h"
#include "files/run_files.h"

namespace nightjob {
namespace {

// The slot's pattern N_*.* matches every name whose base begins with "N_",
// and so every name that does (a name's base runs to its last dot).
constexpr char kPatternMark = '_';
constexpr std::string_view kFoldedPlayerFile = ".PLR";

// The slot number a name begins with, as a slot is written (no sign, no
// leading zero), and how many digits it takes; 0 digits when none.
struct LeadingSlot {
  int number = 0;
  std::size_t digits = 0;
};

LeadingSlot leadingSlotOf(std::string_view name) {
  LeadingSlot slot;
  if (name.empty() || name.front() == '0') return slot;
  while (slot.digits < name.size() && name[slot.digits] >= '0' && name[slot.digits] <= '9' &&
         slot.number <= kSlotCount) {
    slot.number = slot.number * 10 + (name[slot.digits] - '0');
    ++slot.digits;
  }
  return slot;
}

}  // namespace

bool runMayAskFor(std::string_view name) {
  if (std::any_of(kDataFiles.begin(), kDataFiles.end(),
                  [&](std::string_view dataFile) { return compareBothFolded(name, dataFile) == 0; })) {
    return true;
  }
  LeadingSlot slot = leadingSlotOf(name);
  if (slot.digits == 0 || slot.number > kSlotCount) return false;
  std::string_view rest = name.substr(slot.digits);
  return rest.starts_with(kPatternMark) || compareFolded(rest, kFoldedPlayerFile) == 0;
}

}  // namespace nightjob
