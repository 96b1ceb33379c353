/*
 * Checks that the review reader turns record files back into chart samples. Files are written into
 * a temporary folder, mostly by the recorder's own buildRecordHeader and BuildRecordLine.
 * ReviewReader::readMore then feeds each sample to a KeptSamples sink and fills a ReviewInfo. Each
 * sample is an x plus one value per line, and a sample whose values are all NaN marks a break
 * between runs of records. The tests compare the sink's samples and the info's counts of records,
 * lines, skipped lines and blocks with what the written text implies. They also cover small-chunk
 * reads, a last line cut off mid-write, a cancelled read resumed later, the points file and a
 * missing file.
 */
#include "pointsfile.h"
#include "recordline.h"
#include "reviewreader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{

// One appended sample; isBreak tells a break from a record by every value being NaN.
struct Sample {
    double x;
    std::array<double, ReviewLine::LineCount> values;
    bool isBreak() const
    {
        return std::all_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
    }
};

// Keeps every sample in the order the reader appends it, breaks included.
class KeptSamples : public ReviewSink
{
public:
    QVector<Sample> samples;
    void append(double x, const std::array<double, ReviewLine::LineCount> &values) override
    {
        samples.append({x, values});
    }
    // The records only, without the breaks.
    QVector<Sample> records() const
    {
        QVector<Sample> out;
        for (const Sample &s : samples)
            if (!s.isBreak())
                out.append(s);
        return out;
    }
};

// Uses each RecordColumn's enum value as its index in RecordColumns; a column listed twice is
// simply ticked once.
RecordColumns columnsOf(const QList<RecordColumn> &list)
{
    RecordColumns columns{};
    for (RecordColumn c : list)
        columns[std::size_t(c)] = true;
    return columns;
}

// A block as the recorder writes it: header, then records 12.5 ms apart.
QByteArray recorded(const RecordColumns &columns, const QDateTime &start, int count,
                    const QLocale &locale, float base = 10.0f, int decimals = 2)
{
    QString text = buildRecordHeader(columns);
    for (int i = 0; i < count; ++i) {
        LiveValues v{};
        // Record i holds Sum = base*10 + i and Canal k = base*k + i/100. With base 10 and i = 3,
        // the sum is 103 and the channels are 10.03, 20.03, 30.03 and 40.03; the record number is
        // i.
        v.Sum = base * 10 + float(i);
        float *inputs[] = {&v.Input1, &v.Input2, &v.Input3, &v.Input4};
        for (int k = 1; k <= 4; ++k)
            *inputs[k - 1] = base * float(k) + float(i) / 100;
        // The integer division truncates the 12.5 ms steps to whole milliseconds: i = 1 gives 12
        // ms, i = 2 gives 25 ms and i = 49 gives 612 ms.
        text +=
            BuildRecordLine(columns, v, i, start.addMSecs(qint64(i) * 125 / 10), decimals, locale);
    }
    return text.toUtf8();
}

// The instant is 7 March 2024 at 09:05:07.045, the start of each recorded block unless it is
// shifted.
const QDateTime Start(QDate(2024, 3, 7), QTime(9, 5, 7, 45));
// Polish writes a decimal comma and English a full stop, so the reader is run on both forms.
const QLocale Polish(QLocale::Polish);
const QLocale English(QLocale::English);
const QList<RecordColumn> AllColumns{
    RecordColumn::Date,    RecordColumn::Time,    RecordColumn::Number,  RecordColumn::Sum,
    RecordColumn::Sensor1, RecordColumn::Sensor2, RecordColumn::Sensor3, RecordColumn::Sensor4};

} // namespace

class TestReviewReader : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatTheRecorderWrites_data();
    void readsWhatTheRecorderWrites();
    void readsHandWrittenForms_data();
    void readsHandWrittenForms();
    void chunksAgreeWithOneRead();
    void tornLastLineWaitsForReload();
    void readsThePointsFile();
    void cancelledReadGoesOnLater();
    void missingFileNamesTheReason();
};

