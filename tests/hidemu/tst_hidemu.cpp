// Runs the real program binary against the emulated HID devices of
// libhidemu.so and checks what it wrote to them.

#include "programcopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <time.h>

namespace
{

const QString kModulePath = QStringLiteral("/emu/hidraw1");
constexpr int kReportLength = 65; // ID byte plus 64-byte output report

qint64 monotonicMicros()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

struct Write {
    qint64 us;
    QString path;
    int length;
    QByteArray bytes;
    int command() const { return bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : -1; }
};

struct Log {
    QList<Write> writes;
    QStringList opens; // "<path> ok|fail"
    int enumerations = 0;
    QStringList misuse; // calls through closed handles and the like
};

Log readLog(const QString &fileName)
{
    Log log;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return log;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.size() < 2)
            continue;
        const QString rest = w.mid(2).join(QLatin1Char(' '));
        if (w[1] == QLatin1String("write") && w.size() >= 5)
            log.writes.append(
                {w[0].toLongLong(), w[2], w[3].toInt(), QByteArray::fromHex(w[4].toLatin1())});
        else if (w[1] == QLatin1String("open"))
            log.opens.append(rest);
        else if (w[1] == QLatin1String("enumerate"))
            ++log.enumerations;
        else if (w[1] == QLatin1String("misuse") || w[1] == QLatin1String("unsupported"))
            log.misuse.append(line);
    }
    return log;
}

QString tail(const QString &fileName, int maxChars = 2000)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll()).right(maxChars);
}

// The program's environment over the emulated devices: the shim loaded,
// its log in `logFile`, settings and module locks under `dir`.
QProcessEnvironment emulatedEnvironment(const QString &scenario, const QString &logFile,
                                        const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString preload = env.value("LD_PRELOAD");
    env.insert("LD_PRELOAD", preload.isEmpty() ? QStringLiteral(HIDEMU_LIBRARY)
                                               : QStringLiteral(HIDEMU_LIBRARY ":") + preload);
    // In a sanitizer build the shim is instrumented too; being preloaded it
    // comes before the ASan runtime, which ASan refuses by default.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? QStringLiteral("verify_asan_link_order=0")
                                              : asan + QStringLiteral(":verify_asan_link_order=0"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "C");
    env.insert("HIDEMU_SCENARIO", scenario);
    env.insert("HIDEMU_LOG", logFile);
    // Keep the program's settings file out of the user's home, and its
    // module locks out of /run/lock.
    env.insert("HOME", dir);
    env.insert("XDG_CONFIG_HOME", dir + "/config");
    env.insert("KLV57_LOCK_DIR", dir + "/locks");
    return env;
}

int pollsIn(const Log &log)
{
    return int(std::count_if(log.writes.begin(), log.writes.end(), [](const Write &w) {
        return w.path == kModulePath && w.command() == 0x01;
    }));
}

void stop(QProcess &program)
{
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
}

} // namespace

class TestHidEmu : public QObject
{
    Q_OBJECT

private slots:
    void scenario_data();
    void scenario();
    void secondProgramLeavesTheModuleAlone();
};

void TestHidEmu::scenario_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("talks"); // the module is there and may be written to
    QTest::newRow("module") << "module" << true;
    QTest::newRow("faults") << "faults" << true;
    QTest::newRow("noaccess") << "noaccess" << false;
    QTest::newRow("nomodule") << "nomodule" << false;
}

