/*
 * Works out what a directory can hold after a power cut, given the recorded calls of a run. Each
 * cut, from before the first op to after the last, goes to one of two models, which decides which
 * ops survive and replays those in call order on the image from before the run. Both models
 * enumerate every outcome when there are few, and otherwise take the two extremes and draw the
 * others at random. The images pass through a collector that drops repeats within a cut, and a
 * finished state can be compared by its key or written out as real files.
 */
#include "crash_states.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace nightjob::testing {
namespace {

// A small generator whose sequence is the same on every platform.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state only steps by a constant; the lines below scramble a copy that never feeds back.
    // Unsigned 64-bit arithmetic wraps by definition, so the sequence does not depend on the
    // compiler.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from `low` to `high`, both included.
  std::size_t between(std::size_t low, std::size_t high) {
    // between(3, 5) takes next() modulo 3 and gives 3, 4 or 5. `low` must not exceed `high`, or
    // the unsigned difference wraps.
    return low + static_cast<std::size_t>(next() % (static_cast<std::uint64_t>(high - low) + 1));
  }

 private:
  std::uint64_t state_;
};

// Truncate belongs here because it changes a file's size, which the ext4 model orders together
// with the entries. Writes are kept apart, as a prefix per file.
bool isMetadata(const DiskOp& op) { return op.changesEntries() || op.kind == DiskOp::Kind::Truncate; }

// Collects the states of one cut, each once.
class CutStates {
 public:
  CutStates(std::size_t cut, std::vector<CrashState>& into) : cut_(cut), into_(into) {}
  void add(DirectoryImage image) {
    CrashState state{cut_, std::move(image)};
    if (keys_.insert(state.key()).second) into_.push_back(std::move(state));
  }

 private:
  std::size_t cut_;
  std::vector<CrashState>& into_;
  // Fresh for each cut while the vector is shared, so the same files may turn up again under
  // another cut.
  std::set<std::string> keys_;
};

// The most states of a cut that are enumerated rather than sampled.
std::size_t enumerationLimit(int samples) { return static_cast<std::size_t>(samples) + 2; }

// Flushed only: the ops since the last flush that covers them are the free
// choices, each kept or lost on its own.
void flushedOnlyStates(const DiskRecording& recording, std::size_t cut, int samples, SplitMix& random,
                       CutStates& states) {
  const std::vector<DiskOp>& ops = recording.ops;
  // Zero also stands for no sync at all: no index is below it, so nothing counts as flushed.
  std::size_t lastDirectorySync = 0;  // ops before it are flushed
  std::map<int, std::size_t> lastFileFlush;
  for (std::size_t i = 0; i < cut; ++i) {
    if (ops[i].kind == DiskOp::Kind::DirectorySync) lastDirectorySync = i;
    if (ops[i].isFileFlush()) lastFileFlush[ops[i].inode] = i;
  }
  std::vector<std::size_t> pending;
  std::vector<bool> flushed(cut, false);
  for (std::size_t i = 0; i < cut; ++i) {
    const DiskOp& op = ops[i];
    // A flush covers the ops before it: with the last directory sync at op 6, a create at 4 is
    // flushed and one at 7 is pending.
    if (op.changesEntries()) flushed[i] = i < lastDirectorySync;
    if (op.changesData()) {
      auto flush = lastFileFlush.find(op.inode);
      flushed[i] = flush != lastFileFlush.end() && i < flush->second;
    }
    if ((op.changesEntries() || op.changesData()) && !flushed[i]) pending.push_back(i);
  }
  // `kept` runs parallel to `pending`: for pending ops 2 and 5 and kept {false, true}, op 2 is
  // skipped and op 5 applied. Walking all the ops keeps flushed and surviving changes in call
  // order.
  auto build = [&](const std::vector<bool>& kept) {
    DirectoryImage image = recording.before;
    std::size_t next = 0;
    for (std::size_t i = 0; i < cut; ++i) {
      bool isPending = next < pending.size() && pending[next] == i;
      if (flushed[i] || (isPending && kept[next])) image.apply(ops[i]);
      if (isPending) ++next;
    }
    states.add(std::move(image));
  };
  std::size_t count = pending.size();
  // The test against 20 comes first so that the shift stays within std::size_t. With 6 samples the
  // limit is 8, so up to 3 pending ops are enumerated, as 8 masks.
  if (count < 20 && (std::size_t{1} << count) <= enumerationLimit(samples)) {
    for (std::size_t mask = 0; mask < (std::size_t{1} << count); ++mask) {
      std::vector<bool> kept(count);
      for (std::size_t bit = 0; bit < count; ++bit) kept[bit] = ((mask >> bit) & 1) != 0;
      build(kept);
    }
    return;
  }
  build(std::vector<bool>(count, true));
  build(std::vector<bool>(count, false));
  for (int sample = 0; sample < samples; ++sample) {
    std::vector<bool> kept(count);
    for (std::size_t bit = 0; bit < count; ++bit) kept[bit] = (random.next() & 1) != 0;
    build(kept);
  }
}

