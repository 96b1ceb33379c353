/*
 * Builds the text of recording-file lines and counts frames toward records. The header and each
 * record walk RecordColumns in the fixed column order, writing only the ticked columns, each
 * followed by ";", with CR LF at the end of the line. RecordingStep turns a rate item into a frame
 * threshold and tells, frame by frame, when a record is due.
 */
#include "recordline.h"

#include "filefilters.h"
#include "valueformat.h"

#include <cmath>

namespace
{

QString dateField(const QDate &date)
{
    if (!date.isValid())
        return UnmadeField;
    // No zero padding: 7 March 2024 gives "7-3-2024".
    return QStringLiteral("%1-%2-%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString timeField(const QTime &time)
{
    if (!time.isValid())
        return UnmadeField;
    // Milliseconds come last and are not padded either: 9:05:07.045 gives "9:5:7:45".
    return QStringLiteral("%1:%2:%3:%4")
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second())
        .arg(time.msec());
}

// A value that is not finite has no fixed form; "NaN" in a column of
// numbers would pass for data where "---" says that none was made.
QString valueField(float value, int decimals, const QLocale &locale)
{
    if (!std::isfinite(value))
        return UnmadeField;
    return formatFixed(double(value), decimals, locale);
}

} // namespace

QString buildRecordHeader(const RecordColumns &columns)
{
    QString line;
    for (int c = 0; c < RecordColumnCount; ++c) {
        if (columns[std::size_t(c)])
            line += QLatin1String(RecordHeaderNames[std::size_t(c)]) + QLatin1Char(';');
    }
    return line + RecordLineEnd;
}

QString BuildRecordLine(const RecordColumns &columns, const LiveValues &values, qint32 recordNumber,
                        const QDateTime &now, int decimals, const QLocale &locale)
{
    auto ticked = [&](RecordColumn c) { return columns[std::size_t(c)]; };
    QString line;
    line.reserve(96);
    auto add = [&](const QString &field) {
        line += field;
        line += QLatin1Char(';');
    };
    if (ticked(RecordColumn::Date))
        add(dateField(now.date()));
    if (ticked(RecordColumn::Time))
        add(timeField(now.time()));
    if (ticked(RecordColumn::Number))
        add(QString::number(recordNumber));
    // The value columns run from Sum to the last column, and channelOf returns a channel for each
    // of them, so the dereference always has a value here.
    for (int c = int(RecordColumn::Sum); c < RecordColumnCount; ++c) {
        const RecordColumn column = RecordColumn(c);
        if (ticked(column))
            add(valueField(channelValue(values, *channelOf(column)), decimals, locale));
    }
    return line + RecordLineEnd;
}

int RecordingStep::listedRateItem(int rateItem)
{
    // Any index outside 0..4, negative ones included, falls back to item 0.
    return rateItem >= 0 && rateItem < int(RecordRateThresholds.size()) ? rateItem : 0;
}

void RecordingStep::setRateItem(int rateItem)
{
    m_threshold = RecordRateThresholds[std::size_t(listedRateItem(rateItem))];
}

bool RecordingStep::frameArrived()
{
    // With threshold 0 (item 0) the first increment already passes the check, so every frame is
    // due. With threshold 8, frames 1 to 7 return false and the 8th returns true and restarts the
    // count.
    ++m_count;
    if (m_count < m_threshold)
        return false;
    m_count = 0;
    return true;
}

QString recordFileNameFor(const QString &chosenName, const QString &chosenFilter)
{
    return nameWithExtension(chosenName, RecordFileFilters, chosenFilter);
}
