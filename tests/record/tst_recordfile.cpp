// The recording file: when it opens, what it appends, when lines reach the
// disk and how a file that cannot be written is reported.
#include "recordfile.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace
{

// With these columns a line holds date, time, number and input 1, as the expected texts below
// show.
const RecordColumns Defaults{true, true, true, false, true, false, false, false};
// The Polish locale writes decimals with a comma, as in 12,3.
const QLocale Polish(QLocale::Polish, QLocale::Poland);
// 09:05:07.045, written as 9:5:7:45 without padding.
const QDateTime Start(QDate(2024, 3, 7), QTime(9, 5, 7, 45));

// Returns "<no file>" when the file cannot be opened, so a missing file never compares equal to
// empty contents.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

LiveValues input1(float value)
{
    LiveValues v;
    v.Input1 = value;
    return v;
}

} // namespace

class TestRecordFile : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts with no file and a frame count of zero, so the first record is again 12,3
    // at 45 ms.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
        m_frame = 0;
    }
    void headerOnEverySwitchOn();
    void columnsChangeWithoutNewHeader();
    void openedOnlyAtFirstRecord();
    void appendsToEarlierContents();
    void linesReachTheDisk();
    void flushedWhenASecondHasPassed();
    void openFailure_data();
    void openFailure();
    void writeFailure();
    void fullDiskLeavesWholeLines();
    void lastLineCutShortGetsALineEnd();
    void deletedFileIsMadeAgain();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("pomiary.csv")); }
    // One record 12 ms after the last, input 1 going up by 0.1.
    bool record(RecordFile &file, const RecordColumns &columns = Defaults)
    {
        return recordTo(path(), file, columns);
    }
    // m_frame is raised first. Frame 1 gets 12.2 + 0.1 = 12.3 at Start; frame 2 gets 12.4 at Start
    // + 12 ms.
    bool recordTo(const QString &where, RecordFile &file, const RecordColumns &columns = Defaults)
    {
        ++m_frame;
        return file.appendRecord(where, columns, input1(12.2f + 0.1f * float(m_frame)),
                                 Start.addMSecs(12 * (m_frame - 1)), 1, Polish);
    }
    QTemporaryDir m_dir;
    int m_frame = 0;
};

void TestRecordFile::headerOnEverySwitchOn()
{
    RecordFile file;
    file.switchOn();
    for (int i = 0; i < 3; ++i)
        QVERIFY(record(file));
    QVERIFY(file.switchOff());
    file.switchOn();
    for (int i = 0; i < 2; ++i)
        QVERIFY(record(file));
    // Numbering starts again at 0 on the second switch-on; after two records recordNumber() reads
    // 1.
    QCOMPARE(file.recordNumber(), 1);
    QVERIFY(file.switchOff());
    // Times run on across the switch-off: 45, 57 and 69 ms, then 81 and 93 ms.
    QCOMPARE(contents(path()), QByteArray("Date;Time;No.;Canal 1;\r\n"
                                          "7-3-2024;9:5:7:45;0;12,3;\r\n"
                                          "7-3-2024;9:5:7:57;1;12,4;\r\n"
                                          "7-3-2024;9:5:7:69;2;12,5;\r\n"
                                          "Date;Time;No.;Canal 1;\r\n"
                                          "7-3-2024;9:5:7:81;0;12,6;\r\n"
                                          "7-3-2024;9:5:7:93;1;12,7;\r\n"));
}

void TestRecordFile::columnsChangeWithoutNewHeader()
{
    RecordFile file;
    file.switchOn();
    QVERIFY(record(file));
    // The second line follows the new columns without a header of its own; only its text,
    // "0,0;12,4;", shows what these flags pick.
    QVERIFY(record(file, {false, false, false, true, true, false, false, false}));
    file.switchOff();
    QCOMPARE(contents(path()), QByteArray("Date;Time;No.;Canal 1;\r\n"
                                          "7-3-2024;9:5:7:45;0;12,3;\r\n"
                                          "0,0;12,4;\r\n"));
}

void TestRecordFile::openedOnlyAtFirstRecord()
{
    RecordFile file;
    // While off, appendRecord succeeds and creates nothing.
    QVERIFY(record(file)); // off: nothing to do
    QVERIFY(!QFile::exists(path()));
    file.switchOn();
    QVERIFY(!QFile::exists(path()));
    QVERIFY(file.switchOff()); // no record in between: no file
    QVERIFY(!QFile::exists(path()));
    file.switchOn();
    QVERIFY(record(file));
    QVERIFY(file.isOpen());
    QVERIFY(QFile::exists(path()));
    file.switchOff();
    QVERIFY(!file.isOpen());
}

