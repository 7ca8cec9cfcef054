/*
 * Builds the listing's JSON text by joining strings in memory, without reading files or writing
 * output. listingJson writes the top-level keys and has slotObject write each slot, while
 * nameArray and isoDateOrNull serve both levels. The counts are taken from the same listing as the
 * arrays, so "occupied" agrees with the length of "slots".
 */
#include "run/listing_json.h"

#include <optional>
#include <string_view>
#include <vector>

#include "text/iso_date.h"
#include "text/json_text.h"

namespace nightjob {
namespace {

// The version of the document's form, which a reader checks before it
// trusts what a key means.
constexpr int kFormat = 1;

// The names as a JSON array.
std::string nameArray(const std::vector<std::string>& names) {
  std::string array;
  // An empty `array` marks the first name. This holds even for an empty name, since its JSON
  // string still has two quotes. Names a and b give ["a", "b"], no names give [].
  for (const std::string& name : names) array += (array.empty() ? "" : ", ") + jsonGlyphString(name);
  return "[" + array + "]";
}

// A stored date as YYYY-MM-DD, or null where it is no real date.
std::string isoDateOrNull(std::string_view stored) {
  std::optional<std::string> iso = isoDate(stored);
  return iso ? jsonUtf8String(*iso) : "null";
}

// The date goes out twice, as stored and as ISO, so a date that turns into null can still be read
// in "last_on". "days" is negative for a date after today.
std::string slotObject(const ListedSlot& slot) {
  return "{\"slot\": " + std::to_string(slot.slot) + ", \"name\": " + jsonGlyphString(slot.name) +
         ", \"last_on\": " + jsonGlyphString(slot.lastOn) + ", \"last_on_iso\": " + isoDateOrNull(slot.lastOn) +
         ", \"days\": " + jsonNumber(slot.figure) + ", \"removed_by_next_run\": " + (slot.removed ? "true" : "false") +
         ", \"days_left\": " + jsonNumber(slot.daysLeft) + ", \"player_files\": " + nameArray(slot.playerFiles) + "}";
}

}  // namespace

std::string listingJson(const RosterListing& listing) {
  std::string json =
      "{\n  \"format\": " + std::to_string(kFormat) + ",\n  \"directory\": " + jsonUtf8String(listing.directory) +
      ",\n  \"today\": " + jsonGlyphString(listing.today) + ",\n  \"today_iso\": " + isoDateOrNull(listing.today) +
      ",\n  \"limit\": " + jsonNumber(listing.limit) + ",\n  \"slots\": [";
  // The comma belongs to the separator before a slot, so none follows the last one, which JSON
  // would not allow.
  const char* separator = "\n    ";
  for (const ListedSlot& slot : listing.slots) {
    json += separator + slotObject(slot);
    separator = ",\n    ";
  }
  // Without slots the array closes on its own line as [].
  json += listing.slots.empty() ? "]" : "\n  ]";
  return json + ",\n  \"unclaimed_files\": " + nameArray(listing.unclaimedFiles) +
         ",\n  \"occupied\": " + std::to_string(listing.slots.size()) +
         ",\n  \"vacant\": " + std::to_string(listing.vacant()) +
         ",\n  \"removed_by_next_run\": " + std::to_string(listing.removed()) + "\n}\n";
}

}  // namespace nightjob
