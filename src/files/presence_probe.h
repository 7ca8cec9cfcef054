#pragma once

#include <cstdint>
#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"

namespace nightjob {

// 0 when an entry of the name exists (any kind: a directory counts), -1 when
// it does not. The name is read up to its terminating zero byte, which the
// caller includes. A lookup that itself fails raises its failure.
std::int16_t presenceProbe(Directory& directory, std::string_view nameWithNul,
                           const CallSite& site = CallSite::current());

}  // namespace nightjob
