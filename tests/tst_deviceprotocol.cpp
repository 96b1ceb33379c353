/*
 * Tests DeviceProtocol's command and answer exchange against a SimulatedModule, through the real
 * controller, read thread and poll thread. init builds a fresh SimRig for every test and cleanup
 * tears it down. Each test first waits for the start-up exchange, then sends commands or queues
 * raw input reports into the module. It then checks what was written, which signals fired, and
 * whether the session is idle again. quiesce silences the module and holds polls, so that
 * hand-queued reports are the only input. m_rig's backend and m_module share the same module
 * object.
 */
#include "messagetable.h"
#include "sessionpresenter.h"
#include "simrig.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

// The protocol over a simulated module, through the real controller, read
// thread and poll thread. Tests wait on the exchange's state, never on polls.
class TestDeviceProtocol : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpExchange();
    void pollsAtAbout80PerSecond();
    void everyWriteHasTheOutputLength();
    void longPayloadInOutputLength65();
    void acknowledgements_data();
    void acknowledgements();
    void sensorWriteAcknowledgedReadsBack();
    void unknownAndShortReports();
    void frameDoesNotEndTheExchange();
    void bareReportIdEndsTheExchange();
    void commandHoldsPollsUntilItsAnswer();
    void answerWithheldPastTheDeadline();
    void lateAnswerIsHandledOnce();
    void reportsHandledInArrivalOrder();
    void nonFiniteFrameIsStored();

private:
    void startWith(std::shared_ptr<SimulatedModule> module);
    void waitForStartUp();
    void quiesce();

    // Rebuilt for each test by startWith; cleanup resets it before the module pointer.
    std::unique_ptr<SimRig> m_rig;
    // The module under test, also added to the rig's backend.
    std::shared_ptr<SimulatedModule> m_module;
};

void TestDeviceProtocol::init()
{
    QLocale::setDefault(QLocale::c());
    startWith(std::make_shared<SimulatedModule>());
}

void TestDeviceProtocol::cleanup()
{
    // The rig goes first, then the test's module reference, then language 1, so the next test
    // starts in Polish.
    m_rig.reset();
    m_module.reset();
    SetActiveLanguage(1);
}

void TestDeviceProtocol::startWith(std::shared_ptr<SimulatedModule> module)
{
    // The module is added before start, so the first search finds it.
    m_rig = std::make_unique<SimRig>();
    m_module = std::move(module);
    m_rig->backend.add(m_module);
    m_rig->start();
}

void TestDeviceProtocol::waitForStartUp()
{
    // QVERIFY in a helper returns only from the helper: the failure is recorded, but the calling
    // test goes on running.
    QVERIFY(m_rig->waitForStartUp(*m_module));
}

// The module stops answering and polls are held; answers already on their
// way are handled before the test queues its own reports: once the queue
// is empty, two more read calls mean the read thread handed over (and
// waited for the handling of) whatever it had read.
void TestDeviceProtocol::quiesce()
{
    m_module->setSilent(true);
    m_rig->protocol->holdPolling(true);
    // Writes already issued are allowed to finish before the input queue is checked.
    m_rig->waitForWrites();
    QTRY_COMPARE(m_module->queuedInputReports(), 0);
    const int reads = m_module->readCalls();
    QTRY_VERIFY(m_module->readCalls() >= reads + 2);
}

void TestDeviceProtocol::startUpExchange()
{
    QSignalSpy sensor(m_rig->protocol, &DeviceProtocol::sensorSettingsReceived);
    QSignalSpy io(m_rig->protocol, &DeviceProtocol::ioSettingsReceived);
    waitForStartUp();
    QTRY_COMPARE(io.count(), 1);
    QCOMPARE(sensor.count(), 1);
    // Without polls, start-up is exactly three writes: identification, sensor settings, then I/O
    // settings.
    QCOMPARE(withoutPolls(writtenCodes(*m_module)),
             (QList<quint8>{Code::DeviceInfo, Code::ReadSensorSettings, Code::ReadIoSettings}));
    QCOMPARE(writtenCodes(*m_module).first(), Code::DeviceInfo);
    QCOMPARE(m_rig->identity, QString::fromUtf8("Połączono z KLV57 ver.: 1.10 KLV57 simulator"));
    QCOMPARE(m_rig->protocol->deviceInfo().identification, QByteArray("KLV57 simulator"));
    QCOMPARE(m_rig->protocol->AnalogOutVariant(), quint8(0));
    // The simulator's factory sensor settings report an active-inputs index of 3.
    QCOMPARE(sensor.first().first().value<TensSettings>().activeInputsIndex, quint8(3));
    // Live values come only from frames after start-up, so Input1 leaves zero once the first poll
    // is answered.
    QTRY_VERIFY(m_rig->protocol->liveValues().Input1 != 0.0f);
}

