#pragma once

#include "livevalues.h"

#include <QtGlobal>

// One measurement frame as the test runs keep it: when it was stored and
// the values as the module reported them. 48 bytes.
struct RunFrame {
    qint64 msecsSinceEpoch = 0; // local wall clock, for the record lines' date and time
    LiveValues values;
};

// The value a trigger watches: 0 the sum, 1..4 an input. Any other channel
// reads as the sum (the settings are checked before they get here).
inline float channelValue(const LiveValues &values, int channel)
{
    switch (channel) {
    case 1:
        return values.Input1;
    case 2:
        return values.Input2;
    case 3:
        return values.Input3;
    case 4:
        return values.Input4;
    default:
        return values.Sum;
    }
}
