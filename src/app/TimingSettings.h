// The timing rules' limits as the settings hold them, for the check report, the script function and snapping alike.
#pragma once

#include "document/TimingRules.h"

// MIN/MAX, MIN_GAP, SHOT_ZONE, SHOT_END and the reading speeds of the settings; their defaults before settings are
// read (a headless run without an environment).
TTimingLimits TimingLimitsFromSettings();
