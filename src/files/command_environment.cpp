#include "files/command_environment.h"

#include <string_view>

namespace nightjob {
namespace {

// LANG, LC_ALL, LC_CTYPE and the rest, and TZ: how the command's output
// reads and the local time it sees.
bool isLocaleOrZone(std::string_view entry) {
  std::string_view name = entry.substr(0, entry.find('='));
  return name.size() < entry.size() && (name == "LANG" || name == "TZ" || name.starts_with("LC_"));
}

}  // namespace

std::vector<std::string> ownersCommandEnvironment(const Account& owner, const std::vector<std::string>& runs) {
  std::vector<std::string> environment{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + owner.home, "USER=" + owner.name,
                                       "LOGNAME=" + owner.name,
                                       "SHELL=" + (owner.shell.empty() ? std::string("/bin/sh") : owner.shell)};
  for (const std::string& entry : runs) {
    if (isLocaleOrZone(entry)) environment.push_back(entry);
  }
  return environment;
}

}  // namespace nightjob
