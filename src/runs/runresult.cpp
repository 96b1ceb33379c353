/*
 * Turns a finished run into its result, judges the peak against the limits, and keeps a running
 * tally. resultOf() copies the run's counts, then scans only the run's own frames, which lie
 * between the pre- and post-trigger windows. RunTally::add() counts the verdicts and updates the
 * peak statistics incrementally.
 */
#include "runresult.h"

RunResult::Verdict verdictOf(float peak, const RunSettings &settings)
{
    if (!settings.hasLimits())
        return RunResult::Verdict::None;
    // With limits set, a run without a finite peak fails rather than passing.
    if (!std::isfinite(peak))
        return RunResult::Verdict::Fail;
    // Both bounds are inclusive, and a bound that is not set constrains nothing.
    const bool within = (!settings.lowLimit || double(peak) >= *settings.lowLimit) &&
                        (!settings.highLimit || double(peak) <= *settings.highLimit);
    return within ? RunResult::Verdict::Pass : RunResult::Verdict::Fail;
}

RunResult resultOf(const TestRun &run, const RunSettings &settings)
{
    RunResult r;
    r.number = run.number;
    r.end = run.end;
    r.preCount = run.preCount;
    r.runCount = run.runCount;
    r.postCount = run.postCount;
    r.preShort = run.preShort;
    r.postShort = run.postShort;
    // A run with no frames of its own, or fewer frames than its counts claim, keeps only its
    // counts; times and values stay at their defaults.
    if (run.runCount <= 0 || run.frames.size() < std::size_t(run.preCount + run.runCount))
        return r;
    const qint64 startMs = run.startFrame().msecsSinceEpoch;
    r.start = QDateTime::fromMSecsSinceEpoch(startMs);
    r.durationS = double(run.endFrame().msecsSinceEpoch - startMs) / 1000.0;
    const float sign = settings.edge == RunSettings::Edge::Rising ? 1.0f : -1.0f;
    double sum = 0;
    int finite = 0;
    qint64 peakMs = startMs;
    for (int i = run.preCount; i < run.preCount + run.runCount; ++i) {
        const RunFrame &frame = run.frames[std::size_t(i)];
        const float v = channelValue(frame.values, triggerChannel(settings.channel));
        if (!std::isfinite(v))
            continue;
        // sign * v picks the largest value on a rising edge and the smallest on a falling one. The
        // first finite value seeds both extremes, and the strict comparison keeps the first frame
        // at the peak for timeToPeak.
        if (finite == 0 || sign * v > sign * r.peak) {
            r.peak = v;
            peakMs = frame.msecsSinceEpoch;
        }
        if (finite == 0 || sign * v < sign * r.valley)
            r.valley = v;
        sum += double(v);
        ++finite;
    }
    if (finite > 0)
        r.mean = sum / finite;
    // Without any finite value peakMs stays at the start, so the time to peak is 0.
    r.timeToPeakS = double(peakMs - startMs) / 1000.0;
    r.endValue = channelValue(run.endFrame().values, triggerChannel(settings.channel));
    r.verdict = verdictOf(r.peak, settings);
    return r;
}

void RunTally::add(const RunResult &result)
{
    ++m_count;
    if (result.verdict == RunResult::Verdict::Pass)
        ++m_passed;
    else if (result.verdict == RunResult::Verdict::Fail)
        ++m_failed;
    if (!std::isfinite(result.peak))
        return;
    ++m_peaks;
    // Welford: peaks 10 then 14 give mean 10, then delta 4, mean 12 and squares 0 + 4 * (14 - 12)
    // = 8, so the deviation is sqrt(8 / 1), about 2.83.
    const double delta = double(result.peak) - m_mean;
    m_mean += delta / m_peaks;
    m_squares += delta * (double(result.peak) - m_mean);
}
