/*
 * Answers file calls from a map of path keys laid over the real file system. A key missing from
 * the map is looked up for real, a null entry hides the real name, and a node stands for the file
 * under that name. Open descriptors share ownership of nodes, so a file stays usable through them
 * after its name is unlinked or replaced. Changing calls first ask for the refusals the real
 * system would give and touch the map only afterwards. Bytes of an existing file may stay behind a
 * real descriptor until readIn fetches them, so code that uses a node's bytes must call it first.
 */
#include "platform/dry_run_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "platform/joined_path.h"

namespace nightjob {
namespace {

SysResult refused(int error) { return {-1, error}; }

constexpr SysResult kDone{0, 0};

// Leaves out the "." so that the result has the form keyOf gives: "a" in "." is "a", not "./a".
// Keys are compared as plain strings, so the two spellings would count as different files.
std::string joined(const std::string& directory, const std::string& name) {
  return directory == "." ? name : joinedPath(directory, name);
}

}  // namespace

// The wrapped platform must still be alive here, as descriptors are closed through it. An unread
// source may also be a descriptor the caller still has open, so the second loop passes over
// numbers the first has closed; closing one twice could hit an unrelated file that has since been
// given the number.
DryRunPlatform::~DryRunPlatform() {
  for (const auto& [fd, descriptor] : descriptors_) target().close(fd);
  for (int fd : unreadSources_) {
    if (!descriptors_.contains(fd)) target().close(fd);
  }
}

std::string DryRunPlatform::keyOf(const std::string& path) {
  // More than two characters must remain before "./" is cut, so the key never becomes empty this
  // way: "././a" loses four characters and gives "a", while "./" alone stays as it is.
  std::size_t start = 0;
  while (path.size() - start > 2 && path.compare(start, 2, "./") == 0) start += 2;
  return path.substr(start);
}

// Trailing slashes go too, so that the result can be compared with what directoryOf returns:
// "./logs/" becomes "logs", the directory of the key "logs/a". The root keeps its single slash,
// and an empty path counts as the current directory.
std::string DryRunPlatform::directoryKeyOf(const std::string& path) {
  std::string key = keyOf(path);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  if (key.empty() || key == "./") return ".";
  return key;
}

std::string DryRunPlatform::directoryOf(const std::string& key) {
  std::size_t slash = key.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash is the whole directory name; cutting before it, as the last line does,
  // would leave an empty string.
  if (slash == 0) return "/";
  return key.substr(0, slash);
}

FileInfo DryRunPlatform::infoOf(const Node& node) {
  // Until readIn has run, bytes is empty and says nothing about the size, so the size noted when
  // the descriptor was taken is given instead.
  long long size = node.unread >= 0 ? node.unreadSize : static_cast<long long>(node.bytes.size());
  FileInfo info{EntryType::Regular, node.mode, node.owner, node.group, size, node.device, node.inode};
  info.links = 1;
  return info;
}

SysResult DryRunPlatform::mayChangeEntriesBeside(const std::string& key) {
  std::string directory = directoryOf(key);
  FileInfo info;
  // The trailing "." makes lstat look at the directory itself even when its name is a symbolic
  // link, and fail when the name is not a directory.
  SysResult looked = target().lstat(joined(directory, "."), info);
  if (looked.failed()) return looked;
  // A directory that has been removed takes no new entry.
  if (info.links == 0) return refused(ENOENT);
  // Making or removing a name needs both write and search permission on the directory; the
  // permissions of the file itself play no part.
  return target().access(directory, W_OK | X_OK);
}

// Does nothing for a node that is already read, so it may be called before any use of the bytes.
// Afterwards the source descriptor is closed only if no caller still has it open; otherwise the
// later close call does that, since the number has left unreadSources_ by then.
SysResult DryRunPlatform::readIn(Node& node) {
  if (node.unread < 0) return kDone;
  SysResult copied = readAllFrom(node.unread, node.bytes);
  if (copied.failed()) return copied;
  unreadSources_.erase(node.unread);
  if (!descriptors_.contains(node.unread)) target().close(node.unread);
  node.unread = -1;
  return kDone;
}

const DryRunPlatform::Entry* DryRunPlatform::overlaid(const std::string& key) const {
  auto found = overlay_.find(key);
  return found == overlay_.end() ? nullptr : &found->second;
}

SysResult DryRunPlatform::exists(const std::string& key, FileInfo& info) {
  if (const Entry* entry = overlaid(key)) {
    // A null entry must answer here and not fall through to lstat, which would still find the real
    // file.
    if (!*entry) return refused(ENOENT);
    // Reading first makes the reported size that of the bytes held. If the read fails, its error
    // is returned and info is left alone, so callers must not take any failure to mean that the
    // name is free: only ENOENT does.
    SysResult read = readIn(**entry);
    if (!read.failed()) info = infoOf(**entry);
    return read;
  }
  return target().lstat(key, info);
}

SysResult DryRunPlatform::readAllFrom(int fd, std::string& bytes) {
  char chunk[8192];
  for (off_t at = 0;;) {
    // pread with its own position leaves the descriptor's file offset where it was. That matters
    // when nodeToChange has taken over a descriptor the caller is still reading from. A result of
    // 0 marks the end of the file, while a short read just moves `at` on by what came.
    SysResult got = target().pread(fd, chunk, sizeof chunk, at);
    if (got.failed()) return got;
    if (got.value == 0) return kDone;
    bytes.append(chunk, static_cast<std::size_t>(got.value));
    at += got.value;
  }
}

SysResult DryRunPlatform::readAll(const std::string& path, std::string& bytes) {
  // O_NONBLOCK keeps the open from waiting for a writer if the name has become a FIFO since it was
  // looked at.
  SysResult opened = target().open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (opened.failed()) return opened;
  int fd = opened.descriptor();
  SysResult copied = readAllFrom(fd, bytes);
  target().close(fd);
  return copied;
}

// The copy is not entered in the overlay here; the caller does that once its remaining checks have
// passed, so a refused rename or link leaves no trace.
SysResult DryRunPlatform::copyOfReal(const std::string& key, std::shared_ptr<Node>& node) {
  FileInfo info;
  SysResult looked = target().lstat(key, info);
  if (looked.failed()) return looked;
  // lstat does not follow links, so a symbolic link is refused here just as a directory or device
  // is.
  if (info.type != EntryType::Regular) return refused(EXDEV);
  // Device and inode are kept from the real file because renameEntry and fstat compare them to
  // tell whether two names or descriptors mean the same file.
  node = std::make_shared<Node>(Node{{}, info.mode, info.owner, info.group, info.device, info.inode});
  return readAll(key, node->bytes);
}

// Callers check mayChangeEntriesBeside first; nothing is refused here. The umask is applied as
// open(2) does: 0666 with a umask of 022 gives 0644. The key goes into additions_ because the real
// listing will not show it.
std::shared_ptr<DryRunPlatform::Node> DryRunPlatform::newNode(const std::string& key, unsigned mode) {
  FileInfo directory;
  target().lstat(directoryOf(key), directory);
  // Inodes from the top of the range, which no real file of the directory has.
  auto node = std::make_shared<Node>(
      Node{{}, mode & ~target().umask() & 07777, directory.owner, directory.group, directory.device, nextInode_--});
  overlay_[key] = node;
  additions_.push_back(key);
  return node;
}

SysResult DryRunPlatform::openNode(std::shared_ptr<Node> node, const std::string& key, int flags) {
  if (flags & O_TRUNC) {
    // The node may still be unread. Clearing the bytes alone would leave its old size in infoOf,
    // and a later readIn would bring the old contents back.
    SysResult read = readIn(*node);
    if (read.failed()) return read;
    node->bytes.clear();
  }
  SysResult reserved = target().open("/dev/null", O_RDONLY, 0);
  if (reserved.failed()) return reserved;
  int access = flags & O_ACCMODE;
  // Access is worked out by exclusion: O_RDWR is neither O_WRONLY nor O_RDONLY, so it sets both
  // flags. The offset belongs to this one open, while the node is shared with other opens of the
  // file.
  descriptors_[reserved.descriptor()] =
      Descriptor{std::move(node), key, access != O_WRONLY, access != O_RDONLY, (flags & O_APPEND) != 0, 0};
  return reserved;
}

DryRunPlatform::Descriptor* DryRunPlatform::descriptorOf(int fd) {
  auto found = descriptors_.find(fd);
  return found == descriptors_.end() ? nullptr : &found->second;
}

SysResult DryRunPlatform::open(const std::string& path, int flags, unsigned mode) {
  std::string key = keyOf(path);
  int access = flags & O_ACCMODE;
  bool creates = (flags & O_CREAT) != 0;
  // O_CREAT and O_TRUNC can change the file system even together with O_RDONLY, so either one
  // keeps the call away from the plain real open below.
  bool changes = creates || access != O_RDONLY || (flags & O_TRUNC) != 0;

  // The overlay is asked first: a name it has removed must look missing, and a file it has changed
  // must be opened with the changed contents.
  if (const Entry* entry = overlaid(key)) {
    if (*entry) {
      if (creates && (flags & O_EXCL)) return refused(EEXIST);
      return openNode(*entry, key, flags);
    }
    if (!creates) return refused(ENOENT);
    SysResult allowed = mayChangeEntriesBeside(key);
    if (allowed.failed()) return allowed;
    return openNode(newNode(key, mode), key, flags);
  }

  if (!changes) {
    SysResult opened = target().open(path, flags, mode);
    // A real descriptor is noted with a null node and its key, so that write can refuse it and
    // fchmod or fchown can later find the file's name.
    if (!opened.failed()) descriptors_[opened.descriptor()] = Descriptor{nullptr, key, true, false, false, 0};
    return opened;
  }

  FileInfo info;
  SysResult looked = target().lstat(key, info);
  if (looked.failed()) {
    // Only a missing name together with O_CREAT leads to a new file; any other failed lookup is
    // the answer the caller gets.
    if (looked.error != ENOENT || !creates) return looked;
    // The directory it would be made in must be there and take it.
    SysResult allowed = mayChangeEntriesBeside(key);
    if (allowed.failed()) return allowed;
    return openNode(newNode(key, mode), key, flags);
  }
  if (creates && (flags & O_EXCL)) return refused(EEXIST);

  // The real refusal, from an open that neither creates nor truncates and
  // so changes nothing; truncating needs writing as well as the access asked.
  int probeAccess = (access == O_RDONLY && (flags & O_TRUNC)) ? O_RDWR : access;
  // O_NOFOLLOW and O_DIRECTORY are passed on because they can cause refusals of their own.
  // O_NONBLOCK avoids waiting on a FIFO, and O_NOCTTY avoids gaining a controlling terminal.
  SysResult probe = target().open(path, probeAccess | (flags & (O_NOFOLLOW | O_DIRECTORY)) | O_NONBLOCK | O_NOCTTY, 0);
  if (probe.failed()) return probe;
  FileInfo probed;
  // Asked of the open file and not taken from the lstat above, which describes the link itself
  // when the path is a symbolic link.
  SysResult described = target().fstat(probe.descriptor(), probed);
  target().close(probe.descriptor());
  if (described.failed()) return described;

  auto node = std::make_shared<Node>(Node{{}, probed.mode, probed.owner, probed.group, probed.device, probed.inode});
  if (probed.type == EntryType::Regular && !(flags & O_TRUNC)) {
    // Opened for reading now, so a file that may not be read is refused
    // here; read when its bytes are first needed, so a file only asked
    // whether it may be written costs nothing to open, whatever its size.
    SysResult source = target().open(path, O_RDONLY | O_NONBLOCK | (flags & O_NOFOLLOW), 0);
    if (source.failed()) return source;
    node->unread = source.descriptor();
    node->unreadSize = probed.size;
    // From here on close leaves this descriptor open; readIn or the destructor gives it back.
    unreadSources_.insert(node->unread);
  }
  overlay_[key] = node;
  additions_.push_back(key);
  return openNode(node, key, flags);
}

SysResult DryRunPlatform::close(int fd) {
  // The entry goes first in either case: readIn and the destructor take a number still in
  // descriptors_ as one the caller has open.
  descriptors_.erase(fd);
  // Kept open until the node it stands for is read.
  if (unreadSources_.contains(fd)) return kDone;
  return target().close(fd);
}

SysResult DryRunPlatform::read(int fd, void* buffer, std::size_t count) {
  Descriptor* descriptor = descriptorOf(fd);
  if (descriptor == nullptr || !descriptor->node) return target().read(fd, buffer, count);
  // The offset moves by the bytes actually given, so repeated reads reach the end and then return
  // 0. A failed read leaves it where it was.
  SysResult got = pread(fd, buffer, count, descriptor->offset);
  if (!got.failed()) descriptor->offset += got.value;
  return got;
}

SysResult DryRunPlatform::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  Descriptor* descriptor = descriptorOf(fd);
  if (descriptor == nullptr || !descriptor->node) return target().pread(fd, buffer, count, offset);
  if (!descriptor->readable) return refused(EBADF);
  if (offset < 0) return refused(EINVAL);
  SysResult read = readIn(*descriptor->node);
  if (read.failed()) return read;
  const std::string& bytes = descriptor->node->bytes;
  // An offset past the end is pulled back to it, which keeps the subtraction below from wrapping.
  // With 10 bytes, offset 8 and count 4, start is 8 and taken is 2; at offset 12, start is 10 and
  // taken is 0.
  std::size_t start = std::min(static_cast<std::size_t>(offset), bytes.size());
  std::size_t taken = std::min(count, bytes.size() - start);
  std::memcpy(buffer, bytes.data() + start, taken);
  return {static_cast<long>(taken), 0};
}

