/*
 * Splits pattern and name at their last dot and compares the two halves independently, each in one
 * forward pass without backtracking.
 */
#include "files/dos_wildcard.h"

#include <cstddef>

#include "files/letter_case.h"

namespace nightjob {
namespace {

struct NameParts {
  std::string_view base;
  std::string_view extension;
};

NameParts partsOf(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // Without a dot the extension is empty, so "*.*" matches "README" as well.
  if (dot == std::string_view::npos) return NameParts{name, {}};
  return NameParts{name.substr(0, dot), name.substr(dot + 1)};
}

bool partMatches(std::string_view pattern, std::string_view part) {
  std::size_t at = 0;
  for (char wanted : pattern) {
    if (wanted == '*') return true;
    if (wanted == '?') {
      if (at < part.size()) ++at;
      continue;
    }
    if (at == part.size() || foldedByte(part[at]) != foldedByte(wanted)) return false;
    ++at;
  }
  return at == part.size();
}

}  // namespace

bool dosWildcardMatch(std::string_view pattern, std::string_view name) {
  NameParts wanted = partsOf(pattern);
  NameParts parts = partsOf(name);
  return partMatches(wanted.base, parts.base) && partMatches(wanted.extension, parts.extension);
}

std::string_view literalPrefix(std::string_view pattern) {
  std::size_t end = pattern.find_first_of("*?");
  if (end == std::string_view::npos) end = pattern.size();
  std::size_t dot = pattern.rfind('.');
  // "AB.*" also matches plain "AB", so the prefix must be "AB"; "AB." would miss that name.
  if (dot != std::string_view::npos && dot < end) end = dot;
  return pattern.substr(0, end);
}

}  // namespace nightjob
