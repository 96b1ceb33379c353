#pragma once

#include "runframe.h"

#include <vector>

// One run as the detector hands it over: every frame from the first of the
// pre-trigger window to the last of the post-trigger window, in order.
struct TestRun {
    // Why the run ended.
    enum class End {
        Level,     // the value crossed back past the level and the hysteresis
        Drop,      // the value fell the chosen percentage from the peak
        Time,      // the chosen duration passed
        MaxLength, // the maximum length, before any of those
        Stopped,   // the trigger was switched off in the run
    };

    int number = 0; // 1, 2, ... since the trigger was made
    std::vector<RunFrame> frames;
    int preCount = 0;  // frames before the start frame
    int runCount = 0;  // the start frame to the end frame, both included
    int postCount = 0; // frames after the end frame
    // The pre-trigger window reached back past the arming: it holds the
    // frames there were, fewer than chosen.
    bool preShort = false;
    // The trigger was switched off before the post-trigger window filled.
    bool postShort = false;
    End end = End::Level;

    const RunFrame &startFrame() const { return frames[std::size_t(preCount)]; }
    const RunFrame &endFrame() const { return frames[std::size_t(preCount + runCount - 1)]; }
};