SysResult DryRunPlatform::write(int fd, const void* buffer, std::size_t count) {
  Descriptor* descriptor = descriptorOf(fd);
  // A descriptor not handed out by open here, such as standard output, is written for real.
  if (descriptor == nullptr) return target().write(fd, buffer, count);
  if (!descriptor->node) return refused(EBADF);
  SysResult put = pwrite(fd, buffer, count, descriptor->offset);
  if (!put.failed())
    descriptor->offset =
        descriptor->append ? static_cast<off_t>(descriptor->node->bytes.size()) : descriptor->offset + put.value;
  return put;
}

SysResult DryRunPlatform::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  Descriptor* descriptor = descriptorOf(fd);
  if (descriptor == nullptr) return target().pwrite(fd, buffer, count, offset);
  if (!descriptor->node || !descriptor->writable) return refused(EBADF);
  if (offset < 0) return refused(EINVAL);
  SysResult read = readIn(*descriptor->node);
  if (read.failed()) return read;
  std::string& bytes = descriptor->node->bytes;
  // As on Linux, a descriptor opened for appending writes at the end.
  std::size_t at = descriptor->append ? bytes.size() : static_cast<std::size_t>(offset);
  // Writing past the end fills the gap with zero bytes, as in a sparse file: 3 bytes held, then 2
  // written at offset 5, gives 7 bytes with zeros at 3 and 4. Writing inside the file never
  // shortens it.
  if (bytes.size() < at + count) bytes.resize(at + count, '\0');
  std::memcpy(bytes.data() + at, buffer, count);
  return {static_cast<long>(count), 0};
}

