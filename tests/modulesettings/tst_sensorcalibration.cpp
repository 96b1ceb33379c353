// Sensor calibration with a known load against the simulated module, whose
// reading follows the rated output set: after the write the live value
// equals the load. Every refusal writes nothing.
#include "configrig.h"
#include "livedisplay.h"
#include "reportedsettings.h"
#include "sensorcalibration.h"
#include "sensorcalibrationwindow.h"

#include <QLabel>

#include <cmath>
#include <limits>

// The tests that talk to a module each build their own CalibrationRig, so every test starts with a
// fresh simulated module, session and calibration window; proposal() runs the pure proposal
// function only.
class TestSensorCalibration : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and data row, so numbers in the window use the Polish comma,
    // e.g. a rated output of 1.987 shows as "1,9870".
    void init() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    void proposal_data();
    void proposal();
    void liveValueEqualsTheKnownLoadAfterTheWrite();
    void moduleVanishingBeforeTheAcknowledgementIsTold();
    void writeNotAcknowledgedIsTold();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
};

namespace
{

// Adds to ConfigRig a ReportedSettings view and the calibration window, both bound to the same
// simulated session, and answers every dialog through the responder set in the constructor, so no
// test blocks on a message box.
struct CalibrationRig : ConfigRig {
    ReportedSettings reported{*sim.session};
    SensorCalibrationWindow window{*sim.session};
    // Returned to any message that offers Yes; left at Yes, the write's confirmation question is
    // accepted and the write goes ahead.
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    CalibrationRig()
    {
        // Records each message for later checks; a message offering Yes gets answer, and anything
        // else is closed with Ok.
        Dialogs::setMessageResponder([this](const Dialogs::Message &m) {
            messages << m;
            return m.buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
        });
        // Two decimal places on the session; the final reading check after a write uses 0.005,
        // half of that shown step.
        sim.session->setDecimalPlaces(2);
    }

    template <typename T> T *control(const char *name) { return find<T>(&window, name); }

    // Frames carry the load on `input` (1..4) once they show `value`.
    bool readingSettles(int input, float value, float tolerance = 0.01f)
    {
        // Polls the input's live value for up to 5000 ms and returns false on timeout instead of
        // failing, so callers decide with QVERIFY.
        return QTest::qWaitFor(
            [&] { return std::abs(sim.protocol->liveValues().input(input) - value) <= tolerance; },
            5000);
    }

    // Started, 300 N on sensor 1, the window open with that known load:
    // what a write of its rated output needs.
    bool readyToWrite()
    {
        if (!waitForStartUp())
            return false;
        module->setLoad(1, 300.0f);
        // The simulated reading scales the load by the sensor's true rated output over the
        // configured 2.0 mV/V, so the wait targets 300 × trueRatedOutput(1) / 2 rather than 300
        // itself.
        if (!readingSettles(1, 300.0f * SimulatedModule::trueRatedOutput(1) / 2.0f))
            return false;
        window.showOrRaise();
        control<QLineEdit>("Edit_KnownLoad")->setText("300");
        return true;
    }

    bool acknowledged(quint8 code)
    {
        // Both waits must succeed: first the rig must have recorded a command with this code as
        // sent, then the module's answer to it must arrive.
        return QTest::qWaitFor([&] { return !sent(code).isEmpty(); }, 5000) && waitForAnswer();
    }
};

} // namespace

