/*
 * Retries the write on the shrinking rest of the bytes; a write of zero bytes ends the loop, which
 * would otherwise never finish.
 */
#include "platform/write_all.h"

#include <cerrno>
#include <cstddef>

namespace nightjob {

int writeAll(Platform& platform, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    SysResult written = platform.write(fd, bytes.data(), bytes.size());
    if (written.failed()) return written.error;
    if (written.value == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written.value));
  }
  return 0;
}

}  // namespace nightjob
