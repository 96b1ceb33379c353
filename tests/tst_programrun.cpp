// The real program against the simulated module, as a technician runs it:
// config.ini beside the executable switches recording on; a termination
// signal writes it and closes the recording file, and ends the program even
// when config.ini cannot be written.
#include "programcopy.h"
#include "smalldisk.h"
#include "textlines.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <unistd.h>

class TestProgramRun : public QObject
{
    Q_OBJECT
private slots:
    void recordsAndKeepsItsSettings_data();
    void recordsAndKeepsItsSettings();
    void endsOnSignalWithReadOnlySettings();
    void fullDiskKeepsTheSettings();
    void exportsTheTranslationRows();
    void refusedCommandLineExitsTwoWithoutADisplay_data();
    void refusedCommandLineExitsTwoWithoutADisplay();
};

namespace
{

const QStringList WrittenAtClose{"Checkbox_DataAcquistion",
                                 "DataAcquistionSpeed",
                                 "SaveDate",
                                 "SaveTime",
                                 "SaveDataCnt",
                                 "SaveDataSummary",
                                 "SaveDataSens1",
                                 "SaveDataSens2",
                                 "SaveDataSens3",
                                 "SaveDataSens4",
                                 "ChartSeries1",
                                 "ChartSeries2",
                                 "ChartSeries3",
                                 "ChartSeries4",
                                 "ChartSeries5",
                                 "TimeSize",
                                 "Sampling",
                                 "DecimalPoint",
                                 "Language",
                                 "LanguageName"};

QByteArray recordedBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// The program promises to end within two seconds of a termination signal;
// the cap leaves room for a loaded machine.
constexpr int EndCapMs = 10000;

// Root writes read-only files, so as root the program runs as nobody.
constexpr uid_t Nobody = 65534;

} // namespace

void TestProgramRun::recordsAndKeepsItsSettings_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Each of the three signal rows gets a fresh temporary directory, a fresh program copy and a
// config.ini that switches recording on and names the recording file, so no run sees another's
// files.
void TestProgramRun::recordsAndKeepsItsSettings()
{
    QFETCH(int, signalNumber);
    // The directory and everything the program writes into it are removed when the test returns.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The given text becomes config.ini beside the copied program. The later comparison of
    // config.ini against these bytes relies on that. An empty path means the copy failed.
    const QString program = copyProgram(
        dir.path(), "[Options]\r\nCheckbox_DataAcquistion=1\r\nFileName=pomiary.csv\r\n");
    QVERIFY(!program.isEmpty());

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window open without a display. The fixed locale keeps the
    // run from depending on the tester's locale.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path()); // no translation file of the user's
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir.path());
    // The program's standard error shows up in the test log. The signal tests that inspect
    // standard error read it instead, so they keep separate channels.
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program, {QStringLiteral("--simulate")});
    QVERIFY(run.waitForStarted());

    const QString recording = dir.filePath(QStringLiteral("pomiary.csv"));
    // More than 40 lines means the header and at least 40 records, so the signal arrives while
    // recording is well under way. The wait is up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(textLines(recording).size() > 40, 20000);
    ::kill(pid_t(run.processId()), signalNumber);
    QVERIFY(run.waitForFinished(20000));
    // A process ended by the signal itself would report CrashExit. NormalExit with code 0 shows
    // the program caught the signal and returned from its own exit path.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    // Every line reached the disk: the header, then records numbered from 0
    // without a gap, each complete.
    const QStringList recorded = textLines(recording);
    QCOMPARE(recorded.value(0), QStringLiteral("Date;Time;No.;Canal 1;"));
    // A record has three numeric date parts, four numeric time parts, the captured record number
    // and one value with exactly one decimal digit, and it ends with a semicolon. A line cut short
    // by an unflushed close fails the match.
    const QRegularExpression record(
        QStringLiteral("^\\d+-\\d+-\\d+;\\d+:\\d+:\\d+:\\d+;(\\d+);-?\\d+\\.\\d;$"));
    for (int i = 1; i < recorded.size(); ++i) {
        const QRegularExpressionMatch m = record.match(recorded[i]);
        QVERIFY2(m.hasMatch(), qPrintable(recorded[i]));
        QCOMPARE(m.captured(1).toInt(), i - 1);
    }

    // config.ini written at close: the 19 keys in order, FileName kept.
    const QStringList written = textLines(dir.filePath(QStringLiteral("config.ini")));
    QStringList keys;
    // The key is the text before the first '='. The section header has no '=' and drops out.
    // FileName lines are left out, so the comparison checks the order and count of the keys
    // written at close.
    for (const QString &line : written)
        if (line.contains('=') && !line.startsWith(QLatin1String("FileName=")))
            keys << line.section('=', 0, 0);
    QCOMPARE(keys, WrittenAtClose);
    // The switch read at start is written back unchanged, and FileName keeps the value it had
    // before the run.
    QVERIFY(written.contains(QStringLiteral("Checkbox_DataAcquistion=1")));
    QVERIFY(written.contains(QStringLiteral("FileName=pomiary.csv")));
}

