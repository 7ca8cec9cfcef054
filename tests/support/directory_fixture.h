#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault_platform.h"
#include "files/directory.h"
#include "in_directory.h"
#include "temp_dir.h"

namespace nightjob::testing {

// The name `find` answers for `name`, or "absent".
inline std::string storedName(Directory& directory, std::string_view name) {
  CallSite site = CallSite::current();
  std::optional<DirectoryEntry> entry = directory.find(directory.resolve(name, false, site), site);
  return entry ? entry->name : "absent";
}

// The names of the entries that `pattern` matches, in the order given.
inline std::vector<std::string> matchingNames(Directory& directory, std::string_view pattern) {
  CallSite site = CallSite::current();
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : directory.matching(directory.resolve(pattern, true, site), site))
    names.push_back(entry.name);
  return names;
}

// A fresh temporary directory made the current one, as the run's data
// directory is, with the directory service over a platform that records
// every write and can fail any call.
class DirectoryFixture : public ::testing::Test {
 protected:
  TempDir dir;
  InDirectory inside{dir.path()};
  FaultPlatform platform;
  Directory directory{platform};
};

}  // namespace nightjob::testing
