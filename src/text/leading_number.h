#pragma once

#include <string_view>

#include "failure/run_failure.h"

namespace nightjob {

// The number a text begins with, in double precision: 0 when none begins it.
// Raises "Overflow" for a magnitude at or beyond the largest double or for
// &H/&O digits needing more than 32 bits, and "Type mismatch" for a % or &
// type mark that the number does not fit.
double leadingNumberValue(std::string_view text, const CallSite& site = CallSite::current());

// Stores a double at single precision, rounding to nearest. Raises
// "Overflow" when the magnitude lies beyond the single-precision range.
float storeSingle(double value, const CallSite& site = CallSite::current());

// A number item's value: its leading-number value stored at single precision.
float numberItemValue(std::string_view item, const CallSite& site = CallSite::current());

// Whether the text holds a digit anywhere: a decimal digit, or a
// hexadecimal one that the &H form it begins with reads. A text without one is no number at all,
// though it reads as 0.
bool holdsADigit(std::string_view text);

}  // namespace nightjob