// Every row passes a current rated output of 2.0; a good row expects 2.0 × reading / known, e.g.
// 2.0 × 503.125 / 500 = 2.0125, and active is the index of the active-inputs choice.
void TestSensorCalibration::proposal_data()
{
    using P = RatedOutputProposal::Problem;
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("active");
    QTest::addColumn<float>("reading");
    QTest::addColumn<float>("known");
    QTest::addColumn<int>("problem");
    QTest::addColumn<float>("proposed");
    QTest::newRow("reads high") << 1 << 0 << 503.125f << 500.0f << int(P::None) << 2.0125f;
    // Both negative: 2.0 × −99 / −100 = 1.98, so matching signs are accepted either way.
    QTest::newRow("negative both") << 2 << 1 << -99.0f << -100.0f << int(P::None) << 1.98f;
    // Index 1 covers inputs 1 and 2, so input 3 is refused even though reading and load agree.
    QTest::newRow("inactive") << 3 << 1 << 100.0f << 100.0f << int(P::InactiveSensor) << 0.0f;
    QTest::newRow("known zero") << 1 << 3 << 100.0f << 0.0f << int(P::NoKnownLoad) << 0.0f;
    // A zero reading and a NaN reading (next row) are both reported as NoReading.
    QTest::newRow("reading zero") << 1 << 3 << 0.0f << 100.0f << int(P::NoReading) << 0.0f;
    QTest::newRow("reading NaN") << 1 << 3 << std::numeric_limits<float>::quiet_NaN() << 100.0f
                                 << int(P::NoReading) << 0.0f;
    QTest::newRow("opposite sign") << 4 << 3 << -100.0f << 100.0f << int(P::OppositeSign) << 0.0f;
    // 2.0 × 0.001 / 1000 = 0.000002, far below the 0.1 floor the refusal message names.
    QTest::newRow("below 0.1") << 1 << 3 << 0.001f << 1000.0f << int(P::OutOfRange) << 0.0f;
    // 2.0 × 3e38 / 0.001 is beyond the float range, and that result is refused as out of range as
    // well.
    QTest::newRow("above the field") << 1 << 3 << 3e38f << 1e-3f << int(P::OutOfRange) << 0.0f;
}

void TestSensorCalibration::proposal()
{
    QFETCH(int, input);
    QFETCH(int, active);
    QFETCH(float, reading);
    QFETCH(float, known);
    const RatedOutputProposal p = proposeRatedOutput(input, active, 2.0f, reading, known);
    QTEST(int(p.problem), "problem");
    // Problem rows carry 0.0 in proposed, but it is compared only when the proposal has no
    // problem.
    if (p.problem == RatedOutputProposal::Problem::None)
        QTEST(p.ratedOutput, "proposed");
}

