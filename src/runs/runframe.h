#pragma once

#include "channel.h"
#include "livevalues.h"

#include <QtGlobal>

// One measurement frame as the test runs keep it: when it was stored and
// the values as the module reported them. 48 bytes.
struct RunFrame {
    qint64 msecsSinceEpoch = 0; // local wall clock, for the record lines' date and time
    LiveValues values;
};

// The channel a trigger watches, by the number the run settings keep:
// 0 the sum, 1..4 an input. Any other number reads as the sum (the settings
// are checked before they get here).
inline Channel triggerChannel(int channel)
{
    return inputChannel(channel).value_or(Channel::Sum);
}
