/*
 * Edits the module's I/O settings (analog output, two switching outputs, Modbus) and moves them
 * between the page's controls and an OtherSettings struct. A session report is loaded by
 * applyReport, which then derives the enabling of the output rows and the analog labels from the
 * controls just filled. Save checks every control into an OtherSettings and writes it through the
 * session with this page as requester; an unanswered write of this page brings a warning. Save
 * stays disabled until the session holds a reported I/O settings struct.
 */
#include "iosettingspage.h"

#include "ui_iosettingspage.h"

#include "combochoice.h"
#include "dialogs.h"
#include "livedisplay.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "protocolcodes.h"
#include "settingfield.h"
#include "settingrules.h"
#include "statusfield.h"
#include "valueformat.h"

namespace
{

using SettingRules::ValueLimit;
constexpr int AddressCount = SettingRules::ModbusAddresses;
constexpr int ParityCount = SettingRules::Parities;
constexpr int ModeCount = SettingRules::AnalogModes;

struct ModeLabels {
    const char *minId;
    const char *maxId;
};
// Min and max label ids for each analog mode, indexed by mode 0..2 in the order of the three radio
// buttons; modes 1 and 2 share the max id.
const ModeLabels Modes[ModeCount] = {
    {Msg::IDS_88, Msg::IDS_89},
    {Msg::IDS_91, Msg::IDS_92},
    {Msg::IDS_94, Msg::IDS_92},
};

} // namespace

IoSettingsPage::IoSettingsPage(ModuleSession &session, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::IoSettingsPage>()), m_session(session)
{
    ui->setupUi(this);
    // Holding both outputs' controls in one array lets load, collect and refreshOutput treat them
    // by index.
    m_outputs[0] = {ui->Out1_source, ui->Out1_mode1,   ui->Out1_Number1, ui->Out1_condition,
                    ui->Out1_mode2,  ui->Out1_Number2, ui->Out1_state};
    m_outputs[1] = {ui->Out2_source, ui->Out2_mode1,   ui->Out2_Number1, ui->Out2_condition,
                    ui->Out2_mode2,  ui->Out2_Number2, ui->Out2_state};

    connect(ui->Btn_SaveOtherSettings, &QPushButton::clicked, this,
            &IoSettingsPage::saveIoSettings);
    connect(ui->Btn_ReadOtherSettings, &QPushButton::clicked, this,
            &IoSettingsPage::readIoSettings);
    connect(ui->Btn_OtherFactory, &QPushButton::clicked, this,
            &IoSettingsPage::restoreFactoryIoSettings);
    connect(ui->Btn_AnalogOutCalib, &QPushButton::clicked, this,
            &IoSettingsPage::requestAnalogCalibration);
    // clicked, not toggled: setChecked from setAnalogMode does not emit clicked, so a loaded mode
    // relabels only through applyReport calling applyAnalogMode.
    for (QRadioButton *mode : {ui->RB_amode010V, ui->RB_amode020mA, ui->RB_amode420mA})
        connect(mode, &QRadioButton::clicked, this, &IoSettingsPage::applyAnalogMode);
    // activated fires only for a user choice; after a load the rows are refreshed by applyReport.
    connect(ui->Out1_source, &QComboBox::activated, this, &IoSettingsPage::refreshOutput1);
    connect(ui->Out1_condition, &QComboBox::activated, this, &IoSettingsPage::refreshOutput1);
    connect(ui->Out2_source, &QComboBox::activated, this, &IoSettingsPage::refreshOutput2);
    connect(ui->Out2_condition, &QComboBox::activated, this, &IoSettingsPage::refreshOutput2);

    connect(&m_session, &ModuleSession::ioSettings, this, &IoSettingsPage::applyReport);
    // Only an unanswered I/O write made by this page warns; other codes, outcomes and requesters
    // are ignored here.
    connect(&m_session, &ModuleSession::writeFinished, this,
            [this](quint8 code, WriteOutcome outcome, const QObject *requester) {
                if (code != Code::WriteIoSettings || outcome != WriteOutcome::NotAnswered ||
                    requester != this)
                    return;
                Dialogs::show(this, {QMessageBox::Warning, QStringLiteral("Warning"),
                                     GetTextOrDefault(Msg::KLV_SettingsNotAcknowledged),
                                     QMessageBox::Ok});
            });
    // Re-evaluated whenever the session's reported settings change, so Save turns on with the
    // first report.
    connect(&m_session, &ModuleSession::reportedSettingsChanged, this, &IoSettingsPage::enableSave);
    enableSave();
}

