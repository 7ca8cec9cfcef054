/*
 * Runs the program under strace and turns the log into an ordered list of changes to one
 * directory, together with an image of that directory from before the run. The log is first read
 * into calls in the order they returned, and a recorder then replays them one by one. It keeps a
 * table of open descriptors and its own image of the directory, because a call can only be
 * resolved against the names, offsets and contents of its moment. Each op is applied to that image
 * as it is recorded, and the same apply step later rebuilds images from a recording.
 */
#include "disk_recording.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <exception>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace nightjob::testing {
namespace {

// A string of the log with its escapes (\xHH with -xx, C escapes otherwise)
// undone.
std::string unescaped(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    char next = text[++i];
    // Needs both hex digits: \x2f becomes 2 * 16 + 15 = 47, a slash. A shorter rest falls through
    // to the last branch.
    if (next == 'x' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (next >= '0' && next <= '7') {
      // An octal escape has one to three digits, so \12 is 8 + 2 = 10, a newline, and a fourth
      // digit is an ordinary character.
      std::size_t digits = 1;
      while (digits < 3 && i + digits < text.size() && text[i + digits] >= '0' && text[i + digits] <= '7') ++digits;
      bytes += static_cast<char>(std::stoi(text.substr(i, digits), nullptr, 8));
      i += digits - 1;
    } else {
      static const std::map<char, char> named{{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'f', '\f'}};
      auto found = named.find(next);
      // Escapes that are not in the table, such as a quote or a backslash, stand for the character
      // itself.
      bytes += found == named.end() ? next : found->second;
    }
  }
  return bytes;
}

// The number a text begins with, -1 for none.
int leadingNumber(const std::string& text) {
  // A descriptor argument such as 3</dir/file> gives 3, because stoi stops at the first character
  // that is no digit; AT_FDCWD gives -1.
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return -1;
  }
}

// One call as the log shows it: its name, its arguments split at the top
// level, and what it returned.
struct LoggedCall {
  int pid = 0;
  std::string name;
  std::vector<std::string> arguments;
  std::string result;
  std::string line;

  // Reads the number the result begins with, so "-1 ENOENT (...)" gives -1 and "3</dir/file>"
  // gives 3. An address such as 0x7f... is read as 0, which still counts as success for mmap.
  long long value() const {
    try {
      return std::stoll(result);
    } catch (const std::exception&) {
      return -1;
    }
  }
  bool succeeded() const { return value() >= 0; }
};

// Splits "a, {b, c}, "d"" at the commas outside brackets and strings.
std::vector<std::string> splitArguments(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      current += c;
      // The escaped character is copied along with its backslash, so an escaped quote does not end
      // the string.
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    current += c;
  }
  // An empty rest is dropped, so a call without arguments yields an empty list.
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// "name(args) = result" into its parts; false for anything else.
bool parseCall(const std::string& text, LoggedCall& call) {
  std::size_t open = text.find('(');
  if (open == std::string::npos || open == 0) return false;
  // Refuses lines that are not calls, such as those strace writes for signals and exits. The call
  // is filled in only after all checks have passed.
  for (std::size_t i = 0; i < open; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '_') return false;
  }
  int depth = 0;
  bool quoted = false;
  std::size_t close = std::string::npos;
  for (std::size_t i = open; i < text.size() && close == std::string::npos; ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '\\') ++i;
      if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) close = i;
    }
  }
  if (close == std::string::npos) return false;
  // The search starts at the closing bracket because an argument string may itself contain an
  // equals sign between blanks.
  std::size_t equals = text.find(" = ", close);
  if (equals == std::string::npos) return false;
  call.name = text.substr(0, open);
  call.arguments = splitArguments(text.substr(open + 1, close - open - 1));
  call.result = text.substr(equals + 3);
  return true;
}

