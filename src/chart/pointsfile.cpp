/*
 * Writes the chart's points as UTF-8 text with ';' separators and CRLF line ends. A header of the
 * time title and the line names comes first, then one row per sample: the time, then each line's
 * value. write collects the rows into chunks, hands each chunk to WholeFile and commits at the
 * end.
 */
#include "pointsfile.h"

#include "samplestore.h"
#include "valueformat.h"
#include "wholefile.h"

#include <cmath>

namespace PointsFile
{

namespace
{

constexpr int TimeDecimals = 5;
constexpr QChar Separator = u';';
constexpr qsizetype ChunkBytes = 1 << 20; // written in pieces, not a day at once

// Drops group separators, so 1234.5 stays "1234.5" and cannot be confused with a field separator.
QLocale plain(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

} // namespace

QString header(const QStringList &lineNames)
{
    return TimeTitle + Separator + lineNames.join(Separator);
}

QString timeText(double seconds, const QLocale &locale)
{
    return formatShortest(seconds, TimeDecimals, locale);
}

QString line(double x, const std::array<float, ChartLineCount> &values, int decimals,
             const QLocale &locale)
{
    const QLocale l = plain(locale);
    QString text = timeText(x, l);
    for (float v : values) {
        text += Separator;
        // NaN leaves an empty field. With decimals 2, x 0.5 and the values {1, NaN, 2, 3, 4}, the
        // row is "0.5;1.00;;2.00;3.00;4.00".
        if (!std::isnan(v))
            text += l.toString(double(v), 'f', decimals);
    }
    return text;
}

std::optional<QString> write(const QString &fileName, const SampleStore &samples,
                             const QStringList &lineNames, int decimals, const QLocale &locale)
{
    WholeFile file(fileName);
    file.allowInPlace(); // a writable file in a directory that isn't
    if (!file.open())
        return file.errorString();
    const QLocale l = plain(locale);
    QByteArray chunk = (header(lineNames) + QStringLiteral("\r\n")).toUtf8();
    std::array<float, ChartLineCount> values{};
    for (qsizetype i = 0; i < samples.size(); ++i) {
        for (int k = 0; k < ChartLineCount; ++k)
            values[k] = samples.value(k, i);
        chunk += line(samples.x(i), values, decimals, l).toUtf8();
        chunk += "\r\n";
        // Written once it reaches 1 MiB, so memory holds about one chunk plus a row.
        if (chunk.size() >= ChunkBytes) {
            if (!file.write(chunk))
                return file.errorString(); // the old file stays
            chunk.clear();
        }
    }
    // Writes the last partial chunk, then commits. Either failure returns the error text; nullopt
    // means success.
    if (!file.write(chunk) || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace PointsFile
