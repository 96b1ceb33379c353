/*
 * Exercises the input/output settings page against the simulated module. The tests cover the
 * controls at start with no device, how a delivered report is shown and written back byte for
 * byte, how the analog mode buttons follow the module variant and the reported mode, how each
 * output row's controls are enabled, refused saves, and a save followed by acknowledgement and
 * read-back. Reports are injected with ConfigRig::deliver and checked through the page's widgets.
 * What went out is checked through ConfigRig::sent and commands, which exclude polls. The locale
 * set per test decides whether numbers show a decimal point or a comma.
 */
#include "colours.h"
#include "configrig.h"
#include "statusfield.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{

// Tests that set Polish expect a decimal comma, such as "2000,0". The English default set in
// init() gives "2000.0".
const QLocale Polish(QLocale::Polish, QLocale::Poland);
const QLocale English(QLocale::English, QLocale::UnitedStates);

// "ynn": which of the three mode buttons are enabled.
QString enabledModes(QWidget *page)
{
    // One y/n per button, in the order 0-10V, 0-20mA, 4-20mA. "nyy", for example, means only the
    // voltage button is disabled.
    QString result;
    for (const char *name : {"RB_amode010V", "RB_amode020mA", "RB_amode420mA"})
        result += yesNo(page->findChild<QWidget *>(name)->isEnabled());
    return result;
}

bool isChecked(const QWidget *w)
{
    // Used here only on the three mode radio buttons, which findChild returns as plain widgets.
    return static_cast<const QAbstractButton *>(w)->isChecked();
}

QString checkedMode(QWidget *page)
{
    // Same button order as enabledModes, so "nny" means 4-20mA is the checked mode.
    QString result;
    for (const char *name : {"RB_amode010V", "RB_amode020mA", "RB_amode420mA"})
        result += yesNo(isChecked(page->findChild<QWidget *>(name)));
    return result;
}

// The report the simulated module holds from the factory, with changes.
QByteArray factoryReport(int mode)
{
    // Starts from the module's factory record and changes only the analog mode, so a test sees the
    // effect of the mode alone. deliver() adds the report ID in front.
    OtherSettings s = SimulatedModule::factoryIoSettings();
    s.analogMode = quint8(mode);
    return s.encodeReport();
}

} // namespace

class TestIoSettings : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from the English locale unless it sets Polish itself.
    void init() { QLocale::setDefault(English); }
    void layoutAtStart_data();
    void layoutAtStart();
    void reportShownAndWrittenBack_data();
    void reportShownAndWrittenBack();
    void modeButtons_data();
    void modeButtons();
    void outputRows_data();
    void outputRows();
    void writeRefused_data();
    void writeRefused();
    void saveAcknowledgedAndReadBack();
    void commands_data();
    void commands();
};

void TestIoSettings::layoutAtStart_data()
{
    // Columns name, what and expected, filled through layoutRow and compared with shown().
    layoutColumns();
    // Short alias so each row reads as control, aspect, expected value.
    const auto row = layoutRow;
    // The six source choices shared by the analog source list and both output source lists.
    const QString sources = "Nieaktywne|Wejście 1|Wejście 2|Wejście 3|Wejście 4|Suma";
    row("RB_amode010V", "checked", "y");
    row("RB_amode420mA", "enabled", "y");
    row("Cb_AnalogReverse", "hidden", "y");
    row("Btn_AnalogOutCalib", "hidden", "y");
    row("Cb_AnalogSource", "items", sources);
    row("Cb_AnalogSource", "current", "Nieaktywne");
    row("Edit_AnalogMin", "text", "0");
    row("Edit_AnalogMax", "text", "0");
    row("Out1Status", "text", "OFF");
    row("Out2Status", "readOnly", "y");
    row("Out1_source", "items", sources);
    row("Out2_source", "current", "Nieaktywne");
    row("Out1_source", "enabled", "y");
    row("Out2_mode1", "items", "<|>");
    row("Out1_mode2", "current", "<");
    row("Out1_mode1", "enabled", "n");
    row("Out2_Number2", "enabled", "n");
    row("Out1_condition", "items", "---|ORAZ|LUB");
    row("Out2_condition", "enabled", "n");
    row("Out1_state", "items", "Nieaktywne|Aktywne");
    row("Out2_state", "enabled", "n");
    row("Cb_ModbusBaud", "items", "9600|19200|38400|57600|115200");
    row("Cb_ModbusBaud", "current", "38400");
    row("ComboBox_UartParity", "items", "None|Even|Odd");
    row("ComboBox_UartParity", "current", "None");
    row("Cb_ModbusAddress", "current", "1");
    // A hint of "" means the tooltip must be empty, not just absent from the table.
    for (const char *name : {"Cb_AnalogSource", "Edit_AnalogMin", "Edit_AnalogMax", "Label31"})
        row(name, "hint", ""); // these four carry no hint
}