void TestDeviceProtocol::pollsAtAbout80PerSecond()
{
    waitForStartUp();
    m_rig->forgetWrites(*m_module);
    QTest::qWait(1000);
    const auto written = m_module->written();
    // 12 ms of sleep plus the write: about 80 a second, never more than 84.
    // The bounds only tell the poll from a stall or a spin; a loaded machine
    // may stretch the sleeps.
    QVERIFY2(written.size() >= 10 && written.size() <= 84, QByteArray::number(int(written.size())));
    // Byte 0 of each write is the report ID and byte 1 the code; every write in the window must be
    // a poll.
    for (const auto &w : written)
        QCOMPARE(quint8(w.bytes[1]), Code::Poll);
}

void TestDeviceProtocol::everyWriteHasTheOutputLength()
{
    waitForStartUp();
    m_rig->protocol->sendCommand(Code::ResetMinMax);
    QVERIFY(m_rig->waitForIdle());
    const auto written = m_module->written();
    for (const auto &w : written) {
        // A bare command is 65 bytes: the report ID, the code, then 63 zero bytes.
        QCOMPARE(w.bytes.size(), 65);
        QCOMPARE(quint8(w.bytes[0]), ModuleReportId);
        QCOMPARE(w.bytes.mid(2), QByteArray(63, 0));
    }
    QVERIFY(writtenCodes(*m_module).contains(Code::ResetMinMax));
}

void TestDeviceProtocol::longPayloadInOutputLength65()
{
    waitForStartUp();
    m_rig->protocol->holdPolling(true);
    m_rig->forgetWrites(*m_module);
    // A 63-byte payload fills bytes 1 to 63 of the 65-byte report, and byte 64 stays zero.
    QByteArray payload(63, '\x77');
    payload[0] = char(0x42); // a code the module ignores
    m_rig->protocol->sendCommandReport(payload);
    m_rig->waitForWrites();
    const auto written = m_module->written();
    QCOMPARE(int(written.size()), 1);
    QCOMPARE(written[0].bytes.size(), 65);
    QCOMPARE(written[0].bytes.mid(1, 63), payload);
    QCOMPARE(written[0].bytes[64], '\0');
}

void TestDeviceProtocol::acknowledgements_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("message");
    // The read-back that the acknowledgement triggers, as a code.
    QTest::addColumn<int>("followUp"); // -1: none
    QTest::newRow("tare") << int(Code::TareSum) << QString::fromUtf8("Wartość wytarowana") << -1;
    QTest::newRow("min/max") << int(Code::ResetMinMax) << QString("Wartosc Min/Max zresetowana")
                             << -1;
    QTest::newRow("io factory") << int(Code::FactoryIoSettings)
                                << QString::fromUtf8("Ustawienia domyslne wejść-wyjść przywrócone")
                                << int(Code::ReadIoSettings);
    QTest::newRow("sensor factory")
        << int(Code::FactorySensorSettings)
        << QString::fromUtf8("Ustawienia domyslne czujników siły przywrócone")
        << int(Code::ReadSensorSettings);
    // ZeroInput1's acknowledgement shows no status text, so messages stays empty.
    QTest::newRow("zero input 1 (no text)") << int(Code::ZeroInput1) << QString() << -1;
}

void TestDeviceProtocol::acknowledgements()
{
    QFETCH(int, command);
    QFETCH(QString, message);
    QFETCH(int, followUp);
    waitForStartUp();
    m_rig->messages.clear();
    m_rig->forgetWrites(*m_module);
    m_rig->protocol->sendCommand(quint8(command));
    // awaitedCode is set as soon as sendCommand returns, before any answer.
    QCOMPARE(m_rig->protocol->awaitedCode(), std::optional<quint8>(quint8(command)));
    QVERIFY(m_rig->waitForIdle()); // the answer, and the read-back it asks for, handled
    QCOMPARE(m_rig->messages, message.isEmpty() ? QStringList() : QStringList{message});
    QList<quint8> expected{quint8(command)};
    // A sensor factory reset reads back sensor then I/O settings, while the I/O one reads back
    // only I/O. For example, FactorySensorSettings expects three codes: itself,
    // ReadSensorSettings, ReadIoSettings.
    if (followUp == Code::ReadSensorSettings)
        expected << Code::ReadSensorSettings << Code::ReadIoSettings;
    else if (followUp >= 0)
        expected << quint8(followUp);
    QCOMPARE(withoutPolls(writtenCodes(*m_module)), expected);
}

