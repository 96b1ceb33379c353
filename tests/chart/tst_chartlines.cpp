// The kept samples and what a chart line draws from them.
#include "chartline.h"
#include "chartplot.h"
#include "samplestore.h"

#include <QPaintEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace
{

// NaN samples are gaps: a span over one reports a gap, and a drawn line breaks there.
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::array<double, 5> values(double first, double others = 0)
{
    return {first, others, others, others, others};
}

// Samples at x = 0, 1, 2, ... with line 1 taking f(i).
template <typename F> void fill(SampleStore &store, qsizetype count, F f)
{
    // x equals the sample's index, so sample i lies at x = i.
    for (qsizetype i = 0; i < count; ++i)
        store.append(double(i), values(f(i)));
}

// The region of each paint event the widget gets.
class PaintSpy : public QObject
{
public:
    // Returning false lets each paint go ahead; only its region is recorded.
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

} // namespace

class TestChartLines : public QObject
{
    Q_OBJECT
private slots:
    void acrossBlocks();
    void bounds_data();
    void bounds();
    void span();
    void summariesMatchAScan_data();
    void summariesMatchAScan();
    void summariesTakeAFifthAtMost();
    void clearGivesMemoryBack();
    void fewSamplesDrawnOneByOne();
    void denseSamplesDrawnPerColumn();
    void gapsBreakTheLine();
    void keptPictureMatchesAFreshOne();
    void appendedSamplesRepaintTheirColumns_data();
    void appendedSamplesRepaintTheirColumns();
};

void TestChartLines::acrossBlocks()
{
    SampleStore store;
    // Two full blocks and three more samples; the checks read the first sample, both sides of the
    // first block edge, and the last sample.
    const qsizetype count = 2 * SampleStore::BlockSize + 3;
    for (qsizetype i = 0; i < count; ++i)
        store.append(i * 0.5, {double(i), -double(i), 0.25, 1e6, -3.5});
    QCOMPARE(store.size(), count);
    for (qsizetype i :
         {qsizetype(0), SampleStore::BlockSize - 1, SampleStore::BlockSize, count - 1}) {
        QCOMPARE(store.x(i), i * 0.5);
        // Values are kept as float, so they are compared as floats; the other values in the row
        // are all exact in float.
        QCOMPARE(store.value(0, i), float(i));
        QCOMPARE(store.value(1, i), -float(i));
        QCOMPARE(store.value(4, i), -3.5f);
    }
}

void TestChartLines::bounds_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");

    // x = 0, 0.5, 1, ... 9.5
    QTest::newRow("before all") << -1.0 << 0 << 0;
    QTest::newRow("on the first") << 0.0 << 0 << 1;
    QTest::newRow("between") << 2.2 << 5 << 5;
    QTest::newRow("on one") << 3.0 << 6 << 7;
    QTest::newRow("on the last") << 9.5 << 19 << 20;
    QTest::newRow("after all") << 12.0 << 20 << 20;
}

void TestChartLines::bounds()
{
    QFETCH(double, x);
    QFETCH(int, lower);
    QFETCH(int, upper);
    SampleStore store;
    for (int i = 0; i < 20; ++i)
        store.append(i * 0.5, values(i));
    QCOMPARE(int(store.lowerBound(x)), lower);
    QCOMPARE(int(store.upperBound(x)), upper);
}

