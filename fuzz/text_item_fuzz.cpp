// The text-file item reader over arbitrary bytes, through the real text
// file on a file in a scratch directory. The first byte picks, read by
// read, a text item or a number item. Every read ends: it gives an item or
// raises "Input past end of file" (and then keeps raising it), "Overflow" or
// "Type mismatch"; there is never more than one item per byte.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/directory.h"
#include "files/file_channel.h"
#include "files/text_file.h"
#include "fuzz_support.h"

using namespace nightjob;
using nightjob::fuzzing::brokenPromise;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzzing::enterScratchDirectory();
  unsigned kinds = data[0];
  std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzing::writeFile("items.fil", contents);

  Platform& platform = posixPlatform();
  Directory directory(platform);
  FileChannel channel;
  TextFile file(platform, directory, channel);
  try {
    file.openForReading("items.fil");
  } catch (const RunFailure&) {
    brokenPromise("an ordinary file could not be opened for reading");
  }

  bool ended = false;
  for (std::size_t read = 0; read <= contents.size() + 1 && !ended; ++read) {
    bool numberItem = ((kinds >> (read % 8)) & 1) != 0;
    try {
      if (numberItem) {
        if (std::isnan(file.readNumberItem())) brokenPromise("a number item read as NaN", contents);
      } else if (file.readTextItem().size() > contents.size()) {
        brokenPromise("a text item longer than the file", contents);
      }
      if (read == contents.size()) brokenPromise("more items than bytes", contents);
    } catch (const RunFailure& failure) {
      switch (failure.number()) {
        case FailureNumber::InputPastEndOfFile:
          ended = true;
          try {
            (void)file.readTextItem();
            brokenPromise("an item after the end of the file", contents);
          } catch (const RunFailure& again) {
            if (again.number() != FailureNumber::InputPastEndOfFile) brokenPromise("the end did not stay", contents);
          }
          break;
        case FailureNumber::Overflow:
        case FailureNumber::TypeMismatch:
          if (!numberItem) brokenPromise("a text item failed as a number", contents);
          break;
        default: brokenPromise("a read failed otherwise", contents);
      }
    }
  }
  if (!ended) brokenPromise("the reads never reached the end of the file", contents);
  try {
    file.close();
  } catch (const RunFailure&) {
    brokenPromise("closing a file open for reading failed");
  }
  return 0;
}
