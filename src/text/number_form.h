#pragma once

#include <string>

namespace nightjob {

// The print form of a number: the sign position (a blank, or a minus sign
// for a negative value), the digits in plain or exponent notation rounded
// to 7 significant digits, and one trailing blank. 3 to 14 characters.
// Zero of either sign gets the blank. REQUIRES: value is finite.
std::string printForm(float value);

// The print form without its trailing blank.
std::string numberText(float value);

// The slot number as text with no blank before or after it ("7", "50").
std::string slotText(float slotNumber);

}  // namespace nightjob
