/*
 * Checks the review statistics and the time parser. StatsSink gathers per-column count, min, max,
 * mean, deviation and first and last x over an x span, skipping NaN gaps, and ColumnStats also
 * adds up the time spent above a level. ReviewTime::parse turns a typed time into seconds from a
 * file's origin. ReviewStatsReport::run ties these together: it reads a semicolon CSV, keeps the
 * records inside the given times and prints one row per column. Each test builds its own input, so
 * the tests run in any order.
 */
#include "reviewstats.h"
#include "reviewstatsreport.h"
#include "reviewtime.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

class TestReviewStats : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithTwoPasses_data();
    void agreesWithTwoPasses();
    void timeAboveLevel();
    void parsesTimes_data();
    void parsesTimes();
    void statsCommandPrintsEachColumn();
    void statsCommandRefusesAnUnknownTime();
};

// Each row gives a value offset and an x span. The x values run from 0 to 99.9, so -1..1e9 keeps
// every x and 200..300 keeps none. With an offset of 1e6 and a spread of about 3, the sink's
// deviation must still match the two-pass result within 1e-6.
void TestReviewStats::agreesWithTwoPasses_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("whole, near zero") << 0.0 << -1.0 << 1e9;
    QTest::newRow("whole, large offset") << 1e6 << -1.0 << 1e9;
    QTest::newRow("a span") << 5.0 << 20.0 << 70.5;
    QTest::newRow("empty span") << 5.0 << 200.0 << 300.0;
}

// Mean and deviation computed here in two passes over the kept values,
// with gaps (NaN) and a line that has none.
void TestReviewStats::agreesWithTwoPasses()
{
    QFETCH(double, offset);
    QFETCH(double, from);
    QFETCH(double, to);
    // The fixed seed makes every run draw the same noise, so a failure can be repeated.
    std::mt19937 random(57);
    std::normal_distribution<double> noise(0, 3);
    StatsSink sink(from, to);
    std::vector<std::pair<double, double>> kept;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 1000; ++i) {
        const double x = i * 0.1;
        // A gap falls at each i with i % 97 == 5 (5, 102, 199, ...), which gives 11 gaps in 1000
        // values.
        const double v = i % 97 == 5 ? nan : offset + noise(random);
        // Only column 0 carries data. Columns 1 to 3 are all NaN, and the last value is the index.
        sink.append(x, {v, nan, nan, nan, double(i)});
        // This is the rule the sink is expected to keep: both ends of the span are inclusive and
        // NaN is skipped.
        if (x >= from && x <= to && !std::isnan(v))
            kept.push_back({x, v});
    }
    const ColumnStats &s = sink.stats()[0];
    QCOMPARE(s.count, qint64(kept.size()));
    // A column made only of NaN must end with a count of 0.
    QCOMPARE(sink.stats()[1].count, 0);
    // With nothing kept, as in the "empty span" row, the mean and the deviation must both be NaN.
    if (kept.empty()) {
        QVERIFY(std::isnan(s.mean) && std::isnan(s.standardDeviation()));
        return;
    }
    double sum = 0, low = kept[0].second, high = low;
    for (auto [x, v] : kept) {
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const double mean = sum / double(kept.size());
    double squares = 0;
    for (auto [x, v] : kept)
        squares += (v - mean) * (v - mean);
    // The deviation divides by n, not n - 1.
    const double deviation = std::sqrt(squares / double(kept.size()));
    QCOMPARE(s.min, low);
    QCOMPARE(s.max, high);
    // The tolerance is relative. For a mean near 1e6 it allows about 1e-3.
    QVERIFY(std::abs(s.mean - mean) < 1e-9 * std::max(1.0, std::abs(mean)));
    QVERIFY(std::abs(s.standardDeviation() - deviation) < 1e-6);
    QCOMPARE(s.peakToPeak(), high - low);
    // firstX and lastX are the x of the first and last kept values, not the bounds of the span.
    QCOMPARE(s.firstX, kept.front().first);
    QCOMPARE(s.lastX, kept.back().first);
}

void TestReviewStats::timeAboveLevel()
{
    ColumnStats s;
    s.level = 5;
    // Above from 1 to 3 and from 4 to 4.5 (until the next sample).
    const double values[] = {1, 6, 7, 2, 9, 0};
    const double xs[] = {0, 1, 2, 3, 4, 4.5};
    for (int i = 0; i < 6; ++i)
        s.add(xs[i], values[i]);
    // A sample above 5 counts until the next sample's x. The samples at 1 and 2 give 2 (from 1 to
    // 3), and the one at 4 gives 0.5 (from 4 to 4.5).
    QCOMPARE(s.timeAbove, 2.5);
}

