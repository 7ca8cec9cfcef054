#pragma once

#include <optional>

#include "failure/run_failure.h"
#include "platform/refusal.h"

namespace nightjob {

// The failure that a device-level refusal gives in every service, before the
// table for the kind of call is asked: a device error, a write-protected
// disk, a sharing conflict. Empty for the other kinds.
std::optional<FailureNumber> deviceFailureOf(Refusal refusal);

}  // namespace nightjob