// The logged calls in the order they returned, an interrupted call joined
// with its resumption.
std::vector<LoggedCall> readLog(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::vector<LoggedCall> calls;
  std::map<int, std::string> unfinished;
  static const std::string kUnfinished = " <unfinished ...>";
  for (std::string line; std::getline(in, line);) {
    std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    int pid = leadingNumber(line);
    std::string text = line.substr(space + 1);
    while (text.starts_with(' ')) text.erase(0, 1);
    if (text.ends_with(kUnfinished)) {
      // One interrupted call per process is enough, since a traced thread waits in one call at a
      // time.
      unfinished[pid] = text.substr(0, text.size() - kUnfinished.size());
      continue;
    }
    if (text.starts_with("<... ")) {
      std::size_t resumed = text.find(" resumed>");
      if (resumed == std::string::npos) continue;
      // Skips the 9 characters of " resumed>" and joins the rest to the stored beginning. The call
      // is thus listed where it returned, after calls of other processes that finished in between.
      text = unfinished[pid] + text.substr(resumed + 9);
      unfinished.erase(pid);
    }
    LoggedCall call;
    call.pid = pid;
    call.line = line;
    if (parseCall(text, call)) calls.push_back(std::move(call));
  }
  return calls;
}

// A descriptor of a traced process on the directory or one of its files.
struct Handle {
  bool directory = false;
  int inode = 0;
  // The offset the next plain read or write starts from. The log does not show it for such calls,
  // so it is followed here.
  std::uint64_t position = 0;
  bool append = false;
};

// Replays the logged calls on an image of the directory, turning those
// that concern it into ops.
class Recorder {
 public:
  // The path is made canonical because it is compared as text with the resolved paths that strace
  // prints beside descriptors.
  Recorder(const std::filesystem::path& directory, const DirectoryImage& before)
      : directory_(std::filesystem::canonical(directory).string()), image_(before) {
    recording_.before = before;
    // New files are numbered above those of the starting image: with inodes 1 to 3 the first one
    // created gets 4. Zero is left free to mean that a rename replaced nothing.
    for (const auto& [inode, bytes] : before.data) nextInode_ = std::max(nextInode_, inode + 1);
  }

  void replay(const LoggedCall& call) {
    static const std::set<std::string> opens{"open", "openat", "creat"};
    static const std::set<std::string> renames{"rename", "renameat", "renameat2"};
    static const std::set<std::string> links{"link", "linkat"};
    static const std::set<std::string> unlinks{"unlink", "unlinkat"};
    static const std::set<std::string> duplicates{"dup", "dup2", "dup3", "fcntl"};
    static const std::set<std::string> unmodelled{
        "writev", "pwritev", "pwritev2", "fallocate", "truncate", "mkdir",           "mkdirat", "symlink", "symlinkat",
        "mknod",  "mknodat", "syncfs",   "sync",      "msync",    "sync_file_range", "chdir",   "fchdir"};
    call_ = &call;
    if (call.result.starts_with("?")) return;  // the process ended inside the call
    // Goes ahead of the success check because open() tests the returned descriptor itself.
    if (opens.count(call.name) != 0) return open();
    if (!call.succeeded()) return;
    if (call.name == "write" || call.name == "pwrite64") return write();
    if (call.name == "read") return advance(call.value());
    if (call.name == "lseek") return seek();
    if (call.name == "copy_file_range" || call.name == "sendfile") return copy();
    if (call.name == "ftruncate") return truncate();
    if (call.name == "fsync" || call.name == "fdatasync") return sync();
    if (call.name == "close") return close();
    if (renames.count(call.name) != 0) return rename();
    if (links.count(call.name) != 0) return link();
    if (unlinks.count(call.name) != 0) return unlink();
    if (duplicates.count(call.name) != 0) return duplicate();
    // Stores through a shared writable mapping change the file without any further call, so they
    // could not be recorded.
    if (call.name == "mmap" && argument(3).find("MAP_SHARED") != std::string::npos &&
        argument(2).find("PROT_WRITE") != std::string::npos && handleAt(4) != nullptr) {
      unmodelledCall();
    }
    // A sync reaches files it does not name, and a change of directory would break the reading of
    // relative paths, so these stop the replay whatever their arguments are. The others do so only
    // when they touch the directory.
    if (unmodelled.count(call.name) != 0 &&
        (call.name.starts_with("sync") || call.name.find("chdir") != std::string::npos || touchesDirectory()))
      unmodelledCall();
  }

  DiskRecording take() { return std::move(recording_); }

 private:
  std::string argument(std::size_t index) const {
    // A missing argument reads as empty, so a test for a flag simply fails on calls that have no
    // flags, as for a plain rename.
    return index < call_->arguments.size() ? call_->arguments[index] : std::string();
  }

  // The path an annotation "<...>" of an argument or result names.
  static std::optional<std::string> annotation(const std::string& text) {
    std::size_t open = text.find('<');
    if (open == std::string::npos || !text.ends_with('>')) return std::nullopt;
    return unescaped(text.substr(open + 1, text.size() - open - 2));
  }