void TestHidEmu::scenario()
{
    QFETCH(QString, name);
    QFETCH(bool, talks);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logFile = dir.filePath("hid.log");
    const QString errFile = dir.filePath("stderr.txt");

    const QString binary = copyProgram(dir.path());
    QVERIFY(!binary.isEmpty());

    QProcess program;
    program.setProcessEnvironment(emulatedEnvironment(name, logFile, dir.path()));
    program.setWorkingDirectory(dir.path());
    program.setStandardOutputFile(dir.filePath("stdout.txt"));
    program.setStandardErrorFile(errFile);
    program.start(binary, {});
    QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));

    // Start-up time varies on a loaded machine: count the 2 s from the
    // first device search, not from the launch.
    QElapsedTimer startup;
    startup.start();
    bool endedEarly = false;
    while (!endedEarly && readLog(logFile).enumerations == 0 && startup.elapsed() < 10000)
        endedEarly = program.waitForFinished(20);
    if (!endedEarly)
        endedEarly = program.waitForFinished(2000);
    const qint64 endUs = monotonicMicros();
    if (!endedEarly) {
        program.terminate();
        if (!program.waitForFinished(3000)) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
    QVERIFY2(
        !endedEarly,
        qPrintable(QStringLiteral("program ended on its own (exit code %1, %2); stderr:\n%3")
                       .arg(program.exitCode())
                       .arg(program.exitStatus() == QProcess::CrashExit ? "crashed" : "normal exit")
                       .arg(tail(errFile))));

    // A sanitizer build reports into the program's stderr, which only this
    // test sees.
    const QString errors = tail(errFile, 1 << 20);
    QVERIFY2(!errors.contains(QLatin1String("Sanitizer")) &&
                 !errors.contains(QLatin1String("runtime error:")),
             qPrintable(errors.right(4000)));

    const Log log = readLog(logFile);
    QVERIFY2(log.enumerations > 0, "no emulated device was listed (shim not loaded?)");
    // Only what may be the module is opened: keyboards and mice are listed
    // from the enumeration alone.
    for (const QString &open : log.opens)
        QVERIFY2(open.startsWith(kModulePath + ' '), qPrintable("opened " + open));
    QVERIFY2(log.misuse.isEmpty(), qPrintable(log.misuse.join('\n')));

    for (const Write &w : log.writes)
        QVERIFY2(talks && w.path == kModulePath,
                 qPrintable(QStringLiteral("unexpected write to %1: %2")
                                .arg(w.path, QString::fromLatin1(w.bytes.toHex()))));

    if (name == QLatin1String("noaccess"))
        QVERIFY2(log.opens.contains(kModulePath + " fail"),
                 "the program never tried to open the module");
    if (!talks)
        return;

    QVERIFY2(!log.writes.isEmpty(), "nothing was written to the module");
    for (const Write &w : log.writes)
        QVERIFY2(w.length == kReportLength && w.bytes.size() == kReportLength,
                 qPrintable(QStringLiteral("write of %1 bytes: %2")
                                .arg(w.length)
                                .arg(QString::fromLatin1(w.bytes.toHex()))));

    QByteArray infoRequest(kReportLength, '\0');
    infoRequest[0] = 0x01;
    QCOMPARE(log.writes.first().bytes.toHex(), infoRequest.toHex());

    auto firstOf = [&](int command, int from) {
        for (int i = from; i < log.writes.size(); ++i)
            if (log.writes[i].command() == command)
                return i;
        return -1;
    };
    const int sensorRead = firstOf(0x02, 1);
    QVERIFY2(sensorRead > 0, "no sensor settings read (0x02) after the device information request");
    QVERIFY2(firstOf(0x03, sensorRead + 1) > 0, "no input/output settings read (0x03) after 0x02");

    QList<qint64> polls;
    for (const Write &w : log.writes)
        if (w.command() == 0x01 && w.us <= endUs)
            polls.append(w.us);
    QVERIFY2(polls.size() >= 40, qPrintable(QStringLiteral("only %1 polls").arg(polls.size())));

    QList<double> gapsMs;
    for (int i = 1; i < polls.size(); ++i)
        gapsMs.append((polls[i] - polls[i - 1]) / 1000.0);
    QList<double> sorted = gapsMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto inBand =
        std::count_if(gapsMs.begin(), gapsMs.end(), [](double g) { return g >= 11 && g <= 16; });
    const double share = double(inBand) / gapsMs.size();
    const double sinceLastMs = (endUs - polls.last()) / 1000.0;
    qInfo("%s: %d writes, %d polls, poll gap median %.2f ms, %.0f %% in [11, 16] ms, min %.2f, max "
          "%.2f, "
          "last poll %.1f ms before the end",
          qPrintable(name), int(log.writes.size()), int(polls.size()), median, 100 * share,
          sorted.first(), sorted.last(), sinceLastMs);

    // The figures above are for reading; the checks only tell the 12 ms
    // poll from a spin or a stall, so a loaded or sanitized run passes too.
    QVERIFY2(median >= 11 && median <= 30,
             qPrintable(QStringLiteral("poll gap median %1 ms").arg(median)));
    QVERIFY2(sinceLastMs < 1000,
             qPrintable(QStringLiteral("polling stalled %1 ms before the end").arg(sinceLastMs)));
}

