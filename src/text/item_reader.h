#pragma once

#include <optional>
#include <string>

namespace nightjob {

// Where the item reader takes its bytes from: a text file open for reading.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The next byte without taking it; none once the end of the file is reached.
  virtual std::optional<unsigned char> peek() = 0;

  // Takes the byte that peek showed.
  virtual void take() = 0;
};

// Reads the next number item: the bytes collected for it, before they are
// read as a number, with what ended the item consumed. Only the first
// 32,767 collected bytes are kept; the rest of the item is passed over.
// None when the end of the file comes before any byte other than blanks.
std::optional<std::string> collectNumberItem(ByteSource& source);

// Reads the next text item as the run stores it: a quoted item's bytes
// unchanged, any other without leading blanks, tabs and line feeds and
// without trailing blanks. Only the item's first 32,767 bytes are kept; the
// rest of it is passed over. None when only blanks are left.
std::optional<std::string> readTextItemFrom(ByteSource& source);

}  // namespace nightjob