// Only fillModbusAddresses runs, since no device answers: the page shows its built-in defaults and
// the address list is filled.
void TestIoSettings::layoutAtStart()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    SimRig sim; // no device: nothing answers
    sim.start();
    IoSettingsPage page(*sim.session);
    // Building the page and filling the lists must leave the live display with no unit suffix and
    // a zero full scale.
    const DisplayState &state = sim.session->display();
    page.fillModbusAddresses();
    QWidget *w = page.findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QTEST(shown(w, what), "expected");
    QCOMPARE(state.AnalogUnitSuffix, QString());
    QCOMPARE(state.AnalogFullScale, 0.0f);
}

// A report is shown, and saved without edits it goes back as it came,
// apart from the command's own layout after offset 39 (parity at 40, no
// calibration factors) and bytes that name no item.
void TestIoSettings::reportShownAndWrittenBack_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("analogMax");
    QTest::addColumn<QString>("checkedMode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("factors");
    QTest::addColumn<QByteArray>("sent");

    // Written as 44 hex characters because the text is appended before hexBytes decodes it.
    const QByteArray zeros22(44, '0'); // 22 zero bytes
    // With the factory report, the analog max shows 2000.0 in English, the 0-10V mode is checked,
    // the address is 1, parity is None and both factors show 1.000. The write-back keeps every
    // byte up to the command's own tail.
    QTest::newRow("as the module leaves the factory")
        << hexBytes("03 00 05 00 00000000 0000fa44"
                    "00 01 00 01 05 00006144 00000000"
                    "01 01 00 01 03 00009643 0000b443"
                    "02 01 0000803f 0000803f 00 0000000000000000000000000000")
        << "2000.0"
        << "ynn"
        << "1"
        << "None"
        << "1.000 1.000"
        << hexBytes("8b 00 05 00 00000000 0000fa44"
                    "00 01 00 01 05 00006144 00000000"
                    "01 01 00 01 03 00009643 0000b443"
                    "02 01 00" +
                    zeros22);

    // Mode 2 is checked on a voltage module although its button is disabled.
    QTest::newRow("parity 2, address 200, mode 2, reversed 5")
        << hexBytes("03 02 01 05 00007ac3 00a03b44"
                    "02 00 01 00 04 00004841 00003642"
                    "00 00 00 00 00 00000000 00000000"
                    "04 c8 a1d67c3f c5fe823f 02 0000000000000000000000000000")
        << "750.5"
        << "nny"
        << "200"
        << "Odd"
        << "0.988 1.023"
        << hexBytes("8b 02 01 01 00007ac3 00a03b44"
                    "02 00 01 00 04 00004841 00003642"
                    "00 00 00 00 00 00000000 00000000"
                    "04 c8 02" +
                    zeros22);

    // Mode 7, address 248 and parity 3 leave their controls as the module's
    // first report set them; other bytes naming no item leave their lists
    // without a selection, which the save refuses: no 0xFF goes out.
    QTest::newRow("bytes naming no item")
        << hexBytes("03 07 09 00 20bcbecc 0000fa44"
                    "05 03 00 02 06 00000000 00000000"
                    "01 01 00 01 03 00009643 0000b443"
                    "07 f8 00000000 00000000 03 0000000000000000000000000000")
        << "2000.0"
        << "ynn"
        << "1"
        << "None"
        << "0.000 0.000" << QByteArray(); // refused

    // An address byte of 0 leaves the address list at 1, and 1 is what the save writes back.
    QTest::newRow("address 0") << hexBytes(
                                      "03 00 05 00 00000000 0000fa44"
                                      "00 01 00 01 05 00006144 00000000"
                                      "01 01 00 01 03 00009643 0000b443"
                                      "02 00 0000803f 0000803f 01 0000000000000000000000000000")
                               << "2000.0"
                               << "ynn"
                               << "1"
                               << "Even"
                               << "1.000 1.000"
                               << hexBytes("8b 00 05 00 00000000 0000fa44"
                                           "00 01 00 01 05 00006144 00000000"
                                           "01 01 00 01 03 00009643 0000b443"
                                           "02 01 01" +
                                           zeros22);
}

