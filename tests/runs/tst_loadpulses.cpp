// The simulated module's load pulse: its shape and --simulate-pulses.
#include "loadpulses.h"

#include <QTest>

class TestLoadPulses : public QObject
{
    Q_OBJECT
private slots:
    void shape_data();
    void shape();
    void parsed();
    void refused_data();
    void refused();
};

void TestLoadPulses::shape_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<float>("load");
    // Peak 100 over a base of 10, width 1, ramps 0.25, period 4.
    QTest::newRow("start") << 0.0 << 10.0f;
    // Halfway up the ramp the load is 10 + (100 − 10) / 2 = 55.
    QTest::newRow("half up the ramp") << 0.125 << 55.0f;
    QTest::newRow("top") << 0.5 << 100.0f;
    QTest::newRow("half down") << 0.875 << 55.0f;
    QTest::newRow("after the pulse") << 2.0 << 10.0f;
    // With a period of 4, 4.5 falls at the same point of the pulse as 0.5.
    QTest::newRow("next period's top") << 4.5 << 100.0f;
}

void TestLoadPulses::shape()
{
    QFETCH(double, seconds);
    QFETCH(float, load);
    LoadPulses p;
    p.peakN = 100;
    p.baseN = 10;
    p.widthS = 1;
    p.rampS = 0.25;
    p.periodS = 4;
    QCOMPARE(p.loadAt(seconds), load);
}

void TestLoadPulses::parsed()
{
    // The parts are input, peak, width, period and noise, with an optional "sensor" prefix.
    const std::optional<LoadPulses> p = LoadPulses::parse(QStringLiteral("sensor3:600:1.5:4:2"));
    QVERIFY(p);
    QCOMPARE(p->input, 3);
    QCOMPARE(p->peakN, 600.0f);
    QCOMPARE(p->widthS, 1.5);
    // No ramp is given, so it comes from the width: 1.5 / 4 = 0.375.
    QCOMPARE(p->rampS, 0.375);
    QCOMPARE(p->periodS, 4.0);
    QCOMPARE(p->noiseN, 2.0f);
    // The noise part may be left out, and the input may be a bare number.
    QVERIFY(LoadPulses::parse(QStringLiteral("1:600:1:3")));
}

void TestLoadPulses::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("sensor 5") << "5:600:1:4";
    QTest::newRow("three parts") << "1:600:1";
    // The width must be above 0 and below the period, so a width equal to the period is refused.
    QTest::newRow("width 0") << "1:600:0:4";
    QTest::newRow("width past the period") << "1:600:4:4";
    // The noise may be 0 or more, never negative.
    QTest::newRow("negative noise") << "1:600:1:4:-1";
    QTest::newRow("not a number") << "1:lots:1:4";
}

void TestLoadPulses::refused()
{
    QFETCH(QString, text);
    QVERIFY(!LoadPulses::parse(text));
}

QTEST_GUILESS_MAIN(TestLoadPulses)
#include "tst_loadpulses.moc"
