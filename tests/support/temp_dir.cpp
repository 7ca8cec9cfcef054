/*
 * Gives tests a scratch directory and small file helpers, with clean-up tied to the object's
 * lifetime. The constructor picks a root according to who must reach the directory, then creates a
 * uniquely named entry there. The helpers resolve names against that entry, and failed reads or
 * writes are reported to GoogleTest instead of thrown.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace nightjob::testing {

bool everyUserPasses(const std::filesystem::path& path) {
  // Climbs from the path to the root: /a/b checks /a/b, /a and /. The root is tested before the
  // return, which also ends the loop, as the root is its own parent.
  for (std::filesystem::path at = std::filesystem::absolute(path);; at = at.parent_path()) {
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (at == at.root_path()) return true;
  }
}

namespace {

std::filesystem::path temporaryRoot(Reach reach) {
  std::filesystem::path root = std::filesystem::temp_directory_path();
  if (reach == Reach::Owner || everyUserPasses(root)) return root;
  if (everyUserPasses("/tmp")) return "/tmp";
  throw std::runtime_error("no temporary directory every user may reach: neither " + root.string() + " nor /tmp");
}

}  // namespace

TempDir::TempDir(Reach reach) {
  // mkdtemp replaces the X's in place, so it needs a writable string, and creates the directory as
  // 0700. That is why wider reach needs the explicit permissions below.
  std::string pattern = (temporaryRoot(reach) / "nightjob-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (reach == Reach::EveryUser) std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only entries a test made must not stop the clean-up.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // A subdirectory is entered only when the iterator advances, so its owner bits are back before
    // it is read. With nofollow, a symlink does not change the mode of a target outside the tree.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Records a failure without ending the test.
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << name;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  // Looks at the entry itself, so a dangling symlink counts as existing.
  return std::filesystem::symlink_status(path_ / name, ignored).type() != std::filesystem::file_type::not_found;
}

std::string TempDir::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  // Directory iteration has no set order; sorting lets tests compare the text exactly.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += name + "\n";
  return joined;
}

bool TempDir::ignoresCase() const {
  write(".case-probe", "");
  bool ignores = exists(".CASE-PROBE");
  // Removed again so that the probe does not show up in a later listing.
  std::filesystem::remove(path_ / ".case-probe");
  return ignores;
}

}  // namespace nightjob::testing