// ext4 ordered: a prefix of the metadata ops, and for each file a prefix
// of its writes within what that metadata prefix allows.
class Ext4Cut {
 public:
  Ext4Cut(const DiskRecording& recording, std::size_t cut) : recording_(recording), cut_(cut) {
    const std::vector<DiskOp>& ops = recording.ops;
    // A commit makes every metadata op before it durable: any fsync, and an
    // fdatasync of a file whose size or entry changed since the last one.
    DirectoryImage image = recording.before;
    std::map<int, std::size_t> committedSize;
    std::set<int> changedSinceCommit;
    std::size_t lastCommit = 0;
    for (std::size_t i = 0; i < cut; ++i) {
      const DiskOp& op = ops[i];
      std::size_t sizeBefore = image.data[op.inode].size();
      image.apply(op);
      if (!committedSize.count(op.inode)) committedSize[op.inode] = sizeBefore;
      if (op.kind == DiskOp::Kind::Create || op.kind == DiskOp::Kind::Truncate) changedSinceCommit.insert(op.inode);
      // Overwriting 30 bytes inside a longer file before an fdatasync commits nothing; appending
      // 30 bytes does, because the size then differs from the committed one.
      bool commits = op.kind == DiskOp::Kind::Sync || op.kind == DiskOp::Kind::DirectorySync ||
                     (op.kind == DiskOp::Kind::DataSync && (changedSinceCommit.count(op.inode) != 0 ||
                                                            image.data[op.inode].size() != committedSize[op.inode]));
      if (commits) {
        lastCommit = i;
        changedSinceCommit.clear();
        for (auto& [inode, size] : committedSize) size = image.data[inode].size();
      }
      if (isMetadata(op)) metadata_.push_back(i);
      if (op.kind == DiskOp::Kind::Write) writes_[op.inode].push_back(i);
      if (op.isFileFlush()) lastFlush_[op.inode] = i;
    }
    // With metadata ops at 0, 3 and 7 and the last commit at 5, the floor is 2. A lastCommit of 0
    // gives 0, whether there was no commit or the first op was one.
    metadataFloor_ = static_cast<std::size_t>(
        std::count_if(metadata_.begin(), metadata_.end(), [&](std::size_t i) { return i < lastCommit; }));
  }

  std::size_t metadataFloor() const { return metadataFloor_; }
  std::size_t metadataCount() const { return metadata_.size(); }
  const std::map<int, std::vector<std::size_t>>& writes() const { return writes_; }

