#include "run/listing_driver.h"

#include <optional>

#include "run/failure_catch.h"
#include "run/listing_json.h"
#include "run/listing_text.h"
#include "run/refusal_end.h"
#include "run/roster_listing.h"
#include "run/services.h"
#include "run/startup.h"
#include "text/standard_error.h"
#include "text/utf8_locale.h"

namespace nightjob {

int rosterListingRun(Platform& platform, const std::string& directory, bool json) {
  nameTheDirectoryAs(directory);
  std::optional<FileServices> services;
  // The lines are worked out (status 0) before the lock is released.
  std::string lines;
  int ended = endingAtFailure(
      [&] {
        EnteredDirectory working = startListing(platform, directory);
        services.emplace(platform);
        services->workingDirectory = std::move(working);
        RunState state;
        RosterListing listing = rosterListing(state, *services);
        lines = json ? listingJson(listing) : listingText(listing, localeIsUtf8(platform));
        return 0;
      },
      [&](const RunFailure& failure) {
        if (!services || failure.refusesStart()) return refusalEnd(platform, failure);
        return listingFailureEnd(*services, failure);
      });
  if (ended != 0) return ended;
  services->workingDirectory.close();
  return writeStandardOutput(platform, lines, 0);
}

}  // namespace nightjob