void TestRecordFile::appendsToEarlierContents()
{
    QFile earlier(path());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier\r\n");
    earlier.close();
    RecordFile file;
    file.switchOn();
    QVERIFY(record(file));
    file.switchOff();
    // The earlier contents stay, and the new header follows them.
    QCOMPARE(contents(path()),
             QByteArray("earlier\r\nDate;Time;No.;Canal 1;\r\n7-3-2024;9:5:7:45;0;12,3;\r\n"));
}

void TestRecordFile::linesReachTheDisk()
{
    const QByteArray twoLines = "Date;Time;No.;Canal 1;\r\n7-3-2024;9:5:7:45;0;12,3;\r\n";
    {
        // With a one-hour interval, only flush() writes before the object is destroyed.
        RecordFile file(std::chrono::hours(1));
        file.switchOn();
        QVERIFY(record(file));
        QCOMPARE(contents(path()), QByteArray()); // buffered, no flush per line
        QVERIFY(file.flush());                    // the page's timer
        QCOMPARE(contents(path()), twoLines);
        QVERIFY(record(file));
        QCOMPARE(contents(path()), twoLines);
    } // program end
    // Destroying the RecordFile writes the second line that was still buffered.
    QCOMPARE(contents(path()), twoLines + "7-3-2024;9:5:7:57;1;12,4;\r\n");
}

void TestRecordFile::flushedWhenASecondHasPassed()
{
    RecordFile file(std::chrono::milliseconds(0)); // the interval has always passed
    file.switchOn();
    QVERIFY(record(file));
    QCOMPARE(contents(path()),
             QByteArray("Date;Time;No.;Canal 1;\r\n7-3-2024;9:5:7:45;0;12,3;\r\n"));
}

void TestRecordFile::openFailure_data()
{
    QTest::addColumn<QString>("target");
    // Root ignores permission bits, so the path itself is made impossible.
    QTest::newRow("directory in its place") << "dir";
    QTest::newRow("parent is a file") << "file/pomiary.csv";
}