void TestIoSettings::reportShownAndWrittenBack()
{
    QFETCH(QByteArray, report);
    ConfigRig rig;
    QVERIFY(rig.waitForStartUp());
    // deliver() waits for ioSettingsReceived, so the page and the calibration dialog have both
    // handled the report before the checks.
    QVERIFY(rig.deliver(report, &DeviceProtocol::ioSettingsReceived));

    QWidget *page = rig.io.get();
    QTEST(rig.find<QLineEdit>(page, "Edit_AnalogMax")->text(), "analogMax");
    QTEST(checkedMode(page), "checkedMode");
    QTEST(rig.find<QComboBox>(page, "Cb_ModbusAddress")->currentText(), "address");
    QTEST(rig.find<QComboBox>(page, "ComboBox_UartParity")->currentText(), "parity");
    QWidget *dialog = rig.calibration.get();
    // The factors from the same report reach the calibration dialog's labels with three decimals.
    QTEST(rig.find<QLabel>(dialog, "Label_CalibVal_0_10V")->text() + " " +
              rig.find<QLabel>(dialog, "Label_CalibVal_0_20mA")->text(),
          "factors");

    QTest::mouseClick(rig.find<QPushButton>(page, "Btn_SaveOtherSettings"), Qt::LeftButton);
    QFETCH(QByteArray, sent);
    // A refused save raises one IDS_67 message and writes nothing with WriteIoSettings.
    if (sent.isEmpty()) {
        QCOMPARE(rig.messages.size(), 1);
        QCOMPARE(rig.messages[0].text, GetTextOrDefault("IDS_67"));
        QVERIFY(rig.sent(Code::WriteIoSettings).isEmpty());
        return;
    }
    QVERIFY(rig.messages.isEmpty());
    // The session stays busy waiting for the module's acknowledgement.
    QVERIFY(!rig.sim.session->isIdle());
    QCOMPARE(rig.sent(Code::WriteIoSettings).size(), 1);
    // sent() returns LongPayloadSize bytes per write, so the trailing zeros are compared too.
    QCOMPARE(rig.sent(Code::WriteIoSettings).first(), sent);
}

