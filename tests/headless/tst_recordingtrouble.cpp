// `--record` when the disk fills or the file is deleted while it runs: the
// file keeps whole lines only, the reason is the system's, and the counts
// say what is really on disk.
#include "programcopy.h"
#include "recordedfile.h"
#include "smalldisk.h"
#include "textlines.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace
{

// The four true entries are date, time, number and sum, the same columns `start` passes to
// `--columns`, so `wholeLines` can match every record line the program writes.
const RecordColumns Recorded{true, true, true, true, false, false, false, false};

// The count of the last progress line.
qint64 lastProgressCount(const QByteArray &messages)
{
    // Every progress message is matched and each one overwrites `count`. Messages "12 records, 480
    // bytes on disk" then "20 records, 800 bytes on disk" give 20. Without any progress message
    // the result is -1.
    static const QRegularExpression progress(QStringLiteral("(\\d+) records, \\d+ bytes on disk"));
    qint64 count = -1;
    for (auto it = progress.globalMatch(QString::fromUtf8(messages)); it.hasNext();)
        count = it.next().captured(1).toLongLong();
    return count;
}

// True when every line is a whole header or record line; `records` counts the records.
bool wholeLines(const QString &path, qint64 *records)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A file that does not end in CRLF was cut off in the middle of a line. An empty file passes
    // this check.
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
        return false;
    const QRegularExpression record = recordLinePattern(Recorded, 3);
    *records = 0;
    for (const QString &line : textLines(path)) {
        // Header lines are allowed anywhere in the file but are not counted as records.
        if (line == QLatin1String("Date;Time;No.;Sum;"))
            continue;
        // A truncated or mangled line fails the pattern, so one broken line makes the whole file
        // fail.
        if (!record.match(line).hasMatch())
            return false;
        ++*records;
    }
    return true;
}

} // namespace

class TestRecordingTrouble : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fullDiskStopsWithWholeLines();
    void deletedFileIsMadeAgain();

private:
    void start(const QStringList &arguments);
    bool finish(int *exitCode);

    // A new directory is created for each test function in `init`, so no file or copied program
    // carries over from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    QProcess m_run;
};

void TestRecordingTrouble::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = copyProgram(m_dir->path(), "[Options]\r\nDecimalPoint=3\r\n");
    QVERIFY(!m_program.isEmpty());
}

void TestRecordingTrouble::cleanup()
{
    // A run that a failed check left going is killed here, so it cannot outlive the test or hold
    // files in the temporary directory.
    if (m_run.state() != QProcess::NotRunning) {
        m_run.kill();
        m_run.waitForFinished();
    }
}

void TestRecordingTrouble::start(const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the child process sees no display, and a fixed locale keeps its
    // messages in the form the checks compare against.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("LC_ALL", "C.UTF-8");
    m_run.setProcessEnvironment(env);
    m_run.setWorkingDirectory(m_dir->path());
    // Every run simulates the device and records the four columns that `Recorded` describes; the
    // test's own options come after these.
    m_run.start(m_program,
                QStringList{"--simulate", "--columns", "date,time,number,sum"} + arguments);
}

bool TestRecordingTrouble::finish(int *exitCode)
{
    // A run that takes longer than 30 s or crashes counts as a failure, and `exitCode` is left
    // untouched in that case.
    if (!m_run.waitForFinished(30000) || m_run.exitStatus() != QProcess::NormalExit)
        return false;
    *exitCode = m_run.exitCode();
    return true;
}

void TestRecordingTrouble::fullDiskStopsWithWholeLines()
{
    SmallDisk disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    // 16 KB left: a few seconds of records at 80 a second.
    QFile room(disk.filePath("room"));
    QVERIFY(room.open(QIODevice::WriteOnly));
    QVERIFY(room.write(QByteArray(16 * 1024, 'r')) == 16 * 1024);
    room.close();
    QVERIFY(disk.fill() > 0);
    QVERIFY(room.remove());

    const QString file = disk.filePath("r.csv");
    // No `--duration` is given, so only the full disk can stop this run.
    start({"--record", file, "--rate", "0"});
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    const QByteArray messages = m_run.readAllStandardError();
    QVERIFY2(exitCode == 1, messages.constData());
    QVERIFY2(
        messages.contains(("recording stopped: " + file + ": No space left on device").toUtf8()),
        messages.constData());
    qint64 records = 0;
    QVERIFY2(wholeLines(file, &records), messages.constData());
    QVERIFY(records > 10);
    // The last progress count must equal what is really on disk, not what was only handed to the
    // file before the write failed.
    QCOMPARE(lastProgressCount(messages), records);

    // Space again: the next recording starts with its header on a line of its own.
    QVERIFY(QFile::remove(disk.filePath("fill")));
    start({"--record", file, "--rate", "1", "--duration", "1"});
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, m_run.readAllStandardError().constData());
    qint64 more = 0;
    QVERIFY(wholeLines(file, &more));
    // More records than before means the second run appended to the file, and `wholeLines` shows
    // it did not join its header to a partial line.
    QVERIFY(more > records);
    QCOMPARE(recordNumbers(textLines(file)).count(-1), 2); // two headers
}

void TestRecordingTrouble::deletedFileIsMadeAgain()
{
    const QString file = m_dir->filePath("r.csv");
    start({"--record", file, "--rate", "1"});
    QVERIFY(m_run.waitForStarted());
    // Waiting for more than five lines makes sure recording is under way before the file is
    // deleted. The second wait waits for the file the program makes again.
    QTRY_VERIFY_WITH_TIMEOUT(textLines(file).size() > 5, 20000);
    QVERIFY(QFile::remove(file));
    QTRY_VERIFY_WITH_TIMEOUT(textLines(file).size() > 5, 20000);
    ::kill(pid_t(m_run.processId()), SIGTERM);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    const QByteArray messages = m_run.readAllStandardError();
    QVERIFY2(exitCode == 0, messages.constData());
    QVERIFY2(messages.contains(file.toUtf8() + " was deleted or replaced while recording"),
             messages.constData());

    // The new file: a header, then the records after the deletion, numbered on.
    const QStringList lines = textLines(file);
    const QList<int> numbers = recordNumbers(lines);
    QCOMPARE(numbers.count(-1), 1);
    QCOMPARE(numbers.front(), -1);
    QVERIFY(numbers.value(1) > 0);
    qint64 records = 0;
    QVERIFY(wholeLines(file, &records));
    // The summary counts only the records in the new file, not the ones lost with the deleted
    // file.
    QVERIFY2(messages.contains("Recorded " + QByteArray::number(records) + " records to "),
             messages.constData());
    QCOMPARE(lastProgressCount(messages), records);
}

QTEST_GUILESS_MAIN(TestRecordingTrouble)
#include "tst_recordingtrouble.moc"
