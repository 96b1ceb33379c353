/*
 * Gives the current local time, re-reading the UTC offset only when the second changes.
 */
#include "recordclock.h"

QDateTime RecordClock::now()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Floors toward minus infinity, e.g. ms = -1500 gives -2 rather than -1.
    const qint64 second = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    if (second != m_second) {
        m_second = second;
        m_offset = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::LocalTime).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_offset);
}