void TestRecordFile::openFailure()
{
    QFETCH(QString, target);
    QDir(m_dir.path()).mkdir(QStringLiteral("dir"));
    QFile plain(m_dir.filePath(QStringLiteral("file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    const QString impossible = m_dir.filePath(target);
    RecordFile file;
    file.switchOn();
    // The failed open switches recording off and closes the file. errorString() is the native
    // path, ": " and the system's reason.
    QVERIFY(!file.appendRecord(impossible, Defaults, input1(1), Start, 1, Polish));
    QVERIFY(!file.isOn());
    QVERIFY(!file.isOpen());
    const QString prefix = QDir::toNativeSeparators(impossible) + QStringLiteral(": ");
    QVERIFY2(file.errorString().startsWith(prefix), qPrintable(file.errorString()));
    QVERIFY(file.errorString().size() > prefix.size()); // the system's reason
    // Off now: the next frame neither retries nor reports again.
    QVERIFY(file.appendRecord(impossible, Defaults, input1(1), Start, 1, Polish));
}

void TestRecordFile::writeFailure()
{
    const QString full = QStringLiteral("/dev/full"); // every write fails: no space left
    if (!QFile::exists(full))
        QSKIP("no /dev/full here");
    RecordFile file(std::chrono::milliseconds(0));
    file.switchOn();
    // With interval 0 the write happens inside appendRecord, so the full device makes that call
    // fail with ENOSPC's text.
    QVERIFY(!file.appendRecord(full, Defaults, input1(1), Start, 1, Polish));
    QVERIFY(!file.isOn());
    QVERIFY(!file.isOpen());
    QCOMPARE(file.errorString(), full + QStringLiteral(": No space left on device"));
}

// Every line of `bytes` is whole: a header or a record of the default
// columns, each ending in CR LF.
static bool wholeLines(const QByteArray &bytes, qint64 *records)
{
    // Accepts a header, or a default-column record: date, time, number and one decimal with a
    // comma.
    static const QRegularExpression line(
        QStringLiteral("^(Date;Time;No\\.;Canal 1;|\\d+-\\d+-\\d{4};[\\d:]+;\\d+;\\d+,\\d;)$"));
    // A last line without CR LF counts as cut short.
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
        return false;
    *records = 0;
    // Splitting on '\n' leaves an empty piece after the final CR LF; it is skipped.
    for (const QByteArray &text : bytes.split('\n')) {
        if (text.isEmpty())
            continue;
        if (!text.endsWith('\r') || !line.match(QString::fromUtf8(text.chopped(1))).hasMatch())
            return false;
        if (!text.startsWith("Date"))
            ++*records;
    }
    return true;
}

void TestRecordFile::fullDiskLeavesWholeLines()
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    const QString where = disk.filePath(QStringLiteral("pomiary.csv"));
    RecordFile file(std::chrono::milliseconds(0)); // every record goes to the disk at once
    file.switchOn();
    QVERIFY(recordTo(where, file));
    QVERIFY(disk.fill() > 0);
    // The file's last page takes some lines, then a line stops half way.
    int made = 1;
    // Records until appendRecord fails. A thousand records without a failure fail the test instead
    // of looping on.
    while (recordTo(where, file))
        QVERIFY2(++made < 1000, "the disk never filled");
    QVERIFY(!file.isOn());
    QCOMPARE(file.errorCode(), ENOSPC);
    QCOMPARE(file.errorString(), where + QStringLiteral(": No space left on device"));
    qint64 records = 0;
    const QByteArray written = contents(where);
    // On failure, the message shows the last 80 bytes written.
    QVERIFY2(wholeLines(written, &records), written.right(80).constData());
    QVERIFY(records > 1);
    // recordsOnDisk() counts only the record lines that reached the disk whole.
    QCOMPARE(file.recordsOnDisk(), records);

    // Space again: the next recording starts on a line of its own.
    QVERIFY(QFile::remove(disk.filePath(QStringLiteral("fill"))));
    // Switching on again after the failure: the new header must start on a line of its own after
    // the old whole lines.
    file.switchOn();
    QVERIFY(recordTo(where, file));
    QVERIFY(file.switchOff());
    const QByteArray after = contents(where);
    QVERIFY(after.startsWith(written));
    QVERIFY(after.mid(written.size()).startsWith("Date;Time;No.;Canal 1;\r\n"));
    QVERIFY(wholeLines(after, &records));
}

void TestRecordFile::lastLineCutShortGetsALineEnd()
{
    QFile earlier(path());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // The earlier file ends in the middle of a record, with no line end.
    earlier.write("Date;Time;No.;Canal 1;\r\n13-12-2");
    earlier.close();
    RecordFile file;
    file.switchOn();
    QVERIFY(record(file));
    QVERIFY(file.switchOff());
    // A CR LF is added after the cut line, before the new header.
    QCOMPARE(contents(path()),
             QByteArray("Date;Time;No.;Canal 1;\r\n13-12-2\r\n"
                        "Date;Time;No.;Canal 1;\r\n7-3-2024;9:5:7:45;0;12,3;\r\n"));
}

void TestRecordFile::deletedFileIsMadeAgain()
{
    RecordFile file;
    file.switchOn();
    QVERIFY(record(file));
    QVERIFY(record(file));
    QVERIFY(file.flush());
    // Two records are flushed and nothing has been reopened yet.
    QCOMPARE(file.recordsOnDisk(), qint64(2));
    QVERIFY(!file.takeReopened());
    QVERIFY(QFile::remove(path()));
    // The record after the deletion reopens the path. A header comes first, and numbering goes on
    // at 2.
    QVERIFY(record(file));
    QVERIFY(file.flush());
    // A new file at the path, with a header; the numbering goes on.
    QCOMPARE(contents(path()),
             QByteArray("Date;Time;No.;Canal 1;\r\n7-3-2024;9:5:7:69;2;12,5;\r\n"));
    QCOMPARE(file.recordsOnDisk(), qint64(1)); // the two before went with the deleted file
    // takeReopened() gives 2, the records that went with the deleted file, and then nothing.
    QCOMPARE(file.takeReopened(), std::optional<qint64>(2));
    QVERIFY(!file.takeReopened()); // told once
    QVERIFY(record(file));
    QVERIFY(file.switchOff());
    QCOMPARE(file.recordsOnDisk(), qint64(2));
    // One header and two records: three line ends.
    QCOMPARE(contents(path()).count('\n'), 3);
}

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