  // The name inside the directory that an absolute path gives, "." for the
  // directory itself.
  std::optional<std::string> insideDirectory(const std::string& path) const {
    if (path == directory_) return ".";
    // The slash is part of the comparison so that for /d a sibling such as /d2/x does not match.
    // Entries of subdirectories give nothing, as the image holds one level.
    if (!path.starts_with(directory_ + "/")) return std::nullopt;
    std::string rest = path.substr(directory_.size() + 1);
    if (rest.find('/') != std::string::npos) return std::nullopt;
    return rest;
  }

  // The entry of the directory that a (directory descriptor, path) pair of
  // arguments names; "." for the directory itself.
  std::optional<std::string> pathAt(std::size_t dirIndex, std::size_t pathIndex) const {
    std::string quoted = argument(pathIndex);
    if (quoted.size() < 2 || quoted.front() != '"') return std::nullopt;
    // The last quote is searched for because marks may follow the string.
    std::string path = unescaped(quoted.substr(1, quoted.rfind('"') - 1));
    if (path.starts_with("/")) return insideDirectory(path);
    // A process that never changes its directory works in the traced one.
    std::optional<std::string> base = dirIndex == kNoDirectory ? directory_ : annotation(argument(dirIndex));
    // A relative path counts only when it starts from the directory itself; an absolute one was
    // settled above without regard to the descriptor.
    if (!base || *base != directory_) return std::nullopt;
    while (path.starts_with("./")) path.erase(0, 2);
    if (path.empty() || path == ".") return ".";
    if (path.find('/') != std::string::npos) return std::nullopt;
    return path;
  }

  // The handle a descriptor argument stands for, when it is the directory
  // or one of its files.
  Handle* handleAt(std::size_t index) {
    std::string text = argument(index);
    int fd = leadingNumber(text);
    auto known = handles_.find({call_->pid, fd});
    // A known handle goes before the annotation: it holds the inode, so it stays right after the
    // file is renamed or unlinked.
    if (known != handles_.end()) return &known->second;
    std::optional<std::string> path = annotation(text);
    if (!path) return nullptr;
    std::optional<std::string> name = insideDirectory(*path);
    if (!name) return nullptr;
    Handle handle;
    if (*name == ".") {
      handle.directory = true;
    } else {
      auto entry = image_.entries.find(*name);
      if (entry == image_.entries.end()) return nullptr;
      handle.inode = entry->second;
    }
    // Descriptors whose opening was not replayed, such as inherited ones, enter the table here.
    // The pointer stays valid when other handles are added, since std::map does not move its
    // elements; copy() holds two at once.
    return &(handles_[{call_->pid, fd}] = handle);
  }

  Handle* fileAt(std::size_t index) {
    Handle* handle = handleAt(index);
    return handle != nullptr && !handle->directory ? handle : nullptr;
  }

  bool touchesDirectory() {
    for (std::size_t i = 0; i < call_->arguments.size(); ++i) {
      if (handleAt(i) != nullptr) return true;
      if (pathAt(kNoDirectory, i) && argument(i).starts_with("\"")) return true;
    }
    return false;
  }

  [[noreturn]] void unmodelledCall() const {
    throw std::runtime_error("the recording does not model this call: " + call_->line);
  }

  std::string nameOf(int inode) const {
    for (const auto& [name, named] : image_.entries) {
      if (named == inode) return name;
    }
    return "(unlinked)";
  }

  void add(DiskOp op) {
    // The name has to be looked up before the op is applied: afterwards a renamed file would show
    // its new name. A create brings its own, as its inode has no name yet.
    if (op.file.empty()) op.file = op.kind == DiskOp::Kind::Unlink ? op.name : nameOf(op.inode);
    image_.apply(op);
    recording_.ops.push_back(std::move(op));
  }

  int inodeNamed(const std::string& name) const {
    auto entry = image_.entries.find(name);
    // The call succeeded, so a name the image lacks means that the two have parted, and going on
    // would record wrong ops.
    if (entry == image_.entries.end()) unmodelledCall();
    return entry->second;
  }

