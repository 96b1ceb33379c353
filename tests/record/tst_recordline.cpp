// The recorder's line format, frame counting and file name, without a window.
#include "recordclock.h"
#include "recordline.h"

#include <QTest>

#include <limits>

// Registers RecordColumns with Qt's meta-type system so QTest::addColumn and QFETCH can carry it
// as a data column.
Q_DECLARE_METATYPE(RecordColumns)

namespace
{

// Columns from a pattern in column order: Date Time No. Sum Canal 1..4.
RecordColumns columns(const char (&pattern)[9])
{
    // Each position whose character is 'x' ticks that column, and any other character leaves it
    // off; the literal's ninth character is its terminator. For "xxx.x..." indexes 0, 1, 2 and 4
    // are ticked: Date, Time, No. and Canal 1.
    RecordColumns c{};
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = pattern[i] == 'x';
    return c;
}

// Channels not given default to 0, so values(0, 12.3f) fills only the sum and the first channel.
LiveValues values(float sum, float in1, float in2 = 0, float in3 = 0, float in4 = 0)
{
    LiveValues v;
    v.Sum = sum;
    v.Input1 = in1;
    v.Input2 = in2;
    v.Input3 = in3;
    v.Input4 = in4;
    return v;
}

// The instant is 7 March 2024 at 09:05:07.045, so its single-digit fields show that they are
// written without leading zeros, as in "7-3-2024;9:5:7:45".
const QDateTime Example(QDate(2024, 3, 7), QTime(9, 5, 7, 45));
// These not-finite values feed the "not finite" row, where each one is written as "---".
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

} // namespace

class TestRecordLine : public QObject
{
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void line_data();
    void line();
    void rates_data();
    void rates();
    void rateChangeKeepsCount();
    void resetStartsAgain();
    void fileName_data();
    void fileName();
    void clockTellsLocalTime_data();
    void clockTellsLocalTime();
};

// Each ticked column adds its caption and a ';' in fixed column order, and the header always ends
// with "\r\n", so with no column ticked only the line end remains.
void TestRecordLine::header_data()
{
    QTest::addColumn<RecordColumns>("ticked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("defaults") << columns("xxx.x...") << "Date;Time;No.;Canal 1;\r\n";
    QTest::newRow("all") << columns("xxxxxxxx")
                         << "Date;Time;No.;Sum;Canal 1;Canal 2;Canal 3;Canal 4;\r\n";
    QTest::newRow("none") << columns("........") << "\r\n";
    QTest::newRow("sum and 4") << columns("...x...x") << "Sum;Canal 4;\r\n";
}

void TestRecordLine::header()
{
    QFETCH(RecordColumns, ticked);
    QFETCH(QString, expected);
    QCOMPARE(buildRecordHeader(ticked), expected);
}

void TestRecordLine::line_data()
{
    QTest::addColumn<RecordColumns>("ticked");
    QTest::addColumn<LiveValues>("live");
    QTest::addColumn<int>("number");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // The locale decides only the decimal separator: pl_PL writes "12,3" and en_US writes "12.3"
    // for the same value.
    const RecordColumns defaults = columns("xxx.x...");
    const RecordColumns all = columns("xxxxxxxx");
    QTest::newRow("example, comma") << defaults << values(0, 12.3f) << 0 << Example << 1 << "pl_PL"
                                    << "7-3-2024;9:5:7:45;0;12,3;\r\n";
    QTest::newRow("example, full stop")
        << defaults << values(0, 12.3f) << 1 << Example << 1 << "en_US"
        << "7-3-2024;9:5:7:45;1;12.3;\r\n";
    // With every column ticked, the line holds the date as d-m-yyyy, the time as h:m:s:ms, the
    // record number, then Sum and Canal 1 to 4, each with the given decimals, so -1.5 with 2
    // decimals becomes "-1.50".
    QTest::newRow("all columns in order")
        << all << values(-1.5f, 1.25f, 2, 3, 4) << 41
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)) << 2 << "en_US"
        << "31-12-2024;23:59:59:999;41;-1.50;1.25;2.00;3.00;4.00;\r\n";
    QTest::newRow("midnight") << columns("xx......") << values(0, 0) << 0
                              << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << 1 << "pl_PL"
                              << "1-1-2025;0:0:0:0;\r\n";
    // With 0 decimals 12.6 rounds to "13"; with 3 decimals it is padded to "12,600".
    QTest::newRow("0 decimals round")
        << columns("....x...") << values(0, 12.6f) << 0 << Example << 0 << "pl_PL"
        << "13;\r\n";
    QTest::newRow("3 decimals pad")
        << columns("....x...") << values(0, 12.6f) << 0 << Example << 3 << "pl_PL"
        << "12,600;\r\n";
    QTest::newRow("4 decimals") << columns("...x....") << values(-0.125f, 0) << 0 << Example << 4
                                << "en_US"
                                << "-0.1250;\r\n";
    // No group separator is written even in pl_PL, so 1234567 stays "1234567,0".
    QTest::newRow("no thousands separator")
        << columns("...x....") << values(1234567.0f, 0) << 0 << Example << 1 << "pl_PL"
        << "1234567,0;\r\n";
    // Channels holding 0 are still written when ticked, because only the tick decides.
    QTest::newRow("inactive inputs written too")
        << columns(".....xxx") << values(0, 0, 0, 0, 0) << 0 << Example << 0 << "en_US"
        << "0;0;0;\r\n";
    QTest::newRow("none") << columns("........") << values(1, 1) << 5 << Example << 1 << "en_US"
                          << "\r\n";
    // NaN, +Inf and -Inf are all written as "---" instead of a number.
    QTest::newRow("not finite") << columns("...xxx..") << values(NaN, Inf, -Inf) << 0 << Example
                                << 1 << "en_US"
                                << "---;---;---;\r\n";
    // An invalid QDateTime writes "---" for both the date and the time, while the record number is
    // still written.
    QTest::newRow("no clock reading")
        << columns("xxx.....") << values(0, 0) << 3 << QDateTime() << 1 << "en_US"
        << "---;---;3;\r\n";
    // The record number is written as a plain signed int, down to its smallest value.
    QTest::newRow("negative number") << columns("..x.....") << values(0, 0)
                                     << std::numeric_limits<int>::min() << Example << 1 << "en_US"
                                     << "-2147483648;\r\n";
}

