// `--record --trigger` as the program runs it, over the simulated module
// with pulses: the blocks, the results file, the progress, the refused
// options, and with --publish each result on PREFIX/results.
#include "programcopy.h"
#include "testbroker.h"
#include "textlines.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Each test copies the program into a fresh directory and runs it as a child process. start must
// come before finish, and finish appends the child's standard error to m_errors for the checks
// that follow.
class TestRunsHeadless : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void runsAndResults_data();
    void runsAndResults();

private:
    void start(const QStringList &arguments);
    bool finish(int *exitCode);

    // A new directory is made in init for every test and data row, so a file left by an earlier
    // row cannot satisfy or spoil a later one's checks.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    // The same process object is reused across tests. cleanup kills it if a failed check returned
    // before it finished.
    QProcess m_run;
    QString m_errors;
};

namespace
{

const QString Prefix = QStringLiteral("plant/press1");

// Each block's record lines, the header lines left out.
QList<int> blockSizes(const QString &path)
{
    QList<int> sizes;
    for (const QString &line : textLines(path)) {
        if (line.startsWith(QLatin1String("No.;")))
            sizes << 0;
        else if (!sizes.isEmpty())
            ++sizes.last();
    }
    return sizes;
}

} // namespace

void TestRunsHeadless::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = copyProgram(m_dir->path(), "[Options]\r\nDecimalPoint=2\r\n");
    // An empty path means the program could not be copied, and nothing after this could run.
    QVERIFY(!m_program.isEmpty());
    m_errors.clear();
}

void TestRunsHeadless::cleanup()
{
    if (m_run.state() != QProcess::NotRunning) {
        m_run.kill();
        m_run.waitForFinished();
    }
}

void TestRunsHeadless::start(const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables the program has nothing to open windows on and must run headless.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // A fixed C locale keeps the number format and the text of messages, matched below, the same
    // on every machine.
    env.insert("LC_ALL", "C.UTF-8");
    // The program's state goes into the temporary directory, not the user's home, and is removed
    // with it.
    env.insert("XDG_STATE_HOME", m_dir->filePath("state"));
    m_run.setProcessEnvironment(env);
    m_run.setWorkingDirectory(m_dir->path());
    m_run.start(m_program, QStringList{"--simulate"} + arguments);
}

bool TestRunsHeadless::finish(int *exitCode)
{
    // The timeout is 60 s. A timeout or crash returns false and leaves exitCode as the caller set
    // it. Standard error is read only once the process has ended, so it is complete.
    if (!m_run.waitForFinished(60000) || m_run.exitStatus() != QProcess::NormalExit)
        return false;
    m_errors += QString::fromUtf8(m_run.readAllStandardError());
    *exitCode = m_run.exitCode();
    return true;
}

void TestRunsHeadless::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row pairs options the program must refuse, with exit code 2, and a fragment of the
    // message it must print.
    QTest::newRow("trigger without a file")
        << QStringList{"--publish", "mqtt://127.0.0.1:1/p", "--trigger", "sum:rising:5"}
        << "--trigger goes with --record";
    QTest::newRow("options without a trigger")
        << QStringList{"--record", "a.csv", "--pre", "2"} << "go with --trigger";
    QTest::newRow("bad trigger") << QStringList{"--record", "a.csv", "--trigger", "sum:up:5"}
                                 << "neither rising nor falling";
    QTest::newRow("bad end") << QStringList{"--record",     "a.csv", "--trigger",
                                            "sum:rising:5", "--end", "drop:0"}
                             << "drop";
    QTest::newRow("bad limits") << QStringList{"--record",     "a.csv",    "--trigger",
                                               "sum:rising:5", "--limits", "9:1"}
                                << "low limit";
    QTest::newRow("bad pulses") << QStringList{"--simulate-pulses", "9:1:1:1", "--record", "a.csv"}
                                << "--simulate-pulses";
}

void TestRunsHeadless::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    start(arguments);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QCOMPARE(exitCode, 2);
    QVERIFY2(m_errors.contains(message), qPrintable(m_errors));
    // A refusal must come before the recording file is created.
    QVERIFY(!QFile::exists(m_dir->filePath("a.csv")));
}

void TestRunsHeadless::runsAndResults_data()
{
    QTest::addColumn<bool>("publishing");
    QTest::newRow("--record") << false;
    QTest::newRow("--record with --publish") << true;
}