SysResult DryRunPlatform::fsync(int /*fd*/) { return kDone; }

SysResult DryRunPlatform::fdatasync(int /*fd*/) { return kDone; }

SysResult DryRunPlatform::fstat(int fd, FileInfo& info) {
  Descriptor* descriptor = descriptorOf(fd);
  if (descriptor != nullptr && descriptor->node) {
    info = infoOf(*descriptor->node);
    return kDone;
  }
  SysResult described = target().fstat(fd, info);
  // A real file whose mode or owner the overlay has changed since.
  if (descriptor != nullptr && !described.failed()) {
    const Entry* entry = overlaid(descriptor->key);
    // The name may by now stand for another file, after a rename for instance; device and inode
    // show whether the entry is still the file open on this descriptor.
    if (entry != nullptr && *entry && (*entry)->device == info.device && (*entry)->inode == info.inode) {
      SysResult read = readIn(**entry);
      if (read.failed()) return read;
      info = infoOf(**entry);
    }
  }
  return described;
}

SysResult DryRunPlatform::nodeToChange(int fd, std::shared_ptr<Node>& node) {
  Descriptor* descriptor = descriptorOf(fd);
  if (descriptor == nullptr) return refused(EBADF);
  node = descriptor->node;
  if (node) return kDone;
  FileInfo info;
  SysResult described = target().fstat(fd, info);
  if (described.failed()) return described;
  if (const Entry* entry = overlaid(descriptor->key)) {
    // If the name is gone or holds another file, node stays null and the result is still success,
    // so callers must test both.
    if (*entry && (*entry)->device == info.device && (*entry)->inode == info.inode) node = *entry;
    return kDone;
  }
  // Nothing is read by name here: root hands files over before it takes the
  // owner's identity. The node holds the open file, read through this very
  // descriptor when its bytes are first needed.
  FileInfo named;
  if (info.type != EntryType::Regular || target().lstat(descriptor->key, named).failed() ||
      named.device != info.device || named.inode != info.inode) {
    return kDone;
  }
  node = std::make_shared<Node>(Node{{}, info.mode, info.owner, info.group, info.device, info.inode, fd, info.size});
  // Marks the caller's own descriptor as a source, so that closing it does not cut the node off
  // from bytes it has not read yet.
  unreadSources_.insert(fd);
  overlay_[descriptor->key] = node;
  additions_.push_back(descriptor->key);
  return kDone;
}