// Only SIGTERM is sent here. The settings file is read-only, so the program must still end and
// report the failure rather than hang.
void TestProgramRun::endsOnSignalWithReadOnlySettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray settings =
        "[Options]\r\nCheckbox_DataAcquistion=1\r\nFileName=pomiary.csv\r\n";
    const QString program = copyProgram(dir.path(), settings);
    QVERIFY(!program.isEmpty());
    const QString configPath = dir.filePath(QStringLiteral("config.ini"));
    QFile config(configPath);
    // Only config.ini becomes read-only. The directory stays writable, so the recording file can
    // still be created.
    QVERIFY(config.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Root ignores file permission bits. Run as root, the test gives the directory and config.ini
    // to nobody and runs the child as nobody, so the read-only mode takes effect.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        for (const QString &path : {dir.path(), configPath})
            QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
    }

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // HOME points into the temporary directory and XDG_RUNTIME_DIR is dropped. The run then uses
    // nothing from the tester's home or runtime directory.
    env.insert(QStringLiteral("HOME"), dir.path());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir.path());
    if (asRoot) {
        // This runs in the child between fork and exec. The supplementary groups and the group are
        // dropped before the user, since after setuid the process may no longer change them. A
        // failure exits with 97, which fails the exit-code comparison.
        run.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(97);
        });
    }
    run.start(program, {QStringLiteral("--simulate")});
    QVERIFY(run.waitForStarted());

    const QString recording = dir.filePath(QStringLiteral("pomiary.csv"));
    // Five lines are enough here: recording has started, so there is an open recording file to
    // close at the signal.
    QTRY_VERIFY_WITH_TIMEOUT(textLines(recording).size() > 5, 20000);
    ::kill(pid_t(run.processId()), SIGTERM);
    QVERIFY2(run.waitForFinished(EndCapMs), "still running after SIGTERM");
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    // Exit code 1, not 0, tells the caller the settings could not be kept.
    QCOMPARE(run.exitCode(), 1); // config.ini was not written

    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    // The message names the full path of config.ini and ends with a colon, after which the
    // system's reason follows.
    QVERIFY2(errors.contains(QStringLiteral("Unable to write to %1: ").arg(configPath)),
             qPrintable(errors));
    // The read-only file must hold exactly the bytes it started with.
    QCOMPARE(recordedBytes(configPath), settings);
    // The recording file was closed with every line complete.
    QVERIFY(recordedBytes(recording).endsWith("\r\n"));
    QCOMPARE(textLines(recording).value(0), QStringLiteral("Date;Time;No.;Canal 1;"));
}

