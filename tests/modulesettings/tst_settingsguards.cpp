// What keeps the settings pages from writing what the module does not hold:
// no Save before the module's report of this connection (a slow module
// shows the layout's placeholders for a while), none after a write the
// module did not acknowledge until the read-back, and the factory settings
// only after a Yes to a question that says what they replace.
#include "configrig.h"
#include "settingsfilebar.h"

namespace
{

const QLocale Polish(QLocale::Polish, QLocale::Poland);

struct PageButtons {
    QWidget *page;
    QPushButton *save;
};

} // namespace

class TestSettingsGuards : public QObject
{
    Q_OBJECT
private slots:
    // The Polish locale is set before each case; factoryAsksFirst then picks the message language
    // itself through SetActiveLanguage.
    void init() { QLocale::setDefault(Polish); }
    void saveBeforeTheReadIsRefused();
    void unacknowledgedWriteHoldsSaveUntilTheReadBack_data();
    void unacknowledgedWriteHoldsSaveUntilTheReadBack();
    void newConnectionHoldsSaveUntilTheRead();
    void factoryAsksFirst_data();
    void factoryAsksFirst();
};

// The module holds every write until released: connected, nothing read yet.
void TestSettingsGuards::saveBeforeTheReadIsRefused()
{
    ConfigRig rig;
    SettingsFileBar fileBar(*rig.sim.session);
    // A negative stall holds the module until it is set back to zero below, so the startup reads
    // also stay unanswered in the meantime.
    rig.module->setWriteStall(std::chrono::milliseconds(-1));
    QTRY_VERIFY(rig.sim.link->isConnected());
    // The input/output page's placeholders pass every check.
    QVERIFY(rig.io->collect().has_value());

    auto *sensorSave = rig.find<QPushButton>(rig.sensor.get(), "Btn_SetTensSettings");
    auto *ioSave = rig.find<QPushButton>(rig.io.get(), "Btn_SaveOtherSettings");
    auto *fileSave = rig.find<QPushButton>(&fileBar, "Btn_SaveSettingsFile");
    // Each button must be disabled and is clicked anyway; the counts after release show whether
    // anything was sent.
    for (QPushButton *save : {sensorSave, ioSave, fileSave}) {
        QVERIFY2(!save->isEnabled(), qPrintable(save->objectName()));
        QTest::mouseClick(save, Qt::LeftButton);
    }
    rig.sensor->saveSensorSettings(); // the handlers refuse too
    rig.io->saveIoSettings();

    rig.module->setWriteStall(std::chrono::milliseconds(0));
    // Once released, the startup reads complete; only then may a Save be sent.
    QVERIFY(rig.sim.waitForStartUp(*rig.module));
    QVERIFY(rig.sent(Code::WriteSensorSettings).isEmpty());
    QVERIFY(rig.sent(Code::WriteIoSettings).isEmpty());
    // Only the three startup reads went out, in this order.
    QCOMPARE(rig.commands(),
             (QList<quint8>{Code::DeviceInfo, Code::ReadSensorSettings, Code::ReadIoSettings}));
    QVERIFY(rig.messages.isEmpty());
    for (QPushButton *save : {sensorSave, ioSave, fileSave})
        QVERIFY2(save->isEnabled(), qPrintable(save->objectName()));
}

void TestSettingsGuards::unacknowledgedWriteHoldsSaveUntilTheReadBack_data()
{
    QTest::addColumn<bool>("sensorPage");
    QTest::newRow("sensor inputs") << true;
    QTest::newRow("inputs/outputs") << false;
}

