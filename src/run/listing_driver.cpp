#include "run/listing_driver.h"

#include <optional>

#include "run/failure_catch.h"
#include "run/listing_json.h"
#include "run/listing_text.h"
#include "run/roster_listing.h"
#include "run/services.h"
#include "run/standard_error.h"
#include "run/start_refusal.h"
#include "run/startup.h"
#include "text/stream_console.h"
#include "text/utf8_locale.h"

namespace nightjob {

int rosterListingRun(Platform& platform, const std::string& directory, bool json) {
  nameTheDirectoryAs(directory);
  WorkingDirectory working;
  if (std::optional<StartRefusal> refusal = startListing(platform, directory, working)) {
    return refuseToStart(platform, *refusal);
  }
  // Never written to: the listing has no console lines.
  StreamConsole console(platform);
  GameDirectory game(platform);
  game.adopt(OpenFile(platform, working.fd), {});
  Services services(game, console);
  // The lines are worked out (status 0) before the lock is released.
  std::string lines;
  int ended = endingAtFailure(
      [&] {
        RunState state;
        RosterListing listing = rosterListing(state, services);
        lines = json ? listingJson(listing) : listingText(listing, localeIsUtf8(platform));
        return 0;
      },
      [&](const RunFailure& failure) { return listingFailureEnd(services, failure); });
  if (ended != 0) return ended;
  game.close();
  return writeStandardOutput(platform, lines, 0);
}

}  // namespace nightjob