void TestRecordLine::line()
{
    QFETCH(RecordColumns, ticked);
    QFETCH(LiveValues, live);
    QFETCH(int, number);
    QFETCH(QDateTime, now);
    QFETCH(int, decimals);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(BuildRecordLine(ticked, live, number, now, decimals, QLocale(locale)), expected);
}

// item indexes the rate list, and period is the expected number of frames between records. An
// index outside 0..4, whether -1 or past the end, falls back to a period of 1, which is a record
// every frame.
void TestRecordLine::rates_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("period"); // frames from one record to the next
    QTest::newRow("~ 80 / s.") << 0 << 1;
    QTest::newRow("~ 10 / s.") << 1 << 8;
    QTest::newRow("~ 1 / s.") << 2 << 80;
    QTest::newRow("~ 10 / min.") << 3 << 480;
    QTest::newRow("~ 1 / min") << 4 << 4800;
    QTest::newRow("no selection") << -1 << 1;
    QTest::newRow("past the list") << 5 << 1;
}

void TestRecordLine::rates()
{
    QFETCH(int, item);
    QFETCH(int, period);
    RecordingStep step(item);
    QList<int> due;
    // Frames count from 1, so frameArrived must be true exactly on multiples of the period: for
    // item 1 at frames 8, 16 and 24 and at no others.
    for (int frame = 1; frame <= 3 * period; ++frame) {
        if (step.frameArrived())
            due.append(frame);
    }
    QCOMPARE(due, (QList<int>{period, 2 * period, 3 * period}));
}

void TestRecordLine::rateChangeKeepsCount()
{
    // Item 2 needs 80 frames, so none of the first 10 frames records.
    RecordingStep step(2);
    for (int frame = 0; frame < 10; ++frame)
        QVERIFY(!step.frameArrived());
    step.setRateItem(1); // 10 frames counted, 8 needed: the next frame records
    QVERIFY(step.frameArrived());
    // The count returns to 0 once a record is due.
    QCOMPARE(step.frameCount(), 0u);
}

void TestRecordLine::resetStartsAgain()
{
    // After 5 of the 8 frames that item 1 needs, reset drops that count, so the next record comes
    // on the 8th frame after it and not the 3rd.
    RecordingStep step(1);
    for (int frame = 0; frame < 5; ++frame)
        step.frameArrived();
    step.reset(); // recording off
    for (int frame = 0; frame < 7; ++frame)
        QVERIFY(!step.frameArrived());
    QVERIFY(step.frameArrived());
}

// A chosen name that ends in .csv or .txt, in any case, is kept as it is. Otherwise the filter's
// extension is appended, even after another extension such as .xls. Only the last path part
// counts, and with no filter reported the name gets .csv.
void TestRecordLine::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare, CSV") << "/d/data" << RecordFileFilterCsv << "/d/data.csv";
    QTest::newRow("bare, TXT") << "/d/data" << RecordFileFilterTxt << "/d/data.txt";
    QTest::newRow("txt with CSV filter") << "wyniki.txt" << RecordFileFilterCsv << "wyniki.txt";
    QTest::newRow("upper case kept") << "DATA.CSV" << RecordFileFilterTxt << "DATA.CSV";
    QTest::newRow("mixed case kept") << "a.Txt" << RecordFileFilterCsv << "a.Txt";
    QTest::newRow("other extension") << "data.xls" << RecordFileFilterTxt << "data.xls.txt";
    QTest::newRow("extension on the folder only")
        << "/d.csv/data" << RecordFileFilterCsv << "/d.csv/data.csv";
    QTest::newRow("no filter reported") << "data" << QString() << "data.csv";
}

void TestRecordLine::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(recordFileNameFor(chosen, filter), expected);
}

void TestRecordLine::clockTellsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("an hour ahead, summer time") << QByteArray("Europe/Warsaw");
    QTest::newRow("three and a half hours behind") << QByteArray("America/St_Johns");
}

// A record's time is the instant it was made, in the local time of then,
// as the computer's clock and zone tell it.
void TestRecordLine::clockTellsLocalTime()
{
    QFETCH(QByteArray, zone);
    // TZ is process-wide, so its value is saved to be put back after the loop; isNull tells an
    // unset variable from an empty one.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    RecordClock clock;
    // Each reading must fall between two QDateTime::currentDateTime calls and carry the same UTC
    // offset as they do. It must also already equal its own local-time form, which makes it the
    // local time of that instant in the zone that was set.
    for (int i = 0; i < 50; ++i) {
        const QDateTime from = QDateTime::currentDateTime();
        const QDateTime now = clock.now();
        const QDateTime to = QDateTime::currentDateTime();
        QVERIFY(from <= now && now <= to);
        QCOMPARE(now.offsetFromUtc(), to.offsetFromUtc());
        QCOMPARE(now.date(), now.toLocalTime().date());
        QCOMPARE(now.time(), now.toLocalTime().time());
    }
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
}

// Runs the test slots under a QCoreApplication, with no window or GUI.
QTEST_GUILESS_MAIN(TestRecordLine)
#include "tst_recordline.moc"