// A full disk under config.ini at a termination signal: the file stays as
// it was (not emptied), the reason goes to standard error, exit status 1.
void TestProgramRun::fullDiskKeepsTheSettings()
{
    // The small disk holds the copied program with 512 KiB to spare. Where it cannot be mounted,
    // the test is skipped with the reason SmallDisk gives.
    SmallDisk disk(QFileInfo(QStringLiteral(KLV57_BINARY)).size() + 512 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    QTemporaryDir elsewhere; // the recording, which shows the program runs, has room
    QVERIFY(elsewhere.isValid());
    const QString recording = elsewhere.filePath(QStringLiteral("pomiary.csv"));
    // FileName is an absolute path on the roomy directory, so recording works while the small disk
    // is full. The extra [Other] section must survive along with [Options].
    const QByteArray settings =
        "[Options]\r\nCheckbox_DataAcquistion=1\r\nFileName=" + recording.toUtf8() +
        "\r\n[Other]\r\nkept=1\r\n";
    const QString program = copyProgram(disk.path(), settings);
    QVERIFY(!program.isEmpty());
    // Filling happens after the program and config.ini are in place, so only the write at close
    // meets the full disk.
    QVERIFY(disk.fill() > 0);

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), elsewhere.path());
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(elsewhere.path());
    run.start(program, {QStringLiteral("--simulate")});
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(textLines(recording).size() > 5, 20000);
    ::kill(pid_t(run.processId()), SIGTERM);
    QVERIFY2(run.waitForFinished(EndCapMs), "still running after SIGTERM");
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    // The comparison uses QVERIFY2 so a wrong exit code shows the program's standard error.
    QVERIFY2(run.exitCode() == 1, qPrintable(errors));
    const QString configPath = disk.filePath(QStringLiteral("config.ini"));
    // The C.UTF-8 locale keeps the system's reason in English, so it can be compared word for
    // word.
    QVERIFY2(errors.contains(
                 QStringLiteral("Unable to write to %1: No space left on device").arg(configPath)),
             qPrintable(errors));
    // A failed write must leave the old file whole, not emptied or cut short.
    QCOMPARE(recordedBytes(configPath), settings);
    QVERIFY(recordedBytes(recording).endsWith("\r\n"));
}

// --export-translation writes the rows and ends, with no window.
void TestProgramRun::exportsTheTranslationRows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = copyProgram(dir.path());
    QVERIFY(!program.isEmpty());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variable set, the export must finish without opening a window.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString exported = dir.filePath(QStringLiteral("deutsch.txt"));
    run.start(program, {QStringLiteral("--export-translation"), exported});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitCode(), 0);
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is split on '\n' alone, so each row must match exactly, tabs included.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A row holds the name, then three texts separated by tabs.
    QVERIFY(lines.contains(QStringLiteral(
        "Label26\tRejestracja do pliku:\tAcquisition to file:\tAcquisition to file:")));
    // A row can also be the name alone, with no texts.
    QVERIFY(lines.contains(QStringLiteral("stLanguage")));
    // The export must not create config.ini beside the program.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("config.ini"))));

    // The finished QProcess is reused. A target inside directories that do not exist cannot be
    // written, and the program must answer with exit code 1.
    run.start(program, {QStringLiteral("--export-translation"),
                        dir.filePath(QStringLiteral("no/such/dir/x.txt"))});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitCode(), 1);
}

// Each row gives the arguments and the start of the message that must open standard error.
void TestProgramRun::refusedCommandLineExitsTwoWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("missing value")
        << QStringList{"--export-translation"} << "Missing value after '--export-translation'";
    QTest::newRow("stray argument") << QStringList{"stray"} << "unexpected argument: stray";
    QTest::newRow("modules without --simulate")
        << QStringList{"--simulate-modules", "2"} << "--simulate-modules goes with --simulate";
    QTest::newRow("stall without --simulate") << QStringList{"--simulate-write-stall", "5"}
                                              << "--simulate-write-stall goes with --simulate";
    QTest::newRow("modules out of range") << QStringList{"--simulate", "--simulate-modules", "9"}
                                          << "--simulate-modules takes a whole number from 1 to 8";
    // Qt's own options, with a separate value or with '=', come before the unknown one. The
    // unknown option must still be refused with the same message.
    QTest::newRow("after Qt's own options")
        << QStringList{"-platform", "xcb", "-style=fusion", "--bogus"} << "Unknown option 'bogus'";
}

// Over SSH: no display, no platform chosen; the window would abort on Qt's
// platform plugin, so the command line must be refused before it exists.
void TestProgramRun::refusedCommandLineExitsTwoWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is removed too, so any attempt to open the window would fail on the platform
    // plugin. Exit code 2 with the message shows the command line was refused first.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    run.setProcessEnvironment(env);
    // The built binary runs directly, without a copy or a settings file.
    run.start(QStringLiteral(KLV57_BINARY), arguments);
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 2);
    const QString errors = QString::fromUtf8(run.readAllStandardError());
    // The message starts with the program's name, and a pointer to --help follows it. Standard
    // output stays empty.
    QVERIFY2(errors.startsWith("klv57-pc: " + message), qPrintable(errors));
    QVERIFY2(errors.contains("klv57-pc --help lists the options."), qPrintable(errors));
    QVERIFY(run.readAllStandardOutput().isEmpty());
}

// The test runner needs no GUI; only the child program has a window.
QTEST_GUILESS_MAIN(TestProgramRun)
#include "tst_programrun.moc"
