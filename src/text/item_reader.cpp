#include "text/item_reader.h"

namespace nightjob {
namespace {

constexpr unsigned char kBlank = 0x20;
constexpr unsigned char kComma = 0x2C;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kQuote = 0x22;
constexpr unsigned char kTab = 0x09;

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
  std::string item;
  source.take();  // the opening quote
  for (std::optional<unsigned char> byte; (byte = source.peek()) && *byte != kQuote;) {
    source.take();
    if (*byte != 0) item += static_cast<char>(*byte);
  }
  if (source.peek()) source.take();  // the closing quote
  consumeAfterBlanks(source);
  return item;
}

std::string plainItem(ByteSource& source) {
  std::string item;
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
      item += static_cast<char>(*byte);
    }
  }
  if (byte) {
    consumeSeparator(source);
  } else {
    consumeAfterBlanks(source);
  }

  std::size_t first = item.find_first_not_of(std::string{char(kBlank), char(kTab), char(kLineFeed)});
  if (first == std::string::npos) return {};
  std::size_t last = item.find_last_not_of(char(kBlank));
  return item.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> collectNumberItem(ByteSource& source) {
  skipBlanks(source);
  if (!source.peek()) return std::nullopt;

  std::string item;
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
      item += static_cast<char>(*byte);
    }
  }
  if (byte && *byte != kBlank) {
    consumeSeparator(source);
  } else {
    consumeAfterBlanks(source);
  }
  return item;
}

std::optional<std::string> readTextItemFrom(ByteSource& source) {
  skipBlanks(source);
  std::optional<unsigned char> first = source.peek();
  if (!first) return std::nullopt;
  if (*first == kQuote) return quotedItem(source);
  return plainItem(source);
}

}  // namespace nightjob