void TestChartLines::span()
{
    SampleStore store;
    // The samples reach past the first block edge; the span must come within 0.01 of -100 and 100
    // and report no gap.
    fill(store, SampleStore::BlockSize + 10, [](qsizetype i) { return std::sin(i * 0.01) * 100; });
    const auto s = store.span(0, 0, store.size());
    QVERIFY(std::abs(s.low + 100) < 0.01 && std::abs(s.high - 100) < 0.01);
    QVERIFY(!s.gap);

    SampleStore broken;
    // Sample 4 is NaN. The span over all nine samples skips it (0 to 8) but reports a gap, while
    // 5..8 excludes it; the end is one past the last sample, as span(0, 0, 9) over nine samples
    // shows.
    fill(broken, 9, [](qsizetype i) { return i == 4 ? NaN : double(i); });
    const auto b = broken.span(0, 0, 9);
    QCOMPARE(b.low, 0.0f);
    QCOMPARE(b.high, 8.0f);
    QVERIFY(b.gap);
    QCOMPARE(broken.span(0, 5, 8).low, 5.0f);
    QVERIFY(!broken.span(0, 5, 8).gap);
}

void TestChartLines::summariesMatchAScan_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("gapShare"); // of the samples that are NaN

    const int blocks = int(SampleStore::BlockSize);
    // Each row pairs a fixed seed with a count, so any failure can be reproduced; the gap share is
    // the chance that a value becomes NaN.
    QTest::newRow("under one group") << 1u << 13 << 0.0;
    QTest::newRow("one block and a bit") << 2u << blocks + 37 << 0.0;
    QTest::newRow("five blocks, three levels above a block") << 3u << 5 * blocks + 999 << 0.0;
    QTest::newRow("with gaps") << 4u << 3 * blocks + 5 << 0.001;
    QTest::newRow("eight blocks exactly, gaps") << 5u << 8 * blocks << 0.0002;
}

// Random values with rare spikes, ranges with random ends and ones on the
// group edges: the summaries give what a scan of every value gives.
void TestChartLines::summariesMatchAScan()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(double, gapShare);
    QRandomGenerator random(seed);
    SampleStore store;
    for (int i = 0; i < count; ++i) {
        std::array<double, 5> v{};
        for (double &y : v) {
            // Values lie in [-100, 100), and one in a thousand is multiplied by 1000, so a summary
            // that misses a spike fails the comparison.
            y = random.bounded(200.0) - 100;
            if (random.bounded(1000) == 0)
                y *= 1000; // a spike
            if (random.generateDouble() < gapShare)
                y = NaN;
        }
        store.append(i * 0.0125, v);
    }

    // Compares the summary-based span with a scan of every value on one line; the failure message
    // names the range.
    auto check = [&](int line, qsizetype begin, qsizetype end) {
        const SampleStore::Span fast = store.span(line, begin, end);
        const SampleStore::Span all = store.scan(line, begin, end);
        const QByteArray where = QByteArray::number(begin) + ".." + QByteArray::number(end);
        QVERIFY2(fast.low == all.low && fast.high == all.high && fast.gap == all.gap,
                 where.constData());
    };
    const qsizetype n = store.size();
    // Range ends on and beside 16, 32, 256 and the block edges, plus both ends of the store.
    const qsizetype edges[] = {0,
                               1,
                               15,
                               16,
                               17,
                               31,
                               32,
                               33,
                               255,
                               256,
                               SampleStore::BlockSize - 1,
                               SampleStore::BlockSize,
                               SampleStore::BlockSize + 1,
                               2 * SampleStore::BlockSize,
                               4 * SampleStore::BlockSize - 16,
                               n - 1,
                               n};
    for (qsizetype a : edges) {
        for (qsizetype b : edges) {
            // Only ordered pairs that fit in the store are checked; the line is chosen from the
            // start index, so all five lines get ranges.
            if (a <= b && b <= n)
                check(int(a % 5), a, b);
        }
    }
    for (int round = 0; round < 3000; ++round) {
        // Both ends run from 0 to n and are swapped into order; equal ends test an empty range.
        qsizetype a = random.bounded(n + 1), b = random.bounded(n + 1);
        if (a > b)
            std::swap(a, b);
        check(round % 5, a, b);
    }
}

