#pragma once

#include "platform/platform.h"
#include "text/texts.h"

namespace nightjob {

// Today's date as MM-DD-YYYY, read from the clock at this moment.
Text dateText(Platform& platform);

// Seconds since midnight to the hundredth, at single precision.
float timeOfDay(Platform& platform);

}  // namespace nightjob
