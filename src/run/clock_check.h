#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/services.h"

namespace nightjob {

// The first line of daily2.fil is the date of the last run's rewrite
// (MM-DD-YYYY). When it is such a date and lies after today, the clock has
// gone back (a machine that booted with a dead clock battery), and every
// player would be judged against a wrong today: the line that says so
// ("nightjob: daily2.fil: the last run was on ..., after today (...); ...",
// the file by its stored name), for the run to stop before anything
// changes. None for any other first line: the default 01/01/1980 and
// anything damaged are not used. A clock ahead cannot be told from a long
// pause and is not looked for.
std::optional<std::string> clockBehindLastRun(FileServices& services, std::string_view dateLine);

// The same for --list, from the first line of daily2.fil read afresh; none
// when there is no daily2.fil or it cannot be read.
std::optional<std::string> clockBehindLastRun(FileServices& services);

}  // namespace nightjob
