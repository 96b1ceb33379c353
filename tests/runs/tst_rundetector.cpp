// The trigger over synthetic frame sequences: which frames each run holds.
#include "rundetector.h"

#include <QTest>

#include <cmath>
#include <limits>

// This lets RunSettings travel as a QTest data column.
Q_DECLARE_METATYPE(RunSettings)

namespace
{

const float NaN = std::numeric_limits<float>::quiet_NaN();

// This turns a frame count into seconds, so pre, post and length settings can be given in frames.
double frames(int n)
{
    return double(n) / RunSettings::FramesPerSecond;
}

// The edge and the end are left at their defaults. The "falling" rows and later rows change them.
RunSettings rising(double level, int pre, int post, double hysteresis = 0)
{
    RunSettings s;
    s.level = level;
    s.preSeconds = frames(pre);
    s.postSeconds = frames(post);
    s.hysteresis = hysteresis;
    return s;
}

// Frame i carries its index in input 4 and the value in the sum.
RunFrame frameAt(int i, float value)
{
    RunFrame f;
    // The frames are 12.5 ms apart, matching 80 a second, from a fixed millisecond start.
    f.msecsSinceEpoch = 1'700'000'000'000 + qint64(std::llround(i * 12.5));
    f.values.Sum = value;
    f.values.Input4 = float(i);
    return f;
}

const char *endName(TestRun::End end)
{
    switch (end) {
    case TestRun::End::Level:
        return "level";
    case TestRun::End::Drop:
        return "drop";
    case TestRun::End::Time:
        return "time";
    case TestRun::End::MaxLength:
        return "max";
    case TestRun::End::Stopped:
        return "stopped";
    }
    return "?";
}

// "first:start:end:last:end reason" with "+pre-short", "+post-short".
QString described(const TestRun &run)
{
    // Input4 holds each frame's index, so a run's frames can be named by the position they were
    // fed at.
    auto index = [&](int i) { return int(run.frames[std::size_t(i)].values.Input4); };
    // The fields are the first kept frame, the first run frame after the pre window, the last run
    // frame, the last kept frame and the end reason.
    QString text = QStringLiteral("%1:%2:%3:%4:%5")
                       .arg(index(0))
                       .arg(index(run.preCount))
                       .arg(index(run.preCount + run.runCount - 1))
                       .arg(index(int(run.frames.size()) - 1))
                       .arg(QLatin1String(endName(run.end)));
    if (run.preShort)
        text += QStringLiteral("+pre-short");
    if (run.postShort)
        text += QStringLiteral("+post-short");
    return text;
}

} // namespace

class TestRunDetector : public QObject
{
    Q_OBJECT
private slots:
    void runsCut_data();
    void runsCut();
    void framesAreContiguousAndCounted();
    void offTakesNothing();
};