void TestReviewReader::readsWhatTheRecorderWrites_data()
{
    // present holds one flag per ReviewLine index. By the expected values below, indexes 0 to 3
    // are Canal 1 to 4 and index 4 is Sum. clock tells whether x is clock time.
    QTest::addColumn<QList<RecordColumn>>("columns");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QList<bool>>("present");
    QTest::addColumn<bool>("clock");

    QTest::newRow("default columns, comma")
        << QList<RecordColumn>{RecordColumn::Date, RecordColumn::Time, RecordColumn::Number,
                               RecordColumn::Sensor1}
        << Polish << QList<bool>{true, false, false, false, false} << true;
    QTest::newRow("all eight, full stop")
        << AllColumns << English << QList<bool>{true, true, true, true, true} << true;
    QTest::newRow("time without date")
        << QList<RecordColumn>{RecordColumn::Time, RecordColumn::Sum, RecordColumn::Sensor4}
        << English << QList<bool>{false, false, false, true, true} << true;
    // Without a Time column, x is the record's ordinal, so the 50th record sits at 49.
    QTest::newRow("no time: x counts records")
        << QList<RecordColumn>{RecordColumn::Number, RecordColumn::Sensor2} << Polish
        << QList<bool>{false, true, false, false, false} << false;
    QTest::newRow("values only") << QList<RecordColumn>{RecordColumn::Sum} << English
                                 << QList<bool>{false, false, false, false, true} << false;
}

void TestReviewReader::readsWhatTheRecorderWrites()
{
    QFETCH(QList<RecordColumn>, columns);
    QFETCH(QLocale, locale);
    QFETCH(QList<bool>, present);
    QFETCH(bool, clock);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pomiary.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recorded(columnsOf(columns), Start, 50, locale));
    file.close();

    ReviewReader reader(path);
    KeptSamples sink;
    // With the default chunk size, one call reads the whole file and returns Done.
    QCOMPARE(reader.readMore(sink), ReviewReader::Outcome::Done);
    const ReviewInfo &info = reader.info();
    QCOMPARE(info.records, 50);
    QCOMPARE(info.samples, 50);
    QCOMPARE(info.skippedLines, 0);
    // The 51 lines are the header and 50 records with no break, so samples equals records and all
    // of them fall in one block.
    QCOMPARE(info.lines, 51);
    QCOMPARE(info.blocks.size(), std::size_t(1));
    // bytesRead reaching the file size shows that nothing was left unread.
    QCOMPARE(info.bytesRead, file.size());
    for (int k = 0; k < ReviewLine::LineCount; ++k)
        QCOMPARE(info.linesPresent[std::size_t(k)], present[k]);
    QCOMPARE(info.timeAxis == ReviewInfo::TimeAxis::Clock, clock);
    const QVector<Sample> &s = sink.samples;
    // x counts from the first record, which therefore sits at 0.
    QCOMPARE(s[0].x, 0.0);
    // 12.5 ms apart as written to the millisecond; or one a record. Seconds
    // since 1970 in a double keep about a microsecond.
    QVERIFY(std::abs(s[49].x - (clock ? 0.612 : 49.0)) < 1e-6);
    for (int i = 0; i < 50; ++i) {
        for (int k = 0; k < ReviewLine::LineCount; ++k) {
            // For line k of record i, recorded() with base 10 gives Canal k+1 as 10*(k+1) + i/100
            // and Sum as 100 + i. The 1e-4 tolerance covers the two written decimals passing
            // through a float.
            const double expected = k == 4 ? 100.0 + i : 10.0 * (k + 1) + i / 100.0;
            if (present[k])
                QVERIFY2(std::abs(s[i].values[std::size_t(k)] - expected) < 1e-4,
                         qPrintable(QStringLiteral("record %1 line %2").arg(i).arg(k)));
            else
                QVERIFY(std::isnan(s[i].values[std::size_t(k)]));
        }
    }
    if (clock && columns.contains(RecordColumn::Date)) {
        // With a date, the origin is the first record's absolute time in seconds since 1970. It is
        // the civil date's day count times 86400 plus 9 h 5 min 7.045 s, with no zone offset
        // applied.
        QVERIFY(info.datesKnown);
        QCOMPARE(info.origin,
                 double(ReviewLine::daysFromCivil(2024, 3, 7)) * 86400 + 9 * 3600 + 5 * 60 + 7.045);
    }
}

