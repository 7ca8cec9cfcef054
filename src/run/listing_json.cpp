/*
 * Joins the JSON text piece by piece in a fixed order of keys: slotObject makes the object of one
 * slot, and listingJson sets these objects between the leading fields and the counts. Text values
 * go through the JSON string helpers, which add the quotes, so none are written around them here.
 */
#include "run/listing_json.h"

#include "text/json_text.h"

namespace nightjob {
namespace {

std::string slotObject(const ListedSlot& slot) {
  std::string files;
  // A written name holds at least its quotes, so files is empty only before the first one; a slot
  // without files gives [].
  for (const std::string& name : slot.playerFiles) files += (files.empty() ? "" : ", ") + jsonGlyphString(name);
  return "{\"slot\": " + std::to_string(slot.slot) + ", \"name\": " + jsonGlyphString(slot.name) +
         ", \"last_on\": " + jsonGlyphString(slot.lastOn) + ", \"days\": " + jsonNumber(slot.figure) +
         ", \"removed_by_next_run\": " + (slot.removed ? "true" : "false") +
         ", \"days_left\": " + jsonNumber(slot.daysLeft) + ", \"player_files\": [" + files + "]}";
}

}  // namespace

std::string listingJson(const RosterListing& listing) {
  std::string json = "{\n  \"directory\": " + jsonUtf8String(listing.directory) +
                     ",\n  \"today\": " + jsonGlyphString(listing.today) +
                     ",\n  \"limit\": " + jsonNumber(listing.limit) + ",\n  \"slots\": [";
  // Goes before each object, not after it, so no comma follows the last one.
  const char* separator = "\n    ";
  for (const ListedSlot& slot : listing.slots) {
    json += separator + slotObject(slot);
    separator = ",\n    ";
  }
  json += listing.slots.empty() ? "]" : "\n  ]";
  return json + ",\n  \"occupied\": " + std::to_string(listing.slots.size()) +
         ",\n  \"vacant\": " + std::to_string(listing.vacant()) +
         ",\n  \"removed_by_next_run\": " + std::to_string(listing.removed()) + "\n}\n";
}

}  // namespace nightjob