void TestDeviceProtocol::sensorWriteAcknowledgedReadsBack()
{
    waitForStartUp();
    QSignalSpy written(m_rig->protocol, &DeviceProtocol::sensorSettingsWritten);
    QSignalSpy received(m_rig->protocol, &DeviceProtocol::sensorSettingsReceived);
    TensSettings settings = SimulatedModule::factorySensorSettings();
    settings.unitIndex = 1;
    // Polls are held, so the write, its acknowledgement and the read-back are the only traffic.
    m_rig->protocol->holdPolling(true);
    m_rig->protocol->sendCommandReport(settings.encode(Code::WriteSensorSettings));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(written.count(), 1);
    QCOMPARE(m_rig->messages.last(),
             QString::fromUtf8("Parametry wejść tensometrycznych zapisane"));
    QCOMPARE(received.first().first().value<TensSettings>().unitIndex, quint8(1));
    // Under language 2 the same acknowledgement shows its English text; cleanup sets language 1
    // again.
    SetActiveLanguage(2);
    m_rig->protocol->sendCommandReport(settings.encode(Code::WriteSensorSettings));
    QTRY_COMPARE(m_rig->messages.last(), QString("Parameters sensor saved"));
}

void TestDeviceProtocol::unknownAndShortReports()
{
    waitForStartUp();
    quiesce();
    m_rig->messages.clear();
    QSignalSpy frames(m_rig->protocol, &DeviceProtocol::frameStored);
    QSignalSpy io(m_rig->protocol, &DeviceProtocol::ioSettingsReceived);
    // Five reports are queued in this order. The wait expects exactly one frame and one I/O
    // settings answer among them, and no message from any of the five.
    for (const char *hex : {"01", "0142", "01ee00", "0101", "0103"})
        m_module->queueInputReport(QByteArray::fromHex(hex));
    QTRY_VERIFY(frames.count() == 1 && io.count() == 1); // all handled, in order
    // Unknown codes show nothing and end the exchange; the 1-byte frame
    // reads as zeros beyond what arrived.
    QVERIFY(m_rig->session->isIdle());
    QVERIFY(m_rig->messages.isEmpty());
    QCOMPARE(m_rig->protocol->liveValues().Sum, 0.0f);
    // The link still works.
    m_module->setSilent(false);
    m_rig->protocol->sendCommand(Code::TareSum);
    QTRY_COMPARE(m_rig->messages.value(0), QString::fromUtf8("Wartość wytarowana"));
}

// A frame is not the answer: the command's wait goes on.
void TestDeviceProtocol::frameDoesNotEndTheExchange()
{
    waitForStartUp();
    quiesce();
    QSignalSpy frames(m_rig->protocol, &DeviceProtocol::frameStored);
    m_rig->protocol->sendCommand(Code::ResetMinMax); // the silent module never answers
    LiveValues v;
    v.Sum = 42.0f;
    // A frame is the report ID followed by LiveValues::encode; Sum 42 arrives here while
    // ResetMinMax is awaited.
    m_module->queueInputReport(QByteArray(1, char(ModuleReportId)) + v.encode());
    QTRY_COMPARE(frames.count(), 1);
    QCOMPARE(m_rig->protocol->liveValues().Sum, 42.0f);
    QCOMPARE(m_rig->protocol->awaitedCode(), std::optional<quint8>(Code::ResetMinMax));
}

void TestDeviceProtocol::bareReportIdEndsTheExchange()
{
    waitForStartUp();
    quiesce();
    QSignalSpy frames(m_rig->protocol, &DeviceProtocol::frameStored);
    m_rig->protocol->sendCommand(Code::ResetMinMax);
    // sendCommand makes the session busy at once.
    QVERIFY(!m_rig->session->isIdle());
    m_module->queueInputReport(QByteArray(1, char(ModuleReportId))); // nothing after the ID
    QTRY_VERIFY(m_rig->session->isIdle());
    QVERIFY(m_rig->messages.isEmpty());
    m_module->setSilent(false);
    m_rig->protocol->holdPolling(false);
    QTRY_VERIFY(frames.count() > 0); // polling goes on
}

// While the answer is awaited no poll goes out; the answer lets them go again.
void TestDeviceProtocol::commandHoldsPollsUntilItsAnswer()
{
    waitForStartUp();
    // Answers to the command about to be sent are withheld, so it stays awaited.
    m_module->withholdAnswersTo(Code::ZeroInput1 + 2);
    m_rig->protocol->sendCommand(Code::ZeroInput1 + 2);
    // Polling stops as soon as the command is sent, not when its answer is due.
    QVERIFY(!m_rig->protocol->isPolling());
    m_rig->forgetWrites(*m_module);
    QTest::qWait(100); // some eight poll intervals
    QVERIFY(m_module->written().empty());
    // Releasing the held answer ends the exchange, and polls resume.
    m_module->releaseWithheld();
    QVERIFY(m_rig->waitForIdle());
    QTRY_VERIFY(writtenCodes(*m_module).count(Code::Poll) >= 3);
}

