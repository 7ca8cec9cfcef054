#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "failure/run_failure.h"

namespace nightjob {

// One 30-byte slot of user.maz.
struct RosterRecord {
  static constexpr std::size_t kSize = 30;

  std::array<char, kSize> bytes{};

  std::span<char> name() { return std::span(bytes).first(20); }
  std::span<const char> name() const { return std::span(bytes).first(20); }
  std::span<char> lastOn() { return std::span(bytes).subspan(20, 10); }
  std::span<const char> lastOn() const { return std::span(bytes).subspan(20, 10); }
};

inline constexpr int kSlotCount = 50;
inline constexpr std::string_view kVacantPrefix = "None";
inline constexpr long long kRosterBytes = kSlotCount * static_cast<long long>(RosterRecord::kSize);

// Whether the slot is vacant: its name begins with "None", byte for byte.
bool isVacant(const RosterRecord& record);

// "Input past end of file" for a roster of fewer bytes than its 50 slots:
// the run only ever writes whole rosters, so a shorter one is damaged.
void requireWholeRoster(long long bytes, const std::string& name, const CallSite& site = CallSite::current());

}  // namespace nightjob
