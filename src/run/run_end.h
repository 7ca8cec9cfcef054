#pragma once

#include <string>

#include "failure/run_failure.h"
#include "files/file_channel.h"
#include "run/services.h"

namespace nightjob {

// The normal end: closes what is still open (the run's directory last,
// which releases its lock), puts the terminal back, writes the operator's
// lines held back for it, and gives the exit status 0. Writes nothing else,
// except that a dry run ends with the line saying that nothing was changed.
// At either end, console lines that a redirected standard output did not
// take are said on standard error, and the status is 1.
int runEnd(Services& services);

// The end of a run stopped before it changed anything, for the reason
// that `line` tells on standard error: no report and no key prompt; the
// files closed, the terminal put back, the lines held written. Gives the
// exit status 1.
int stoppedRunEnd(Services& services, const std::string& line);

// The failure end: the failure report on standard output (a line end, the
// text, " in module NIGHTJOB at address hhhh:hhhh", a line end), the line
// naming what failed on standard error, every file closed and the
// directory's lock released, the key prompt when both standard streams are
// the console, the terminal put back, then the operator's lines held back
// (the failure's among them when standard error is the screen's own
// terminal). Gives the exit status 1, or that of lost console output.
int failureEnd(Services& services, const RunFailure& failure);

// "nightjob: NAME: REASON" and a line feed, from the failure's detail: a
// reason without a name (a number read) names the file open on the
// channel; a failure without a detail names the module and gives its text.
std::string failureLine(const RunFailure& failure, const FileChannel& channel);

// The report line of a numbered failure, without the line ends around it.
std::string failureReportText(const RunFailure& failure);

}  // namespace nightjob
