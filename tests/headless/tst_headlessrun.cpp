// The program's window-less modes as a technician runs them over SSH: no
// display at all, config.ini beside a copy of the program, the simulated
// module.
#include "programcopy.h"
#include "recordedfile.h"
#include "textlines.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs a copy of the program as a child process and checks its exit codes, standard error and
// recorded files.
class TestHeadlessRun : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsTheSimulatedModule();
    void recordsUntilStopped_data();
    void recordsUntilStopped();
    void refused_data();
    void refused();
    void twoProgramsTakeOneModuleEach();
    void endsInTimeWhateverAWriteStalls_data();
    void endsInTimeWhateverAWriteStalls();

private:
    void start(const QStringList &arguments) { start(m_run, arguments); }
    void start(QProcess &run, const QStringList &arguments);
    bool finish(int *exitCode);

    // Recreated in init() for every test, so each run gets a fresh directory with its own
    // config.ini and output files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    QProcess m_run;
};

void TestHeadlessRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Writes config.ini with CRLF line endings beside the copied program. DecimalPoint=3 is the
    // precision later checked in the record lines.
    m_program =
        copyProgram(m_dir->path(),
                    "[Options]\r\nDataAcquistionSpeed=1\r\nSaveDataSummary=1\r\nSaveDataSens1=0\r\n"
                    "DecimalPoint=3\r\n");
    QVERIFY(!m_program.isEmpty());
}

void TestHeadlessRun::cleanup()
{
    if (m_run.state() != QProcess::NotRunning) { // a failed check left it running
        m_run.kill();
        m_run.waitForFinished();
    }
}

void TestHeadlessRun::start(QProcess &run, const QStringList &arguments)
{
    // No display of any kind: a QApplication could not start here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing every display variable forces the child to work without a graphical session.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // A fixed locale keeps the child's messages and number formats the same on every machine.
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("XDG_STATE_HOME", m_dir->filePath("state")); // --publish's queue
    run.setProcessEnvironment(env);
    // Relative output paths such as "out.csv" resolve inside the temporary directory.
    run.setWorkingDirectory(m_dir->path());
    run.start(m_program, QStringList{"--simulate"} + arguments);
}

bool TestHeadlessRun::finish(int *exitCode)
{
    // A timeout after 30 s, or a crash, returns false and leaves *exitCode untouched.
    if (!m_run.waitForFinished(30000) || m_run.exitStatus() != QProcess::NormalExit)
        return false;
    *exitCode = m_run.exitCode();
    return true;
}

void TestHeadlessRun::listsTheSimulatedModule()
{
    start({"--list"});
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QCOMPARE(exitCode, 0);
    // The simulated module's node appears as a line of its own.
    QVERIFY(m_run.readAllStandardOutput().contains("sim:klv57\n"));
}

void TestHeadlessRun::recordsUntilStopped_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("terminated"); // by SIGTERM, else by --duration
    QTest::addColumn<QString>("header");
    // One character per RecordColumn, where '1' means recorded; the string must be at least
    // RecordColumnCount characters long.
    QTest::addColumn<QString>("ticks"); // the recorded columns, as RecordColumn
    QTest::newRow("duration, config.ini's choices")
        << QStringList{"--duration", "2"} << false << "Date;Time;No.;Sum;"
        << "11110000";
    // The header's order differs from the --columns order, so columns are written in a fixed order
    // whatever order they are given in.
    QTest::newRow("SIGTERM, options' choices")
        << QStringList{"--rate", "0", "--columns", "sensor2,number,sensor1"} << true
        << "No.;Canal 1;Canal 2;"
        << "00101100";
}

