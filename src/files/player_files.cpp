/*
 * Works out which files in the directory belong to a player slot. One walk probes for a slot's
 * first maze and its .plr file and hands the patterns to a callback; the listing for a freed slot
 * gathers its names through that walk, so it follows the same probes. The listing for vacant slots
 * builds the same patterns itself and probes for nothing.
 */
#include "files/player_files.h"

#include <algorithm>
#include <cstddef>

#include "failure/run_failure.h"
#include "files/letter_case.h"
#include "files/presence_probe.h"
#include "text/number_form.h"

namespace nightjob {

void forPlayerFilePatterns(Directory& directory, float slot,
                           const std::function<void(const Text& pattern, const Text& probed)>& each) {
  Text number = slotText(slot);
  Text nul = characterOf(0);
  Text firstMaze = join(number, "_1.maz");
  // The zero byte is joined on for the probe alone, which reads up to it; `each` gets the name
  // without it.
  if (presenceProbe(directory, join(firstMaze, nul)) == 0) each(join(number, "_*.*"), firstMaze);
  Text playerFile = join(number, ".plr");
  if (presenceProbe(directory, join(playerFile, nul)) == 0) each(playerFile, playerFile);
}

namespace {

// Adds the names of the entries `pattern` matches, in directory order.
void addMatches(Directory& directory, const Text& pattern, std::vector<std::string>& names) {
  CallSite site = CallSite::current();
  for (const DirectoryEntry& entry : directory.matching(directory.resolve(pattern, true, site), site)) {
    names.push_back(entry.name);
  }
}

// Sorts the names from `first` on without regard to case.
void sortFrom(std::vector<std::string>& names, std::size_t first) {
  std::sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end(), foldedOrderLess);
}

}  // namespace

std::vector<std::string> playerFilesOf(Directory& directory, float slot) {
  std::vector<std::string> names;
  forPlayerFilePatterns(directory, slot,
                        [&](const Text& pattern, const Text& /*probed*/) { addMatches(directory, pattern, names); });
  sortFrom(names, 0);
  return names;
}

std::vector<std::string> unclaimedPlayerFiles(Directory& directory, const std::vector<float>& vacantSlots) {
  std::vector<std::string> names;
  for (float slot : vacantSlots) {
    // Where this slot's names begin: after 4 names from earlier slots the sort starts at index 4,
    // so the slot order stays.
    std::size_t first = names.size();
    Text number = slotText(slot);
    for (const Text& pattern : {join(number, "_*.*"), join(number, ".plr")}) addMatches(directory, pattern, names);
    sortFrom(names, first);
  }
  return names;
}

}  // namespace nightjob
