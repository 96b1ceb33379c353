// A run's result as JSON, and its place in the publishing queue beside the records.
#include "recordmessage.h"
#include "runresultmessage.h"

#include <QTest>

class TestRunResultMessage : public QObject
{
    Q_OBJECT
private slots:
    void message();
    void queueEntry();
};

void TestRunResultMessage::message()
{
    RunResult r;
    r.number = 3;
    r.start = QDateTime::fromMSecsSinceEpoch(1'765'618'415'546, Qt::UTC);
    r.durationS = 0.768;
    r.peak = 603.75f;
    r.timeToPeakS = 0.127;
    r.valley = 253.2f;
    r.mean = 541.04;
    r.endValue = 253.2f;
    r.verdict = RunResult::Verdict::Pass;
    r.preCount = 40;
    r.runCount = 60;
    r.postCount = 10;
    RunSettings s;
    s.channel = 1;
    QCOMPARE(runResultMessage(r, s, 1),
             QByteArray("{\"run\":3,\"start\":\"2025-12-13T09:33:35.546Z\",\"duration\":0.768,"
                        "\"peak\":603.8,\"timeToPeak\":0.127,\"valley\":253.2,\"mean\":541.0,"
                        "\"end\":253.2,\"verdict\":\"pass\",\"endedBy\":\"level\","
                        "\"channel\":\"sensor1\",\"preFrames\":40,\"runFrames\":60,"
                        "\"postFrames\":10}"));
    r.verdict = RunResult::Verdict::None;
    r.valley = NAN;
    const QByteArray noLimits = runResultMessage(r, s, 1);
    QVERIFY(noLimits.contains("\"verdict\":null"));
    QVERIFY(noLimits.contains("\"valley\":null"));
}

// A record's entry stays its JSON as it stands (queues of older runs read
// as they did); a result's comes back whole and only as a result.
void TestRunResultMessage::queueEntry()
{
    const QByteArray record = "{\"number\":1}";
    QVERIFY(!resultFromQueueEntry(record));
    const QByteArray result = "{\"run\":1}";
    QCOMPARE(resultFromQueueEntry(resultQueueEntry(result)), std::optional(result));
}

QTEST_GUILESS_MAIN(TestRunResultMessage)
#include "tst_runresultmessage.moc"
