/*
 * Turns a run name into a directory and a last component by its text alone, without asking the
 * system whether any of it exists. The whole name is checked for refused bytes, then walked
 * component by component onto a stack; the top of the stack becomes the last component and the
 * rest, joined with /, the directory.
 */
#include "files/name_resolution.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/joined_path.h"

namespace nightjob {
namespace {

bool isForbidden(char byte) {
  // Without the cast, bytes from 80 hex up would be negative where char is signed and be refused
  // as control characters.
  if (static_cast<unsigned char>(byte) < 0x20) return true;
  return std::string_view("\"+,:;<=>[]|").find(byte) != std::string_view::npos;
}

bool isSeparator(char byte) { return byte == '/' || byte == '\\'; }

}  // namespace

std::string ResolvedName::path() const { return joinedPath(directory, last); }

NameResolution resolveName(std::string_view name, bool patternAllowed) {
  if (name.empty()) return {std::nullopt, FailureNumber::BadFileNameOrNumber};
  // Must come before the byte check, which would refuse the colon as a bad file name: C:X is an
  // unavailable device, CON:X a bad name.
  if (name.size() >= 2 && name[1] == ':') return {std::nullopt, FailureNumber::DeviceUnavailable};
  NameResolution refused{std::nullopt, FailureNumber::BadFileName};
  for (char byte : name) {
    if (isForbidden(byte)) return refused;
  }

  bool absolute = isSeparator(name.front());
  std::vector<std::string_view> kept;
  std::size_t start = absolute ? 1 : 0;
  for (;;) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    std::string_view component = name.substr(start, end - start);
    bool isLast = end == name.size();
    // Doubled and trailing separators end up here, so A//B, A/ and a lone / are refused.
    if (component.empty()) return refused;
    if (component == ".") {
      // dropped
    } else if (component == "..") {
      // A .. takes back the component before it, so A/../B gives B; a relative name with nothing
      // to take back keeps it, so ../../B keeps both.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (absolute) {
        return refused;  // above the root
      } else {
        kept.push_back(component);
      }
    } else {
      if (component.front() == '.') return refused;
      if (isPattern(component) && (!patternAllowed || !isLast)) return refused;
      kept.push_back(component);
    }
    if (isLast) break;
    start = end + 1;
  }
  // The name must end in a component that names an entry.
  if (kept.empty() || kept.back() == "..") return refused;

  ResolvedName resolved;
  resolved.last = std::string(kept.back());
  kept.pop_back();
  if (absolute) resolved.directory = "/";
  // The root's slash is already in place, so none is added before the first component: /A/B/C
  // gives /A/B and C.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) resolved.directory += '/';
    resolved.directory += kept[i];
  }
  return {std::move(resolved)};
}

ResolvedName splitPath(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ResolvedName{"", std::string(path)};
  std::string directory(path.substr(0, slash));
  // For /X the part before the slash is empty, which would mean the current directory, so the root
  // is named instead.
  if (directory.empty()) directory = "/";
  return ResolvedName{directory, std::string(path.substr(slash + 1))};
}

bool isPattern(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace nightjob
