#pragma once

#include "reviewline.h"
#include "reviewreader.h"

#include <QtGlobal>

#include <array>
#include <cmath>
#include <limits>

// The statistics of one line over a span of samples: count, the first and
// last sample's x, extremes, mean and standard deviation (Welford's running
// form, so a day of values near a large offset keeps its digits), and the
// time above a level: each sample above it counts until the next sample.
// No widgets; any thread.
struct ColumnStats {
    qint64 count = 0;
    double firstX = std::numeric_limits<double>::quiet_NaN();
    double lastX = std::numeric_limits<double>::quiet_NaN();
    double min = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
    double mean = std::numeric_limits<double>::quiet_NaN();
    double m2 = 0;
    double timeAbove = 0;

    // NaN values are left out; `level` NaN counts no time above.
    void add(double x, double value)
    {
        if (!std::isnan(m_aboveSince)) { // was above until now
            timeAbove += x - m_aboveSince;
            m_aboveSince = std::numeric_limits<double>::quiet_NaN();
        }
        if (std::isnan(value))
            return;
        if (count == 0) {
            firstX = x;
            min = max = mean = value;
            m2 = 0;
        } else {
            min = value < min ? value : min;
            max = value > max ? value : max;
            const double delta = value - mean;
            mean += delta / double(count + 1);
            m2 += delta * (value - mean);
        }
        ++count;
        lastX = x;
        if (value > level)
            m_aboveSince = x;
    }
    // The population's standard deviation; NaN without values.
    double standardDeviation() const
    {
        return count > 0 ? std::sqrt(m2 / double(count)) : std::numeric_limits<double>::quiet_NaN();
    }
    double peakToPeak() const { return max - min; }

    double level = std::numeric_limits<double>::quiet_NaN();

private:
    double m_aboveSince = std::numeric_limits<double>::quiet_NaN();
};

using LineStats = std::array<ColumnStats, ReviewLine::LineCount>;

// Statistics of every line of the samples with x in [from, to], as the
// reader hands them over: for --stats, without keeping the samples.
class StatsSink : public ReviewSink
{
public:
    StatsSink(double from = -std::numeric_limits<double>::infinity(),
              double to = std::numeric_limits<double>::infinity())
        : m_from(from), m_to(to)
    {
    }
    void append(double x, const std::array<double, ReviewLine::LineCount> &values) override
    {
        if (x < m_from || x > m_to)
            return;
        for (int k = 0; k < ReviewLine::LineCount; ++k)
            m_stats[std::size_t(k)].add(x, values[std::size_t(k)]);
    }
    const LineStats &stats() const { return m_stats; }

private:
    double m_from, m_to;
    LineStats m_stats;
};
