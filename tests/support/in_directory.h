#pragma once

#include <filesystem>
#include <system_error>

namespace nightjob::testing {

// Makes `directory` the current directory for the object's life, as the
// run's data directory is.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~InDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace nightjob::testing
