/*
 * Lays the listing out as a table in two passes. listingText first turns the header and each slot
 * into a Row of finished cells, then measures every cell, and only then has lineOf pad and join
 * them, because a column's width is known only after the last row. Widths come from shownWidth on
 * the text as it will be displayed, so escaping has to happen in rowOf, before measuring. The
 * totals and the unclaimed files follow outside the columns.
 */
#include "run/listing_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/escaped_bytes.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

// The enumerators index Row, kHeader and the widths, so the cells in rowOf and the titles in
// kHeader must keep this order. kColumns stays last, as it is the count.
enum Column { kSlot, kName, kLastOn, kDays, kNextRun, kPlayerFiles, kColumns };
using Row = std::array<std::string, kColumns>;

constexpr std::string_view kColumnGap = "  ";
constexpr std::array<std::string_view, kColumns> kHeader = {"slot", "name",     "last on",
                                                            "days", "next run", "player files"};

bool rightAligned(int column) { return column == kSlot || column == kDays; }

// A number as the run writes it, without the blank of a sign position.
std::string plainNumber(float value) {
  std::string text = numberText(value);
  // A number that is not negative starts with a blank: " 12" becomes "12", while "-3" stays.
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

// Exactly at the limit a slot is not freed for its distance from today, so "0 days left" can
// appear.
std::string daysLeftText(float days) { return plainNumber(days) + (days == 1 ? " day left" : " days left"); }

std::string shown(std::string_view bytes, bool utf8) { return utf8 ? glyphsOrEscapes(bytes) : escapedBytes(bytes); }

// The names as shown, one blank between them.
std::string shownNames(const std::vector<std::string>& names, bool utf8) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + shown(name, utf8);
  return text;
}

Row rowOf(const ListedSlot& slot, bool utf8) {
  // Hides the function of the same name to save passing `utf8`. The call inside needs nightjob::,
  // or it would name the lambda itself.
  auto shown = [utf8](std::string_view bytes) { return nightjob::shown(bytes, utf8); };
  return Row{std::to_string(slot.slot),
             shown(slot.name),
             shown(slot.lastOn),
             plainNumber(slot.figure),
             slot.removed ? "removed by the next run" : daysLeftText(slot.daysLeft),
             shownNames(slot.playerFiles, utf8)};
}

// The cells up to the last one that is not empty, each padded to its
// column's width but the last, which is left-aligned.
std::string lineOf(const Row& row, const std::array<std::size_t, kColumns>& widths) {
  // A slot without player files ends at "next run", so its line gets no gap for an empty cell.
  int last = kColumns - 1;
  while (last > 0 && row[last].empty()) --last;
  std::string line;
  for (int column = 0; column <= last; ++column) {
    if (column > 0) line += kColumnGap;
    // The subtraction cannot wrap below zero, because the widths were taken from these same rows.
    // A width of 7 and a cell of 4 give 3 blanks.
    std::string padding(column == last && !rightAligned(column) ? 0 : widths[column] - shownWidth(row[column]), ' ');
    line += rightAligned(column) ? padding + row[column] : row[column] + padding;
  }
  return line + "\n";
}

}  // namespace

std::string listingText(const RosterListing& listing, bool utf8) {
  // Row 0 is the header and is measured like the others, so "slot" keeps its column at least 4
  // wide.
  std::vector<Row> rows(1);
  std::copy(kHeader.begin(), kHeader.end(), rows[0].begin());
  for (const ListedSlot& slot : listing.slots) rows.push_back(rowOf(slot, utf8));
  std::array<std::size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (int column = 0; column < kColumns; ++column) {
      widths[column] = std::max(widths[column], shownWidth(row[column]));
    }
  }
  std::string lines;
  for (const Row& row : rows) lines += lineOf(row, widths);
  lines += "occupied: " + std::to_string(listing.slots.size()) + ", vacant: " + std::to_string(listing.vacant()) +
           ", limit: " + plainNumber(listing.limit) +
           ", removed by the next run: " + std::to_string(listing.removed()) + "\n";
  if (!listing.unclaimedFiles.empty()) {
    lines += "unclaimed player files: " + shownNames(listing.unclaimedFiles, utf8) + "\n";
  }
  return lines;
}

}  // namespace nightjob