void TestHeadlessRun::recordsUntilStopped()
{
    QFETCH(QStringList, options);
    QFETCH(bool, terminated);
    QFETCH(QString, header);
    QFETCH(QString, ticks);
    const QString file = m_dir->filePath("out.csv");
    start(QStringList{"--record", file} + options);
    QVERIFY(m_run.waitForStarted());
    if (terminated) {
        // Waits for more than 20 lines so that the SIGTERM comes while records are already being
        // written.
        QTRY_VERIFY_WITH_TIMEOUT(textLines(file).size() > 20, 20000);
        ::kill(pid_t(m_run.processId()), SIGTERM);
    }
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    const QByteArray messages = m_run.readAllStandardError();
    QVERIFY2(exitCode == 0, messages.constData());
    QVERIFY2(messages.contains("records, "), messages.constData()); // progress

    RecordColumns columns{};
    for (int c = 0; c < RecordColumnCount; ++c)
        columns[std::size_t(c)] = ticks.at(c) == QLatin1Char('1');
    const QStringList recorded = textLines(file);
    QVERIFY(recorded.size() > 2);
    QCOMPARE(recorded[0], header);
    const QRegularExpression record = recordLinePattern(columns, 3); // DecimalPoint=3
    for (int i = 1; i < recorded.size(); ++i)
        QVERIFY2(record.match(recorded[i]).hasMatch(), qPrintable(recorded[i]));
    // Record numbers expected: -1 for the header line, then 0, 1, 2 and so on, one per data line.
    QList<int> expected{-1};
    for (int n = 0; n < recorded.size() - 1; ++n)
        expected << n;
    // The number's field index is the count of recorded columns before it. "11110000" gives 2
    // (after date and time); "00101100" gives 0.
    const int numberField = int(std::count(columns.begin(), columns.begin() + 2, true));
    QCOMPARE(recordNumbers(recorded, numberField), expected);
}

// Each says why on standard error, naming the file or the option, and
// leaves no file behind.
void TestHeadlessRun::refused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named");
    QTest::newRow("no such directory")
        << "missing/out.csv" << QStringList() << 1 << "missing/out.csv";
    QTest::newRow("device full") << "/dev/full" << QStringList{"--duration", "20"} << 1
                                 << "/dev/full";
    QTest::newRow("rate past the list") << "out.csv" << QStringList{"--rate", "9"} << 2 << "--rate";
}

void TestHeadlessRun::refused()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, named);
    // Absolute paths are used as they are; any other path goes under the temporary directory.
    const QString path = file.startsWith('/') ? file : m_dir->filePath(file);
    start(QStringList{"--record", path} + options);
    int exited = -1;
    QVERIFY(finish(&exited));
    const QString messages = QString::fromUtf8(m_run.readAllStandardError());
    QCOMPARE(exited, exitCode);
    QVERIFY2(messages.contains("klv57-pc: ") && messages.contains(named), qPrintable(messages));
    // Only files inside the temporary directory are checked for absence; /dev/full exists whatever
    // the run does.
    if (!file.startsWith('/'))
        QVERIFY(!QFile::exists(path));
}

// Two modules, two programs started one after the other without --device:
// each records from a module of its own, the second's loads twice the first's.
void TestHeadlessRun::twoProgramsTakeOneModuleEach()
{
    const QStringList options{"--simulate-modules", "2", "--columns", "sum", "--rate", "0"};
    const QString first = m_dir->filePath("first.csv");
    const QString second = m_dir->filePath("second.csv");
    start(QStringList{"--record", first} + options);
    // The second program starts only once the first is recording, so the first has already taken a
    // module.
    QTRY_VERIFY_WITH_TIMEOUT(textLines(first).size() > 10, 20000);
    QProcess other;
    start(other, QStringList{"--record", second} + options);
    QTRY_VERIFY_WITH_TIMEOUT(textLines(second).size() > 10, 20000);
    ::kill(pid_t(m_run.processId()), SIGTERM);
    ::kill(pid_t(other.processId()), SIGTERM);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QCOMPARE(exitCode, 0);
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 0);
    // The first program got the first module and the second got the other one.
    QVERIFY(m_run.readAllStandardError().contains("module at sim:klv57 connected"));
    QVERIFY(other.readAllStandardError().contains("module at sim:klv57-2 connected"));

    // The first module's sum swings about 890 N, the second's about 1780 N.
    for (const auto &[file, low, high] :
         {std::tuple{first, 700.0, 1100.0}, std::tuple{second, 1400.0, 2200.0}}) {
        const QStringList recorded = textLines(file);
        for (int i = 1; i < recorded.size(); ++i) {
            // Only the sum column is recorded, so it is the first field of each line.
            const double sum = recorded[i].section(';', 0, 0).toDouble();
            QVERIFY2(sum > low && sum < high, qPrintable(file + ": " + recorded[i]));
        }
    }
}

