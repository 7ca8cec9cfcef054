#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nightjob::testing {

// Who may reach a temporary directory: its owner alone, or every user (for
// what a run started as another user, or the command a run starts as the
// game's user, must open by its path).
enum class Reach { Owner, EveryUser };

// Whether every user may pass through each directory of `path`, itself included.
bool everyUserPasses(const std::filesystem::path& path);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Reach::EveryUser makes it 0755,
// under the temporary directory when every user may pass through each
// directory of its path, else under /tmp (a checkout's TMPDIR may lie in
// root's own 0700 home).
class TempDir {
 public:
  explicit TempDir(Reach reach = Reach::Owner);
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
