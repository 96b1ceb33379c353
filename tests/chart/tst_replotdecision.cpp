// When the chart needs a replot: a table of what changed since the last one.
#include "replotdecision.h"

#include <QTest>

#include <limits>

namespace
{

// A quiet NaN stands for a gap in a line; the "a gap" row below expects it to make a replot due.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// 600 pixel columns over a minute: a column is 0.1 s; 280 pixel rows over
// 12 units. Line 1 shown, line 2 hidden.
ChartView minute()
{
    ChartView v;
    v.time = {0, 60};
    v.value = {-1, 11};
    v.width = 600;
    v.height = 280;
    // Each column is 60 / 600 = 0.1 s wide and each pixel row 12 / 280 ≈ 0.043 units high. Only
    // the first line counts toward extremes, so the second line's values are ignored until it is
    // shown.
    v.shown = {true, false, false, false, false};
    return v;
}

// Values for the first and second line; every other line gets 0.
std::array<double, ChartLineCount> lines(double first, double second = 0)
{
    return {first, second, 0, 0, 0};
}

} // namespace

// Needed so ChartView can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ChartView)

class TestReplotDecision : public QObject
{
    Q_OBJECT
private slots:
    void decision_data();
    void decision();
    void firstTimeAndMarkedChanges();
};

// Each row adds one sample to a chart just drawn from two samples, then asks whether a replot is
// due and whether it would only add sample columns.
void TestReplotDecision::decision_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("first");  // shown line
    QTest::addColumn<double>("second"); // hidden line
    QTest::addColumn<ChartView>("view");
    QTest::addColumn<bool>("due");
    // Samples the only change: a replot may add their columns to what is shown.
    QTest::addColumn<bool>("samplesOnly");

    // Drawn: samples at 10.02 (0, 0) and 10.03 (10, 5) in the column [10.0, 10.1).
    const ChartView same = minute();
    QTest::newRow("same column, inside its extremes")
        << 10.05 << 5.0 << 2.0 << same << false << true;
    QTest::newRow("same column, on an extreme") << 10.05 << 10.0 << 2.0 << same << false << true;
    QTest::newRow("same column, new highest") << 10.05 << 10.5 << 2.0 << same << true << true;
    // Worked in pixel rows: 10 sits at (10 + 1) / 12 × 280 ≈ 256.7 and 10.01 at ≈ 256.9, the same
    // row, so nothing visible changes. 10.5 lands at ≈ 268.3, which is why the row above is due.
    QTest::newRow("same column, new highest in its pixel row")
        << 10.05 << 10.01 << 2.0 << same << false << true;
    // 0 sits at ≈ 23.3 pixel rows and -0.5 at ≈ 11.7, so the lowest point moves down a row.
    QTest::newRow("same column, new lowest") << 10.05 << -0.5 << 2.0 << same << true << true;
    QTest::newRow("same column, hidden line's new extreme")
        << 10.05 << 5.0 << 99.0 << same << false << true;
    QTest::newRow("same column, a gap") << 10.05 << NaN << 2.0 << same << true << true;
    // 10.15 falls in the next column, [10.1, 10.2), which has not been drawn yet.
    QTest::newRow("new column") << 10.15 << 5.0 << 2.0 << same << true << true;

    ChartView slid = minute();
    // A shift of 0.05 s is half a column, so no drawn column moves and the sample stays inside its
    // extremes.
    slid.time = {0.05, 60.05};
    QTest::newRow("time axis slid under a column") << 10.05 << 5.0 << 2.0 << slid << false << true;
    // A shift of 0.15 s is more than one column, so every drawn column moves and the plot cannot
    // just be extended.
    slid.time = {0.15, 60.15};
    QTest::newRow("time axis slid a column") << 10.05 << 5.0 << 2.0 << slid << true << false;
    ChartView longer = minute();
    // Lengthening the window by 0.01 s changes the column width to 60.01 / 600 s, so the old
    // columns no longer line up.
    longer.time = {0, 60.01};
    QTest::newRow("longer window") << 10.05 << 5.0 << 2.0 << longer << true << false;
    ChartView values = minute();
    values.value = {-1, 12};
    QTest::newRow("value axis") << 10.05 << 5.0 << 2.0 << values << true << false;
    ChartView size = minute();
    size.height = 300;
    QTest::newRow("size") << 10.05 << 5.0 << 2.0 << size << true << false;
    ChartView shown = minute();
    shown.shown[1] = true;
    QTest::newRow("a line shown") << 10.05 << 5.0 << 2.0 << shown << true << false;
    // Once the second line is shown, its value of 99 is drawn as well, but the shown-set change
    // alone already rules out an add-only replot.
    QTest::newRow("a line shown, its new extreme")
        << 10.05 << 5.0 << 99.0 << shown << true << false;
}

void TestReplotDecision::decision()
{
    QFETCH(double, x);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(ChartView, view);

    ReplotDecision decision;
    // Both setup samples are added with the drawn view itself, so only the row's sample and view
    // can differ from what was drawn.
    decision.sampleAdded(10.02, lines(0, 0), minute());
    decision.sampleAdded(10.03, lines(10, 5), minute());
    // Nothing has been drawn yet, so the first samples make a replot due.
    QVERIFY(decision.isDue(minute()));
    decision.drawn(minute());
    QVERIFY(!decision.isDue(minute()));

    // The row's view is passed both when adding the sample and when asking, so a changed view is
    // seen as a change since drawn(minute()).
    decision.sampleAdded(x, lines(first, second), view);
    QTEST(decision.isDue(view), "due");
    QTEST(decision.onlySamplesAdded(view), "samplesOnly");
}

void TestReplotDecision::firstTimeAndMarkedChanges()
{
    ReplotDecision decision;
    QVERIFY(decision.isDue(minute())); // never drawn
    // With no plot yet there is nothing to add columns to.
    QVERIFY(!decision.onlySamplesAdded(minute()));
    decision.drawn(minute());
    QVERIFY(!decision.isDue(minute()));
    decision.markChanged(); // legend texts, points cleared
    QVERIFY(decision.isDue(minute()));
    QVERIFY(!decision.onlySamplesAdded(minute()));
    decision.drawn(minute());
    // After drawn(), the answer is true even though no sample has been added since.
    QVERIFY(decision.onlySamplesAdded(minute()));
    decision.sampleAdded(0, lines(1), minute()); // the first column after a reset
    QVERIFY(decision.isDue(minute()));

    ChartView unlaid = minute();
    unlaid.width = 0; // not laid out yet: always drawn
    // With a zero width, a replot is due on any sample and is never treated as add-only, even
    // right after drawing.
    decision.drawn(unlaid);
    decision.sampleAdded(0.01, lines(1), unlaid);
    QVERIFY(decision.isDue(unlaid));
    QVERIFY(!decision.onlySamplesAdded(unlaid));
}

QTEST_MAIN(TestReplotDecision)
#include "tst_replotdecision.moc"
