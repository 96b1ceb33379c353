/*
 * Re-arms a single-shot precise QTimer after each tick toward a due time kept in nanoseconds on an
 * elapsed clock, so millisecond rounding never adds up.
 */
#include "samplingtimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

SamplingTimer::SamplingTimer(double intervalSeconds, Tick tick, QObject *parent)
    : QObject(parent), m_tick(std::move(tick)), m_interval(intervalSeconds)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SamplingTimer::fire);
}

qint64 SamplingTimer::intervalNs() const
{
    return std::max<qint64>(0, std::llround(m_interval * 1e9));
}

void SamplingTimer::setInterval(double seconds)
{
    m_interval = seconds;
    if (!m_enabled)
        return;
    m_due = m_lastDue + intervalNs();
    arm();
}

void SamplingTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_timer.stop();
        return;
    }
    m_clock.start();
    m_lastDue = 0;
    m_due = intervalNs();
    arm();
}

void SamplingTimer::arm()
{
    // Whole milliseconds, rounded up: a tick never comes before it is due.
    const qint64 left = m_due - m_clock.nsecsElapsed();
    // 12.3 ms left arms 13 ms, and a due time already past fires at once.
    const qint64 ms = left > 0 ? (left + 999'999) / 1'000'000 : 0;
    m_timer.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

void SamplingTimer::fire()
{
    const qint64 now = m_clock.nsecsElapsed();
    // With due 50 ms and a 10 ms interval, firing at 52 keeps 50 and sets next to 60; firing at 63
    // restarts from 63, so next is 73.
    m_lastDue = now - m_due >= intervalNs() ? now : m_due;
    m_due = m_lastDue + intervalNs();
    m_tick();
    // A tick that disabled the timer, or re-armed it through setInterval, is left as it is.
    if (m_enabled && !m_timer.isActive())
        arm();
}
