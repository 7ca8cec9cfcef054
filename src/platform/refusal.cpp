#include "platform/refusal.h"

#include <cerrno>
#include <cstring>

namespace nightjob {

Refusal refusalOf(int error) {
  switch (error) {
    case ENOENT: return Refusal::NoSuchEntry;
    case ENOTDIR: return Refusal::NoSuchDirectory;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP: return Refusal::AccessDenied;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return Refusal::SharingViolation;
    case EMFILE:
    case ENFILE: return Refusal::NoFreeHandle;
    case EMLINK: return Refusal::NoDirectoryRoom;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Refusal::DiskFull;
    case EIO: return Refusal::DeviceError;
    case EROFS: return Refusal::WriteProtected;
    case ENOMEM: return Refusal::NoMemory;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL: return Refusal::BadName;
    default: return Refusal::Other;
  }
}

std::string errorText(int error) {
  // strerror's text stays valid until the next call; it is copied at once.
  return std::strerror(error);  // NOLINT(concurrency-mt-unsafe): the run has one thread
}

}  // namespace nightjob