void TestRunDetector::runsCut_data()
{
    QTest::addColumn<RunSettings>("settings");
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<int>("dropped");

    // Reaching 5 at frame 3 starts the run, and 4 at frame 6 ends it; that crossing-back frame
    // belongs to the run. Two pre frames (1, 2) and two post frames (7, 8) surround it.
    QTest::newRow("start and end on the crossing frames")
        << rising(5, 2, 2) << QList<float>{0, 0, 0, 5, 10, 10, 4, 0, 0, 0}
        << QStringList{"1:3:6:8:level"} << 0;
    // A hysteresis of 2 holds the run until a value falls below 3, so 4 and 3.5 stay in and 2 at
    // frame 5 ends it.
    QTest::newRow("hysteresis holds the run")
        << rising(5, 1, 1, 2) << QList<float>{0, 0, 6, 4, 3.5f, 2, 0, 0}
        << QStringList{"1:2:5:6:level"} << 0;
    QTest::newRow("hysteresis: no new start until below it")
        << rising(5, 0, 0, 3) << QList<float>{0, 6, 1, 6, 4, 6, 0, 6, 1}
        << QStringList{"1:1:2:2:level", "3:3:6:6:level", "7:7:8:8:level"} << 0;
    // Frames 0 and 1 are above the level at arming, so they start nothing. The 0 at frame 2
    // readies the detector, and frame 3 starts the run.
    QTest::newRow("armed above the level: ready only once below")
        << rising(5, 1, 1) << QList<float>{6, 6, 0, 6, 0, 0} << QStringList{"2:3:4:5:level"} << 0;
    {
        RunSettings s = rising(-5, 1, 1);
        s.edge = RunSettings::Edge::Falling;
        QTest::newRow("falling") << s << QList<float>{0, -6, -7, -4, 0}
                                 << QStringList{"0:1:3:4:level"} << 0;
        s.hysteresis = 2;
        // The run ends only above −5 + 2 = −3, which happens at −2.5 on frame 4.
        QTest::newRow("falling with hysteresis")
            << s << QList<float>{0, -6, -4, -3.5f, -2.5f, 0} << QStringList{"0:1:4:5:level"} << 0;
    }
    {
        RunSettings s = rising(5, 1, 1);
        s.end = RunSettings::End::Drop;
        s.dropPercent = 50;
        // The peak is 10, so the end comes at 5 or less. The value 5.01 stays in and 5 at frame 5
        // ends the run by drop, because it is not below the level.
        QTest::newRow("drop end: half the peak")
            << s << QList<float>{0, 6, 10, 8, 5.01f, 5, 0, 0} << QStringList{"0:1:5:6:drop"} << 0;
        s.dropPercent = 10;
        // The peak is 20, and 17.9 is below 18, so frame 3 ends the run while still above the
        // level. The 25 at frame 4 starts nothing until the 0 at frame 5. The second run peaks at
        // 6 and ends at 5.3, which is below 5.4.
        QTest::newRow("drop end: a break above the level")
            << s << QList<float>{0, 6, 20, 17.9f, 25, 0, 6, 5.3f, 0}
            << QStringList{"0:1:3:4:drop", "5:6:7:8:drop"} << 0;
    }
    {
        RunSettings s = rising(5, 1, 1);
        s.end = RunSettings::End::Time;
        s.endSeconds = frames(3);
        // The run lasts exactly three frames (1 to 3) and then ends by time, although the values
        // stay above the level.
        QTest::newRow("time end") << s << QList<float>{0, 6, 6, 6, 6, 6, 0, 0}
                                  << QStringList{"0:1:3:4:time"} << 0;
    }
    {
        RunSettings s = rising(5, 0, 0);
        s.minSeconds = frames(3);
        // The spike covers frames 1 and 2, only 2 frames, so it is dropped and counted. Frames 4
        // to 7 make 4 frames and are kept.
        QTest::newRow("minimum length drops a spike")
            << s << QList<float>{0, 6, 0, 0, 6, 6, 6, 0, 0} << QStringList{"4:4:7:7:level"} << 1;
        QTest::newRow("minimum length: exactly the minimum is a run")
            << s << QList<float>{0, 6, 6, 0, 0} << QStringList{"1:1:3:3:level"} << 0;
    }
    {
        RunSettings s = rising(5, 0, 1);
        s.maxSeconds = frames(3);
        // After the maximum ends the run at frame 3, frames 4 and 5 at 6 start nothing. The 0 at
        // frame 6 readies the detector, and the run from 7 has its post frame cut off by the
        // disarm.
        QTest::newRow("maximum length ends the run; no restart above the level")
            << s << QList<float>{0, 6, 6, 6, 6, 6, 0, 6, 0}
            << QStringList{"1:1:3:4:max", "7:7:8:8:level+post-short"} << 0;
    }
    // Eight frames pass before the crossing, yet the pre window holds just the last three (5, 6,
    // 7).
    QTest::newRow("pre-trigger window exact after the ring wrapped")
        << rising(5, 3, 2) << QList<float>{0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0}
        << QStringList{"5:8:9:11:level"} << 0;
    // Only frames 0 and 1 came after arming, so the 5-frame pre window is short.
    QTest::newRow("pre-trigger window reaching back past the arming")
        << rising(5, 5, 1) << QList<float>{0, 0, 6, 0, 0} << QStringList{"0:2:3:4:level+pre-short"}
        << 0;
    // The second run's pre frames 2 and 3 and its start at 4 lie inside the first run's post
    // window (4 to 6). Each run keeps its own copy of the shared frames.
    QTest::newRow("back-to-back runs share frames")
        << rising(5, 2, 3) << QList<float>{0, 0, 6, 0, 6, 0, 0, 0, 0}
        << QStringList{"0:2:3:6:level", "2:4:5:8:level"} << 0;
    QTest::newRow("a run starting inside the previous post window, both complete")
        << rising(5, 1, 4) << QList<float>{0, 6, 0, 6, 6, 0, 0, 0, 0, 0}
        << QStringList{"0:1:2:6:level", "2:3:5:9:level"} << 0;
    // The NaN at frame 1 is still kept as a pre frame, and the NaN at frame 3 does not end the
    // run.
    QTest::newRow("values that are not numbers neither start nor end")
        << rising(5, 1, 1) << QList<float>{0, NaN, 6, NaN, 0, 0} << QStringList{"1:2:4:5:level"}
        << 0;
    QTest::newRow("switched off in the post window")
        << rising(5, 0, 5) << QList<float>{0, 6, 0, 0} << QStringList{"1:1:2:3:level+post-short"}
        << 0;
    // The disarm comes during the run, so the run is handed out with reason "stopped" and no post
    // frames.
    QTest::newRow("switched off in a run") << rising(5, 1, 1) << QList<float>{0, 6, 7}
                                           << QStringList{"0:1:2:2:stopped+post-short"} << 0;
    QTest::newRow("no crossing, no run")
        << rising(5, 2, 2) << QList<float>{0, 1, 4.99f, 2} << QStringList{} << 0;
}

