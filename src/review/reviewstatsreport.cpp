/*
 * Builds and prints the --stats table. When --from or --to is given, run first reads the file with
 * a FirstRecord sink, which stops the read once a record arrives, so that ReviewTime::parse knows
 * the file's origin and time axis. It then reads the whole file again into a StatsSink limited to
 * [from, to] and writes the text of table. table has one row per line present in the file, with
 * column widths from the widest cell, then a summary of records, skipped lines and an unread last
 * partial line.
 */
#include "reviewstatsreport.h"

#include "reviewtime.h"

#include <QStringList>

#include <limits>

namespace ReviewStatsReport
{

namespace
{

// The columns by their names in the recording's header, in the chart's order.
const char *const LineNames[ReviewLine::LineCount] = {"Canal 1", "Canal 2", "Canal 3", "Canal 4",
                                                      "Sum"};

// NaN, a line with no values, prints as "-".
QString number(double v)
{
    // Values were floats: seven digits are all they hold.
    return std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'g', 7);
}

// Stops the first read after its first record: the start of the file's clock.
class FirstRecord : public ReviewSink
{
public:
    // Serves as readMore's cancel flag: once set, no more chunks are handed out or assembled, so
    // reading stops after the chunk that held the first record.
    std::atomic<bool> seen{false};
    void append(double, const std::array<double, ReviewLine::LineCount> &) override
    {
        seen.store(true);
    }
};

} // namespace

QString table(const ReviewInfo &info, const LineStats &stats)
{
    QList<QStringList> rows;
    rows.append({QStringLiteral("column"), QStringLiteral("count"), QStringLiteral("first"),
                 QStringLiteral("last"), QStringLiteral("min"), QStringLiteral("max"),
                 QStringLiteral("mean"), QStringLiteral("std.dev.")});
    for (int k = 0; k < ReviewLine::LineCount; ++k) {
        // Lines no header named are left out rather than shown with a count of 0.
        if (!info.linesPresent[std::size_t(k)])
            continue;
        const ColumnStats &s = stats[std::size_t(k)];
        const bool any = s.count > 0;
        rows.append({QString::fromLatin1(LineNames[k]), QString::number(s.count),
                     any ? ReviewTime::text(s.firstX, info) : QStringLiteral("-"),
                     any ? ReviewTime::text(s.lastX, info) : QStringLiteral("-"), number(s.min),
                     number(s.max), number(s.mean), number(s.standardDeviation())});
    }
    // Each column is as wide as its widest cell, the header row included.
    QList<int> widths(rows.front().size(), 0);
    for (const QStringList &row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], int(row[c].size()));
    QString text;
    for (const QStringList &row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c)
            line += c == 0 ? row[c].leftJustified(widths[c]) : row[c].rightJustified(widths[c] + 2);
        text += line + u'\n';
    }
    text += QStringLiteral("records in the file: %1, skipped lines: %2")
                .arg(info.records)
                .arg(info.skippedLines);
    if (info.skippedLines > 0)
        text += QStringLiteral(" (the first: line %1)").arg(info.firstSkippedLine);
    text += u'\n';
    // Bytes after the last line end were not read.
    if (info.fileSize > info.bytesRead)
        text += QStringLiteral("the last line is not whole (%1 bytes): not read\n")
                    .arg(info.fileSize - info.bytesRead);
    return text;
}

int run(const QString &path, const QString &fromText, const QString &toText, std::FILE *out,
        std::FILE *err)
{
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
    if (!fromText.isEmpty() || !toText.isEmpty()) {
        ReviewReader start(path);
        FirstRecord first;
        // Cancelled is the expected outcome here; only Failed ends the run.
        if (start.readMore(first, &first.seen) == ReviewReader::Outcome::Failed) {
            std::fprintf(err, "klv57-pc: %s\n", qUtf8Printable(start.errorString()));
            return 1;
        }
        for (auto [text, value] : {std::pair{fromText, &from}, std::pair{toText, &to}}) {
            if (text.isEmpty())
                continue;
            const std::optional<double> x = ReviewTime::parse(text, start.info());
            if (!x) {
                std::fprintf(err,
                             "klv57-pc: %s is not a time of this file: seconds from the start, "
                             "a clock time (9:05:07) or a date and time (7-3-2024 9:05:07)\n",
                             qUtf8Printable(text));
                return 2;
            }
            *value = *x;
        }
    }
    // A new reader starts again from the first byte, keeping no state from the first read.
    ReviewReader reader(path);
    StatsSink sink(from, to);
    if (reader.readMore(sink) == ReviewReader::Outcome::Failed) {
        std::fprintf(err, "klv57-pc: %s\n", qUtf8Printable(reader.errorString()));
        return 1;
    }
    const QByteArray text = table(reader.info(), sink.stats()).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), out);
    std::fflush(out);
    return 0;
}

} // namespace ReviewStatsReport
