// Test runs on the simulated module through the real link, with pulses on
// sensor 1: the blocks in the recording file, the peaks, the verdicts and
// the results file.
#include "modulesession.h"
#include "runsession.h"
#include "simulatedbackend.h"
#include "simulatedmodule.h"
#include "textlines.h"
#include "valueformat.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Sensor 1 and the number; two decimal places.
RecordColumns numberAndSensor1()
{
    RecordColumns c{};
    c[std::size_t(RecordColumn::Number)] = true;
    c[std::size_t(RecordColumn::Sensor1)] = true;
    return c;
}

LoadPulses pulse(float peakN)
{
    LoadPulses p;
    p.input = 1;
    p.peakN = peakN;
    p.widthS = 0.5;
    p.rampS = 0.1;
    p.periodS = 1.5;
    p.noiseN = 1;
    return p;
}

// The blocks of a file: each a list of its record lines, header left out.
QList<QStringList> blocksOf(const QString &path)
{
    QList<QStringList> blocks;
    for (const QString &line : textLines(path)) {
        if (line.startsWith(QLatin1String("No.;")))
            blocks << QStringList{};
        else if (!blocks.isEmpty())
            blocks.last() << line;
    }
    return blocks;
}

} // namespace

class TestRunSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<RunResult>(); }
    void pulsesBecomeRuns();
    void aFileThatCannotBeWrittenSwitchesOff();
};

void TestRunSession::pulsesBecomeRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimulatedBackend backend;
    auto module = std::make_shared<SimulatedModule>();
    backend.add(module);
    std::unique_ptr<ModuleSession> session = makeModuleSession(backend);

    RunSettings settings;
    settings.channel = 1;
    settings.level = 200;
    settings.hysteresis = 20;
    settings.preSeconds = 0.25;   // 20 frames
    settings.postSeconds = 0.125; // 10 frames
    settings.lowLimit = 500;
    settings.highLimit = 700;
    RunSession runs;
    runs.setLocale(QLocale::c());
    runs.setSettings(settings);
    const QString recording = dir.filePath("runs.csv");
    const QString results = dir.filePath("results.csv");
    runs.setOutput({RunOutput::Target::RecordingFile, recording, numberAndSensor1(), 2});
    runs.setResultsPath(results);
    feedRunsFrom(*session, runs);
    QSignalSpy finished(&runs, &RunSession::runFinished);
    QSignalSpy failed(&runs, &RunSession::failed);

    module->setLoad(1, 0.0f); // the steady load goes before the pulses
    QTRY_VERIFY(session->isConnected());
    QVERIFY(runs.switchOn());
    QTRY_COMPARE(runs.detector().preFramesHeld(), 20);
    // A pulse each below, inside and above the limits; the next starts from
    // no load once the previous run is in its file.
    const float peaksN[] = {400, 600, 800};
    for (int i = 0; i < 3; ++i) {
        QTRY_VERIFY(runs.detector().isReady());
        module->setPulses(pulse(peaksN[i]));
        module->setLoad(1, std::nullopt);
        QVERIFY(finished.wait(5000));
        module->setLoad(1, 0.0f);
    }
    QVERIFY(runs.switchOff());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(finished.count(), 3);

    const QList<QStringList> blocks = blocksOf(recording);
    QCOMPARE(blocks.size(), 3);
    const RunResult::Verdict verdicts[] = {RunResult::Verdict::Fail, RunResult::Verdict::Pass,
                                           RunResult::Verdict::Fail};
    for (int i = 0; i < 3; ++i) {
        const auto result = finished[i][0].value<RunResult>();
        QCOMPARE(result.number, i + 1);
        QCOMPARE(result.preCount, 20);
        QVERIFY(!result.preShort);
        QCOMPARE(result.postCount, 10);
        QVERIFY(result.runCount > 20); // about 0.4 s above the level
        const QStringList &block = blocks[i];
        QCOMPARE(block.size(), result.preCount + result.runCount + result.postCount);
        // Numbered from 0 at the first pre-trigger frame.
        for (int n = 0; n < block.size(); ++n)
            QCOMPARE(block[n].section(';', 0, 0), QString::number(n));
        // The start frame is the first at or above the level, the one before it below.
        QVERIFY(block[result.preCount].section(';', 1, 1).toDouble() >= 200);
        QVERIFY(block[result.preCount - 1].section(';', 1, 1).toDouble() < 200);
        double maxRecorded = -1e9;
        for (int n = result.preCount; n < result.preCount + result.runCount; ++n)
            maxRecorded = std::max(maxRecorded, block[n].section(';', 1, 1).toDouble());
        QCOMPARE(formatFixed(maxRecorded, 2, QLocale::c()),
                 formatFixed(double(result.peak), 2, QLocale::c()));
        QCOMPARE(result.verdict, verdicts[i]);
    }

    const QStringList lines = textLines(results);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0] + "\r\n", RunResultsFile::Header);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(lines[i].count(';'), 14);
        QVERIFY(lines[i].endsWith(';'));
        QCOMPARE(lines[i].section(';', 0, 0), QString::number(i));
        QCOMPARE(lines[i].section(';', 9, 9), i == 2 ? "Pass" : "Fail");
        QCOMPARE(lines[i].section(';', 4, 4),
                 formatFixed(double(finished[i - 1][0].value<RunResult>().peak), 2, QLocale::c()));
    }
    QCOMPARE(runs.tally().count(), 3);
    QCOMPARE(runs.tally().passed(), 1);
    QCOMPARE(runs.tally().failed(), 2);
}

// A full disk: the run that does not fit switches the runs off, told once.
void TestRunSession::aFileThatCannotBeWrittenSwitchesOff()
{
    RunSession runs;
    RunSettings settings;
    settings.level = 5;
    settings.preSeconds = 0;
    settings.postSeconds = 0;
    runs.setSettings(settings);
    runs.setOutput(
        {RunOutput::Target::RecordingFile, QStringLiteral("/dev/full"), numberAndSensor1(), 2});
    QSignalSpy failed(&runs, &RunSession::failed);
    QVERIFY(runs.switchOn());
    LiveValues low, high;
    high.Sum = 9;
    for (int i = 0; i < 200; ++i) { // RecordFile buffers: enough runs to fill its buffer
        runs.frame(low, i * 25);
        runs.frame(high, i * 25 + 12);
        if (!runs.isOn())
            break;
    }
    runs.frame(low, 10'000);
    QVERIFY(!runs.isOn());
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed[0][0].toString().contains("No space left on device"),
             qPrintable(failed[0][0].toString()));
}

QTEST_GUILESS_MAIN(TestRunSession)
#include "tst_runsession.moc"
