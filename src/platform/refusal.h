#pragma once

#include <string>

namespace nightjob {

// The kind of a refusal by the operating system. Each service turns a kind
// into a failure by the table for the kind of call it made; this is the one
// place that reads errno.
enum class Refusal {
  NoSuchEntry,       // the name is not in its directory
  NoSuchDirectory,   // a directory of the path does not exist
  AccessDenied,      // permissions, a directory where a file was expected
  SharingViolation,  // the file is busy or locked by another program
  NoFreeHandle,      // the process or the system has no file descriptor left
  NoDirectoryRoom,   // the directory cannot take another entry
  DiskFull,          // no space or quota left for data
  DeviceError,       // the device failed the transfer
  WriteProtected,    // the file system is mounted read-only
  NoMemory,          // the system lacks memory or processes
  BadName,           // the name is not acceptable to the file system
  Other,
};

Refusal refusalOf(int error);

// The operating system's text for an errno value, as strerror gives it.
std::string errorText(int error);

}  // namespace nightjob