void TestReviewReader::readsHandWrittenForms_data()
{
    // firstSkipped is the 1-based number of the first skipped line, or 0 when no line is skipped;
    // breaks is samples minus records.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("breaks");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("firstSkipped");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<double>("lastX");
    QTest::addColumn<double>("lastValue"); // of the first present line

    // Polish captions and bare LF line ends are accepted; the second record is one second after
    // the first, so lastX is 1.0.
    QTest::newRow("Polish captions, LF")
        << QByteArray(
               "Data;Godzina;Lp.;Suma;\n7-3-2024;9:5:7:45;0;1,5;\n7-3-2024;9:5:8:45;1;2,5;\n")
        << 2 << 0 << 0 << 0 << 1 << 1.0 << 2.5;
    QTest::newRow("English captions")
        << QByteArray("Date;Time;No;Sensor 1;\r\n1-1-2025;0:0:0:0;0;-3.25;\r\n") << 1 << 0 << 0 << 0
        << 1 << 0.0 << -3.25;
    // "---" reads back as a missing value, NaN, without skipping the record; the record 100 ms
    // later sits at 0.1.
    QTest::newRow("missing value")
        << QByteArray("Time;Canal 2;\r\n9:0:0:0;---;\r\n9:0:0:100;4,0;\r\n") << 2 << 0 << 0 << 0
        << 1 << 0.1 << 4.0;
    QTest::newRow("exponent form")
        << QByteArray("Sum;\r\n1.2345678E+9;\r\n") << 1 << 0 << 0 << 0 << 1 << 0.0
        << double(1.2345678e9f); // kept as the chart keeps values: a float
    // A second header starts a new block and puts one break before it. Its No. restarting at 0 is
    // accepted and time carries on, so 10:0:5:0 sits at 5.0. lastValue is Canal 1's 7, the first
    // present line in index order.
    QTest::newRow("two blocks numbering from 0")
        << QByteArray("Time;No.;Sum;\r\n10:0:0:0;0;1;\r\n10:0:0:500;1;2;\r\n"
                      "Time;No.;Sum;Canal 1;\r\n10:0:5:0;0;3;7;\r\n")
        << 3 << 1 << 0 << 0 << 2 << 5.0 << 7.0;
    // A line that fails to parse is skipped and leaves a break in its place; it is the file's
    // third line.
    QTest::newRow("damaged line in the middle")
        << QByteArray("Time;Sum;\r\n10:0:0:0;1;\r\n10:0:0:100;x;\r\n10:0:0:200;3;\r\n") << 2 << 1
        << 1 << 3 << 1 << 0.2 << 3.0;
    // 31 February is rejected and skipped without a break, so the next record becomes the first
    // and sits at 0.0.
    QTest::newRow("impossible date")
        << QByteArray("Date;Time;Sum;\r\n31-2-2024;1:0:0:0;1;\r\n1-3-2024;1:0:0:0;2;\r\n") << 1 << 0
        << 1 << 2 << 1 << 0.0 << 2.0;
    // Hour 24 and a millisecond field of 1000 are both out of range, which gives two skipped lines
    // and leaves 9:0:0:0 as the only record.
    QTest::newRow("hour 24, a four-digit millisecond")
        << QByteArray("Time;Sum;\r\n24:0:0:0;1;\r\n9:0:0:1000;1;\r\n9:0:0:0;2;\r\n") << 1 << 0 << 2
        << 2 << 1 << 0.0 << 2.0;
    // A line with more fields than its header has columns is skipped.
    QTest::newRow("a field too many")
        << QByteArray("Sum;\r\n1;2;\r\n3;\r\n") << 1 << 0 << 1 << 2 << 1 << 0.0 << 3.0;
    // A record ahead of any header has no columns to be read under, so it is skipped as the first
    // line.
    QTest::newRow("record before any header")
        << QByteArray("9:0:0:0;1;\r\nTime;Sum;\r\n9:0:0:0;2;\r\n") << 1 << 0 << 1 << 1 << 1 << 0.0
        << 2.0;
    // Without dates, a time earlier than the last one is taken as the next day: 23:59:59.900
    // followed by 0:0:0.100 is 0.2 s later.
    QTest::newRow("midnight without dates")
        << QByteArray("Time;Sum;\r\n23:59:59:900;1;\r\n0:0:0:100;2;\r\n") << 2 << 0 << 0 << 0 << 1
        << 0.2 << 2.0;
    // A block without dates carries on from the dated block's last day, so 0:0:1 after 23:59:59 on
    // 7 March is 2 s later, with a break for the new block.
    QTest::newRow("a block without dates goes on from the dated one")
        << QByteArray("Date;Time;Sum;\r\n7-3-2024;23:59:59:0;1;\r\nTime;Sum;\r\n0:0:1:0;2;\r\n")
        << 2 << 1 << 0 << 0 << 2 << 2.0 << 2.0;
    // A 4.8 s pause between records puts a break between them while they stay in one block.
    QTest::newRow("records stop for a while")
        << QByteArray("Time;Sum;\r\n9:0:0:0;1;\r\n9:0:0:100;2;\r\n9:0:0:200;3;\r\n9:0:5:0;4;\r\n")
        << 4 << 1 << 0 << 0 << 1 << 5.0 << 4.0;
    // Captions out of column order are not a header, so both lines are skipped and nothing is
    // read; the test then ends before it checks lastX and lastValue.
    QTest::newRow("columns out of order are no header")
        << QByteArray("Sum;Time;\r\n1;9:0:0:0;\r\n") << 0 << 0 << 2 << 1 << 0 << 0.0 << 0.0;
    // Empty lines are neither skipped nor counted as records, and they leave the block unbroken.
    QTest::newRow("empty lines of no columns")
        << QByteArray("\r\n\r\nSum;\r\n\r\n5;\r\n") << 1 << 0 << 0 << 0 << 1 << 0.0 << 5.0;
}

