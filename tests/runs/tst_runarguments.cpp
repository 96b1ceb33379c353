// The test runs' command-line texts into settings, and what is refused.
#include "runarguments.h"

#include <QTest>

// This lets RunArguments travel as a QTest data column.
Q_DECLARE_METATYPE(RunArguments)

namespace
{

// Only the trigger is set, so every other option keeps its default and a row can show one wrong
// part.
RunArguments trigger(const char *text)
{
    RunArguments a;
    a.trigger = QString::fromLatin1(text);
    return a;
}

} // namespace

class TestRunArguments : public QObject
{
    Q_OBJECT
private slots:
    void accepted();
    void refused_data();
    void refused();
};

void TestRunArguments::accepted()
{
    RunArguments a;
    // The channel and edge names are matched regardless of case, and the level may be negative.
    a.trigger = QStringLiteral("Sensor2:FALLING:-12.5");
    a.hysteresis = QStringLiteral("0.5");
    a.pre = QStringLiteral("2");
    a.post = QStringLiteral("0");
    a.end = QStringLiteral("drop:30");
    a.minLength = QStringLiteral("0.1");
    a.maxLength = QStringLiteral("20");
    a.limits = QStringLiteral("-20:");
    const ParsedRunArguments p = parseRunArguments(a);
    QVERIFY2(p.problem.isEmpty(), qPrintable(p.problem));
    QCOMPARE(p.settings.channel, 2);
    QCOMPARE(p.settings.edge, RunSettings::Edge::Falling);
    QCOMPARE(p.settings.level, -12.5);
    QCOMPARE(p.settings.hysteresis, 0.5);
    // Seconds turn into frames at 80 a second: 2 s gives 160, 0.1 s gives 8 and 20 s gives 1600.
    QCOMPARE(p.settings.preFrames(), 160);
    QCOMPARE(p.settings.postFrames(), 0);
    QCOMPARE(p.settings.end, RunSettings::End::Drop);
    QCOMPARE(p.settings.dropPercent, 30.0);
    QCOMPARE(p.settings.minFrames(), 8);
    QCOMPARE(p.settings.maxFrames(), 1600);
    // "-20:" sets only the low limit and leaves the high one empty.
    QCOMPARE(p.settings.lowLimit, std::optional<double>(-20));
    QVERIFY(!p.settings.highLimit);

    // "sum" is channel 0, and with no --end given the run ends on the level.
    const ParsedRunArguments plain = parseRunArguments(trigger("sum:rising:500"));
    QVERIFY(plain.problem.isEmpty());
    QCOMPARE(plain.settings.channel, 0);
    QCOMPARE(plain.settings.end, RunSettings::End::Level);
    QVERIFY(!plain.settings.hasLimits());
}

void TestRunArguments::refused_data()
{
    QTest::addColumn<RunArguments>("arguments");
    QTest::addColumn<QString>("problem");
    // Each row starts from a valid trigger and changes one field through a lambda with no capture.
    auto with = [](void (*change)(RunArguments &)) {
        RunArguments a = trigger("sum:rising:500");
        change(a);
        return a;
    };
    QTest::newRow("two parts") << trigger("sum:500") << "--trigger";
    QTest::newRow("no such channel") << trigger("sensor5:rising:500") << "no channel";
    QTest::newRow("no edge") << trigger("sum:up:500") << "neither rising";
    // The letters O in "5OO" make the level unreadable.
    QTest::newRow("level") << trigger("sum:rising:5OO") << "level";
    QTest::newRow("level nan") << trigger("sum:rising:nan") << "level";
    QTest::newRow("negative hysteresis")
        << with([](RunArguments &a) { a.hysteresis = "-1"; }) << "hysteresis";
    // The pre window must lie from 0 to 10 s.
    QTest::newRow("pre past 10 s") << with([](RunArguments &a) { a.pre = "10.5"; }) << "0 to 10";
    QTest::newRow("post text") << with([](RunArguments &a) { a.post = "1s"; }) << "--post";
    QTest::newRow("end unknown") << with([](RunArguments &a) { a.end = "break"; }) << "--end";
    // "drop" needs a percentage after a colon.
    QTest::newRow("drop without a percentage")
        << with([](RunArguments &a) { a.end = "drop"; }) << "--end";
    QTest::newRow("drop past 100") << with([](RunArguments &a) { a.end = "drop:150"; }) << "drop";
    QTest::newRow("time 0") << with([](RunArguments &a) { a.end = "time:0"; }) << "run time";
    QTest::newRow("min above max") << with([](RunArguments &a) {
        a.minLength = "5";
        a.maxLength = "2";
    }) << "minimum";
    QTest::newRow("max too long") << with([](RunArguments &a) { a.maxLength = "99999"; })
                                  << "maximum";
    QTest::newRow("limits one part") << with([](RunArguments &a) { a.limits = "5"; }) << "LOW:HIGH";
    // A lone ":" is refused, unlike "-20:", because it sets neither limit.
    QTest::newRow("limits empty") << with([](RunArguments &a) { a.limits = ":"; }) << "LOW:HIGH";
    QTest::newRow("limits crossed")
        << with([](RunArguments &a) { a.limits = "9:1"; }) << "low limit is above";
}

void TestRunArguments::refused()
{
    QFETCH(RunArguments, arguments);
    QFETCH(QString, problem);
    const ParsedRunArguments p = parseRunArguments(arguments);
    // The problem text only has to contain the row's fragment, so the rest of the message may
    // change freely.
    QVERIFY2(p.problem.contains(problem), qPrintable(p.problem));
}

QTEST_GUILESS_MAIN(TestRunArguments)
#include "tst_runarguments.moc"