// No answer by the deadline: the exchange is idle again, polls go out, and
// the status line says so once.
void TestDeviceProtocol::answerWithheldPastTheDeadline()
{
    waitForStartUp();
    QSignalSpy notAnswered(m_rig->protocol, &DeviceProtocol::commandNotAnswered);
    m_rig->messages.clear();
    m_module->withholdAnswersTo(Code::TareSum);
    m_rig->protocol->sendCommand(Code::TareSum);
    QCOMPARE(m_rig->protocol->awaitedCode(), std::optional<quint8>(Code::TareSum));
    // The 5 s wait is longer than the command's deadline; with no answer, the session goes idle on
    // its own.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->session->isIdle(), 5000);
    QCOMPARE(notAnswered.count(), 1);
    QCOMPARE(notAnswered.first().first().value<quint8>(), Code::TareSum);
    QCOMPARE(m_rig->messages,
             QStringList{QString::fromUtf8("Moduł nie odpowiedział na polecenie")});
    m_rig->forgetWrites(*m_module);
    QTRY_VERIFY(writtenCodes(*m_module).count(Code::Poll) >= 3);
    // The module still holds the one withheld answer and never sent it.
    QCOMPARE(m_module->withheldAnswers(), 1);
}

// An answer after the deadline is handled as any other, once: its text,
// and the read-back it asks for.
void TestDeviceProtocol::lateAnswerIsHandledOnce()
{
    waitForStartUp();
    QSignalSpy notAnswered(m_rig->protocol, &DeviceProtocol::commandNotAnswered);
    QSignalSpy sensor(m_rig->protocol, &DeviceProtocol::sensorSettingsReceived);
    QSignalSpy io(m_rig->protocol, &DeviceProtocol::ioSettingsReceived);
    m_module->withholdAnswersTo(Code::FactorySensorSettings);
    m_rig->forgetWrites(*m_module);
    m_rig->protocol->sendCommand(Code::FactorySensorSettings);
    // Waits for the deadline to pass while the answer is withheld.
    QTRY_COMPARE_WITH_TIMEOUT(notAnswered.count(), 1, 5000);
    m_rig->messages.clear();
    // Withholding stops and the held answer is released, now after its deadline.
    m_module->withholdAnswersTo(std::nullopt);
    m_module->releaseWithheld();
    QTRY_COMPARE(io.count(), 1);
    QVERIFY(m_rig->waitForIdle());
    QCOMPARE(sensor.count(), 1);
    // The late answer does not emit commandNotAnswered again; it gives its message and one
    // read-back of sensor then I/O settings.
    QCOMPARE(notAnswered.count(), 1);
    QCOMPARE(m_rig->messages,
             QStringList{QString::fromUtf8("Ustawienia domyslne czujników siły przywrócone")});
    QCOMPARE(withoutPolls(writtenCodes(*m_module)),
             (QList<quint8>{Code::FactorySensorSettings, Code::ReadSensorSettings,
                            Code::ReadIoSettings}));
}

void TestDeviceProtocol::reportsHandledInArrivalOrder()
{
    waitForStartUp();
    quiesce();
    QList<float> sums;
    // Records Sum at each frameStored emission, in emission order.
    connect(m_rig->protocol, &DeviceProtocol::frameStored, this,
            [&] { sums << m_rig->protocol->liveValues().Sum; });
    for (int i = 0; i < 50; ++i) {
        LiveValues v;
        v.Sum = float(i);
        m_module->queueInputReport(QByteArray(1, char(ModuleReportId)) + v.encode());
    }
    QTRY_COMPARE(sums.size(), 50);
    // Sum i at position i shows that reports were handled in the order they were queued.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(sums[i], float(i));
}

void TestDeviceProtocol::nonFiniteFrameIsStored()
{
    waitForStartUp();
    quiesce();
    QSignalSpy frames(m_rig->protocol, &DeviceProtocol::frameStored);
    // A frame whose Sum and Min fields must come through non-finite, stored as they arrive without
    // being filtered.
    m_module->queueInputReport(QByteArray::fromHex("0101000000c07f0000807f"));
    QTRY_COMPARE(frames.count(), 1);
    QVERIFY(std::isnan(m_rig->protocol->liveValues().Sum));
    QVERIFY(std::isinf(m_rig->protocol->liveValues().Min));
}

QTEST_MAIN(TestDeviceProtocol)
#include "tst_deviceprotocol.moc"