  // The fewest and most writes of `inode` that a state keeping the first
  // `kept` metadata ops can hold.
  std::pair<std::size_t, std::size_t> writeRange(int inode, std::size_t kept) const {
    const std::vector<DiskOp>& ops = recording_.ops;
    const std::vector<std::size_t>& writes = writes_.at(inode);
    std::size_t firstLost = kept < metadata_.size() ? metadata_[kept] : cut_;
    std::size_t lastKept = kept > 0 ? metadata_[kept - 1] : 0;
    // The indices were collected in ascending order, which the binary search needs: for writes at
    // 2, 4 and 9, writesBefore(5) is 2.
    auto writesBefore = [&](std::size_t index) {
      return static_cast<std::size_t>(std::lower_bound(writes.begin(), writes.end(), index) - writes.begin());
    };
    // A write after a lost creation or truncation of its file is lost too.
    std::size_t ceiling = writes.size();
    for (std::size_t i = firstLost; i < cut_; ++i) {
      const DiskOp& op = ops[i];
      if (op.inode == inode && (op.kind == DiskOp::Kind::Create || op.kind == DiskOp::Kind::Truncate)) {
        ceiling = writesBefore(i);
        break;
      }
    }
    auto flush = lastFlush_.find(inode);
    std::size_t floor = flush == lastFlush_.end() ? 0 : writesBefore(flush->second);
    for (std::size_t m = 0; m < kept; ++m) {
      const DiskOp& op = ops[metadata_[m]];
      if (op.inode != inode) continue;
      // auto_da_alloc: the data of a file renamed over another goes first.
      if (op.kind == DiskOp::Kind::Rename && op.replaced != 0) floor = std::max(floor, writesBefore(metadata_[m]));
      // ... and that of a file truncated and written, once its close is
      // followed by a commit.
      if (op.kind == DiskOp::Kind::Truncate) {
        // Only the first close after the truncation counts, and only if a kept metadata op follows
        // it. For a truncate at 3, a write at 4, a close at 5 and a rename at 6, keeping the
        // rename forces the write to be kept; keeping just the truncate does not.
        for (std::size_t i = metadata_[m] + 1; i < cut_; ++i) {
          if (ops[i].kind != DiskOp::Kind::Close || ops[i].inode != inode) continue;
          if (lastKept > i) floor = std::max(floor, writesBefore(i));
          break;
        }
      }
    }
    // The lower end is capped at the upper one, since the callers subtract the two as unsigned
    // numbers and draw between them.
    return {std::min(floor, ceiling), ceiling};
  }

  // Replays the first `kept` metadata ops and, for each file, its first writes up to the count in
  // `writesKept`. That map needs an entry for each file written before the cut, as at() throws
  // without one.
  DirectoryImage build(std::size_t kept, const std::map<int, std::size_t>& writesKept) const {
    DirectoryImage image = recording_.before;
    std::size_t metadataSeen = 0;
    std::map<int, std::size_t> writesSeen;
    for (std::size_t i = 0; i < cut_; ++i) {
      const DiskOp& op = recording_.ops[i];
      if (isMetadata(op) && metadataSeen++ < kept) image.apply(op);
      if (op.kind == DiskOp::Kind::Write && writesSeen[op.inode]++ < writesKept.at(op.inode)) image.apply(op);
    }
    return image;
  }

 private:
  const DiskRecording& recording_;
  std::size_t cut_;
  std::vector<std::size_t> metadata_;  // indices of the metadata ops before the cut
  std::size_t metadataFloor_ = 0;
  std::map<int, std::vector<std::size_t>> writes_;  // indices of each file's writes
  std::map<int, std::size_t> lastFlush_;
};