SysResult DryRunPlatform::fchmod(int fd, unsigned mode) {
  std::shared_ptr<Node> node;
  SysResult found = nodeToChange(fd, node);
  // The node is shared, so the new mode shows under each name linked to it and through its other
  // descriptors.
  if (!found.failed() && node) node->mode = mode & 07777;
  return found;
}

SysResult DryRunPlatform::fchown(int fd, uid_t owner, gid_t group) {
  std::shared_ptr<Node> node;
  SysResult found = nodeToChange(fd, node);
  if (!found.failed() && node) {
    // As for the call, -1 leaves that one as it is.
    if (owner != static_cast<uid_t>(-1)) node->owner = owner;
    if (group != static_cast<gid_t>(-1)) node->group = group;
  }
  return found;
}

SysResult DryRunPlatform::lstat(const std::string& path, FileInfo& info) {
  std::string key = keyOf(path);
  if (overlaid(key) != nullptr) return exists(key, info);
  return target().lstat(path, info);
}

SysResult DryRunPlatform::unlink(const std::string& path) {
  std::string key = keyOf(path);
  FileInfo info;
  SysResult there = exists(key, info);
  if (there.failed()) return there;
  if (info.type == EntryType::Directory) return refused(EISDIR);
  SysResult allowed = mayChangeEntriesBeside(key);
  if (allowed.failed()) return allowed;
  // Only the name is marked gone. Descriptors open on the node keep it alive and go on reading and
  // writing it, as after a real unlink.
  overlay_[key] = nullptr;
  record_.deletedNames.push_back(path);
  return kDone;
}

