/*
 * Collects what a dry run would remove and writes it to the console. A removal has to be noted
 * before its listing is shown, because the listing is attached to the newest removal noted.
 * Whether the console is a screen decides the padding, the way names are escaped in a UTF-8
 * locale, and whether the end replays the removals.
 */
#include "files/dry_run_lines.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "files/removal_line.h"
#include "text/escaped_bytes.h"
#include "text/utf8_locale.h"

namespace nightjob {
namespace {

// A file name as --list writes it. The screen draws a byte from 80 to FF
// as its glyph itself, as --list writes it in a UTF-8 locale.
std::string shownName(std::string_view name, bool screen, bool utf8) {
  if (!utf8) return escapedBytes(name);
  return screen ? escapedControls(name) : glyphsOrEscapes(name);
}

}  // namespace

void DryRunLines::noteRemoval(const RosterRecord& record, float figure) { removals_.push_back({record, figure, {}}); }

void DryRunLines::showWouldDelete(Platform& platform, Console& console, DryRunRecord& record) {
  bool screen = findConsoleAttachment(platform).output;
  bool utf8 = localeIsUtf8(platform);
  std::string line = "  would delete:";
  if (record.deletedNames.empty()) line += " no player files";
  for (const std::string& name : record.deletedNames) line += " " + shownName(name, screen, utf8);
  record.deletedNames.clear();
  // Stored before the padding below, so the replay shows the bare line; with no removal noted yet,
  // the line is shown but not kept.
  if (!removals_.empty()) removals_.back().listing = line;
  if (screen) {
    std::size_t length = line.size();
    // After a 40-byte listing, a 30-byte one gets 10 blanks; the maximum stays 40, since `length`
    // was taken before padding.
    if (length < longestListing_) line.resize(longestListing_, ' ');
    longestListing_ = std::max(longestListing_, length);
  }
  console.writeTextLine(line);
}

void DryRunLines::noteUnclaimed(std::vector<std::string> names) { unclaimed_ = std::move(names); }

void DryRunLines::showEnd(Platform& platform, Console& console) {
  bool screen = findConsoleAttachment(platform).output;
  if (screen) {
    for (const Removal& removal : removals_) {
      writeRemovalLine(console, removal.record, removal.figure);
      console.writeTextLine(removal.listing);
    }
  }
  if (!unclaimed_.empty()) {
    bool utf8 = localeIsUtf8(platform);
    std::string line = "Unclaimed player files, kept:";
    for (const std::string& name : unclaimed_) line += " " + shownName(name, screen, utf8);
    console.writeTextLine(line);
  }
  console.writeTextLine("Dry run: nothing was changed.");
}

}  // namespace nightjob
