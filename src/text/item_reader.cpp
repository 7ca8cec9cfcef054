#include "text/item_reader.h"

#include <cstddef>
#include <utility>

#include "text/texts.h"

namespace nightjob {
namespace {

constexpr unsigned char kBlank = 0x20;
constexpr unsigned char kComma = 0x2C;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kQuote = 0x22;
constexpr unsigned char kTab = 0x09;

// An item's bytes as kept: the first 32,767, whatever the item's length, so
// reading a file of any size holds a bounded amount of it.
class KeptBytes {
 public:
  void add(unsigned char byte) {
    if (bytes_.size() < static_cast<std::size_t>(kLongestText)) {
      bytes_ += static_cast<char>(byte);
    } else if (byte != kBlank) {
      cutBeforeNonBlank_ = true;
    }
  }

  bool empty() const { return bytes_.empty(); }
  // Whether a byte other than a blank was passed over for the bound.
  bool cutBeforeNonBlank() const { return cutBeforeNonBlank_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
  bool cutBeforeNonBlank_ = false;
};

bool next(ByteSource& source, unsigned char byte) {
  std::optional<unsigned char> seen = source.peek();
  return seen && *seen == byte;
}

void skipBlanks(ByteSource& source) {
  while (next(source, kBlank)) source.take();
}

// A carriage return is consumed with the line feed right after it.
void takeCarriageReturn(ByteSource& source) {
  source.take();
  if (next(source, kLineFeed)) source.take();
}

// After an item that a comma or a carriage return ended.
void consumeSeparator(ByteSource& source) {
  if (next(source, kComma)) {
    source.take();
  } else if (next(source, kCarriageReturn)) {
    takeCarriageReturn(source);
  }
}

// After an item that a blank, a closing quote or the end of the file ended:
// blanks, then at most one comma or one carriage return (with its line feed).
void consumeAfterBlanks(ByteSource& source) {
  skipBlanks(source);
  consumeSeparator(source);
}

std::string quotedItem(ByteSource& source) {
  KeptBytes item;
  source.take();  // the opening quote
  for (std::optional<unsigned char> byte; (byte = source.peek()) && *byte != kQuote;) {
    source.take();
    if (*byte != 0) item.add(*byte);
  }
  if (source.peek()) source.take();  // the closing quote
  consumeAfterBlanks(source);
  return std::move(item.bytes());
}

// Leading blanks and tabs are never kept (line feeds are never collected),
// and trailing blanks go unless the item was cut before a byte that is not
// one: the kept bytes are then the first 32,767 of the whole item's text.
std::string plainItem(ByteSource& source) {
  KeptBytes item;
  bool afterLineFeed = false;
  std::optional<unsigned char> byte;
  while ((byte = source.peek())) {
    if (*byte == kComma || (*byte == kCarriageReturn && !afterLineFeed)) break;
    source.take();
    if (*byte == kLineFeed) {
      afterLineFeed = true;
    } else if (*byte == kCarriageReturn) {
      afterLineFeed = false;
    } else if (*byte != 0) {
      afterLineFeed = false;
      if (!item.empty() || (*byte != kBlank && *byte != kTab)) item.add(*byte);
    }
  }
  if (byte) {
    consumeSeparator(source);
  } else {
    consumeAfterBlanks(source);
  }

  std::string& kept = item.bytes();
  if (!item.cutBeforeNonBlank()) kept.erase(kept.find_last_not_of(char(kBlank)) + 1);
  return std::move(kept);
}

}  // namespace

std::optional<std::string> collectNumberItem(ByteSource& source) {
  skipBlanks(source);
  if (!source.peek()) return std::nullopt;

  KeptBytes item;
  bool afterLineFeed = false;
  std::optional<unsigned char> byte;
  while ((byte = source.peek())) {
    if (*byte == kBlank || *byte == kComma || (*byte == kCarriageReturn && !afterLineFeed)) break;
    source.take();
    if (*byte == kCarriageReturn) {
      // One that follows line feeds directly is passed over.
      afterLineFeed = false;
    } else if (*byte != 0) {
      afterLineFeed = *byte == kLineFeed;
      item.add(*byte);
    }
  }
  if (byte && *byte != kBlank) {
    consumeSeparator(source);
  } else {
    consumeAfterBlanks(source);
  }
  return std::move(item.bytes());
}

std::optional<std::string> readTextItemFrom(ByteSource& source) {
  skipBlanks(source);
  std::optional<unsigned char> first = source.peek();
  if (!first) return std::nullopt;
  if (*first == kQuote) return quotedItem(source);
  return plainItem(source);
}

}  // namespace nightjob