void TestRunsHeadless::runsAndResults()
{
    QFETCH(bool, publishing);
    std::unique_ptr<TestBroker> broker;
    std::unique_ptr<TestSubscriber> subscriber;
    // Pulses peak near 600, which is above the 300 trigger and inside the 500..700 limits, so
    // every whole run passes. The 0.125 s post window is the 10 frames checked below.
    QStringList arguments{"--simulate-pulses",
                          "1:600:0.6:1.5",
                          "--record",
                          "runs.csv",
                          "--columns",
                          "number,sensor1",
                          "--trigger",
                          "sensor1:rising:300",
                          "--hysteresis",
                          "20",
                          "--pre",
                          "0.25",
                          "--post",
                          "0.125",
                          "--limits",
                          "500:700",
                          "--results",
                          "results.csv",
                          "--duration",
                          "5"};
    if (publishing) {
        broker = std::make_unique<TestBroker>();
        QVERIFY2(broker->start(), qPrintable(broker->log()));
        subscriber = std::make_unique<TestSubscriber>(broker->port(), Prefix + "/#");
        // Subscribing before the program starts means no result published early can be missed.
        QTRY_VERIFY(subscriber->subscribed() > 0);
        arguments << "--publish"
                  << QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker->port()).arg(Prefix);
    }
    start(arguments);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, qPrintable(m_errors));
    QVERIFY2(m_errors.contains("; armed; "), qPrintable(m_errors));
    const QRegularExpression recorded("Recorded (\\d+) test run\\(s\\)");
    // The run count is read from the program's closing summary. Five seconds of pulses must give
    // at least two runs.
    const int runs = recorded.match(m_errors).captured(1).toInt();
    QVERIFY2(runs >= 2, qPrintable(m_errors));

    // One whole line per run; each block exactly its pre-, run and post-trigger frames.
    const QStringList results = textLines(m_dir->filePath("results.csv"));
    // The results file has one header line, then one line per run.
    QCOMPARE(results.size(), runs + 1);
    const QList<int> blocks = blockSizes(m_dir->filePath("runs.csv"));
    QCOMPARE(blocks.size(), runs);
    for (int i = 1; i <= runs; ++i) {
        const QStringList fields = results[i].split(';');
        // Every field ends with ";", so splitting leaves an empty 15th element.
        QCOMPARE(fields.size(), 15); // 14 fields, each followed by ";"
        QCOMPARE(fields[0].toInt(), i);
        // The last run may have been cut by the end of the duration: in the
        // run itself ("stopped"), or in its post-trigger window.
        if (fields[10] == "stopped")
            continue;
        QCOMPARE(fields[9], QStringLiteral("Pass")); // 603.75 within 500..700
        // Fields 11, 12 and 13 are the pre-trigger, run and post-trigger frame counts. Their sum
        // must match the block actually written.
        QCOMPARE(blocks[i - 1], fields[11].toInt() + fields[12].toInt() + fields[13].toInt());
        // Only the last run can have its post-trigger window cut short by the end of the duration.
        if (i < runs)
            QCOMPARE(fields[13].toInt(), 10);
        else
            QVERIFY(fields[13].toInt() <= 10);
    }
    QVERIFY2(m_errors.contains("last Pass (peak 603."), qPrintable(m_errors));

    if (publishing) {
        auto resultMessages = [&] {
            QList<QJsonObject> found;
            for (const TestSubscriber::Message &m : subscriber->messages())
                if (m.topic == Prefix + "/results")
                    found << QJsonDocument::fromJson(m.payload).object();
            return found;
        };
        // Messages reach the subscriber asynchronously, so the count is retried until it settles.
        // They are expected in run order.
        QTRY_COMPARE(resultMessages().size(), runs);
        for (int i = 0; i < runs; ++i) {
            const QJsonObject result = resultMessages()[i];
            QCOMPARE(result.value("run").toInt(), i + 1);
            // The JSON peak, formatted to two decimals, must equal field 4 of the same run's line
            // in the results file.
            QCOMPARE(QString::number(result.value("peak").toDouble(), 'f', 2),
                     results[i + 1].split(';')[4]);
        }
        // With --record and --trigger, only results are published, never live values.
        for (const TestSubscriber::Message &m : subscriber->messages())
            QVERIFY2(m.topic != Prefix + "/values", qPrintable(m.topic)); // results only
    }
}

QTEST_GUILESS_MAIN(TestRunsHeadless)
#include "tst_runsheadless.moc"