// Summary memory against the kept samples it summarises, full blocks only.
void TestChartLines::summariesTakeAFifthAtMost()
{
    SampleStore store;
    // Forty full blocks, so there is no partly filled block to skew the ratio.
    fill(store, 40 * SampleStore::BlockSize, [](qsizetype i) { return double(i % 7); });
    const qsizetype summaries = store.summaryBytes();
    QVERIFY(summaries > 0);
    // Summary memory may be at most a fifth of everything else allocated: with 1200 bytes in all,
    // 200 bytes of summaries passes, since 5 × 200 ≤ 1000.
    QVERIFY2(5 * summaries <= store.allocatedBytes() - summaries,
             qPrintable(QString("%1 of %2").arg(summaries).arg(store.allocatedBytes())));
}

void TestChartLines::clearGivesMemoryBack()
{
    SampleStore store;
    fill(store, 3 * SampleStore::BlockSize, [](qsizetype i) { return double(i); });
    // After clear nothing may stay allocated, and the store must still accept samples.
    store.clear();
    QCOMPARE(store.size(), 0);
    QCOMPARE(store.allocatedBytes(), 0);
    store.append(0, values(1));
    QCOMPARE(store.value(0, 0), 1.0f);
}

void TestChartLines::fewSamplesDrawnOneByOne()
{
    ChartPlot plot;
    plot.resize(652, 348);
    plot.replot(); // lays the axes out
    for (int i = 0; i <= 10; ++i)
        plot.appendSample(i, values(i * 10));
    // Samples 0..10 carry y = 10x. The range 2..6 draws samples 2 to 6 plus samples 1 and 7 beyond
    // the edges, seven points, and point k is sample 1 + k.
    plot.setTimeRange({2, 6});
    plot.setValueRange({0, 100});

    const QVector<QPointF> points = plot.line(0)->linePoints();
    QCOMPARE(points.size(), 7); // 2..6 and one beyond each edge
    for (int k = 0; k < points.size(); ++k) {
        QCOMPARE(points[k].x(), plot.xAxis->coordToPixel(1 + k));
        QCOMPARE(points[k].y(), plot.yAxis->coordToPixel((1 + k) * 10));
    }
}