  void open() {
    bool withDirectory = call_->name == "openat";
    std::size_t pathIndex = withDirectory ? 1 : 0;
    std::string flags = call_->name == "creat" ? "O_CREAT|O_WRONLY|O_TRUNC" : argument(pathIndex + 1);
    int fd = static_cast<int>(call_->value());
    if (fd < 0) return;
    // Descriptor numbers are reused. The old handle goes before the path is examined, or writes to
    // an outside file opened on the same number would be taken for writes to the earlier one.
    handles_.erase({call_->pid, fd});
    std::optional<std::string> name = pathAt(withDirectory ? 0 : kNoDirectory, pathIndex);
    if (!name) return;
    Handle handle;
    if (*name == ".") {
      handle.directory = true;
    } else if (image_.entries.count(*name) == 0) {
      if (flags.find("O_CREAT") == std::string::npos) unmodelledCall();
      handle.inode = nextInode_++;
      add({.kind = DiskOp::Kind::Create, .inode = handle.inode, .name = *name, .file = *name});
    } else {
      handle.inode = image_.entries.at(*name);
      // Truncating an empty file changes nothing and makes no op.
      if (flags.find("O_TRUNC") != std::string::npos && !image_.data[handle.inode].empty()) {
        add({.kind = DiskOp::Kind::Truncate, .inode = handle.inode, .offset = 0});
      }
    }
    handle.append = flags.find("O_APPEND") != std::string::npos;
    handles_[{call_->pid, fd}] = handle;
  }

  void write() {
    Handle* file = fileAt(0);
    if (file == nullptr) return;
    std::string quoted = argument(1);
    if (quoted.ends_with("...")) unmodelledCall();  // cut by strace's -s
    // Only the bytes the call reported count: a write of "abcdef" that returned 4 is recorded as
    // "abcd".
    std::string bytes =
        unescaped(quoted.substr(1, quoted.size() - 2)).substr(0, static_cast<std::size_t>(call_->value()));
    bool positioned = call_->name == "pwrite64";
    std::uint64_t at = positioned ? std::stoull(argument(3)) : file->position;
    if (file->append && !positioned) at = image_.data[file->inode].size();
    add({.kind = DiskOp::Kind::Write, .inode = file->inode, .offset = at, .bytes = bytes});
    // A positioned write leaves the descriptor's offset alone; an appending one moves it to the
    // new end of the file.
    if (!positioned) file->position = at + bytes.size();
  }

  void advance(long long by) {
    if (Handle* file = fileAt(0)) file->position += static_cast<std::uint64_t>(by);
  }

  void seek() {
    // lseek returns the resulting offset from the start of the file, so the kind of seek need not
    // be looked at.
    if (Handle* file = fileAt(0)) file->position = static_cast<std::uint64_t>(call_->value());
  }

  // An offset argument: NULL (the descriptor's position) or "[N]" (maybe
  // followed by " => [M]").
  static std::optional<std::uint64_t> offsetArgument(const std::string& text) {
    if (!text.starts_with("[")) return std::nullopt;
    // "[4096] => [8192]" gives 4096, the offset before the call, since stoull stops at the
    // bracket.
    return std::stoull(text.substr(1));
  }

  void copy() {
    bool sendfile = call_->name == "sendfile";
    // The two calls order their arguments differently: sendfile takes the output first,
    // copy_file_range the input.
    std::size_t outIndex = sendfile ? 0 : 2;
    std::size_t inIndex = sendfile ? 1 : 0;
    Handle* out = fileAt(outIndex);
    if (out == nullptr) return;
    Handle* in = fileAt(inIndex);
    // The log does not show the bytes copied, so they are taken from the image, which is possible
    // only for a source inside the directory.
    if (in == nullptr) unmodelledCall();
    auto count = static_cast<std::size_t>(call_->value());
    std::optional<std::uint64_t> inOffset = offsetArgument(argument(sendfile ? 2 : 1));
    std::optional<std::uint64_t> outOffset = sendfile ? std::nullopt : offsetArgument(argument(3));
    std::uint64_t from = inOffset.value_or(in->position);
    std::uint64_t to = outOffset.value_or(out->position);
    const std::string& source = image_.data[in->inode];
    std::string bytes = from < source.size() ? source.substr(from, count) : std::string();
    // An offset passed explicitly is used in place of the descriptor's own, which then does not
    // move.
    if (!inOffset) in->position += count;
    if (!outOffset) out->position += count;
    if (count > 0) add({.kind = DiskOp::Kind::Write, .inode = out->inode, .offset = to, .bytes = bytes});
  }

