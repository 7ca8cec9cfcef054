#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/forwarding_platform.h"
#include "platform/platform.h"

namespace nightjob {

// What a dry run has held back, as far as its console lines tell it.
struct DryRunRecord {
  // The names unlinked so far, in order, as the callers named them.
  std::vector<std::string> deletedNames;
};

// A platform that goes through the motions and changes nothing: every call
// that only reads goes to the real platform, and every effect goes to an
// overlay in memory instead. Files opened for writing are copies of the
// real ones (or new ones) held in memory; unlinks, links and renames change
// only the overlay, which lstat, open and listDirectory then answer from; no
// program is ever run. Permission is still asked of the real file system
// wherever that can be done without a change, so a write that the real run
// would be refused is refused here too.
//
// Paths are taken as written (a leading "./" aside): the run names its
// files plainly in the current directory. Only regular files are held in
// the overlay; a file that is written through a symbolic link is held
// under the link's name. Whether the directory would take a new entry or
// let one go is asked of the real one (removed, or not writable and
// searchable by the run's user), as the real call would find it. What
// cannot be asked without a change is not foreseen: whether the disk has
// room, a sticky directory's say over another user's entry; and a file that
// may be written but not read cannot be copied, so opening it for writing
// without truncating fails. The identity and the directory lock are taken
// for real: the dry run asks with the rights the real run would have, and
// never beside a real run; a file given to another owner is held in the
// overlay as that owner's.
class DryRunPlatform final : public ForwardingPlatform {
 public:
  explicit DryRunPlatform(Platform& real) : ForwardingPlatform(real) {}
  ~DryRunPlatform() override;

  // What has been held back; its deletedNames grow with every unlink.
  DryRunRecord& record() { return record_; }

  // Opening for writing, creating or truncating gives a descriptor of the
  // overlay (its number held by a real descriptor of /dev/null, so numbers
  // never clash and run out as real ones would); an existing file is first
  // opened for real with the same access, without creating or truncating,
  // and closed at once, to get the real refusal. Opening for reading a file
  // that the overlay does not hold is the real open.
  SysResult open(const std::string& path, int flags, unsigned mode) override;
  SysResult close(int fd) override;
  SysResult read(int fd, void* buffer, std::size_t count) override;
  // A write through a descriptor opened for reading only fails with EBADF.
  SysResult write(int fd, const void* buffer, std::size_t count) override;
  SysResult pread(int fd, void* buffer, std::size_t count, off_t offset) override;
  SysResult pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
  // Succeed at once on every descriptor: a dry run flushes nothing.
  SysResult fsync(int fd) override;
  SysResult fdatasync(int fd) override;
  SysResult fstat(int fd, FileInfo& info) override;
  SysResult fchmod(int fd, unsigned mode) override;
  // Gives the overlay's file the owner and group, as root may.
  SysResult fchown(int fd, uid_t owner, gid_t group) override;
  SysResult lstat(const std::string& path, FileInfo& info) override;
  // Marks the entry gone in the overlay and adds its name to the record.
  SysResult unlink(const std::string& path) override;
  SysResult rename(const std::string& from, const std::string& to) override;
  SysResult renameExclusive(const std::string& from, const std::string& to) override;
  // Gives the file a second name in the overlay: the two names share its
  // bytes, mode and owner, as a hard link does.
  SysResult link(const std::string& from, const std::string& to) override;
  // The real listing with the overlay's removals and additions applied;
  // entries the overlay holds keep their place in the real order.
  SysResult listDirectory(const std::string& path, const EntryNames& each) override;
  // Runs nothing: refuses, as the exec would, a program that the run's user
  // may not execute (EACCES for a directory), and otherwise reports a
  // program that ran and exited with status 0.
  SysResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<int>& passed) override;
  // The same checks as runProgram: nothing runs, so nothing is written.
  SysResult runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, const std::vector<int>& passed,
                              const ProgramOutput& output) override;

 private:
  // A regular file as the overlay holds it.
  struct Node {
    std::string bytes;
    unsigned mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // A real descriptor of the file whose bytes have not been read yet: they
    // are read through it when first needed, and it is closed then. Its
    // size meanwhile is the one fstat gave.
    int unread = -1;
    long long unreadSize = 0;
  };

  // A descriptor the dry run handed out: on a node of the overlay, or a
  // real one opened for reading only.
  struct Descriptor {
    std::shared_ptr<Node> node;  // null for a real descriptor
    std::string key;             // the path it was opened by
    bool readable = false;
    bool writable = false;
    bool append = false;
    off_t offset = 0;
  };

  using Entry = std::shared_ptr<Node>;  // null: the entry is gone

  static std::string keyOf(const std::string& path);
  // The key of the directory that holds the entry `key`.
  static std::string directoryOf(const std::string& key);
  // The key of the directory named by `path`, "." for the current one.
  static std::string directoryKeyOf(const std::string& path);
  static FileInfo infoOf(const Node& node);
  // Whether the real directory that holds the entry `key` would let an
  // entry be made, removed or renamed there: the refusal the real call
  // would meet, asked without a change.
  SysResult mayChangeEntriesBeside(const std::string& key);

  // The overlay's entry for a key: nullptr when the overlay does not hold
  // the key at all.
  const Entry* overlaid(const std::string& key) const;
  // Whether an entry exists, as the overlay and then the real file system
  // see it; error is the refusal of a lookup that failed otherwise.
  SysResult exists(const std::string& key, FileInfo& info);
  // Appends the bytes of the real file open on `fd` to `bytes`, from its start.
  SysResult readAllFrom(int fd, std::string& bytes);
  // Appends the bytes of the real file to `bytes`, reading it by `path`
  // (never through a link).
  SysResult readAll(const std::string& path, std::string& bytes);
  // Reads the bytes of a node that holds an unread descriptor.
  SysResult readIn(Node& node);
  // A node holding a copy of the real regular file named by `key`.
  SysResult copyOfReal(const std::string& key, std::shared_ptr<Node>& node);
  // A new, empty file; its owner and group are the directory's.
  std::shared_ptr<Node> newNode(const std::string& key, unsigned mode);
  // The node that a change of mode or owner through `fd` applies to: a
  // real regular file opened for reading is taken over with its descriptor,
  // unread. Null when the file is no longer reachable by the name it was
  // opened by, so the change goes nowhere.
  SysResult nodeToChange(int fd, std::shared_ptr<Node>& node);
  SysResult openNode(std::shared_ptr<Node> node, const std::string& key, int flags);
  // The node of the regular file named by `key`: the overlay's, or a copy of the real one.
  SysResult nodeNamed(const std::string& key, std::shared_ptr<Node>& node);
  SysResult renameEntry(const std::string& from, const std::string& to, bool replace);
  Descriptor* descriptorOf(int fd);

  std::map<std::string, Entry> overlay_;
  std::vector<std::string> additions_;  // keys added by the overlay, in order
  std::map<int, Descriptor> descriptors_;
  std::set<int> unreadSources_;  // the real descriptors that unread nodes hold
  ino_t nextInode_ = static_cast<ino_t>(-1);
  DryRunRecord record_;
};

}  // namespace nightjob
