#pragma once

#include "runresult.h"
#include "runsettings.h"

#include <QByteArray>

// The JSON message of a run's result (on PREFIX/results with --publish):
// {"run":3,"start":"2026-12-13T09:23:35.546Z","duration":0.768,
// "peak":603.8,"timeToPeak":0.127,"valley":253.2,"mean":541.0,"end":253.2,
// "verdict":"pass","endedBy":"level","channel":"sensor1","preFrames":40,
// "runFrames":60,"postFrames":40}. Values with the chosen decimal places in C
// notation, times in seconds with milliseconds, the start in UTC; a value
// that is none is null, and so is the verdict without limits.
QByteArray runResultMessage(const RunResult &result, const RunSettings &settings, int decimals);
