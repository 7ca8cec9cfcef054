/*
 * Appends a name to a directory copy.
 */
#include "platform/joined_path.h"

namespace nightjob {

std::string joinedPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // back() needs a non-empty string.
  if (!path.empty() && path.back() != '/') path += '/';
  return path += name;
}

}  // namespace nightjob