void IoSettingsPage::enableSave()
{
    ui->Btn_SaveOtherSettings->setEnabled(m_session.reportedIoSettings().has_value());
}

IoSettingsPage::~IoSettingsPage() = default;

int IoSettingsPage::decimalPlaces() const
{
    // Value fields follow the live display's decimal places, so the same value may read
    // differently after that setting changes.
    return m_session.display().decimalPlaces;
}

void IoSettingsPage::showLive(const LiveDisplay &display)
{
    if (!display.ioStates)
        return;
    // Entries 2 and 3 of ioStates are outputs 1 and 2; the inputs are not shown on this page.
    setStatusField(ui->Out1Status, (*display.ioStates)[2], IoOn, IoOff);
    setStatusField(ui->Out2Status, (*display.ioStates)[3], IoOn, IoOff);
}

void IoSettingsPage::load(const OtherSettings &settings)
{
    const int decimals = decimalPlaces();
    // A mode outside 0..2 leaves the radio buttons and their enabling as they were.
    if (settings.analogMode < ModeCount)
        setAnalogMode(settings.analogMode);
    selectItemOrNone(ui->Cb_AnalogSource, settings.analogSource);
    ui->Cb_AnalogReverse->setChecked(settings.analogReversed != 0);
    ui->Edit_AnalogMin->setText(formatFixed(settings.analogMin, decimals));
    ui->Edit_AnalogMax->setText(formatFixed(settings.analogMax, decimals));
    for (int n = 0; n < 2; ++n) {
        const OutputRule &rule = settings.outputs[n];
        const OutputControls &out = m_outputs[n];
        selectItemOrNone(out.condition, rule.combination);
        selectItemOrNone(out.mode1, rule.comparison1);
        selectItemOrNone(out.mode2, rule.comparison2);
        selectItemOrNone(out.state, rule.state);
        selectItemOrNone(out.source, rule.source);
        out.number1->setText(formatFixed(rule.value1, decimals));
        out.number2->setText(formatFixed(rule.value2, decimals));
    }
    selectItemOrNone(ui->Cb_ModbusBaud, settings.modbusBaud);
    // An address outside 1..AddressCount, or not in the list, leaves the current item; the list
    // holds addresses as text, so it is found by text.
    if (settings.modbusAddress >= 1 && settings.modbusAddress <= AddressCount) {
        const int item = ui->Cb_ModbusAddress->findText(QString::number(settings.modbusAddress));
        if (item >= 0)
            ui->Cb_ModbusAddress->setCurrentIndex(item);
    }
    selectItemIfListed(ui->ComboBox_UartParity, settings.parity);
}

void IoSettingsPage::applyReport(const OtherSettings &settings)
{
    // Load first: the enabling and the analog labels read the controls this fills.
    load(settings);
    refreshOutput1();
    refreshOutput2();
    applyAnalogMode();
}

void IoSettingsPage::showLoaded(const OtherSettings &settings)
{
    applyReport(settings);
    collect(); // paints every field in the colour of its check
}

std::optional<OtherSettings> IoSettingsPage::collect()
{
    const int decimals = decimalPlaces();
    OtherSettings settings;
    bool valid = true;
    // Always a mode: analogMode falls back to the last known one when no button is checked.
    settings.analogMode = quint8(analogMode());
    // &= rather than && so every check runs and colours its field even after one has failed.
    valid &= CheckListBox(ui->Cb_AnalogSource, SettingRules::Sources, settings.analogSource);
    settings.analogReversed = ui->Cb_AnalogReverse->isChecked() ? 1 : 0;
    valid &=
        CheckFloatEdit(ui->Edit_AnalogMin, decimals, -ValueLimit, ValueLimit, settings.analogMin);
    valid &=
        CheckFloatEdit(ui->Edit_AnalogMax, decimals, -ValueLimit, ValueLimit, settings.analogMax);
    // Disabled rows are checked and written as well.
    for (int n = 0; n < 2; ++n) {
        OutputRule &rule = settings.outputs[n];
        const OutputControls &out = m_outputs[n];
        valid &= CheckListBox(out.condition, SettingRules::Combinations, rule.combination);
        valid &= CheckListBox(out.mode1, SettingRules::Comparisons, rule.comparison1);
        valid &= CheckListBox(out.mode2, SettingRules::Comparisons, rule.comparison2);
        valid &= CheckListBox(out.state, SettingRules::States, rule.state);
        valid &= CheckListBox(out.source, SettingRules::Sources, rule.source);
        valid &= CheckFloatEdit(out.number1, decimals, -ValueLimit, ValueLimit, rule.value1);
        valid &= CheckFloatEdit(out.number2, decimals, -ValueLimit, ValueLimit, rule.value2);
    }
    valid &= CheckListBox(ui->Cb_ModbusBaud, SettingRules::BaudRates, settings.modbusBaud);
    valid &= CheckListBox(ui->Cb_ModbusAddress, AddressCount, settings.modbusAddress, 1);
    valid &= CheckListBox(ui->ComboBox_UartParity, ParityCount, settings.parity);
    // One failed check yields no settings at all, so nothing partial is written.
    if (!valid)
        return std::nullopt;
    return settings;
}

