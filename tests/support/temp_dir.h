#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nightjob::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes a file of exactly these bytes.
  void write(std::string_view name, std::string_view bytes) const;
  // The file's bytes; fails the test when it cannot be read.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // The names in the directory, sorted.
  std::string listing() const;
  // Whether the directory's file system ignores case (exFAT, a
  // case-insensitive mount): a file made is found under another spelling.
  bool ignoresCase() const;

 private:
  std::filesystem::path path_;
};

}  // namespace nightjob::testing
