/*
 * Builds the roster listing as text or JSON and writes it to standard output at the end. Because
 * it is gathered in `lines` first, a failure on the way ends the run through the failure branch
 * with no part of the listing written.
 */
#include "run/listing_driver.h"

#include <optional>

#include "run/failure_catch.h"
#include "run/listing_json.h"
#include "run/listing_text.h"
#include "run/roster_listing.h"
#include "run/services.h"
#include "run/startup.h"
#include "text/refusal_end.h"
#include "text/standard_error.h"
#include "text/utf8_locale.h"

namespace nightjob {

int rosterListingRun(GameDirectory& game, const std::string& directory, bool json) {
  nameTheDirectoryAs(directory);
  Platform& platform = game.platform();
  std::optional<FileServices> services;
  // The lines are worked out (status 0) before the lock is released.
  std::string lines;
  int ended = endingAtFailure(
      [&] {
        startListing(game, directory);
        services.emplace(game);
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
  // Closed before the writing, so a slow reader of the output does not keep the directory locked.
  game.close();
  return writeStandardOutput(platform, lines, 0);
}

}  // namespace nightjob