// Two real programs on one emulated node: the first polls the module, and
// the window, --list and --record started beside it leave the module alone
// and name the first.
void TestHidEmu::secondProgramLeavesTheModuleAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString binary = copyProgram(dir.path());
    QVERIFY(!binary.isEmpty());
    // Each program its own log and home; one lock directory for all, as
    // two programs of one user share /run/lock.
    auto prepare = [&](QProcess &program, const QString &name) {
        QDir(dir.path()).mkpath(name);
        QProcessEnvironment env =
            emulatedEnvironment("module", dir.filePath(name + ".log"), dir.filePath(name));
        env.insert("KLV57_LOCK_DIR", dir.filePath("locks"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.filePath(name));
        program.setStandardOutputFile(dir.filePath(name + ".out"));
        program.setStandardErrorFile(dir.filePath(name + ".err"));
    };
    auto untilPolls = [&](QProcess &program, int polls) {
        while (pollsIn(readLog(dir.filePath("first.log"))) < polls)
            if (program.waitForFinished(20))
                return false;
        return true;
    };

    QProcess first;
    prepare(first, "first");
    first.start(binary, {});
    QVERIFY(first.waitForStarted(10000));
    QVERIFY2(untilPolls(first, 10), qPrintable(tail(dir.filePath("first.err"))));
    const QString firstPid = QString::number(first.processId());

    // --list names the holder, and does not even open the module.
    QProcess list;
    prepare(list, "list");
    list.start(binary, {"--list"});
    QVERIFY(list.waitForFinished(60000));
    QCOMPARE(list.exitCode(), 3);
    const QString listing = tail(dir.filePath("list.out"));
    QVERIFY2(listing.contains("in use by PID " + firstPid + " (klv57-pc)"), qPrintable(listing));
    QVERIFY(!readLog(dir.filePath("list.log")).opens.contains(kModulePath + " ok"));

    // --record refuses, names the holder, writes nothing to the module nor the file.
    QProcess record;
    prepare(record, "record");
    record.start(binary, {"--record", dir.filePath("out.csv"), "--duration", "600"});
    QVERIFY(record.waitForFinished(60000));
    const QString refusal = tail(dir.filePath("record.err"));
    QCOMPARE(record.exitCode(), 3);
    QVERIFY2(refusal.contains("in use by PID " + firstPid + " (klv57-pc)"), qPrintable(refusal));
    const Log recordLog = readLog(dir.filePath("record.log"));
    QVERIFY(recordLog.writes.isEmpty());
    QVERIFY(!recordLog.opens.contains(kModulePath + " ok"));
    QVERIFY(!QFile::exists(dir.filePath("out.csv")));

    // --publish too: no broker listens, which it would wait out; the module is the end.
    QProcess publish;
    prepare(publish, "publish");
    publish.start(binary, {"--publish", "mqtt://127.0.0.1:1/klv57", "--duration", "600"});
    QVERIFY(publish.waitForFinished(60000));
    const QString publishRefusal = tail(dir.filePath("publish.err"));
    QCOMPARE(publish.exitCode(), 3);
    QVERIFY2(publishRefusal.contains("in use by PID " + firstPid + " (klv57-pc)"),
             qPrintable(publishRefusal));
    QVERIFY(readLog(dir.filePath("publish.log")).writes.isEmpty());

    // A second window: it lists the devices, passes the module over (it
    // opens nothing else), and stays off it while the first goes on polling.
    QProcess second;
    prepare(second, "second");
    second.start(binary, {});
    QVERIFY(second.waitForStarted(10000));
    while (readLog(dir.filePath("second.log")).enumerations == 0)
        QVERIFY2(!second.waitForFinished(20), qPrintable(tail(dir.filePath("second.err"))));
    QVERIFY(untilPolls(first, pollsIn(readLog(dir.filePath("first.log"))) + 50));
    stop(second);
    const Log secondLog = readLog(dir.filePath("second.log"));
    QVERIFY2(secondLog.writes.isEmpty(), qPrintable(QString::number(secondLog.writes.size())));
    QVERIFY(!secondLog.opens.contains(kModulePath + " ok"));
    QVERIFY(first.state() == QProcess::Running);
    stop(first);
}

QTEST_GUILESS_MAIN(TestHidEmu)
#include "tst_hidemu.moc"
