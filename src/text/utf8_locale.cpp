/*
 * Searches the locale variables' values for a UTF-8 name, ignoring case.
 */
#include "text/utf8_locale.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/environment_value.h"

namespace nightjob {

bool localeIsUtf8(Platform& platform) {
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string value = environmentValue(platform, name).value_or("");
    // The first non-empty value decides alone: LC_ALL=C gives false even when LANG is en_US.UTF-8.
    if (value.empty()) continue;
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace nightjob