  void truncate() {
    if (Handle* file = fileAt(0)) {
      add({.kind = DiskOp::Kind::Truncate, .inode = file->inode, .offset = std::stoull(argument(1))});
    }
  }

  void sync() {
    Handle* handle = handleAt(0);
    if (handle == nullptr) return;
    if (handle->directory) return add({.kind = DiskOp::Kind::DirectorySync, .file = "."});
    add({.kind = call_->name == "fsync" ? DiskOp::Kind::Sync : DiskOp::Kind::DataSync, .inode = handle->inode});
  }

  void close() {
    Handle* handle = handleAt(0);
    if (handle == nullptr) return;
    // Recorded although it changes no data: the ext4 model needs to know where a truncated file
    // was closed. The erase below invalidates `handle`, so the op is made first.
    if (!handle->directory) add({.kind = DiskOp::Kind::Close, .inode = handle->inode});
    handles_.erase({call_->pid, leadingNumber(argument(0))});
  }

  // The two names of a rename or link, or nothing when neither is inside
  // the directory; one inside and one outside is not modelled.
  std::optional<std::pair<std::string, std::string>> twoNames() const {
    // The variants with descriptors take them at 0 and 2 and the paths at 1 and 3; plain rename
    // and link take just the paths.
    bool at = call_->name != "rename" && call_->name != "link";
    std::optional<std::string> from = at ? pathAt(0, 1) : pathAt(kNoDirectory, 0);
    std::optional<std::string> to = at ? pathAt(2, 3) : pathAt(kNoDirectory, 1);
    if (!from && !to) return std::nullopt;
    if (!from || !to || *from == "." || *to == ".") unmodelledCall();
    return std::make_pair(*from, *to);
  }

  void rename() {
    auto names = twoNames();
    if (!names) return;
    if (argument(4).find("RENAME_EXCHANGE") != std::string::npos) unmodelledCall();
    // Looked up before add() runs, which rebinds the name in the image. The replaced inode lets
    // the ext4 model tell a rename over a file from one to a free name.
    auto replaced = image_.entries.find(names->second);
    add({.kind = DiskOp::Kind::Rename,
         .inode = inodeNamed(names->first),
         .name = names->second,
         .from = names->first,
         .replaced = replaced == image_.entries.end() ? 0 : replaced->second});
  }

  void link() {
    auto names = twoNames();
    if (!names) return;
    add({.kind = DiskOp::Kind::Link, .inode = inodeNamed(names->first), .name = names->second});
  }

  void unlink() {
    bool at = call_->name == "unlinkat";
    std::optional<std::string> name = at ? pathAt(0, 1) : pathAt(kNoDirectory, 0);
    if (!name) return;
    if (*name == "." || (at && argument(2).find("AT_REMOVEDIR") != std::string::npos)) unmodelledCall();
    add({.kind = DiskOp::Kind::Unlink, .inode = inodeNamed(*name), .name = *name});
  }

  void duplicate() {
    if (call_->name == "fcntl" && argument(1).find("F_DUPFD") == std::string::npos) return;
    int copy = static_cast<int>(call_->value());
    // dup2 and dup3 can land on a number that was in use; its old handle must go even if the
    // original is not in the directory.
    handles_.erase({call_->pid, copy});
    if (Handle* original = handleAt(0)) handles_[{call_->pid, copy}] = *original;
  }

  // An index beyond those of any call, marking a path that has no descriptor argument in front of
  // it.
  static constexpr std::size_t kNoDirectory = static_cast<std::size_t>(-1);
  std::string directory_;
  DirectoryImage image_;
  DiskRecording recording_;
  // Keyed by process and descriptor, as different processes can use the same number for different
  // files.
  std::map<std::pair<int, int>, Handle> handles_;
  int nextInode_ = 1;
  // Set by replay() for the helpers, and valid only while that call is being replayed.
  const LoggedCall* call_ = nullptr;
};

// Reads a log of `strace -f -y -xx` of processes working in `directory`
// (which held `before` when they started): calls on other files are passed
// over, a call that would change the directory in a way the recording does
// not model throws.
DiskRecording readDiskRecording(const std::filesystem::path& log, const std::filesystem::path& directory,
                                const DirectoryImage& before) {
  Recorder recorder(directory, before);
  for (const LoggedCall& call : readLog(log)) recorder.replay(call);
  return recorder.take();
}