// The mode buttons follow AnalogOutVariant once a report sets the mode;
// the labels and the live display's unit and scale follow the mode.
void TestIoSettings::modeButtons_data()
{
    QTest::addColumn<int>("variant");
    // With -1, start-up is not awaited, so the buttons keep their state from before any report.
    QTest::addColumn<int>("reportMode"); // -1: no report, the user clicks
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("minId");
    QTest::addColumn<QString>("maxId");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<float>("fullScale");

    // A voltage module (variant 0) enables only 0-10V once a report arrives. Mode 2 still checks
    // 4-20mA, giving milliamp labels and a 20 mA full scale.
    QTest::newRow("voltage module, 0-10V") << 0 << 0 << ""
                                           << "ynn"
                                           << "ynn"
                                           << "IDS_88"
                                           << "IDS_89"
                                           << " V" << 10.0f;
    QTest::newRow("voltage module, 4-20mA") << 0 << 2 << ""
                                            << "ynn"
                                            << "nny"
                                            << "IDS_94"
                                            << "IDS_92"
                                            << " mA" << 20.0f;
    // A current module (variant 1) disables only the voltage button.
    QTest::newRow("current module, 0-20mA") << 1 << 1 << ""
                                            << "nyy"
                                            << "nyn"
                                            << "IDS_91"
                                            << "IDS_92"
                                            << " mA" << 20.0f;
    QTest::newRow("current module, 0-10V") << 1 << 0 << ""
                                           << "nyy"
                                           << "ynn"
                                           << "IDS_88"
                                           << "IDS_89"
                                           << " V" << 10.0f;
    QTest::newRow("current module, clicks 4-20mA") << 1 << 1 << "RB_amode420mA"
                                                   << "nyy"
                                                   << "nny"
                                                   << "IDS_94"
                                                   << "IDS_92"
                                                   << " mA" << 20.0f;
    // Mode 3 changes no button, so 0-10V stays checked and the display keeps volts with a 10 V
    // scale.
    QTest::newRow("mode 3 leaves the buttons") << 1 << 3 << ""
                                               << "nyy"
                                               << "ynn"
                                               << "IDS_88"
                                               << "IDS_89"
                                               << " V" << 10.0f;
    // Before any report all three buttons are enabled, and a click alone switches the labels, unit
    // and scale.
    QTest::newRow("no report yet, clicks 0-20mA") << 0 << -1 << "RB_amode020mA"
                                                  << "yyy"
                                                  << "nyn"
                                                  << "IDS_91"
                                                  << "IDS_92"
                                                  << " mA" << 20.0f;
}

void TestIoSettings::modeButtons()
{
    QFETCH(int, variant);
    QFETCH(int, reportMode);
    QFETCH(QString, click);
    QFETCH(QString, minId);
    QFETCH(QString, maxId);
    // Language 2 is the one whose texts writeRefused expects in English; the label check below
    // relies on its "Output = " prefix. ConfigRig's destructor sets language 1 again.
    SetActiveLanguage(2);
    ConfigRig rig{quint8(variant)};
    if (reportMode >= 0) {
        QVERIFY(rig.waitForStartUp());
        // The report fixes which buttons the variant allows and which mode is checked.
        QVERIFY(rig.deliver(factoryReport(reportMode), &DeviceProtocol::ioSettingsReceived));
    }
    QWidget *page = rig.io.get();
    if (!click.isEmpty())
        rig.find<QRadioButton>(page, click.toLatin1())->click();

    QTEST(enabledModes(page), "enabled");
    QTEST(checkedMode(page), "checked");
    // Labels are compared with the text lookup rather than fixed strings, so they follow whichever
    // language is active.
    QCOMPARE(rig.find<QLabel>(page, "Label_VoutMin")->text(), GetTextOrDefault(minId));
    QCOMPARE(rig.find<QLabel>(page, "Label_VoutMax")->text(), GetTextOrDefault(maxId));
    QVERIFY(rig.find<QLabel>(page, "Label_VoutMax")->text().startsWith("Output = "));
    QTEST(rig.state().AnalogUnitSuffix, "suffix");
    QTEST(rig.state().AnalogFullScale, "fullScale");
}