// Runs are taken after every frame. disarm() then hands out any run still open, so the truncated
// cases show up at the end.
void TestRunDetector::runsCut()
{
    QFETCH(RunSettings, settings);
    QFETCH(QList<float>, values);
    QFETCH(QStringList, runs);
    QFETCH(int, dropped);
    QVERIFY2(settings.problem().isEmpty(), qPrintable(settings.problem()));

    RunDetector detector(settings);
    detector.arm();
    QStringList cut;
    for (int i = 0; i < values.size(); ++i) {
        detector.addFrame(frameAt(i, values[i]));
        for (const TestRun &run : detector.takeCompleted())
            cut << described(run);
    }
    detector.disarm();
    for (const TestRun &run : detector.takeCompleted())
        cut << described(run);
    QCOMPARE(cut, runs);
    QCOMPARE(detector.droppedShort(), dropped);
    QCOMPARE(detector.state(), RunDetector::State::Off);
}

// Every frame from the first pre-trigger one to the last post-trigger one,
// none twice and none left out, and the counts add up to exactly the windows.
void TestRunDetector::framesAreContiguousAndCounted()
{
    // The level is 500 with 80 pre frames and 40 post frames. Pulses start at frames 200, 450, …,
    // 1950.
    RunSettings s = rising(500, 80, 40);
    RunDetector detector(s);
    detector.arm();
    QList<TestRun> runs;
    for (int i = 0; i < 2000; ++i) {
        // A pulse 30 frames wide every 250 frames.
        const float value = (i % 250) >= 200 && (i % 250) < 230 ? 800.0f : 100.0f;
        detector.addFrame(frameAt(i, value));
        for (TestRun &run : detector.takeCompleted())
            runs << std::move(run);
    }
    // The eighth pulse crosses back at frame 1980 and would need post frames up to 2020, past the
    // last frame 1999.
    QCOMPARE(runs.size(), 7); // the eighth has not had its post-trigger frames
    for (const TestRun &run : runs) {
        QCOMPARE(run.preCount, 80);
        QCOMPARE(run.runCount, 31); // 30 frames above, and the one that crossed back
        QCOMPARE(run.postCount, 40);
        QCOMPARE(int(run.frames.size()), 80 + 31 + 40);
        for (std::size_t k = 1; k < run.frames.size(); ++k)
            QCOMPARE(run.frames[k].values.Input4, run.frames[k - 1].values.Input4 + 1);
        QCOMPARE(int(run.startFrame().values.Input4) % 250, 200);
        QVERIFY(!run.preShort);
    }
    // Runs are numbered from 1 in the order they complete.
    QCOMPARE(runs.first().number, 1);
    QCOMPARE(runs.last().number, 7);
}

// Before arm() the detector ignores frames, even one above the level. After arming while above the
// level, it waits for a frame below the level before a start can count.
void TestRunDetector::offTakesNothing()
{
    RunDetector detector(rising(5, 1, 1));
    detector.addFrame(frameAt(0, 0));
    detector.addFrame(frameAt(1, 9));
    QCOMPARE(detector.state(), RunDetector::State::Off);
    QVERIFY(!detector.hasCompleted());
    detector.arm();
    detector.addFrame(frameAt(2, 9)); // above the level at the arming: not ready
    QCOMPARE(detector.state(), RunDetector::State::Armed);
    QVERIFY(!detector.isReady());
    detector.addFrame(frameAt(3, 0));
    QVERIFY(detector.isReady());
    detector.addFrame(frameAt(4, 9));
    QCOMPARE(detector.state(), RunDetector::State::InRun);
}

QTEST_GUILESS_MAIN(TestRunDetector)
#include "tst_rundetector.moc"