void TestReviewReader::readsHandWrittenForms()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    ReviewReader reader(path);
    KeptSamples sink;
    QCOMPARE(reader.readMore(sink), ReviewReader::Outcome::Done);
    const ReviewInfo &info = reader.info();
    // QTEST compares each value with the data column of that name.
    QTEST(int(info.records), "records");
    QTEST(int(info.samples - info.records), "breaks");
    QTEST(int(info.skippedLines), "skipped");
    QTEST(int(info.firstSkippedLine), "firstSkipped");
    QTEST(int(info.blocks.size()), "blocks");
    const QVector<Sample> records = sink.records();
    if (records.isEmpty())
        return;
    QFETCH(double, lastX);
    QVERIFY2(std::abs(records.last().x - lastX) < 1e-6,
             qPrintable(QString::number(records.last().x)));
    QFETCH(double, lastValue);
    // Compares the first present line of the last record, taken in line index order.
    for (double v : records.last().values) {
        if (!std::isnan(v)) {
            QCOMPARE(v, lastValue);
            break;
        }
    }
    // A break lies between the records it separates.
    for (int i = 1; i < sink.samples.size(); ++i)
        QVERIFY(sink.samples[i].x >= sink.samples[i - 1].x);
}

// Chunks of a few bytes: every header, line and break lands at a chunk's
// edge somewhere, and a chunk parsed under the wrong block is parsed again.
void TestReviewReader::chunksAgreeWithOneRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recorded(columnsOf(AllColumns), Start, 30, English));
    file.write("garbage;\r\n");
    file.write(recorded(columnsOf({RecordColumn::Time, RecordColumn::Sensor3}), Start.addSecs(60),
                        30, Polish, 5.0f));
    file.close();

    ReviewReader whole(path);
    KeptSamples all;
    QCOMPARE(whole.readMore(all), ReviewReader::Outcome::Done);
    QCOMPARE(whole.info().records, 60);
    QCOMPARE(whole.info().skippedLines, 1);
    // The garbage line follows the header and 30 records, which makes it the file's 32nd line; the
    // second header is the 33rd.
    QCOMPARE(whole.info().firstSkippedLine, 32);
    QCOMPARE(whole.info().blocks.size(), std::size_t(2));
    QCOMPARE(whole.info().blocks[1].line, 33);
    QCOMPARE(whole.info().blocks[1].firstSample, 30); // the bad line's break comes next
    QVERIFY(all.samples[30].isBreak());
    // Chunks of 1, 7, 64 and 333 bytes must give the same samples as one whole read. NaN never
    // equals itself, so missing values are matched with isnan.
    for (qint64 chunk : {1, 7, 64, 333}) {
        ReviewReader pieces(path, chunk);
        KeptSamples some;
        QCOMPARE(pieces.readMore(some), ReviewReader::Outcome::Done);
        QCOMPARE(some.samples.size(), all.samples.size());
        for (int i = 0; i < all.samples.size(); ++i) {
            QCOMPARE(some.samples[i].x, all.samples[i].x);
            for (int k = 0; k < ReviewLine::LineCount; ++k) {
                const double a = all.samples[i].values[std::size_t(k)];
                const double b = some.samples[i].values[std::size_t(k)];
                QVERIFY(a == b || (std::isnan(a) && std::isnan(b)));
            }
        }
        QCOMPARE(pieces.info().skippedLines, 1);
        QCOMPARE(pieces.info().firstSkippedLine, 32);
    }
}

