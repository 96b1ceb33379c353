#pragma once

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

// What a test run is: the trigger, the windows around a run, its end, its
// lengths and the limits its peak is judged against. Times are counted in
// frames at the module's 80 frames a second, so that a window holds the
// same number of frames on every run.
struct RunSettings {
    static constexpr int FramesPerSecond = 80;
    static constexpr double MaxWindowSeconds = 10.0;  // pre and post
    static constexpr double MaxRunSeconds = 3600.0;   // the longest maximum length
    static constexpr double DefaultMaxSeconds = 60.0; // a run is held in memory until its end

    enum class Edge { Rising, Falling };
    enum class End { Level, Drop, Time };

    int channel = 0; // 0 the sum, 1..4 an input
    Edge edge = Edge::Rising;
    double level = 0;
    double hysteresis = 0; // >= 0
    double preSeconds = 1.0;
    double postSeconds = 1.0;
    End end = End::Level;
    double dropPercent = 50;               // End::Drop: of the peak
    double endSeconds = 1.0;               // End::Time
    double minSeconds = 0;                 // shorter runs are dropped as spikes
    double maxSeconds = DefaultMaxSeconds; // a run ends here whatever else
    std::optional<double> lowLimit;
    std::optional<double> highLimit;

    static int framesOf(double seconds)
    {
        return seconds > 0 ? int(std::lround(seconds * FramesPerSecond)) : 0;
    }
    int preFrames() const { return framesOf(preSeconds); }
    int postFrames() const { return framesOf(postSeconds); }
    int endFrames() const { return std::max(1, framesOf(endSeconds)); }
    int minFrames() const { return framesOf(minSeconds); }
    int maxFrames() const { return std::max(1, framesOf(maxSeconds)); }
    bool hasLimits() const { return lowLimit || highLimit; }

    // Why the settings cannot run, in English for the command line; empty
    // when they can. The window's controls keep to the same ranges.
    QString problem() const;
};