void TestReviewStats::parsesTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("x");
    // The file starts 7-3-2024 at 9:05:07.045.
    QTest::newRow("seconds") << "90" << true << 90.0;
    QTest::newRow("seconds, comma") << "12,5" << true << 12.5;
    // 9:06 is 60 − 7.045 = 52.955 s after the origin.
    QTest::newRow("clock") << "9:06" << true << 52.955;
    QTest::newRow("clock with seconds") << "9:05:10.045" << true << 3.0;
    // The file's form is hours:minutes:seconds:milliseconds, so this reads as 9:05:10.045, which
    // is 3 s after the origin.
    QTest::newRow("the file's own form") << "9:5:10:45" << true << 3.0;
    // 9:00 is 307.045 s before the origin, so it gives 86400 − 307.045 = 86092.955.
    QTest::newRow("clock before the start is the next day") << "9:00" << true << 86092.955;
    // The date is day-month-year, so the next day at the same clock time is exactly 86400 s.
    QTest::newRow("date and time") << "8-3-2024 9:05:07.045" << true << 86400.0;
    QTest::newRow("ISO") << "2024-03-08T09:05:07.045" << true << 86400.0;
    QTest::newRow("not a time") << "soon" << false << 0.0;
    QTest::newRow("hour 25") << "25:00" << false << 0.0;
    // There is no 30 February, so the whole text is refused.
    QTest::newRow("impossible date") << "30-2-2024 9:00" << false << 0.0;
}

void TestReviewStats::parsesTimes()
{
    QFETCH(QString, text);
    ReviewInfo info;
    // This sets a clock axis with known dates, which lets clock and date forms parse.
    info.timeAxis = ReviewInfo::TimeAxis::Clock;
    info.datesKnown = true;
    // The origin is days from daysFromCivil times 86400, plus the clock of the first record in
    // seconds.
    info.origin = double(ReviewLine::daysFromCivil(2024, 3, 7)) * 86400 + 9 * 3600 + 5 * 60 + 7.045;
    const std::optional<double> parsed = ReviewTime::parse(text, info);
    QTEST(parsed.has_value(), "valid");
    if (parsed) {
        QFETCH(double, x);
        QVERIFY2(std::abs(*parsed - x) < 1e-6, qPrintable(QString::number(*parsed)));
    }
}

void TestReviewStats::statsCommandPrintsEachColumn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pomiary.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Date;Time;No.;Sum;Canal 1;\r\n"
               "7-3-2024;9:5:7:0;0;1,0;10,0;\r\n"
               "7-3-2024;9:5:8:0;1;3,0;---;\r\n"
               "7-3-2024;9:5:9:0;broken\r\n"
               "7-3-2024;9:5:10:0;2;5,0;20,0;\r\n");
    file.close();
    const QString outPath = dir.filePath(QStringLiteral("out.txt"));
    std::FILE *out = std::fopen(qPrintable(outPath), "w+");
    QVERIFY(out);
    // Only records up to 9:05:09 count. Sum keeps 1 and 3, and Canal 1 keeps just 10,0, because
    // 20,0 comes at 9:05:10. A return of 0 is success.
    QCOMPARE(ReviewStatsReport::run(path, QString(), QStringLiteral("9:05:09"), out, stderr), 0);
    std::fclose(out);
    QFile result(outPath);
    QVERIFY(result.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(result.readAll());
    const QStringList lines = text.split(u'\n');
    QVERIFY2(lines.size() >= 4, qPrintable(text));
    QVERIFY(lines[0].startsWith(QLatin1String("column")));
    // simplified() folds the padding between columns, so "Canal 1" splits into two tokens and the
    // count is token 2.
    const QStringList canal = lines[1].simplified().split(u' ');
    QCOMPARE(canal.mid(0, 3), (QStringList{"Canal", "1", "1"}));
    QCOMPARE(canal[3], QStringLiteral("2024-03-07"));
    QCOMPARE(canal[4], QStringLiteral("09:05:07.000"));
    const QStringList sum = lines[2].simplified().split(u' ');
    // Up to 9:05:09: two sums, 1 and 3.
    QCOMPARE(sum.mid(0, 2), (QStringList{"Sum", "2"}));
    // Tokens 2 to 5 are the first and last date and time. From token 6 come min 1, max 3, mean 2
    // and deviation 1 (1 and 3 lie 1 away from their mean).
    QCOMPARE(sum.mid(6), (QStringList{"1", "3", "2", "1"}));
    QVERIFY2(text.contains(QLatin1String("skipped lines: 1 (the first: line 4)")),
             qPrintable(text));
}

void TestReviewStats::statsCommandRefusesAnUnknownTime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Sum;\r\n1;\r\n");
    file.close();
    // A file without a clock takes seconds only.
    QCOMPARE(ReviewStatsReport::run(path, QStringLiteral("9:00"), QString(), stdout, stdout), 2);
    QCOMPARE(ReviewStatsReport::run(dir.filePath(QStringLiteral("none.csv")), QString(), QString(),
                                    stdout, stdout),
             1);
}

QTEST_GUILESS_MAIN(TestReviewStats)
#include "tst_reviewstats.moc"