void IoSettingsPage::saveIoSettings()
{
    // Before the module's report the controls hold the layout's
    // placeholders, which pass every check: they would switch outputs off.
    if (!m_session.reportedIoSettings())
        return;
    const std::optional<OtherSettings> settings = collect();
    if (!settings) {
        // The caption is the same in both languages.
        Dialogs::show(this, {QMessageBox::Warning, QStringLiteral("Warning"),
                             GetTextOrDefault(Msg::IDS_67), QMessageBox::Ok});
        return;
    }
    // Passing this as requester lets the writeFinished handler tell its own write from others.
    m_session.writeSettings(*settings, this);
}

void IoSettingsPage::readIoSettings()
{
    m_session.sendCommand(Code::ReadIoSettings);
}

void IoSettingsPage::restoreFactoryIoSettings()
{
    // It replaces every output setting: only on an explicit Yes.
    if (Dialogs::show(this, {QMessageBox::Question, GetTextOrDefault(Msg::KLV_FactoryCaption),
                             GetTextOrDefault(Msg::KLV_FactoryIoQuestion),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) !=
        QMessageBox::Yes)
        return;
    m_session.sendCommand(Code::FactoryIoSettings);
}

void IoSettingsPage::requestAnalogCalibration()
{
    emit analogCalibrationRequested();
}

int IoSettingsPage::analogMode() const
{
    if (ui->RB_amode010V->isChecked())
        return 0;
    if (ui->RB_amode020mA->isChecked())
        return 1;
    if (ui->RB_amode420mA->isChecked())
        return 2;
    // None checked: the mode last set or applied.
    return m_analogMode;
}

void IoSettingsPage::setAnalogMode(int mode)
{
    // AnalogOutVariant 0 enables only 0-10 V, any other value only the two current modes; a
    // reported mode is still checked even on a disabled button.
    const bool voltageOutput = m_session.identity().AnalogOutVariant == 0;
    ui->RB_amode010V->setEnabled(voltageOutput);
    ui->RB_amode020mA->setEnabled(!voltageOutput);
    ui->RB_amode420mA->setEnabled(!voltageOutput);
    QRadioButton *const buttons[ModeCount] = {ui->RB_amode010V, ui->RB_amode020mA,
                                              ui->RB_amode420mA};
    if (mode >= 0 && mode < ModeCount) {
        buttons[mode]->setChecked(true);
        m_analogMode = mode;
    }
}

void IoSettingsPage::applyAnalogMode()
{
    // The session is told the mode for the live display after the labels are set from the mode's
    // message ids.
    m_analogMode = analogMode();
    const ModeLabels &labels = Modes[m_analogMode];
    ui->Label_VoutMin->setText(GetTextOrDefault(QString::fromLatin1(labels.minId)));
    ui->Label_VoutMax->setText(GetTextOrDefault(QString::fromLatin1(labels.maxId)));
    m_session.showAnalogMode(m_analogMode);
}

void IoSettingsPage::refreshOutput(const OutputControls &out)
{
    // Only the enabling changes; disabled controls keep their values.
    const bool active = out.source->currentIndex() > 0;
    const bool second = active && out.condition->currentIndex() > 0;
    out.mode1->setEnabled(active);
    out.number1->setEnabled(active);
    out.condition->setEnabled(active);
    out.state->setEnabled(active);
    out.mode2->setEnabled(second);
    out.number2->setEnabled(second);
}

void IoSettingsPage::refreshOutput1()
{
    refreshOutput(m_outputs[0]);
}

void IoSettingsPage::refreshOutput2()
{
    refreshOutput(m_outputs[1]);
}

void IoSettingsPage::fillModbusAddresses()
{
    // Item i becomes address i+1, the text load looks up; parity is reset to its first item at the
    // same time.
    ui->Cb_ModbusAddress->clear();
    for (int address = 1; address <= AddressCount; ++address)
        ui->Cb_ModbusAddress->addItem(QString::number(address));
    ui->Cb_ModbusAddress->setCurrentIndex(0);
    ui->ComboBox_UartParity->setCurrentIndex(0);
}
