/*
 * Turns typed times into x values of a review file and x values back into text, all x being
 * seconds from info.origin. parse takes plain seconds on any axis, a time of day on the file's
 * first day or the next, or a date and time when the first record had a date. clockText splits
 * origin + x into a day and a time of day rounded to milliseconds, then writes the date through
 * civilFromDays, or a count of days when no date is known.
 */
#include "reviewtime.h"

#include <QRegularExpression>

#include <cmath>

namespace ReviewTime
{

namespace
{

// h:m[:s[.fff]] or h:m:s:ms
std::optional<double> timeOfDay(const QString &text)
{
    // Captures hours, minutes, seconds, the separator of the fraction and its digits.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:([.,:])(\\d{1,3}))?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt(), min = m.captured(2).toInt(), s = m.captured(3).toInt();
    // Missing seconds read as 0; 60 is let through as a leap second.
    if (h > 23 || min > 59 || s > 60)
        return std::nullopt;
    double fraction = 0;
    if (m.hasCaptured(5)) {
        const QString digits = m.captured(5);
        // The file's own form counts milliseconds without leading zeros.
        fraction = m.captured(4) == QLatin1String(":")
                       ? digits.toInt() / 1000.0
                       : digits.toInt() / std::pow(10.0, double(digits.size()));
    }
    return h * 3600.0 + min * 60.0 + s + fraction;
}

std::optional<qint64> date(const QString &text)
{
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    QString dmy;
    // A year-first date is put in the day-first order, "2024-3-7" becoming "7-3-2024", so
    // parseDate gets one form.
    if (const QRegularExpressionMatch m = dayFirst.match(text); m.hasMatch())
        dmy = text;
    else if (const QRegularExpressionMatch n = yearFirst.match(text); n.hasMatch())
        dmy = n.captured(3) + u'-' + n.captured(2) + u'-' + n.captured(1);
    else
        return std::nullopt;
    const QByteArray bytes = dmy.toLatin1();
    std::int64_t days;
    if (!ReviewLine::parseDate(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                               &days))
        return std::nullopt;
    return qint64(days);
}

} // namespace

std::optional<double> parse(const QString &input, const ReviewInfo &info)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    double seconds;
    // Any text without a colon that reads as a number is seconds from the start, whatever the
    // axis.
    if (!text.contains(u':') &&
        ReviewLine::parseNumber(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                &seconds))
        return seconds;
    // Clock forms need a clock axis with a known origin.
    if (info.timeAxis != ReviewInfo::TimeAxis::Clock || std::isnan(info.origin))
        return std::nullopt;
    // A date and a time are split by a space or a 'T'.
    const int split = text.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (split < 0) {
        const std::optional<double> tod = timeOfDay(text);
        if (!tod)
            return std::nullopt;
        // With the origin at 9:00 on day 0 (32400), "8:00" lies before it and so means the next
        // day: 28800 + 86400 - 32400 = 82800.
        const double day = std::floor(info.origin / 86400) * 86400;
        double absolute = day + *tod;
        if (absolute < info.origin)
            absolute += 86400;
        return absolute - info.origin;
    }
    // A date can only be placed when the file's own records carry dates.
    if (!info.datesKnown)
        return std::nullopt;
    const std::optional<qint64> days = date(text.left(split));
    const std::optional<double> tod = timeOfDay(text.mid(split + 1).trimmed());
    if (!days || !tod)
        return std::nullopt;
    return double(*days) * 86400 + *tod - info.origin;
}

QString clockText(double x, const ReviewInfo &info, bool withDate)
{
    const double absolute = info.origin + x;
    const double whole = std::floor(absolute);
    // 100.9996 rounds to 1000 ms, which becomes 0 ms of second 101.
    qint64 ms = qint64(std::llround((absolute - whole) * 1000));
    qint64 total = qint64(whole);
    if (ms >= 1000) {
        ms -= 1000;
        ++total;
    }
    // Division rounded down, so a total of -1 gives day -1 at 23:59:59.
    const qint64 days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
    const qint64 tod = total - days * 86400;
    const QString time = QStringLiteral("%1:%2:%3.%4")
                             .arg(tod / 3600, 2, 10, QLatin1Char('0'))
                             .arg(tod / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(tod % 60, 2, 10, QLatin1Char('0'))
                             .arg(ms, 3, 10, QLatin1Char('0'));
    if (!withDate)
        return time;
    if (!info.datesKnown)
        return days > 0 ? QStringLiteral("+%1 d %2").arg(days).arg(time) : time;
    int y, m, d;
    ReviewLine::civilFromDays(days, &y, &m, &d);
    return QStringLiteral("%1-%2-%3 %4")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(time);
}

QString secondsText(double x)
{
    return QString::number(x, 'f', 3) + QStringLiteral(" s");
}

QString text(double x, const ReviewInfo &info)
{
    // The Seconds and None axes both show seconds.
    return info.timeAxis == ReviewInfo::TimeAxis::Clock ? clockText(x, info) : secondsText(x);
}

} // namespace ReviewTime
