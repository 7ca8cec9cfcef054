#include "text/number_form.h"

#include <cstdio>

namespace nightjob {

// Placeholder until the exact rounding rules are in.
std::string printForm(float value) { return numberText(value) + " "; }

std::string numberText(float value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%s%g", value < 0 ? "-" : " ", value < 0 ? -value : value);
  return digits;
}

std::string slotText(float slotNumber) { return numberText(slotNumber).substr(1); }

}  // namespace nightjob