void TestHeadlessRun::endsInTimeWhateverAWriteStalls_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("end"); // "signal", "duration" or "itself"
    QTest::addColumn<int>("withinMs");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("--record, SIGTERM")
        << QStringList{"--record", "out.csv"} << "signal" << 2000 << 0;
    QTest::newRow("--record --duration 2")
        << QStringList{"--record", "out.csv", "--duration", "2"} << "duration" << 2000 << 0;
    QTest::newRow("--publish, no broker, SIGTERM")
        << QStringList{"--publish", "mqtt://127.0.0.1:%1/p"} << "signal" << 2000 << 0;
    QTest::newRow("--publish --duration 2")
        << QStringList{"--publish", "mqtt://127.0.0.1:%1/p", "--duration", "2"} << "duration"
        << 2000 << 0;
    // A second for the module's answer, and the program's own start.
    QTest::newRow("--list") << QStringList{"--list"} << "itself" << 10000 << 0;
}

// The module's writes stall for 45 s: the end comes all the same, measured
// from the signal or the duration's end to the exit.
void TestHeadlessRun::endsInTimeWhateverAWriteStalls()
{
    QFETCH(QStringList, options);
    QFETCH(QString, end);
    QFETCH(int, withinMs);
    QFETCH(int, exitCode);
    // Binding to port 0 on loopback makes the kernel pick a free port. Once the socket is closed,
    // nothing listens on that port, so --publish finds no broker.
    const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(fd);
        return int(ntohs(address.sin_port));
    }();
    // Puts the chosen port into the mqtt URLs.
    for (QString &option : options)
        option.replace("%1", QString::number(port));
    QElapsedTimer clock;
    clock.start();
    // Makes each of the module's writes stall for 45 s, far longer than any allowed time to end.
    start(QStringList{"--simulate-write-stall", "45000"} + options);
    QVERIFY(m_run.waitForStarted());
    QByteArray said;
    // For --list, time is measured from the start of the process.
    if (end != "itself") {
        // The run has begun (and its duration with it) once it says so.
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += m_run.readAllStandardError())
                .contains(options.first() == "--record" ? "Recording to" : "Publishing to"),
            20000);
        // From here on the clock measures from the moment the run begins.
        clock.start();
    }
    if (end == "signal")
        ::kill(pid_t(m_run.processId()), SIGTERM);
    QVERIFY(m_run.waitForFinished(60000));
    // The 2 s of --duration are not counted. For example, an exit 3.1 s after "Recording to"
    // counts as 1100 ms, within 2000.
    const qint64 took = clock.elapsed() - (end == "duration" ? 2000 : 0);
    said += m_run.readAllStandardError() + m_run.readAllStandardOutput();
    QVERIFY2(took < withinMs, qPrintable(QString::number(took) + " ms\n" + said));
    QVERIFY2(m_run.exitStatus() == QProcess::NormalExit && m_run.exitCode() == exitCode,
             said.constData());
    if (end == "itself")
        QVERIFY2(said.contains("(no answer within 1 s)"), said.constData());
}

// No display exists here, so no QApplication is created.
QTEST_GUILESS_MAIN(TestHeadlessRun)
#include "tst_headlessrun.moc"
