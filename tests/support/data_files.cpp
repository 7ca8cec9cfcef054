/*
 * Builds the bytes of the game's data files for tests and reads back the re-roll report. Roster
 * slots are fixed at 30 bytes and put together without separators, so a slot's place in the file
 * follows from its number alone. The daily file and the report share one print form for numbers: a
 * sign position, the digits and a blank.
 */
#include "data_files.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace nightjob::testing {

std::string rosterName(std::string_view name) {
  std::string field(name.substr(0, 20));
  field.resize(20, ' ');
  return field;
}

std::string rosterRecord(std::string_view name, std::string_view lastOn) {
  std::string record = rosterName(name);
  record.append(lastOn.substr(0, 10));
  // Pads a last-on text shorter than 10 bytes, so that the slots after it do not shift.
  record.resize(30, ' ');
  return record;
}

std::string vacantRecord(std::string_view lastOn) { return rosterRecord("None", lastOn); }

std::string roster(const std::vector<std::string>& records, std::string_view fillDate) {
  std::string bytes;
  for (const std::string& record : records) bytes += record;
  if (!fillDate.empty()) {
    // Two records are followed by 48 vacant slots; 50 or more by none.
    for (std::size_t slot = records.size(); slot < 50; ++slot) bytes += vacantRecord(fillDate);
  }
  return bytes;
}

std::string rosterOfSlots(const std::map<int, std::string>& records, std::string_view vacantDate) {
  std::string bytes;
  for (int slot = 1; slot <= 50; ++slot) {
    auto record = records.find(slot);
    // Records numbered outside 1 to 50 are never looked up and so left out.
    bytes += record == records.end() ? vacantRecord(vacantDate) : record->second;
  }
  return bytes;
}

std::string dailyFile(std::string_view dateLine, std::string_view carried, std::string_view well, std::string_view pit,
                      std::string_view merchant) {
  std::string bytes(dateLine);
  bytes += "\r\n";
  for (std::string_view number : {carried, well, pit, merchant}) {
    bytes += " ";
    bytes += number;
    bytes += " \r\n";
  }
  return bytes;
}

Reroll parseReroll(const std::string& out) {
  Reroll reroll;
  std::string* fields[] = {&reroll.oldMerchant, &reroll.newMerchant, &reroll.oldWell,
                           &reroll.newWell,     &reroll.oldPit,      &reroll.newPit};
  const char* labels[] = {"old merchant:", "new mer:", "old well:", "new well:", "old pit:", "new pit:"};
  std::size_t at = 0;
  for (int line = 0; line < 6; ++line) {
    std::string_view label = labels[line];
    std::size_t end = out.find("\r\n", at);
    // The labels must come in this order, each at the start of its line; a mismatch fails the test
    // and returns the fields read so far.
    if (out.compare(at, label.size(), label) != 0 || end == std::string::npos) {
      ADD_FAILURE() << "no re-roll line " << label << " in:\n" << out;
      return reroll;
    }
    // The print form: the sign position, the digits, one trailing blank.
    std::string form = out.substr(at + label.size(), end - at - label.size());
    EXPECT_GE(form.size(), 3u) << form;
    EXPECT_EQ(form.back(), ' ') << form;
    *fields[line] = form.substr(1, form.size() - 2);
    // The sign position is cut off above, so a minus is put back: " 15 " gives "15" and "-3 "
    // gives "-3".
    if (form[0] == '-') *fields[line] = "-" + *fields[line];
    at = end + 2;
  }
  reroll.rest = out.substr(at);
  return reroll;
}

}  // namespace nightjob::testing