// Zero unloaded, load 500 N, write: only sensor 2's rated output changes,
// through the normal write and read-back, and the reading becomes the load.
void TestSensorCalibration::liveValueEqualsTheKnownLoadAfterTheWrite()
{
    CalibrationRig rig;
    QVERIFY(rig.waitForStartUp());
    const TensSettings before = rig.module->sensorSettings();
    rig.window.showOrRaise();
    // Index 1 selects sensor 2, the sensor this test loads and zeroes.
    rig.control<QComboBox>("Cb_CalibSensor")->setCurrentIndex(1);

    rig.module->setLoad(2, 40.0f); // the empty hook still weighs something
    // Pins the simulated sensor's true rated output so the numbers below hold: 40 × 1.987 / 2 =
    // 39.74 before zeroing.
    QCOMPARE(SimulatedModule::trueRatedOutput(2), 1.987f);
    QVERIFY(rig.readingSettles(2, 40.0f * 1.987f / 2.0f));
    QTest::mouseClick(rig.control<QPushButton>("Btn_CalibZero"), Qt::LeftButton);
    // Zero codes run one per input, so sensor 2's zero is ZeroInput1 + 1; once it is answered the
    // 40 N hook reads 0.
    QVERIFY(rig.acknowledged(Code::ZeroInput1 + 1));
    QVERIFY(rig.readingSettles(2, 0.0f));

    // With the 40 N zero taken, 540 N reads as 500 × 1.987 / 2 = 496.75.
    rig.module->setLoad(2, 540.0f);
    QVERIFY(rig.readingSettles(2, 500.0f * 1.987f / 2.0f));
    rig.control<QLineEdit>("Edit_KnownLoad")->setText("500");
    // The proposal 2.0 × 496.75 / 500 = 1.987 is shown with four decimals and the Polish comma.
    QTRY_COMPARE(rig.control<QLabel>("Label_CalibRatedNew")->text(), QString("1,9870"));
    QCOMPARE(rig.control<QLabel>("Label_CalibRatedNow")->text(), QString("2,0000"));

    // Apply asks one question showing the new value; the responder answers Yes and the write
    // follows.
    QTest::mouseClick(rig.control<QPushButton>("Btn_CalibApply"), Qt::LeftButton);
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages[0].icon, QMessageBox::Question);
    QVERIFY(rig.messages[0].text.contains("1,9870"));
    // Waits for the module to store the new value, then compares whole encoded records so that any
    // other field that changed would show.
    QTRY_COMPARE(rig.module->sensorSettings().sensors[1].ratedOutputMvPerV, 1.987f);
    TensSettings expected = before;
    expected.sensors[1].ratedOutputMvPerV = 1.987f;
    QCOMPARE(rig.module->sensorSettings().encode(2), expected.encode(2));
    // Exactly one settings write went out; the earlier zero used a different code.
    QCOMPARE(rig.sent(Code::WriteSensorSettings).size(), 1);
    QTRY_VERIFY(rig.control<QLabel>("Label_CalibStatus")->text().startsWith("Moduł zapisał"));

    // Read back into the page; the live value is the load within the shown resolution.
    QTRY_COMPARE(rig.find<QLineEdit>(rig.sensor.get(), "Edit_TSens2")->text(), QString("1,9870"));
    QTRY_COMPARE(rig.control<QLabel>("Label_CalibRatedNow")->text(), QString("1,9870"));
    // With the configured rated output now equal to the true one, the reading is 500 × 1.987 /
    // 1.987 = 500.
    QVERIFY(rig.readingSettles(2, 500.0f, 0.005f));
}

// A stalled write leaves the window usable and says it waits; unplugging
// then says nothing was confirmed.
void TestSensorCalibration::moduleVanishingBeforeTheAcknowledgementIsTold()
{
    // Sets the program's text language to the one the status strings below are written in.
    SetActiveLanguage(2);
    CalibrationRig rig;
    QVERIFY(rig.readyToWrite());
    // The module holds writes, so no acknowledgement can arrive while the window waits.
    rig.module->setWriteStall(SimDevice::HoldWrites);
    QTest::mouseClick(rig.control<QPushButton>("Btn_CalibApply"), Qt::LeftButton);
    auto *status = rig.control<QLabel>("Label_CalibStatus");
    // The status changes on Apply itself, before any answer.
    QVERIFY(status->text().startsWith("Sent to the module"));
    // Waits until the module really holds the write, so the unplug happens in the middle of the
    // exchange.
    QTRY_VERIFY(rig.module->stalledWrites() > 0);

    rig.sim.backend.unplug(rig.module->info().path);
    QTRY_VERIFY(status->text().startsWith("The module went away"));
    // Sets the stall back to zero so nothing stays held while the rig is torn down.
    rig.module->setWriteStall(std::chrono::milliseconds(0));
}

// The acknowledgement never comes: the window stops waiting at the
// exchange's deadline and says so.
void TestSensorCalibration::writeNotAcknowledgedIsTold()
{
    SetActiveLanguage(2);
    CalibrationRig rig;
    QVERIFY(rig.readyToWrite());
    // The module receives the write but never answers it.
    rig.module->withholdAnswersTo(Code::WriteSensorSettings);
    QTest::mouseClick(rig.control<QPushButton>("Btn_CalibApply"), Qt::LeftButton);
    auto *status = rig.control<QLabel>("Label_CalibStatus");
    QVERIFY(status->text().startsWith("Sent to the module"));
    // The 5000 ms bound leaves room for the exchange's deadline to pass.
    QTRY_COMPARE_WITH_TIMEOUT(
        status->text(),
        QString("The module did not acknowledge the new rated output. Check the "
                "sensor's rated output and write it again."),
        5000);
    // After the deadline the session has dropped the exchange and is free for new commands.
    QVERIFY(rig.sim.session->isIdle());
    QCOMPARE(rig.messages.size(), 1); // the write's question only: the page leaves it to the window
}

