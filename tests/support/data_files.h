#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nightjob::testing {

// The 20-byte name field of a roster slot: the name cut or padded with blanks.
std::string rosterName(std::string_view name);

// One 30-byte roster slot: the name padded with blanks to 20 bytes, then
// the 10-byte last-on field, both taken as given.
std::string rosterRecord(std::string_view name, std::string_view lastOn);

// The 20-byte vacant name followed by a date.
std::string vacantRecord(std::string_view lastOn);

// A roster of `records`, completed with vacant slots dated `fillDate` up to
// 50 slots when `fillDate` is not empty.
std::string roster(const std::vector<std::string>& records, std::string_view fillDate = "01-01-1996");

// A roster of 50 slots with these records in their slots (numbered from 1)
// and vacant ones dated `vacantDate` in all others.
std::string rosterOfSlots(const std::map<int, std::string>& records, std::string_view vacantDate);

// A daily2.fil of the date line and four numbers as their print forms.
std::string dailyFile(std::string_view dateLine, std::string_view carried, std::string_view well, std::string_view pit,
                      std::string_view merchant);

// The six lines of the re-roll report, parsed from the start of the output.
struct Reroll {
  std::string oldMerchant, newMerchant, oldWell, newWell, oldPit, newPit;
  std::string rest;  // the output after the report
};
Reroll parseReroll(const std::string& out);

}  // namespace nightjob::testing