void TestReviewReader::tornLastLineWaitsForReload()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The last line has no line end, as if it were still being written; flush lets the reader see
    // this much while the file stays open.
    file.write("Time;Sum;\r\n9:0:0:0;1,5;\r\n9:0:0:1");
    file.flush();

    ReviewReader reader(path);
    KeptSamples sink;
    QCOMPARE(reader.readMore(sink), ReviewReader::Outcome::Done);
    QCOMPARE(reader.info().records, 1); // "9:0:0:1" would pass for a time: never guessed
    QCOMPARE(reader.info().skippedLines, 0);
    // The 7 bytes of "9:0:0:1" are held back and not counted as read.
    QCOMPARE(reader.info().fileSize - reader.info().bytesRead, 7);

    // Completes the held-back line as 9:0:0:100 with sum 2,5; the next readMore carries on from
    // bytesRead.
    file.write("00;2,5;\r\n9:0:0:200;3,5;\r\n");
    file.close();
    QCOMPARE(reader.readMore(sink), ReviewReader::Outcome::Done);
    QCOMPARE(reader.info().records, 3);
    QCOMPARE(reader.info().bytesRead, reader.info().fileSize);
    QCOMPARE(sink.samples.size(), 3);
    QVERIFY(std::abs(sink.samples[1].x - 0.1) < 1e-9);
    // Index 4 holds Sum.
    QCOMPARE(sink.samples[1].values[4], 2.5);
    QCOMPARE(sink.samples[2].values[4], 3.5);
}

void TestReviewReader::readsThePointsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("punkty.csv"));
    // A points file is built from PointsFile's own header with five captions, then lines of x in
    // seconds and five values, written with 2 decimals in Polish.
    QString text = PointsFile::header({QStringLiteral("Czujnik 1"), QStringLiteral("Czujnik 2"),
                                       QStringLiteral("Czujnik 3"), QStringLiteral("Czujnik 4"),
                                       QStringLiteral("Suma")}) +
                   QStringLiteral("\r\n");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    text += PointsFile::line(0, {1.5f, nan, nan, nan, 6.25f}, 2, Polish) + QStringLiteral("\r\n");
    text +=
        PointsFile::line(0.25, {2.5f, nan, nan, nan, 7.25f}, 2, Polish) + QStringLiteral("\r\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();

    ReviewReader reader(path);
    KeptSamples sink;
    QCOMPARE(reader.readMore(sink), ReviewReader::Outcome::Done);
    // The reader recognizes the file as points and reads x as seconds instead of clock time.
    QVERIFY(reader.info().isPoints());
    QCOMPARE(reader.info().timeAxis, ReviewInfo::TimeAxis::Seconds);
    QCOMPARE(reader.info().records, 2);
    QCOMPARE(reader.info().skippedLines, 0);
    QCOMPARE(sink.samples[1].x, 0.25);
    QCOMPARE(sink.samples[1].values[0], 2.5);
    // A NaN written for a channel reads back as NaN.
    QVERIFY(std::isnan(sink.samples[1].values[1]));
    QCOMPARE(sink.samples[1].values[4], 7.25);
}

// A cancel stops at a chunk's end; what was read stays read, and the next
// read goes on from there as a reload does.
void TestReviewReader::cancelledReadGoesOnLater()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recorded(columnsOf(AllColumns), Start, 200, English));
    file.close();

    // Reads in 512-byte chunks; the progress callback sets cancel on its third call.
    ReviewReader reader(path, 512);
    KeptSamples sink;
    std::atomic<bool> cancel{false};
    int calls = 0;
    QCOMPARE(reader.readMore(sink, &cancel,
                             [&](qint64, qint64) {
                                 if (++calls == 3)
                                     cancel = true;
                             }),
             ReviewReader::Outcome::Cancelled);
    // The read stops with some but not all records, and the sink holds exactly one sample per
    // record read.
    const qint64 partly = reader.info().records;
    QVERIFY(partly > 0 && partly < 200);
    QCOMPARE(sink.samples.size(), partly);
    // A second call without cancel reads the rest, giving 200 records in all; strictly rising x
    // shows that no record was read twice.
    QCOMPARE(reader.readMore(sink), ReviewReader::Outcome::Done);
    QCOMPARE(reader.info().records, 200);
    QCOMPARE(sink.samples.size(), 200);
    for (int i = 1; i < 200; ++i)
        QVERIFY(sink.samples[i].x > sink.samples[i - 1].x);
}

void TestReviewReader::missingFileNamesTheReason()
{
    // The error string must name the path and the system's reason for the failed open.
    ReviewReader reader(QStringLiteral("/nonexistent/pomiary.csv"));
    KeptSamples sink;
    QCOMPARE(reader.readMore(sink), ReviewReader::Outcome::Failed);
    QVERIFY2(reader.errorString().contains(QLatin1String("/nonexistent/pomiary.csv")) &&
                 reader.errorString().contains(QLatin1String("No such file")),
             qPrintable(reader.errorString()));
}

// Runs the test slots under a QCoreApplication, with no window or GUI.
QTEST_GUILESS_MAIN(TestReviewReader)
#include "tst_reviewreader.moc"