// Every row expects exactly one warning containing message and no write; connected false unplugs
// the module before Apply.
void TestSensorCalibration::refusalsWriteNothing_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<float>("load");
    QTest::addColumn<QString>("known");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("message");
    QTest::newRow("inactive sensor") << 4 << 100.0f << "100" << true << "not active";
    QTest::newRow("known load zero") << 1 << 100.0f << "0" << true << "known load other than zero";
    // Text that is not a number is refused with the same message as a zero known load.
    QTest::newRow("known load not a number")
        << 1 << 100.0f << "sto" << true << "known load other than zero";
    QTest::newRow("no reading") << 1 << 0.0f << "100" << true << "shows no load";
    QTest::newRow("opposite sign") << 1 << 100.0f << "-100" << true << "opposite sign";
    // 0.01 N against a known 100000 N gives a proposal far below 0.1.
    QTest::newRow("result out of range")
        << 1 << 0.01f << "100000" << true << "outside 0.1 to 100000000";
    QTest::newRow("not connected") << 1 << 100.0f << "100" << false << "not connected";
}

void TestSensorCalibration::refusalsWriteNothing()
{
    QFETCH(int, input);
    QFETCH(float, load);
    QFETCH(QString, known);
    QFETCH(bool, connected);
    QFETCH(QString, message);
    SetActiveLanguage(2);
    CalibrationRig rig;
    QVERIFY(rig.waitForStartUp());
    // Three active inputs: sensor 4 is beyond them.
    TensSettings three = rig.module->sensorSettings().asWritten();
    three.activeInputsIndex = 2;
    rig.sim.protocol->sendLongCommand(three.encode(Code::WriteSensorSettings));
    // Waits until the reported settings show the new index and the module has answered the setup
    // write.
    QTRY_COMPARE(rig.reported.sensors()->activeInputsIndex, quint8(2));
    QVERIFY(rig.waitForAnswer());
    // Snapshot after the setup write; a refusal must leave this record unchanged.
    const TensSettings before = rig.module->sensorSettings();

    rig.module->setLoad(input, load);
    QVERIFY(rig.readingSettles(input, load * SimulatedModule::trueRatedOutput(input) / 2.0f));
    if (!connected) {
        rig.sim.backend.unplug(rig.module->info().path);
        QTRY_VERIFY(!rig.sim.link->isConnected());
    }
    // Clears the recorded writes so the setup write does not count against the empty check at the
    // end.
    rig.sim.forgetWrites(*rig.module);
    rig.window.showOrRaise();
    // The sensor box is zero-based, so input 1 is index 0.
    rig.control<QComboBox>("Cb_CalibSensor")->setCurrentIndex(input - 1);
    rig.control<QLineEdit>("Edit_KnownLoad")->setText(known);
    QTest::mouseClick(rig.control<QPushButton>("Btn_CalibApply"), Qt::LeftButton);

    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages[0].icon, QMessageBox::Warning);
    QVERIFY2(rig.messages[0].text.contains(message), qPrintable(rig.messages[0].text));
    // The status line repeats the warning's text exactly.
    QCOMPARE(rig.control<QLabel>("Label_CalibStatus")->text(), rig.messages[0].text);
    QVERIFY(rig.sent(Code::WriteSensorSettings).isEmpty());
    QCOMPARE(rig.module->sensorSettings().encode(2), before.encode(2));
}

QTEST_MAIN(TestSensorCalibration)
#include "tst_sensorcalibration.moc"
