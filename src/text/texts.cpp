/*
 * Cuts, joins and converts byte strings, and fills fixed-length fields. Arguments are checked
 * before anything is copied, and each returned text owns its bytes, so it may outlive the view it
 * came from.
 */
#include "text/texts.h"

#include <algorithm>
#include <cstddef>

namespace nightjob {

Text firstCharacters(std::string_view text, long n, const CallSite& site) {
  if (n < 0) raiseFailure(FailureNumber::IllegalFunctionCall, site);
  return Text(text.substr(0, static_cast<std::size_t>(std::min<long>(n, static_cast<long>(text.size())))));
}

Text lastCharacters(std::string_view text, long n, const CallSite& site) {
  if (n < 0) raiseFailure(FailureNumber::IllegalFunctionCall, site);
  std::size_t count = static_cast<std::size_t>(std::min<long>(n, static_cast<long>(text.size())));
  // The clamped count keeps this subtraction from wrapping below zero: the last 2 of 5 bytes start
  // at offset 3, the last 9 at offset 0.
  return Text(text.substr(text.size() - count));
}

Text middlePiece(std::string_view text, long p, long n, const CallSite& site) {
  if (p < 1 || n < 0) raiseFailure(FailureNumber::IllegalFunctionCall, site);
  // substr throws std::out_of_range for an offset beyond the end, so such a p must return first.
  // An n beyond the remaining bytes needs no check, as substr cuts it.
  if (p > static_cast<long>(text.size())) return Text();
  return Text(text.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n)));
}

Text join(std::string_view first, std::string_view second, const CallSite& site) {
  if (static_cast<long>(first.size() + second.size()) > kLongestText) {
    raiseFailure(FailureNumber::IllegalFunctionCall, site);
  }
  Text joined;
  joined.reserve(first.size() + second.size());
  joined.append(first).append(second);
  return joined;
}

Text characterOf(long code, const CallSite& site) {
  if (code < 0 || code > 255) raiseFailure(FailureNumber::IllegalFunctionCall, site);
  return Text(1, static_cast<char>(code));
}

Text fieldAsText(std::span<const char> field) { return Text(field.begin(), field.end()); }

void textIntoField(std::string_view text, std::span<char> field) {
  std::size_t count = std::min(text.size(), field.size());
  std::copy_n(text.begin(), count, field.begin());
  // "AB" in a field of 5 leaves 3 blanks; a text that fills the field leaves none.
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(count), field.end(), ' ');
}

}  // namespace nightjob