SysResult DryRunPlatform::nodeNamed(const std::string& key, std::shared_ptr<Node>& node) {
  if (const Entry* entry = overlaid(key)) {
    if (!*entry) return refused(ENOENT);
    node = *entry;
    return kDone;
  }
  return copyOfReal(key, node);
}

// Checks come first and the overlay is changed last, so a refused rename leaves both names as they
// were.
SysResult DryRunPlatform::renameEntry(const std::string& from, const std::string& to, bool replace) {
  std::string fromKey = keyOf(from);
  std::string toKey = keyOf(to);
  std::shared_ptr<Node> node;
  SysResult found = nodeNamed(fromKey, node);
  if (found.failed()) return found;

  for (const std::string* key : {&fromKey, &toKey}) {
    SysResult allowed = mayChangeEntriesBeside(*key);
    if (allowed.failed()) return allowed;
  }

  FileInfo existing;
  SysResult there = exists(toKey, existing);
  if (there.failed() && there.error != ENOENT) return there;
  if (!there.failed()) {
    if (!replace) return refused(EEXIST);
    if (existing.type == EntryType::Directory) return refused(EISDIR);
    // As in rename(2), two names of one file are left alone and both remain. Going on would remove
    // the old name.
    if (existing.device == node->device && existing.inode == node->inode) return kDone;
  }
  overlay_[fromKey] = nullptr;
  overlay_[toKey] = node;
  additions_.push_back(toKey);
  return kDone;
}

