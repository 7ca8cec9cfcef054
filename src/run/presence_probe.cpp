/*
 * Looks up the bytes before the first NUL: 0 when the directory has that name, -1 otherwise or
 * when it is empty.
 */
#include "run/presence_probe.h"

namespace nightjob {

std::int16_t presenceProbe(Directory& directory, std::string_view nameWithNul, const CallSite& site) {
  if (nameWithNul.empty()) return -1;
  std::string_view name = nameWithNul.substr(0, nameWithNul.find('\0'));
  if (name.empty()) return -1;
  return directory.find(name, site) ? 0 : -1;
}

}  // namespace nightjob
