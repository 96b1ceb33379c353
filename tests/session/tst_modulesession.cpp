// The session as the only door: every write ends in one writeFinished(),
// and what the live values need comes from the module's reports alone.
#include "protocolcodes.h"
#include "simrig.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace
{

struct Finished {
    quint8 code;
    WriteOutcome outcome;
    const QObject *requester;
};

// A rig over one simulated module, started and idle, whose writeFinished()
// signals are kept.
struct SessionRig {
    SimRig sim;
    std::shared_ptr<SimulatedModule> module = std::make_shared<SimulatedModule>();
    QList<Finished> finished;

    SessionRig()
    {
        sim.backend.add(module);
        sim.start();
        QObject::connect(sim.session.get(), &ModuleSession::writeFinished,
                         [this](quint8 code, WriteOutcome outcome, const QObject *requester) {
                             finished << Finished{code, outcome, requester};
                         });
    }
};

} // namespace

using Trouble = std::function<void(SessionRig &)>;
Q_DECLARE_METATYPE(Trouble)

class TestModuleSession : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void aWriteEndsOnce_data();
    void aWriteEndsOnce();
    void analogScaleFollowsTheModuleWithoutAPage();
    void framesCarryTheirValues();
};

void TestModuleSession::aWriteEndsOnce_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::newRow("answered") << Trouble([](SessionRig &) {}) << WriteOutcome::Acknowledged;
    QTest::newRow("no answer by the deadline") << Trouble([](SessionRig &rig) {
        rig.module->withholdAnswersTo(Code::WriteSensorSettings);
    }) << WriteOutcome::NotAnswered;
    QTest::newRow("unplugged before the answer")
        << Trouble([](SessionRig &rig) { rig.module->setWriteStall(SimDevice::HoldWrites); })
        << WriteOutcome::ConnectionLost;
}

// Whoever asked is told, once, however the write ended; the pages and the
// calibration window tell their own apart by it.
void TestModuleSession::aWriteEndsOnce()
{
    QFETCH(Trouble, trouble);
    QFETCH(WriteOutcome, outcome);
    SessionRig rig;
    QVERIFY(rig.sim.waitForStartUp(*rig.module));
    trouble(rig);
    QObject requester;
    rig.sim.session->writeSettings(*rig.sim.session->reportedSensorSettings(), &requester);
    rig.sim.session->sendCommand(Code::ResetMinMax); // a command of nobody's in between
    if (outcome == WriteOutcome::ConnectionLost) {
        QTRY_VERIFY(rig.module->stalledWrites() > 0);
        rig.sim.backend.unplug(rig.module->info().path);
    }
    QTRY_VERIFY(std::any_of(rig.finished.begin(), rig.finished.end(),
                            [](const Finished &f) { return f.code == Code::WriteSensorSettings; }));
    QTest::qWait(DeviceProtocol::AnswerDeadlineMs + 200); // nothing more comes of it
    int writes = 0;
    for (const Finished &f : std::as_const(rig.finished)) {
        if (f.code != Code::WriteSensorSettings)
            continue;
        ++writes;
        QCOMPARE(f.outcome, outcome);
        QCOMPARE(f.requester, &requester);
    }
    QCOMPARE(writes, 1);
}

// --publish and any other front end without the input/output page get the
// analog output's unit and scale: from the report, then from an
// acknowledged write.
void TestModuleSession::analogScaleFollowsTheModuleWithoutAPage()
{
    SessionRig rig;
    QVERIFY(rig.sim.waitForStartUp(*rig.module));
    const DisplayState &display = rig.sim.session->display();
    QCOMPARE(rig.module->ioSettings().analogMode, quint8(0));
    QCOMPARE(display.AnalogUnitSuffix, QString(" V"));
    QCOMPARE(display.AnalogFullScale, 10.0f);

    OtherSettings current = *rig.sim.session->reportedIoSettings();
    current.analogMode = 2;
    QSignalSpy finished(rig.sim.session.get(), &ModuleSession::writeFinished);
    rig.sim.session->writeSettings(current);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished[0][1].value<WriteOutcome>(), WriteOutcome::Acknowledged);
    QCOMPARE(display.AnalogUnitSuffix, QString(" mA"));
    QCOMPARE(display.AnalogFullScale, 20.0f);
}

void TestModuleSession::framesCarryTheirValues()
{
    SessionRig rig;
    LiveValues fixed;
    fixed.Sum = 123.5f;
    fixed.Input3 = -7.25f;
    rig.module->setFixedFrame(fixed);
    QSignalSpy frames(rig.sim.session.get(), &ModuleSession::frame);
    QVERIFY(frames.wait(5000));
    const LiveValues carried = frames.last()[0].value<LiveValues>();
    QCOMPARE(carried.Sum, 123.5f);
    QCOMPARE(carried.Input3, -7.25f);
    QCOMPARE(rig.sim.session->liveValues().Sum, 123.5f);
}

QTEST_MAIN(TestModuleSession)
#include "tst_modulesession.moc"