// Far more samples than pixel columns: at most two points a column, and
// together they reach every column's lowest and highest value.
void TestChartLines::denseSamplesDrawnPerColumn()
{
    ChartPlot plot;
    plot.resize(652, 348);
    plot.replot();
    const int count = 100000;
    // 100000 samples 0.01 s apart over 1000 s: even ones at -50, odd ones from 50 upward, far more
    // than there are pixel columns.
    for (int i = 0; i < count; ++i)
        plot.appendSample(i * 0.01, values(i % 2 ? 50 + i * 0.0001 : -50));
    plot.setTimeRange({0, count * 0.01});
    plot.setValueRange({-60, 70});

    const QVector<QPointF> points = plot.line(0)->linePoints();
    const int columns = plot.axisRect()->width();
    // At most two points a column, with room for the columns just outside each edge; at least one
    // point a column.
    QVERIFY(points.size() <= 2 * (columns + 2));
    QVERIFY(points.size() >= columns);
    double top = 1e9, bottom = -1e9;
    for (const QPointF &p : points) {
        QVERIFY(!std::isnan(p.y()));
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // The lowest value is -50. The highest is the last odd sample, 50 + 99999 × 0.0001, compared
    // as the float the store keeps.
    QCOMPARE(bottom, plot.yAxis->coordToPixel(-50));
    QVERIFY(std::abs(top - plot.yAxis->coordToPixel(float(50 + (count - 1) * 0.0001))) < 1e-6);
}

void TestChartLines::gapsBreakTheLine()
{
    ChartPlot plot;
    plot.resize(652, 348);
    plot.replot();
    // Sample 5 is NaN, so the ten points carry a NaN y at index 5 and the line is drawn in two
    // pieces.
    for (int i = 0; i < 10; ++i)
        plot.appendSample(i, values(i == 5 ? NaN : i));
    plot.setTimeRange({0, 9});
    QVector<QPointF> points = plot.line(0)->linePoints();
    QCOMPARE(points.size(), 10);
    QVERIFY(std::isnan(points[5].y()));
    QVERIFY(!std::isnan(points[4].y()) && !std::isnan(points[6].y()));

    ChartPlot dense;
    dense.resize(652, 348);
    dense.replot();
    // Ten thousand NaN samples in a row span many columns, yet they must produce a single NaN
    // point, one break in the line.
    for (int i = 0; i < 50000; ++i)
        dense.appendSample(i, values(i >= 20000 && i < 30000 ? NaN : 1));
    dense.setTimeRange({0, 50000});
    points = dense.line(0)->linePoints();
    const auto gaps = std::count_if(points.begin(), points.end(),
                                    [](const QPointF &p) { return std::isnan(p.y()); });
    QCOMPARE(gaps, 1);
}

// On screen a dense line is kept as a picture and only its newest columns
// are drawn again: after samples with new extremes, new columns, gaps, and
// a window sliding by part of a column and by whole columns, the chart
// looks exactly as when drawn afresh.
void TestChartLines::keptPictureMatchesAFreshOne()
{
    ChartPlot plot;
    plot.resize(652, 348);
    // All five lines are visible, so every line's kept picture is checked.
    for (int k = 0; k < 5; ++k)
        plot.setLineVisible(k, true);
    plot.show();
    // Grabs show real pixels only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QRandomGenerator random(57);
    double x = 0;
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i, x += 0.0125) {
            std::array<double, 5> v{};
            for (double &y : v)
                y = random.bounded(100.0) + (random.bounded(500) == 0 ? 400 : 0);
            if (random.bounded(3000) == 0)
                v[0] = NaN;
            plot.appendSample(x, v);
        }
    };
    // Draws with the kept pictures, drops the pictures, draws afresh, and requires identical
    // images.
    auto compare = [&](const char *step) {
        plot.replot(QCustomPlot::rpImmediateRefresh);
        const QImage kept = plot.grab().toImage();
        for (int k = 0; k < 5; ++k)
            plot.line(k)->forgetPicture();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY2(plot.grab().toImage() == kept, step);
    };
    // -10..600 keeps the spikes, up to 500, inside the plot.
    plot.setValueRange({-10, 600});
    plot.setTimeRange({0, 100});
    // 4000 samples reach 50 s, half the 100 s window, so this phase only fills it.
    add(4000);
    compare("filling");
    for (int round = 0; round < 30; ++round) {
        add(1 + random.bounded(40));
        plot.replot(QCustomPlot::rpImmediateRefresh); // kept, then brought up to date
        add(1 + random.bounded(40));
        compare("samples added");
    }
    // Brings the total to 8000 samples, 100 s, the end of the window; from then on each round
    // moves the window to end at the newest sample.
    add(8000 - int(x / 0.0125)); // past the window: it slides
    for (int round = 0; round < 30; ++round) {
        add(1 + random.bounded(20));
        // Sliding before a replot and again before the comparison makes the kept picture meet both
        // moves of part of a column and moves of whole columns.
        plot.setTimeRange({x - 100, x});
        plot.replot(QCustomPlot::rpImmediateRefresh);
        add(1 + random.bounded(20));
        plot.setTimeRange({x - 100, x});
        compare("sliding");
    }
}

void TestChartLines::appendedSamplesRepaintTheirColumns_data()
{
    QTest::addColumn<double>("step");   // s between samples
    QTest::addColumn<double>("window"); // s
    QTest::addColumn<int>("first");     // samples before the rounds
    QTest::addColumn<bool>("sliding");

    // A 0.5 s step over 1000 s gives fewer samples than columns; a 0.0125 s step over 100 s gives
    // many per column; 9000 such samples reach 112.5 s, past the window, so it slides.
    QTest::newRow("a point per sample, filling") << 0.5 << 1000.0 << 200 << false;
    QTest::newRow("a span per column, filling") << 0.0125 << 100.0 << 4000 << false;
    QTest::newRow("a span per column, sliding") << 0.0125 << 100.0 << 9000 << true;
}