// The regular files of a directory as an image, numbered in name order.
DirectoryImage imageOf(const TempDir& dir) {
  DirectoryImage image;
  int inode = 0;
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // is_regular_file follows links, so a symbolic link to a file needs the second test.
    if (!entry.is_regular_file() || entry.is_symlink())
      throw std::runtime_error("not a regular file: " + entry.path().string());
    names.insert(entry.path().filename());
  }
  // The directory's own order is unspecified; going through the sorted set gives equal directories
  // equal numbers.
  for (const std::string& name : names) {
    image.entries[name] = ++inode;
    image.data[inode] = dir.read(name);
  }
  return image;
}

}  // namespace

std::string DiskOp::describe() const {
  switch (kind) {
    case Kind::Create: return "create " + name;
    case Kind::Link: return "link " + file + " as " + name;
    case Kind::Rename: return "rename " + from + " to " + name;
    case Kind::Unlink: return "unlink " + name;
    case Kind::Write:
      return "write " + file + " @" + std::to_string(offset) + " (" + std::to_string(bytes.size()) + " bytes)";
    case Kind::Truncate: return "truncate " + file + " to " + std::to_string(offset);
    case Kind::Sync: return "fsync " + file;
    case Kind::DataSync: return "fdatasync " + file;
    case Kind::DirectorySync: return "fsync .";
    case Kind::Close: return "close " + file;
  }
  return "?";
}

void DirectoryImage::apply(const DiskOp& op) {
  // Removes a name only while it still belongs to the op's inode. When a model drops a rename of
  // inode 2 over data, which names inode 1, but keeps the later unlink of data, the entry still
  // holds 1 and stays.
  auto unbind = [this](const std::string& name, int inode) {
    auto entry = entries.find(name);
    if (entry != entries.end() && entry->second == inode) entries.erase(entry);
  };
  switch (op.kind) {
    case DiskOp::Kind::Create:
      entries[op.name] = op.inode;
      data[op.inode].clear();
      break;
    case DiskOp::Kind::Link: entries[op.name] = op.inode; break;
    case DiskOp::Kind::Rename:
      unbind(op.from, op.inode);
      entries[op.name] = op.inode;
      break;
    case DiskOp::Kind::Unlink: unbind(op.name, op.inode); break;
    case DiskOp::Kind::Write: {
      std::string& bytes = data[op.inode];
      // Writing 3 bytes at offset 5 of a 2-byte file makes it 8 bytes long, with zeros at 2 to 4.
      // This also fills the gap when an earlier write was lost.
      if (bytes.size() < op.offset + op.bytes.size()) bytes.resize(op.offset + op.bytes.size(), '\0');
      bytes.replace(op.offset, op.bytes.size(), op.bytes);
      break;
    }
    case DiskOp::Kind::Truncate: data[op.inode].resize(op.offset, '\0'); break;
    // Flushes and closes leave the contents as they are; they matter only to the crash models.
    default: break;
  }
}

std::map<std::string, std::string> DirectoryImage::files() const {
  std::map<std::string, std::string> named;
  for (const auto& [name, inode] : entries) {
    auto bytes = data.find(inode);
    // An entry may be there without data when the ops that made its file were dropped; it reads as
    // empty.
    named[name] = bytes == data.end() ? std::string() : bytes->second;
  }
  return named;
}

DirectoryImage DiskRecording::afterOps(std::size_t count) const {
  DirectoryImage image = before;
  // A count past the end gives the image after all ops, and 0 the one before the run.
  for (std::size_t i = 0; i < count && i < ops.size(); ++i) image.apply(ops[i]);
  return image;
}

DiskRecording recordRun(const TempDir& dir, RunOptions options, RunResult* result) {
  // The log lies in a directory of its own, so that it does not show up among the files being
  // recorded.
  TempDir logDir;
  DirectoryImage before = imageOf(dir);
  // The parser depends on these options: -f follows child processes and puts the process number on
  // each line, -y adds the paths to descriptors, -xx writes strings in hex, and -s raises the
  // string limit to 1 MiB, beyond which write() throws.
  options.wrapper = {NIGHTJOB_STRACE,          "-f", "-y", "-xx", "-s", "1048576", "-e", "trace=%file,%desc", "-o",
                     (logDir / "log").string()};
  RunResult run = runNightjob(dir.path(), options);
  if (result != nullptr) *result = run;
  return readDiskRecording(logDir / "log", dir.path(), before);
}

}  // namespace nightjob::testing
