#pragma once

#include <features.h>

#include <string>

// The C library's own symbol for the file call `name` in a build like the
// program's, for a shim to find what it stands in front of: with 64-bit
// offsets glibc's headers bind stat, open and the rest to stat64, open64,
// ..., and on a 32-bit system with 64-bit times the stat calls to
// __stat64_time64, .... A shim's own definition of `name` gets that symbol
// from the same headers.
inline std::string librarySymbol(const std::string& name, [[maybe_unused]] bool hasTimes) {
#if defined(__USE_TIME_BITS64) && defined(__TIMESIZE) && __TIMESIZE == 32
  if (hasTimes) return "__" + name + "64_time64";
#endif
#ifdef __USE_FILE_OFFSET64
  return name + "64";
#else
  return name;
#endif
}