void ext4OrderedStates(const DiskRecording& recording, std::size_t cut, int samples, SplitMix& random,
                       CutStates& states) {
  Ext4Cut model(recording, cut);
  std::size_t floor = model.metadataFloor();
  std::size_t count = model.metadataCount();
  auto ranges = [&](std::size_t kept) {
    std::map<int, std::pair<std::size_t, std::size_t>> of;
    for (const auto& [inode, writes] : model.writes()) of[inode] = model.writeRange(inode, kept);
    return of;
  };
  // Every state, when there are few enough.
  std::size_t total = 0;
  // A file that can keep 0 to 2 writes and another that can keep 1 or 2 make 3 * 2 = 6 states for
  // this prefix. Both loops stop once past the limit, so the product stays small.
  for (std::size_t kept = floor; kept <= count && total <= enumerationLimit(samples); ++kept) {
    std::size_t product = 1;
    for (const auto& [inode, range] : ranges(kept)) {
      product *= range.second - range.first + 1;
      if (product > enumerationLimit(samples)) break;
    }
    total += product;
  }
  if (total <= enumerationLimit(samples)) {
    for (std::size_t kept = floor; kept <= count; ++kept) {
      auto of = ranges(kept);
      std::map<int, std::size_t> writesKept;
      for (const auto& [inode, range] : of) writesKept[inode] = range.first;
      // Recurses once per file: each level sets its own file's count in the shared writesKept and
      // descends, so at the end of the map the choice is complete. Without any writes the first
      // call adds the one state there is.
      std::function<void(std::map<int, std::pair<std::size_t, std::size_t>>::const_iterator)> each = [&](auto at) {
        if (at == of.cend()) return states.add(model.build(kept, writesKept));
        for (std::size_t n = at->second.first; n <= at->second.second; ++n) {
          writesKept[at->first] = n;
          each(std::next(at));
        }
      };
      each(of.cbegin());
    }
    return;
  }
  auto extreme = [&](std::size_t kept, bool most) {
    std::map<int, std::size_t> writesKept;
    for (const auto& [inode, range] : ranges(kept)) writesKept[inode] = most ? range.second : range.first;
    states.add(model.build(kept, writesKept));
  };
  extreme(count, true);
  extreme(floor, false);
  for (int sample = 0; sample < samples; ++sample) {
    // The metadata prefix is drawn first because the write ranges follow from it; drawn
    // independently, a write could survive the loss of its file's creation.
    std::size_t kept = random.between(floor, count);
    std::map<int, std::size_t> writesKept;
    for (const auto& [inode, range] : ranges(kept)) writesKept[inode] = random.between(range.first, range.second);
    states.add(model.build(kept, writesKept));
  }
}

}  // namespace

std::string modelName(CrashModel model) { return model == CrashModel::FlushedOnly ? "flushed only" : "ext4 ordered"; }

// Inodes become labels in the order they are met, so their numbers do not matter but shared ones
// do: a and b on inode 7 and c on 9 give 0, 0 and 1. The byte count before the data keeps file
// content from being taken for a separator.
std::string CrashState::key() const {
  std::map<int, std::size_t> labels;
  std::string key;
  for (const auto& [name, inode] : image.entries) {
    auto label = labels.emplace(inode, labels.size()).first->second;
    auto bytes = image.data.find(inode);
    std::string_view data = bytes == image.data.end() ? std::string_view() : std::string_view(bytes->second);
    key.append(name).append(1, '\0').append(std::to_string(label)).append(1, '\0');
    key.append(std::to_string(data.size())).append(1, ':').append(data).append(1, '\0');
  }
  return key;
}

void CrashState::materialise(const TempDir& dir) const {
  std::map<int, std::string> firstName;
  for (const auto& [name, inode] : image.entries) {
    // emplace leaves an inode's first name in place, so a later name is linked to a file that is
    // already written. Linking throws if the name exists, hence the empty directory.
    auto first = firstName.emplace(inode, name);
    if (first.second) {
      auto bytes = image.data.find(inode);
      dir.write(name, bytes == image.data.end() ? std::string() : bytes->second);
    } else {
      std::filesystem::create_hard_link(dir / first.first->second, dir / name);
    }
  }
}

std::vector<CrashState> crashStates(const DiskRecording& recording, CrashModel model, int samples, std::uint64_t seed) {
  std::vector<CrashState> states;
  for (std::size_t cut = 0; cut <= recording.ops.size(); ++cut) {
    // A generator per cut and model makes the draws at one cut independent of how many were made
    // at another.
    SplitMix random(seed ^ (0x100000001B3ULL * (cut + 1)) ^ (model == CrashModel::FlushedOnly ? 0 : 0xA5A5A5A5ULL));
    CutStates ofCut(cut, states);
    if (model == CrashModel::FlushedOnly) {
      flushedOnlyStates(recording, cut, samples, random, ofCut);
    } else {
      ext4OrderedStates(recording, cut, samples, random, ofCut);
    }
  }
  return states;
}

}  // namespace nightjob::testing
