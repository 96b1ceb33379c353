#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// The chart's sampling clock, on the GUI thread: no thread and no hand-off
// per sample. Ticks fall due at whole multiples of the interval from the
// enabling (12.5 ms ticks after 13, 12, 13, ... ms), so the samples'
// nominal times keep to the clock. A tick that comes an interval or more
// late (the GUI thread was busy) is one tick, and the count starts afresh
// from it: no burst of equal samples. GUI thread only.
class SamplingTimer : public QObject
{
    Q_OBJECT
public:
    using Tick = std::function<void()>;

    SamplingTimer(double intervalSeconds, Tick tick, QObject *parent = nullptr);

    // The next tick falls due this interval after the last one (or after
    // the enabling), at once when that is past.
    void setInterval(double seconds);
    double interval() const { return m_interval; }

    // Enabling counts afresh: the first tick an interval later. Setting the
    // current state again does nothing. The tick may disable its timer.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

private:
    qint64 intervalNs() const;
    void arm();
    void fire();

    Tick m_tick;
    double m_interval;
    bool m_enabled = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastDue = 0; // ns on m_clock: the tick taken last, or the enabling
    qint64 m_due = 0;     // ns on m_clock: the next tick
};