// After samples were only appended, a replot draws their columns into the
// plot's kept picture and repaints just those: the chart then looks
// exactly as when drawn afresh, a replot without new samples paints
// nothing, and a window that slid a whole column is replotted whole.
void TestChartLines::appendedSamplesRepaintTheirColumns()
{
    QFETCH(double, step);
    QFETCH(double, window);
    QFETCH(int, first);
    QFETCH(bool, sliding);

    ChartPlot plot;
    plot.resize(652, 348);
    for (int k = 0; k < 5; ++k)
        plot.setLineVisible(k, true);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
    QRandomGenerator random(33);
    double x = 0;
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i, x += step) {
            std::array<double, 5> v{};
            for (double &y : v)
                y = random.bounded(100.0) + (random.bounded(500) == 0 ? 400 : 0);
            if (random.bounded(300) == 0)
                v[0] = NaN;
            plot.appendSample(x, v);
        }
        if (sliding)
            plot.setTimeRange({x - window, x});
    };
    // One column spans window / width seconds. Example: 100 s over 500 px is 0.2 s, so a window
    // starting at 12.5 s gives ceil(62.5) = 63.
    auto column = [&] { // where the window's first whole pixel column starts
        const double width = window / plot.axisRect()->width();
        return qint64(std::ceil(plot.timeRange().lower / width));
    };
    if (sliding) {
        // Its ticks stay where the last whole replot put them until the
        // window slides a column; the lines are compared.
        plot.xAxis->setTicks(false);
        plot.xAxis->setTickLabels(false);
        plot.xAxis->grid()->setVisible(false);
    }
    plot.setValueRange({-10, 600});
    plot.setTimeRange({0, window});
    add(first);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    // Installed after the first full replot, so only the later paints are recorded.
    PaintSpy paints(&plot);
    const QRect area = plot.axisRect()->rect();
    int partial = 0;
    for (int round = 0; round < 40; ++round) {
        // If the first whole column is unchanged after the new samples, the window did not move a
        // full column and the repaint must be partial; while filling, the window never moves.
        const qint64 before = column();
        add(1 + random.bounded(sliding ? 4 : 12));
        paints.regions.clear();
        const int replotsBefore = int(replots.size());
        plot.replotAppended();
        // replotAppended must emit afterReplot exactly once.
        QCOMPARE(replots.size(), replotsBefore + 1);
        // Painting is queued, so the check waits for the first paint event.
        QTRY_VERIFY(!paints.regions.isEmpty());
        const QRect painted = paints.regions.constFirst().boundingRect();
        if (column() == before) {
            // The painted area must lie in the axis rect, except that it may reach one pixel above
            // it, since the top row is dropped before the check; it must be narrower than 40
            // pixels.
            QVERIFY2(area.contains(painted.adjusted(0, 1, 0, 0)),
                     qPrintable(QString::number(round)));
            QVERIFY2(painted.width() < 40, qPrintable(QString::number(painted.width())));
            ++partial;
        } else {
            // Once the window has moved a whole column, the entire widget is repainted.
            QCOMPARE(painted, plot.rect());
        }
        const QImage kept = plot.grab().toImage();
        for (int k = 0; k < 5; ++k)
            plot.line(k)->forgetPicture();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY2(plot.grab().toImage() == kept, qPrintable(QString::number(round)));

        // Nothing new: nothing painted.
        paints.regions.clear();
        plot.replotAppended();
        // Delivers any queued paint, so an unwanted repaint would be recorded.
        QCoreApplication::processEvents();
        QVERIFY(paints.regions.isEmpty());
    }
    // At least one round must have taken the partial path.
    QVERIFY(partial > 0);
}

QTEST_MAIN(TestChartLines)
#include "tst_chartlines.moc"
