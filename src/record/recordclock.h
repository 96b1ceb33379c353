#pragma once

#include <QDateTime>

#include <limits>

// The local time of a record, as QDateTime::currentDateTime() tells it,
// without asking the C library for the time zone at every record (glibc
// looks at /etc/localtime at each ask, some 80 times a second while
// recording every frame): the offset from UTC is asked again only when
// the UTC second changes, as offsets change at whole seconds only. The
// time carries that offset. One per thread.
class RecordClock
{
public:
    QDateTime now();

private:
    qint64 m_second = std::numeric_limits<qint64>::min(); // UTC, of the offset kept
    int m_offset = 0;                                     // s ahead of UTC
};
