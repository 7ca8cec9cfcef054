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
  if (presenceProbe(directory, join(firstMaze, nul)) == 0) each(join(number, "_*.*"), firstMaze);
  Text playerFile = join(number, ".plr");
  if (presenceProbe(directory, join(playerFile, nul)) == 0) each(playerFile, playerFile);
}

std::vector<std::string> unclaimedPlayerFiles(Directory& directory, const std::vector<float>& vacantSlots) {
  std::vector<std::string> names;
  for (float slot : vacantSlots) {
    std::size_t first = names.size();
    Text number = slotText(slot);
    for (const Text& pattern : {join(number, "_*.*"), join(number, ".plr")}) {
      CallSite site = CallSite::current();
      for (const DirectoryEntry& entry : directory.matching(directory.resolve(pattern, true, site), site)) {
        names.push_back(entry.name);
      }
    }
    std::sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end(), foldedOrderLess);
  }
  return names;
}

}  // namespace nightjob
