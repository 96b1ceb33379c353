#pragma once

#include "runsettings.h"
#include "testrun.h"

#include <QDateTime>

#include <cmath>
#include <optional>

// What a run comes to. The peak is the extreme in the trigger's direction
// (the largest value rising, the smallest falling), the valley the other
// extreme, both over the run's own frames (start to end frame); the
// pre- and post-trigger frames only go to the file.
struct RunResult {
    enum class Verdict { None, Pass, Fail }; // None: no limits were set

    int number = 0;
    QDateTime start;        // the start frame's
    double durationS = 0;   // start frame to end frame
    float peak = NAN;       // NaN: no finite value in the run
    double timeToPeakS = 0; // start frame to the first frame at the peak
    float valley = NAN;
    double mean = NAN;
    float endValue = NAN; // the end frame's
    Verdict verdict = Verdict::None;
    TestRun::End end = TestRun::End::Level;
    int preCount = 0, runCount = 0, postCount = 0;
    bool preShort = false, postShort = false;
};

RunResult resultOf(const TestRun &run, const RunSettings &settings);

// Pass when the peak is within the limits set (either may be left out),
// Fail otherwise or when there is no peak; None without limits.
RunResult::Verdict verdictOf(float peak, const RunSettings &settings);

// The runs since the start: counts, and the mean and the standard deviation
// (of a sample, n - 1) of the peaks, kept without keeping the runs.
class RunTally
{
public:
    void add(const RunResult &result);
    void clear() { *this = RunTally{}; }
    int count() const { return m_count; }
    int passed() const { return m_passed; }
    int failed() const { return m_failed; }
    // NaN before the first peak; the deviation before the second.
    double meanPeak() const { return m_peaks > 0 ? m_mean : NAN; }
    double peakDeviation() const
    {
        return m_peaks > 1 ? std::sqrt(m_squares / double(m_peaks - 1)) : NAN;
    }

private:
    int m_count = 0, m_passed = 0, m_failed = 0, m_peaks = 0;
    double m_mean = 0, m_squares = 0; // Welford's running sums
};