void TestSettingsGuards::unacknowledgedWriteHoldsSaveUntilTheReadBack()
{
    QFETCH(bool, sensorPage);
    const quint8 write = sensorPage ? Code::WriteSensorSettings : Code::WriteIoSettings;
    ConfigRig rig;
    SettingsFileBar fileBar(*rig.sim.session);
    QVERIFY(rig.waitForStartUp());
    QWidget *page = sensorPage ? static_cast<QWidget *>(rig.sensor.get()) : rig.io.get();
    auto *save =
        rig.find<QPushButton>(page, sensorPage ? "Btn_SetTensSettings" : "Btn_SaveOtherSettings");
    auto *other =
        rig.find<QPushButton>(sensorPage ? static_cast<QWidget *>(rig.io.get()) : rig.sensor.get(),
                              sensorPage ? "Btn_SaveOtherSettings" : "Btn_SetTensSettings");
    auto *fileSave = rig.find<QPushButton>(&fileBar, "Btn_SaveSettingsFile");

    // The module receives this write but does not answer it.
    rig.module->withholdAnswersTo(write);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(rig.sent(write).size(), 1);
    // The page warns once when its wait for the acknowledgement ends; up to 5 s is allowed.
    QTRY_COMPARE_WITH_TIMEOUT(rig.warnings().size(), 1, 5000); // not acknowledged
    QVERIFY(!save->isEnabled());
    QVERIFY(!fileSave->isEnabled()); // the module may hold either
    QVERIFY(other->isEnabled());     // the other record is not in doubt
    // A click on the now disabled button; waitForAnswer lets any stray command arrive before the
    // count is taken.
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(rig.waitForAnswer());
    QCOMPARE(rig.sent(write).size(), 1);

    // The acknowledgement comes late after all; its read-back ends the doubt.
    rig.module->withholdAnswersTo(std::nullopt);
    // The held answer is delivered; Save is enabled again only once the read-back that follows has
    // completed.
    rig.module->releaseWithheld();
    QTRY_VERIFY(save->isEnabled());
    QVERIFY(rig.waitForAnswer());
    QVERIFY(fileSave->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // A second write now goes out, two in all.
    QTRY_COMPARE(rig.sent(write).size(), 2);
}

// Unplugged and plugged in again: what the module reported before is not
// trusted until it reports again.
void TestSettingsGuards::newConnectionHoldsSaveUntilTheRead()
{
    ConfigRig rig;
    QVERIFY(rig.waitForStartUp());
    auto *sensorSave = rig.find<QPushButton>(rig.sensor.get(), "Btn_SetTensSettings");
    auto *ioSave = rig.find<QPushButton>(rig.io.get(), "Btn_SaveOtherSettings");
    QVERIFY(sensorSave->isEnabled() && ioSave->isEnabled());

    // Pulling the module's path drops the link, and both Save buttons turn off.
    rig.sim.backend.unplug(rig.module->info().path);
    QTRY_VERIFY(!rig.sim.link->isConnected());
    QVERIFY(!sensorSave->isEnabled());
    QVERIFY(!ioSave->isEnabled());

    // The stall before plugging back in keeps the new connection's reads unanswered, showing that
    // a connection alone does not enable Save.
    rig.module->setWriteStall(std::chrono::milliseconds(-1));
    rig.sim.backend.plug(rig.module);
    QTRY_VERIFY(rig.sim.link->isConnected());
    QVERIFY(!sensorSave->isEnabled());
    QVERIFY(!ioSave->isEnabled());
    rig.module->setWriteStall(std::chrono::milliseconds(0));
    QTRY_VERIFY(sensorSave->isEnabled() && ioSave->isEnabled());
}

void TestSettingsGuards::factoryAsksFirst_data()
{
    QTest::addColumn<bool>("sensorPage");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("question");

    const QString sensorPl = QString::fromUtf8(
        "Przywrócić fabryczne ustawienia wejść tensometrycznych? Zakresy i stałe czujników "
        "(także skalibrowane), odwrócenie znaku, aktywne wejścia, offset sumy, filtracja i "
        "jednostka zapisane w module zostaną zastąpione fabrycznymi.");
    const QString sensorEn = QStringLiteral(
        "Restore the factory sensor input settings? The rated capacities and rated outputs "
        "(calibrated ones too), sign reversals, active inputs, sum offset, filtering and unit "
        "stored in the module will be replaced by the factory values.");
    const QString ioPl = QString::fromUtf8(
        "Przywrócić fabryczne ustawienia wyjść i RS485? Tryb, źródło i skalowanie wyjścia "
        "analogowego, reguły wyjść OUT1 i OUT2 oraz prędkość, parzystość i adres Modbus "
        "zapisane w module zostaną zastąpione fabrycznymi.");
    const QString ioEn = QStringLiteral(
        "Restore the factory output and RS485 settings? The analog output's mode, source and "
        "scaling, the OUT1 and OUT2 rules, and the Modbus baud rate, parity and address stored "
        "in the module will be replaced by the factory values.");
    const QString captionPl = QString::fromUtf8("Przywróć fabryczne");
    const QString captionEn = QStringLiteral("Restore factory settings");
    // Answers travel as int in the column and are cast back to StandardButton in the case.
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("sensor, Polish, yes") << true << 1 << yes << captionPl << sensorPl;
    QTest::newRow("sensor, Polish, no") << true << 1 << no << captionPl << sensorPl;
    QTest::newRow("sensor, English, yes") << true << 2 << yes << captionEn << sensorEn;
    // Closing the box gives Escape, which must send nothing, just as No does.
    QTest::newRow("sensor, closed")
        << true << 2 << int(QMessageBox::Escape) << captionEn << sensorEn;
    QTest::newRow("io, Polish, yes") << false << 1 << yes << captionPl << ioPl;
    QTest::newRow("io, English, no") << false << 2 << no << captionEn << ioEn;
}

void TestSettingsGuards::factoryAsksFirst()
{
    QFETCH(bool, sensorPage);
    QFETCH(int, language);
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QFETCH(QString, question);
    const quint8 factory = sensorPage ? Code::FactorySensorSettings : Code::FactoryIoSettings;
    ConfigRig rig;
    QVERIFY(rig.waitForStartUp());
    // Set after startup and just before the click, so the question is built in this language when
    // it is asked.
    SetActiveLanguage(language);
    // The rig's dialog returns this button at once instead of waiting for a user.
    rig.answer = QMessageBox::StandardButton(answer);

    QWidget *page = sensorPage ? static_cast<QWidget *>(rig.sensor.get()) : rig.io.get();
    QTest::mouseClick(
        rig.find<QPushButton>(page, sensorPage ? "Button_TensSettingFactory" : "Btn_OtherFactory"),
        Qt::LeftButton);

    QCOMPARE(rig.messages.size(), 1);
    const Dialogs::Message &asked = rig.messages[0];
    QCOMPARE(asked.icon, QMessageBox::Question);
    QCOMPARE(asked.caption, caption);
    QCOMPARE(asked.text, question);
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // With No as the default button, pressing Enter restores nothing.
    QCOMPARE(asked.defaultButton, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        // After a Yes the factory command goes out first, and the same record is read back after
        // it.
        QCOMPARE(rig.commands().value(0), factory);
        QVERIFY(rig.waitForAnswer()); // restored and read back
        QCOMPARE(rig.commands().value(1),
                 sensorPage ? Code::ReadSensorSettings : Code::ReadIoSettings);
    } else {
        // Waits so that any late command would be recorded before the check that none was sent.
        QVERIFY(rig.waitForAnswer());
        QVERIFY(rig.commands().isEmpty());
    }
}

QTEST_MAIN(TestSettingsGuards)
#include "tst_settingsguards.moc"
