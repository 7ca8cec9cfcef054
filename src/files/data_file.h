#pragma once

#include <fcntl.h>

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "files/name_resolution.h"
#include "files/open_file.h"
#include "platform/platform.h"

namespace nightjob {

// The run's files (daily2.fil, limit.fil, user.maz, user.bak) are regular
// files, never reached through a symbolic link: a link, a directory, a FIFO,
// a device or a socket in the place of one is refused before it is used, so
// nothing is ever read or written through a planted entry.

// The fixed reason of the refusal of such an entry, followed by what it is
// where the system says: "not a regular file but a symbolic link".
inline constexpr std::string_view kNotRegular = "not a regular file";

// The most bytes that daily2.fil, limit.fil or user.maz may hold. A sparse
// file of terabytes costs nothing to plant and would hold the run, and its
// lock, for days; every real one is a few kilobytes.
inline constexpr long long kLargestDataFile = 64LL << 20;

// What every open of a data file adds to its flags: a link is refused (ELOOP)
// rather than followed, and a FIFO never makes the open or a read wait.
inline constexpr int kDataFileFlags = O_NOFOLLOW | O_NONBLOCK;

// "Path/File access error" naming `name` unless `info` is of a regular file.
void requireRegularFile(const FileInfo& info, const std::string& name, const CallSite& site);

// "Path/File access error" naming `name` when `bytes` is more than a data
// file may hold.
void requireDataFileSize(long long bytes, const std::string& name, const CallSite& site);

// The entry of an existing data file: "File not found" when no entry matches
// `name`, "Path/File access error" when the one that does is not a regular file.
DirectoryEntry existingDataFile(Directory& directory, const ResolvedName& name, const CallSite& site);

// Asks afresh, without following a link, what `storedName` is: "Path/File
// access error" unless it is a regular file or, when `mayBeAbsent`, gone;
// "File not found" for a required file that is gone.
void requireRegularEntry(Platform& platform, const std::string& storedName, bool mayBeAbsent, const CallSite& site);

// Checks the file just opened as a data file: "Path/File access error"
// naming it (or the refusal's failure) when it is not a regular file (or
// cannot be asked) or holds more than a data file may. Gives what fstat said.
FileInfo checkOpenDataFile(const OpenFile& file, const CallSite& site);

// A data file open for reading, and what fstat said of it.
struct OpenDataFile {
  OpenFile file;
  FileInfo info;
};

// Opens the data file stored as `storedName` for reading and checks it as
// above; a refused open gives the failure of opening a file to read ("File
// not found" for most refusals).
OpenDataFile openDataFileToRead(Platform& platform, const std::string& storedName, const CallSite& site);

}  // namespace nightjob
