// What a run comes to: peak, valley, mean, times, verdict, and the tally.
#include "runresult.h"

#include <QTest>

#include <cmath>

// Declaring the verdict type lets it serve as a column type in verdict_data and be read back with
// QFETCH in verdict.
Q_DECLARE_METATYPE(RunResult::Verdict)

namespace
{

// A run of the given sum values, no pre-trigger frames, one post frame
// whose value must not count; frames 12.5 ms apart (rounded).
TestRun runOf(const QList<float> &values)
{
    TestRun run;
    run.number = 4;
    // The loop runs one step past the values and builds the trailing post frame with 9999. Because
    // the run covers only runCount frames, a peak of 9999 would show that the post frame was
    // wrongly counted.
    for (int i = 0; i <= values.size(); ++i) {
        RunFrame f;
        // Rounding is half away from zero, so frame 1 is at +13 ms and frame 5 at +63 ms. Those
        // are the 0.013 and 0.063 s the tests expect.
        f.msecsSinceEpoch = 1'700'000'000'000 + qint64(std::llround(i * 12.5));
        f.values.Sum = i < values.size() ? values[i] : 9999.0f;
        run.frames.push_back(f);
    }
    run.runCount = int(values.size());
    run.postCount = 1;
    return run;
}

RunSettings limits(std::optional<double> low, std::optional<double> high)
{
    RunSettings s;
    s.lowLimit = low;
    s.highLimit = high;
    return s;
}

} // namespace

class TestRunResult : public QObject
{
    Q_OBJECT
private slots:
    void figures();
    void fallingPeakIsTheSmallest();
    void verdict_data();
    void verdict();
    void tally();
};

void TestRunResult::figures()
{
    // The six values sum to 51, so the mean is 8.5. 12 first appears at frame 2 (25 ms), which
    // gives the time to peak. The last value, 4, is both the end value and the valley. A peak of
    // 12 lies inside 10..15, so the run passes.
    const RunResult r = resultOf(runOf({6, 8, 12, 12, 9, 4}), limits(10, 15));
    QCOMPARE(r.number, 4);
    QCOMPARE(r.peak, 12.0f);
    QCOMPARE(r.valley, 4.0f);
    QCOMPARE(r.mean, 51.0 / 6);
    QCOMPARE(r.endValue, 4.0f);
    QCOMPARE(r.timeToPeakS, 0.025); // the first frame at the peak, frame 2
    QCOMPARE(r.durationS, 0.063);   // frame 5 at 62.5 ms, rounded up
    QCOMPARE(r.start.toMSecsSinceEpoch(), 1'700'000'000'000);
    QCOMPARE(r.verdict, RunResult::Verdict::Pass);
}

void TestRunResult::fallingPeakIsTheSmallest()
{
    RunSettings s = limits(-20, -10);
    s.edge = RunSettings::Edge::Falling;
    // On a falling edge the peak is the smallest value: -15 at frame 1, 13 ms in. The valley is
    // the largest, -4. -15 lies within -20..-10.
    const RunResult r = resultOf(runOf({-6, -15, -12, -4}), s);
    QCOMPARE(r.peak, -15.0f);
    QCOMPARE(r.valley, -4.0f);
    QCOMPARE(r.timeToPeakS, 0.013);
    QCOMPARE(r.verdict, RunResult::Verdict::Pass);
}

void TestRunResult::verdict_data()
{
    QTest::addColumn<float>("peak");
    QTest::addColumn<RunSettings>("settings");
    QTest::addColumn<RunResult::Verdict>("verdict");
    using V = RunResult::Verdict;
    // The rows show that both limits are inclusive and that a missing limit is not checked. No
    // limits at all gives None rather than Pass, and a NaN peak fails whenever a limit is set.
    QTest::newRow("no limits") << 5.0f << limits({}, {}) << V::None;
    QTest::newRow("inside") << 5.0f << limits(4, 6) << V::Pass;
    QTest::newRow("on the low limit") << 4.0f << limits(4, 6) << V::Pass;
    QTest::newRow("on the high limit") << 6.0f << limits(4, 6) << V::Pass;
    QTest::newRow("below") << 3.9f << limits(4, 6) << V::Fail;
    QTest::newRow("above") << 6.1f << limits(4, 6) << V::Fail;
    QTest::newRow("low only, above it") << 600.0f << limits(4, {}) << V::Pass;
    QTest::newRow("high only, above it") << 600.0f << limits({}, 6) << V::Fail;
    QTest::newRow("no peak with limits") << float(NAN) << limits(4, 6) << V::Fail;
}

void TestRunResult::verdict()
{
    QFETCH(float, peak);
    QFETCH(RunSettings, settings);
    QFETCH(RunResult::Verdict, verdict);
    QCOMPARE(verdictOf(peak, settings), verdict);
}

void TestRunResult::tally()
{
    RunTally tally;
    // An empty tally has no mean, so it reports NaN rather than 0.
    QVERIFY(std::isnan(tally.meanPeak()));
    const RunSettings s = limits(3, 5);
    // Under the limits 3..5, the peaks 2, 7 and 9 fail and the other five pass. The sum is 40, so
    // the mean is 5. The squared deviations sum to 9+1+1+1+0+0+4+16 = 32, and dividing by n-1 = 7
    // gives the expected deviation. With a single run that divisor is zero, hence the NaN.
    for (float peak : {2.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 7.0f, 9.0f}) {
        RunResult r;
        r.peak = peak;
        r.verdict = verdictOf(peak, s);
        tally.add(r);
        if (tally.count() == 1)
            QVERIFY(std::isnan(tally.peakDeviation()));
    }
    QCOMPARE(tally.count(), 8);
    QCOMPARE(tally.passed(), 5);
    QCOMPARE(tally.failed(), 3);
    QCOMPARE(tally.meanPeak(), 5.0);
    QVERIFY(std::fabs(tally.peakDeviation() - std::sqrt(32.0 / 7)) < 1e-12);
}

QTEST_GUILESS_MAIN(TestRunResult)
#include "tst_runresult.moc"
