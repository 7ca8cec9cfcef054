/*
 * Tells vacant slots from taken ones and rejects a roster too short to hold all its slots.
 */
#include "files/roster_record.h"

#include "text/texts.h"

namespace nightjob {

bool isVacant(const RosterRecord& record) { return firstCharacters(fieldAsText(record.name()), 4) == kVacantPrefix; }

void requireWholeRoster(long long bytes, const std::string& name, const CallSite& site) {
  // 50 slots of 30 bytes make 1500, so 1499 raises.
  if (bytes >= kRosterBytes) return;
  raiseFailure(
      FailureNumber::InputPastEndOfFile, site,
      {name, std::to_string(bytes) + " bytes, shorter than a whole roster (" + std::to_string(kRosterBytes) + ")"});
}

}  // namespace nightjob