// Which controls of an output row the source and combination enable;
// disabled controls keep their values.
void TestIoSettings::outputRows_data()
{
    QTest::addColumn<int>("output");
    // Steps run in order. Each one sets a combo's index and then emits activated, which
    // setCurrentIndex alone does not emit.
    QTest::addColumn<QStringList>("steps"); // source=i or condition=i, picked in order
    QTest::addColumn<QString>("enabled");   // mode1 number1 condition mode2 number2 state

    // Source 0 disables the whole row, even after a combination was picked.
    QTest::newRow("OUT1 inactive") << 1 << QStringList{"source=0"} << "nnnnnn";
    QTest::newRow("OUT1 inactive with ORAZ")
        << 1 << QStringList{"source=1", "condition=1", "source=0"} << "nnnnnn";
    // A source with condition "---" enables the first comparison and the state but not the second
    // comparison.
    QTest::newRow("OUT1 sensor, ---") << 1 << QStringList{"source=3"} << "yyynny";
    QTest::newRow("OUT1 sum, ---") << 1 << QStringList{"source=5"} << "yyynny";
    // Any condition other than index 0 also enables mode2 and Number2.
    QTest::newRow("OUT1 sensor, ORAZ") << 1 << QStringList{"source=1", "condition=1"} << "yyyyyy";
    QTest::newRow("OUT1 ORAZ back to ---")
        << 1 << QStringList{"source=1", "condition=1", "condition=0"} << "yyynny";
    QTest::newRow("OUT2 sensor, LUB") << 2 << QStringList{"source=4", "condition=2"} << "yyyyyy";
    QTest::newRow("OUT2 inactive") << 2 << QStringList{"source=2", "source=0"} << "nnnnnn";
    QTest::newRow("OUT2 sum, ---") << 2 << QStringList{"source=5", "condition=0"} << "yyynny";
}

void TestIoSettings::outputRows()
{
    QFETCH(int, output);
    QFETCH(QStringList, steps);
    ConfigRig rig;
    QWidget *page = rig.io.get();
    const QByteArray prefix = "Out" + QByteArray::number(output) + "_";
    auto *number1 = rig.find<QLineEdit>(page, prefix + "Number1");
    // Set before the steps so the final check shows that disabling a field keeps its text.
    number1->setText("12.5");
    for (const QString &step : steps) {
        const QStringList parts = step.split('=');
        auto *box = rig.find<QComboBox>(page, prefix + parts[0].toLatin1());
        box->setCurrentIndex(parts[1].toInt());
        emit box->activated(parts[1].toInt());
    }
    QString enabled;
    for (const char *name : {"mode1", "Number1", "condition", "mode2", "Number2", "state"})
        enabled += yesNo(rig.find<QWidget>(page, prefix + name)->isEnabled());
    QTEST(enabled, "enabled");
    // The source combo stays enabled in every row, so an inactive row can be turned back on.
    QVERIFY(rig.find<QWidget>(page, prefix + "source")->isEnabled());
    QCOMPARE(number1->text(), QString("12.5"));
}

// Bad number fields refuse the write: all painted, the good ones normal
// again, one warning captioned "Warning" in either language, nothing sent.
void TestIoSettings::writeRefused_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("edits"); // name=text
    QTest::addColumn<QStringList>("bad");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("texts");

    // In Polish, 1e9 is refused for the analog max while -100000000 is accepted for the min. Both
    // are rewritten in exponent form with a comma, the refused one included.
    QTest::newRow("analog max 1e9")
        << 1 << QStringList{"Edit_AnalogMax=1e9", "Edit_AnalogMin=-100000000"}
        << QStringList{"Edit_AnalogMax"} << "Błędne parametry"
        << QStringList{"Edit_AnalogMax=1,0000000E+09", "Edit_AnalogMin=-1,0000000E+08"};
    // Fields disabled by their row are still checked: "abc" and an empty text both refuse the
    // save.
    QTest::newRow("disabled number fields are checked")
        << 2 << QStringList{"Out1_Number2=abc", "Out2_Number1="}
        << QStringList{"Out1_Number2", "Out2_Number1"} << "Parameters error"
        << QStringList{"Out1_Number2=abc", "Out2_Number1="};
    // A malformed number such as "1,5,5" stays as typed.
    QTest::newRow("two bad in English")
        << 2 << QStringList{"Edit_AnalogMin=1,5,5", "Out2_Number2=x"}
        << QStringList{"Edit_AnalogMin", "Out2_Number2"} << "Parameters error"
        << QStringList{"Edit_AnalogMin=1,5,5"};
    // Empty text, "1..5" and 2e8 are each refused in a different group, and all three are painted.
    QTest::newRow("three bad, one in each group")
        << 1 << QStringList{"Edit_AnalogMax=", "Out1_Number1=1..5", "Out2_Number2=2e8"}
        << QStringList{"Edit_AnalogMax", "Out1_Number1", "Out2_Number2"} << "Błędne parametry"
        << QStringList{"Edit_AnalogMax=", "Out1_Number1=1..5"};
}