SysResult DryRunPlatform::rename(const std::string& from, const std::string& to) { return renameEntry(from, to, true); }

SysResult DryRunPlatform::renameExclusive(const std::string& from, const std::string& to) {
  return renameEntry(from, to, false);
}

SysResult DryRunPlatform::link(const std::string& from, const std::string& to) {
  std::string fromKey = keyOf(from);
  std::string toKey = keyOf(to);
  std::shared_ptr<Node> node;
  SysResult found = nodeNamed(fromKey, node);
  if (found.failed()) return found;
  SysResult allowed = mayChangeEntriesBeside(toKey);
  if (allowed.failed()) return allowed;
  FileInfo existing;
  SysResult there = exists(toKey, existing);
  // Here a successful lookup is the refusal, and ENOENT is the one failure that lets the link be
  // made.
  if (!there.failed()) return refused(EEXIST);
  if (there.error != ENOENT) return there;
  // Both names hold the one file from now on.
  overlay_[fromKey] = node;
  overlay_[toKey] = node;
  additions_.push_back(toKey);
  return kDone;
}

// Runs the real listing first, then adds what only the overlay knows. With real names a and b, b
// unlinked and c created, the caller gets a and then c.
SysResult DryRunPlatform::listDirectory(const std::string& path, const EntryNames& each) {
  std::string directory = directoryKeyOf(path);
  std::set<std::string> shown;
  long count = 0;
  SysResult listed = target().listDirectory(path, [&](std::string_view name) {
    if (name != "." && name != "..") {
      std::string key = joined(directory, std::string(name));
      if (const Entry* held = overlaid(key)) {
        if (!*held) return;
        // Remembered because a held file can be in additions_ as well, as one opened for writing
        // is, and must not be named twice.
        shown.insert(key);
      }
    }
    each(name);
    ++count;
  });
  if (listed.failed()) return listed;
  for (const std::string& key : additions_) {
    const Entry* held = overlaid(key);
    // Overlay entries are set to null but never erased, so each key in additions_ is still found
    // and `held` can be used unchecked. The null test skips files removed after they were added,
    // and the insert skips keys already named, including repeats in additions_ itself.
    if (*held && directoryOf(key) == directory && shown.insert(key).second) {
      each(directory == "." ? key : key.substr(key.rfind('/') + 1));
      ++count;
    }
  }
  return {count, 0};
}

SysResult DryRunPlatform::runProgram(const std::string& program, const std::vector<std::string>&,
                                     const std::vector<int>&) {
  SysResult allowed = target().access(program, X_OK);
  if (allowed.failed()) return allowed;
  // A directory passes the test of access(2), but no exec runs it.
  FileInfo inside;
  // Only a directory has a "." inside it, so a lookup that succeeds gives the program away as one.
  if (!target().lstat(joined(program, "."), inside).failed()) return refused(EACCES);
  return kDone;
}

SysResult DryRunPlatform::runRelayedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::vector<std::string>&, const std::vector<int>& passed,
                                            const ProgramOutput&) {
  return runProgram(program, arguments, passed);
}

}  // namespace nightjob
