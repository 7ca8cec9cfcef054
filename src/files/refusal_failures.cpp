/*
 * Turns the errno of a refused call into the failure the run reports, in two steps: refusalOf
 * sorts the errno into a kind, and the table of that sort of call gives the kind its failure. The
 * tables are plain functions without state, passed by callers to raiseRefused, which adds the
 * file's name and the system's text. Rows shared by the file tables are tried before a table's
 * own.
 */
#include "files/refusal_failures.h"

#include <initializer_list>
#include <utility>

#include "platform/refusal.h"

namespace nightjob {
namespace {

// One row of a table: the failure that a kind of refusal gives.
using Row = std::pair<Refusal, FailureNumber>;

// The first matching row wins; a kind without a row gives an empty result, which leaves the choice
// to the caller.
std::optional<FailureNumber> rowFor(Refusal refusal, std::initializer_list<Row> rows) {
  for (const auto& [kind, failure] : rows) {
    if (kind == refusal) return failure;
  }
  return std::nullopt;
}

// The failure that `rows` name for the refusal of `error`, after the rows
// that every file table begins with: a device error, a write-protected disk
// or a sharing conflict. Empty when no row names it.
std::optional<FailureNumber> namedFailure(int error, std::initializer_list<Row> rows) {
  Refusal refusal = refusalOf(error);
  // Since these rows are asked first, a table cannot give one of these three kinds another
  // meaning.
  if (std::optional<FailureNumber> device =
          rowFor(refusal, {{Refusal::DeviceError, FailureNumber::DeviceIOError},
                           {Refusal::WriteProtected, FailureNumber::PermissionDenied},
                           {Refusal::SharingViolation, FailureNumber::PermissionDenied}}))
    return device;
  return rowFor(refusal, rows);
}

// For tables that must answer every errno: whatever no row names becomes `otherwise`.
FailureNumber fileFailure(int error, std::initializer_list<Row> rows, FailureNumber otherwise) {
  return namedFailure(error, rows).value_or(otherwise);
}

}  // namespace

FailureNumber lookupFailure(int error) {
  return fileFailure(error,
                     {{Refusal::NoSuchEntry, FailureNumber::PathNotFound},
                      {Refusal::NoSuchDirectory, FailureNumber::PathNotFound},
                      {Refusal::NoFreeHandle, FailureNumber::TooManyFiles},
                      {Refusal::NoMemory, FailureNumber::OutOfMemory},
                      {Refusal::BadName, FailureNumber::BadFileName}},
                     FailureNumber::PathFileAccessError);
}

FailureNumber entryFailure(int error) {
  return fileFailure(error, {{Refusal::NoSuchEntry, FailureNumber::FileNotFound}}, FailureNumber::PathFileAccessError);
}

// AccessDenied needs its own row because the fallback here is "file not found", which would hide a
// file that exists but may not be read.
FailureNumber openFailure(int error) {
  return fileFailure(error,
                     {{Refusal::NoSuchDirectory, FailureNumber::PathNotFound},
                      {Refusal::AccessDenied, FailureNumber::PathFileAccessError}},
                     FailureNumber::FileNotFound);
}

// Access denied has no row, since the fallback already gives that failure.
FailureNumber recordOpenFailure(int error) {
  return fileFailure(error, {{Refusal::NoSuchDirectory, FailureNumber::PathNotFound}},
                     FailureNumber::PathFileAccessError);
}

FailureNumber createFailure(int error) {
  return fileFailure(error,
                     {{Refusal::NoSuchDirectory, FailureNumber::PathNotFound},
                      {Refusal::NoFreeHandle, FailureNumber::TooManyFiles},
                      {Refusal::NoDirectoryRoom, FailureNumber::TooManyFiles},
                      {Refusal::DiskFull, FailureNumber::TooManyFiles}},
                     FailureNumber::PathFileAccessError);
}

// The one difference from createFailure is the absent row for NoFreeHandle, which therefore falls
// to the access error.
FailureNumber recordCreateFailure(int error) {
  return fileFailure(error,
                     {{Refusal::NoSuchDirectory, FailureNumber::PathNotFound},
                      {Refusal::NoDirectoryRoom, FailureNumber::TooManyFiles},
                      {Refusal::DiskFull, FailureNumber::TooManyFiles}},
                     FailureNumber::PathFileAccessError);
}

FailureNumber transferFailure(int error) {
  return fileFailure(error, {{Refusal::DiskFull, FailureNumber::DiskFull}}, FailureNumber::PathFileAccessError);
}

// With no rows of its own, only the shared ones and the fallback remain. RecordFile handles a full
// disk on a write or flush before it comes here.
FailureNumber recordTransferFailure(int error) { return fileFailure(error, {}, FailureNumber::PathFileAccessError); }

// Uses namedFailure directly, without a fallback, because the empty result is what tells
// RecordFile::close to stay silent.
std::optional<FailureNumber> recordCloseFailure(int error) {
  return namedFailure(error, {{Refusal::DiskFull, FailureNumber::DiskFull}});
}

FailureNumber deleteFailure(int error) {
  return fileFailure(error, {{Refusal::AccessDenied, FailureNumber::PathFileAccessError}}, FailureNumber::FileNotFound);
}

FailureNumber shellStartFailure(int error) {
  // Asks for the kind directly, so the shared rows for files play no part.
  if (refusalOf(error) == Refusal::NoMemory) return FailureNumber::OutOfMemory;
  return FailureNumber::IllegalFunctionCall;
}

void raiseRefused(FailureNumber number, const std::string& name, int error, const CallSite& site) {
  raiseFailure(number, site, {name, errorText(error)});
}

// Chosen when a table is passed instead of a number; the table is asked here and the other
// overload raises the result.
void raiseRefused(FailureTable table, const std::string& name, int error, const CallSite& site) {
  raiseRefused(table(error), name, error, site);
}

}  // namespace nightjob
