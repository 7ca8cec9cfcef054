#pragma once

#include <gtest/gtest.h>

#include "fault_platform.h"
#include "files/directory.h"
#include "in_directory.h"
#include "temp_dir.h"

namespace nightjob::testing {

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
