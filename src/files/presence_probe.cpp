#include "files/presence_probe.h"

namespace nightjob {

std::int16_t presenceProbe(Directory& directory, std::string_view nameWithNul, const CallSite& site) {
  if (nameWithNul.empty()) return -1;
  std::string_view name = nameWithNul.substr(0, nameWithNul.find('\0'));
  if (name.empty()) return -1;
  // A name that name resolution refuses names no entry.
  NameResolution resolution = resolveName(name, false);
  if (!resolution.resolved) return -1;
  return directory.find(*resolution.resolved, site) ? 0 : -1;
}

}  // namespace nightjob