void TestIoSettings::writeRefused()
{
    QFETCH(int, language);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, bad);
    QFETCH(QStringList, texts);
    // Locale and language are set before the rig builds the page, so the page parses with Polish
    // number rules and warns in the chosen language.
    QLocale::setDefault(Polish);
    SetActiveLanguage(language);

    ConfigRig rig;
    QVERIFY(rig.waitForStartUp()); // Save is offered only then
    QWidget *page = rig.io.get();
    // trySave first paints every editable field Inactive, so verifyRefused seeing good fields back
    // in the normal colour shows the save repainted them.
    const QList<QLineEdit *> fields = rig.trySave(page, edits, "Btn_SaveOtherSettings");
    QFETCH(QString, text);
    rig.verifyRefused(page, fields, bad, texts, text, Code::WriteIoSettings);
}

// Save, acknowledgement, read-back against the simulated module; a row
// switched off still sends its values.
void TestIoSettings::saveAcknowledgedAndReadBack()
{
    QLocale::setDefault(Polish);
    ConfigRig rig;
    QVERIFY(rig.waitForStartUp());
    QWidget *page = rig.io.get();
    // Index 199 of the address list is "200", since the list starts at 1. Index 4 of the baud list
    // is the fifth rate and index 1 of parity is "Even".
    rig.find<QComboBox>(page, "Cb_AnalogSource")->setCurrentIndex(2);
    rig.find<QCheckBox>(page, "Cb_AnalogReverse")->setChecked(true);
    rig.find<QLineEdit>(page, "Edit_AnalogMin")->setText("10.5");
    auto *out1Source = rig.find<QComboBox>(page, "Out1_source");
    // Source 0 turns row 1 off, and emitting activated lets the page disable the row's fields.
    out1Source->setCurrentIndex(0);
    emit out1Source->activated(0);
    QVERIFY(!rig.find<QLineEdit>(page, "Out1_Number1")->isEnabled());
    auto *out2Condition = rig.find<QComboBox>(page, "Out2_condition");
    // Condition 2 enables Out2's second comparison, so the value 400 typed next goes into an
    // enabled field.
    out2Condition->setCurrentIndex(2);
    emit out2Condition->activated(2);
    rig.find<QLineEdit>(page, "Out2_Number2")->setText("400");
    rig.find<QComboBox>(page, "Cb_ModbusBaud")->setCurrentIndex(4);
    rig.find<QComboBox>(page, "Cb_ModbusAddress")->setCurrentIndex(199);
    rig.find<QComboBox>(page, "ComboBox_UartParity")->setCurrentIndex(1);

    QTest::mouseClick(rig.find<QPushButton>(page, "Btn_SaveOtherSettings"), Qt::LeftButton);
    QVERIFY(!rig.sim.session->isIdle());
    QCOMPARE(rig.commands(), QList<quint8>{Code::WriteIoSettings});
    const QByteArray sent = rig.sent(Code::WriteIoSettings).first();
    // The command's layout puts parity at offset 40, and with LongPayloadSize bytes returned the
    // 22 bytes after it must be zero.
    QCOMPARE(quint8(sent[40]), quint8(1)); // parity
    QCOMPARE(sent.mid(41), QByteArray(22, '\0'));
    // Typed after the save, so only the read-back can turn it into 2000,0.
    rig.find<QLineEdit>(page, "Edit_AnalogMax")->setText("5"); // unsaved, replaced by the read-back

    // QTRY_COMPARE keeps the event loop running until the acknowledgement and the read-back that
    // follows it have been handled.
    QTRY_COMPARE(rig.find<QLineEdit>(page, "Edit_AnalogMax")->text(), QString("2000,0"));
    QCOMPARE(rig.commands(), (QList<quint8>{Code::WriteIoSettings, Code::ReadIoSettings}));
    // The status line's last message confirms the acknowledged save.
    QCOMPARE(rig.sim.messages.last(), QString("Parametry wejść-wyjść zapisane"));

    const OtherSettings stored = rig.module->ioSettings();
    QCOMPARE(stored.analogSource, quint8(2));
    QCOMPARE(stored.analogReversed, quint8(1));
    QCOMPARE(stored.analogMin, 10.5f);
    QCOMPARE(stored.outputs[0].source, quint8(0));
    // The disabled row's first value still goes out with the value loaded at start-up.
    QCOMPARE(stored.outputs[0].value1, 900.0f); // disabled, written all the same
    QCOMPARE(stored.outputs[0].comparison1, quint8(1));
    QCOMPARE(stored.outputs[1].combination, quint8(2));
    QCOMPARE(stored.outputs[1].value2, 400.0f);
    QCOMPARE(stored.modbusBaud, quint8(4));
    QCOMPARE(stored.modbusAddress, quint8(200));
    QCOMPARE(stored.parity, quint8(1));

    // The read-back shows the stored min with a Polish comma.
    QCOMPARE(rig.find<QLineEdit>(page, "Edit_AnalogMin")->text(), QString("10,5"));
    QCOMPARE(rig.find<QComboBox>(page, "Cb_ModbusAddress")->currentText(), QString("200"));
    QCOMPARE(rig.find<QComboBox>(page, "ComboBox_UartParity")->currentText(), QString("Even"));
    QVERIFY(rig.find<QLineEdit>(page, "Out2_Number2")->isEnabled());
    // The read-back applies the enabling rules again: Out2's LUB keeps Number2 enabled, and Out1's
    // inactive source keeps its state disabled.
    QVERIFY(!rig.find<QComboBox>(page, "Out1_state")->isEnabled());
    // The I/O save leaves the calibration factor at 1,000.
    QCOMPARE(rig.find<QLabel>(rig.calibration.get(), "Label_CalibVal_0_10V")->text(),
             QString("1,000"));
}

void TestIoSettings::commands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    // Rows name a button and the command code it must send first.
    QTest::newRow("read") << "Btn_ReadOtherSettings" << 0x03;
    QTest::newRow("factory") << "Btn_OtherFactory" << 0xA0;
}

void TestIoSettings::commands()
{
    QFETCH(QString, button);
    QFETCH(int, code);
    ConfigRig rig;
    QVERIFY(rig.waitForStartUp());
    QWidget *page = rig.io.get();
    auto *analogMax = rig.find<QLineEdit>(page, "Edit_AnalogMax");
    // An unsaved edit that the module's answer must overwrite.
    analogMax->setText("5");
    QTest::mouseClick(rig.find<QPushButton>(page, button.toLatin1()), Qt::LeftButton);
    QVERIFY(!rig.sim.session->isIdle());
    // value(0) yields 0 when nothing was sent, so that case fails the comparison instead of
    // reading past the list.
    QCOMPARE(rig.commands().value(0), quint8(code));
    // Both the read and the factory button end with the page refilled from the module, shown in
    // English as 2000.0.
    QTRY_COMPARE(analogMax->text(), QString("2000.0"));
}

QTEST_MAIN(TestIoSettings)
#include "tst_iosettings.moc"
