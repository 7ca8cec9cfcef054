/*
 * Looks up one variable by scanning the platform's environment strings.
 */
#include "platform/environment_value.h"

namespace nightjob {

std::optional<std::string> environmentValue(Platform& platform, std::string_view name) {
  for (const std::string& entry : platform.environment()) {
    // For "TZ", "TZ=" gives an empty string; "TZX=1" fails at 'X'.
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace nightjob
