#pragma once

#include <QString>

#include <optional>

// A repeating load pulse on one cell of the simulated module: from the
// base up a ramp to the peak, held, down a ramp to the base, then the base
// until the period is over; noise on top of all of it. A ramp of half the
// width makes a triangle. Loads in newtons, times in seconds.
struct LoadPulses {
    int input = 1; // 1..4
    float peakN = 500;
    double widthS = 1.0;
    double rampS = 0.25;
    double periodS = 4.0;
    float noiseN = 0; // uniform, plus or minus
    float baseN = 0;

    // The load without noise `seconds` after the module started.
    float loadAt(double seconds) const;

    // --simulate-pulses: "SENSOR:PEAK:WIDTH:PERIOD[:NOISE]", the sensor as
    // 1..4 or sensor1..sensor4, ramps of a quarter of the width. Nothing
    // when the text is not that (the width above 0 and below the period).
    static std::optional<LoadPulses> parse(const QString &text);
};
