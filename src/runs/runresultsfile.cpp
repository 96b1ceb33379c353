/*
 * Writes each run result as one line of the results file, in the recording's format. lineOf()
 * assembles the fields, taking the date and time from the recording's own line builder. append()
 * writes the line, puts the header first when the file is empty, and cuts the file back to its old
 * size when the write fails.
 */
#include "runresultsfile.h"

#include "recordline.h"
#include "valueformat.h"

#include <QDir>
#include <QFile>

#include <cmath>

// The 14 columns match lineOf()'s fields one for one, with Date and Time both coming from
// dateAndTime().
const QString RunResultsFile::Header =
    QStringLiteral("Run;Date;Time;Duration [s];Peak;Time to peak [s];Valley;Mean;End value;"
                   "Verdict;Ended by;Pre-trigger frames;Run frames;Post-trigger frames;") +
    RecordLineEnd;

namespace
{

QString number(double value, int decimals, const QLocale &locale)
{
    // NaN or infinity becomes the recording's none field.
    return std::isfinite(value) ? formatFixed(value, decimals, locale) : UnmadeField;
}

// The recording's own date and time fields.
QString dateAndTime(const QDateTime &time)
{
    // Only Date and Time are switched on, so the built line holds just those two fields; chop then
    // removes the line end.
    RecordColumns columns{};
    columns[std::size_t(RecordColumn::Date)] = true;
    columns[std::size_t(RecordColumn::Time)] = true;
    QString fields = BuildRecordLine(columns, {}, 0, time, 0);
    fields.chop(RecordLineEnd.size());
    return fields;
}

} // namespace

QString RunResultsFile::endText(TestRun::End end)
{
    switch (end) {
    case TestRun::End::Level:
        return QStringLiteral("level");
    case TestRun::End::Drop:
        return QStringLiteral("drop");
    case TestRun::End::Time:
        return QStringLiteral("time");
    case TestRun::End::MaxLength:
        return QStringLiteral("max length");
    case TestRun::End::Stopped:
        return QStringLiteral("stopped");
    }
    // Reached only by a value outside the enum's members.
    return UnmadeField;
}

QString RunResultsFile::verdictText(RunResult::Verdict verdict)
{
    switch (verdict) {
    case RunResult::Verdict::Pass:
        return QStringLiteral("Pass");
    case RunResult::Verdict::Fail:
        return QStringLiteral("Fail");
    case RunResult::Verdict::None:
        break;
    }
    return UnmadeField;
}

QString RunResultsFile::lineOf(const RunResult &r, int decimals, const QLocale &locale)
{
    const QStringList fields{
        QString::number(r.number),        dateAndTime(r.start),
        number(r.durationS, 3, locale),   number(double(r.peak), decimals, locale),
        number(r.timeToPeakS, 3, locale), number(double(r.valley), decimals, locale),
        number(r.mean, decimals, locale), number(double(r.endValue), decimals, locale),
        verdictText(r.verdict),           endText(r.end),
        QString::number(r.preCount),      QString::number(r.runCount),
        QString::number(r.postCount)};
    // dateAndTime() already ends in its own ";".
    QString line;
    // ';' is added only to fields that lack one, so dateAndTime()'s pair does not get a second
    // one.
    for (const QString &field : fields)
        line += field.endsWith(QLatin1Char(';')) ? field : field + QLatin1Char(';');
    return line + RecordLineEnd;
}

bool RunResultsFile::append(const RunResult &result, int decimals, const QLocale &locale)
{
    QFile file(m_path);
    auto fail = [&](const QString &reason) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), reason);
        return false;
    };
    // ReadWrite with Append creates a missing file and lets its size be read before the write.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return fail(file.errorString());
    const qint64 before = file.size();
    QByteArray bytes = lineOf(result, decimals, locale).toUtf8();
    // The header goes only into a new or empty file; a file with content keeps what it has.
    if (before == 0)
        bytes.prepend(Header.toUtf8());
    // flush() hands the buffer to the system, so a write error shows up here while the file can
    // still be cut back.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.resize(before); // no part of a line stays behind
        return fail(reason);
    }
    return true;
}
