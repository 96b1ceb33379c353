/*
 * A settings page for the four sensor inputs. load() copies a TensSettings record into the fields,
 * collect() checks every field and builds a record, and Save hands that record to the session as a
 * write. Sensor reports from the session refill the page and refresh the frequency label and the
 * sum formula; any acknowledged sensor write refreshes those two as well. The active-inputs choice
 * enables sensors 2 to 4, and an event filter explains clicks on a disabled sensor's group.
 * Command buttons each send a single code through the session, and every change of decimal places
 * is pushed into the session.
 */
#include "sensorsettingspage.h"

#include "ui_sensorsettingspage.h"

#include "channel.h"
#include "combochoice.h"
#include "dialogs.h"
#include "livedisplay.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "protocolcodes.h"
#include "settingfield.h"
#include "settingrules.h"
#include "valueformat.h"

#include <QMouseEvent>

namespace
{

using namespace SettingRules;

// One formula caption per active-inputs choice; each is looked up by id when shown, so it follows
// the language.
const char *const SumFormulaIds[ActiveInputChoices] = {Msg::IDS_84, Msg::IDS_85, Msg::IDS_86,
                                                       Msg::IDS_87};

// Measuring frequency per channel by active inputs: fast, slow.
const char *const Frequencies[ActiveInputChoices][2] = {
    {"80 Hz", "10 Hz"}, {"9,8 Hz", "1,2 Hz"}, {"6,5 Hz", "0,8 Hz"}, {"4,9 Hz", "0,6 Hz"}};

} // namespace

SensorSettingsPage::SensorSettingsPage(ModuleSession &session, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::SensorSettingsPage>()), m_session(session)
{
    ui->setupUi(this);
    // Each row gathers one sensor's group, live label, capacity and rated output fields, sign box
    // and zero button, so the loops index sensors 0 to 3.
    m_sensors[0] = {ui->GroupBox_Tens1, ui->Label_ValTens1, ui->Edit_TRange1,
                    ui->Edit_TSens1,    ui->CB_Tens1Sign,   ui->Btn_Tens1Zero};
    m_sensors[1] = {ui->GroupBox_Tens2, ui->Label_ValTens2, ui->Edit_TRange2,
                    ui->Edit_TSens2,    ui->CB_Tens2Sign,   ui->Btn_Tens2Zero};
    m_sensors[2] = {ui->GroupBox_Tens3, ui->Label_ValTens3, ui->Edit_TRange3,
                    ui->Edit_TSens3,    ui->CB_Tens3Sign,   ui->Btn_Tens3Zero};
    m_sensors[3] = {ui->GroupBox_Tens4, ui->Label_ValTens4, ui->Edit_TRange4,
                    ui->Edit_TSens4,    ui->CB_Tens4Sign,   ui->Btn_Tens4Zero};

    for (int k = 0; k < 4; ++k) {
        // k is captured by value, so button k+1 zeroes input k+1.
        connect(m_sensors[k].zero, &QPushButton::clicked, this, [this, k] { zeroInput(k + 1); });
        // Sensor 1's group has no click reaction. The group's controls are
        // watched too: a disabled button or check box keeps its clicks.
        if (k > 0) {
            // Only the children that exist at this point are watched; eventFilter handles their
            // clicks.
            m_sensors[k].group->installEventFilter(this);
            for (QWidget *child : m_sensors[k].group->findChildren<QWidget *>())
                child->installEventFilter(this);
        }
    }
    connect(ui->Btn_SetTensSettings, &QPushButton::clicked, this,
            &SensorSettingsPage::saveSensorSettings);
    connect(ui->Btn_ReadTensSettings, &QPushButton::clicked, this,
            &SensorSettingsPage::readSensorSettings);
    connect(ui->Button_TensSettingFactory, &QPushButton::clicked, this,
            &SensorSettingsPage::restoreFactorySensorSettings);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &SensorSettingsPage::zeroAllInputs);
    connect(ui->Btn_SumTara, &QPushButton::clicked, this, &SensorSettingsPage::tareSum);
    connect(ui->Btn_TensCalibrate, &QPushButton::clicked, this,
            &SensorSettingsPage::showSensorCalibration);
    connect(ui->Cb_SelTens, &QComboBox::activated, this, &SensorSettingsPage::applyActiveInputs);
    connect(ui->Rb_SpeedHI, &QRadioButton::clicked, this, &SensorSettingsPage::refreshFrequency);
    connect(ui->Rb_SpeedLO, &QRadioButton::clicked, this, &SensorSettingsPage::refreshFrequency);
    // Every change of Cb_Decp reaches the session at once, so other pages format values with the
    // same decimal places.
    connect(ui->Cb_Decp, &QComboBox::currentIndexChanged, this,
            [this] { m_session.setDecimalPlaces(decimalPlaces()); });
    // The connection above fires only on a change, so the session gets the initial choice here.
    m_session.setDecimalPlaces(decimalPlaces());

    connect(&m_session, &ModuleSession::sensorSettings, this, &SensorSettingsPage::applyReport);
    connect(&m_session, &ModuleSession::writeFinished, this, &SensorSettingsPage::onWriteFinished);
    // Save follows the session's reported settings each time they change.
    connect(&m_session, &ModuleSession::reportedSettingsChanged, this,
            &SensorSettingsPage::enableSave);
    // Sets the initial state from whatever the session already holds.
    enableSave();
}

void SensorSettingsPage::enableSave()
{
    ui->Btn_SetTensSettings->setEnabled(m_session.reportedSensorSettings().has_value());
}

SensorSettingsPage::~SensorSettingsPage() = default;

void SensorSettingsPage::load(const TensSettings &settings)
{
    for (int k = 0; k < 4; ++k) {
        const SensorBlock &block = settings.sensors[k];
        // The capacity is shown as a plain integer and the rated output with the field's fixed
        // decimals, so the field holds exactly what collect() will check.
        m_sensors[k].range->setText(QString::number(block.ratedCapacityN));
        m_sensors[k].sensitivity->setText(
            formatFixed(block.ratedOutputMvPerV, RatedOutputDecimals));
        m_sensors[k].sign->setChecked(block.reversed());
    }
    selectItemIfListed(ui->Cb_FiltLevel, settings.filterLevel);
    // Any nonzero speed code counts as fast; collect() writes back 1 or 0.
    const bool fast = settings.speed != 0;
    ui->Rb_SpeedHI->setChecked(fast);
    ui->Rb_SpeedLO->setChecked(!fast);
    selectItemIfListed(ui->Cb_Units, settings.unitIndex);
    selectItemIfListed(ui->Cb_SelTens, settings.activeInputsIndex);
    // The sum offset is formatted with the current decimal places, which collect() also checks it
    // against.
    ui->Edit_SumOffset->setText(formatFixed(settings.sumOffset, decimalPlaces()));
}

void SensorSettingsPage::applyReport(const TensSettings &settings)
{
    load(settings); // the session took the ranges, active inputs and unit from the report
    refreshSumFormula();
    applyActiveInputs(); // the frequency label and the enabling
}

void SensorSettingsPage::onWriteAcknowledged()
{
    // Both follow the current speed and active-inputs controls, which after an acknowledged write
    // hold what was written.
    refreshFrequency();
    refreshSumFormula();
}

std::optional<TensSettings> SensorSettingsPage::collect() const
{
    TensSettings settings;
    bool valid = true;
    // Every field is checked, disabled ones too, and one failure does not
    // stop the others, so every bad field ends up painted.
    for (int k = 0; k < 4; ++k) {
        // settings starts default-constructed; each field is filled only when its check passes.
        SensorBlock &block = settings.sensors[k];
        // &= is used rather than && so every check runs even after a failure.
        valid &= CheckIntEdit(m_sensors[k].range, MinCapacityN, MaxCapacityN, block.ratedCapacityN);
        valid &= CheckFloatEdit(m_sensors[k].sensitivity, RatedOutputDecimals, MinRatedOutput,
                                MaxRatedOutput, block.ratedOutputMvPerV);
        // A checked sign box means reversed, stored as -1.
        block.sign = m_sensors[k].sign->isChecked() ? -1 : 1;
        block.reserved = 0;
    }
    // A list without a selection, or showing more items than its record
    // has codes, is refused like a bad field.
    valid &= CheckListBox(ui->Cb_FiltLevel, FilterLevels, settings.filterLevel);
    settings.speed = ui->Rb_SpeedHI->isChecked() ? 1 : 0;
    valid &= CheckListBox(ui->Cb_Units, Units, settings.unitIndex);
    valid &= CheckListBox(ui->Cb_SelTens, ActiveInputChoices, settings.activeInputsIndex);
    valid &= CheckFloatEdit(ui->Edit_SumOffset, decimalPlaces(), -ValueLimit, ValueLimit,
                            settings.sumOffset);
    // One failed check discards the whole record; the painted fields show which ones failed.
    if (!valid)
        return std::nullopt;
    return settings;
}

void SensorSettingsPage::showLoaded(const TensSettings &settings)
{
    load(settings);
    applyActiveInputs();
    collect(); // paints every field in the colour of its check
}

void SensorSettingsPage::saveSensorSettings()
{
    // Before the module's report the fields hold the layout's placeholders.
    if (!m_session.reportedSensorSettings())
        return;
    const std::optional<TensSettings> settings = collect();
    if (!settings) {
        Dialogs::show(this, {QMessageBox::Warning, GetTextOrDefault(Msg::IDS_68),
                             GetTextOrDefault(Msg::IDS_67), QMessageBox::Ok});
        return;
    }
    // The page passes itself as requester, so only this page reports an unanswered Save.
    m_session.writeSettings(*settings, this);
}

void SensorSettingsPage::onWriteFinished(quint8 code, WriteOutcome outcome,
                                         const QObject *requester)
{
    if (code != Code::WriteSensorSettings)
        return;
    if (outcome == WriteOutcome::Acknowledged) // the calibration's write too
        onWriteAcknowledged();
    if (outcome != WriteOutcome::NotAnswered || requester != this)
        return; // the calibration window tells its own
    Dialogs::show(this, {QMessageBox::Warning, GetTextOrDefault(Msg::IDS_68),
                         GetTextOrDefault(Msg::KLV_SettingsNotAcknowledged), QMessageBox::Ok});
}

void SensorSettingsPage::sendCommand(quint8 code)
{
    m_session.sendCommand(code);
}

void SensorSettingsPage::readSensorSettings()
{
    // Only sends the request; the page changes when a report comes back through the session.
    sendCommand(Code::ReadSensorSettings);
}

void SensorSettingsPage::restoreFactorySensorSettings()
{
    // It replaces calibrated values: only on an explicit Yes.
    if (Dialogs::show(this, {QMessageBox::Question, GetTextOrDefault(Msg::KLV_FactoryCaption),
                             GetTextOrDefault(Msg::KLV_FactorySensorQuestion),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) !=
        QMessageBox::Yes)
        return;
    sendCommand(Code::FactorySensorSettings);
}

void SensorSettingsPage::zeroInput(int input)
{
    // Inputs outside 1 to 4 are ignored; input 2 sends ZeroInput1 + 1.
    if (input >= 1 && input <= 4)
        sendCommand(quint8(Code::ZeroInput1 + input - 1));
}

void SensorSettingsPage::zeroAllInputs()
{
    sendCommand(Code::ZeroAllInputs);
}

void SensorSettingsPage::tareSum()
{
    sendCommand(Code::TareSum);
}

void SensorSettingsPage::showSensorCalibration()
{
    // The page does not open the calibration window itself; whoever is connected to this signal
    // does.
    emit sensorCalibrationRequested();
}

void SensorSettingsPage::applyActiveInputs()
{
    // The measuring frequency depends on the active inputs as well as on the speed.
    refreshFrequency();
    const int index = ui->Cb_SelTens->currentIndex();
    // Sensor 1 is never disabled; k from 1 to 3 stands for inputs 2 to 4.
    for (int k = 1; k < 4; ++k) {
        const bool enabled = inputActive(k + 1, index);
        const SensorControls &s = m_sensors[k];
        // All five of the sensor's controls follow the choice, while the group box itself stays
        // enabled so clicks on it can be explained.
        for (QWidget *w : {static_cast<QWidget *>(s.range), static_cast<QWidget *>(s.sensitivity),
                           static_cast<QWidget *>(s.value), static_cast<QWidget *>(s.sign),
                           static_cast<QWidget *>(s.zero)})
            w->setEnabled(enabled);
    }
}

void SensorSettingsPage::refreshFrequency()
{
    const int index = ui->Cb_SelTens->currentIndex();
    // With no selection, or an index beyond the table, the label stays as it is.
    if (index < 0 || index >= ActiveInputChoices)
        return;
    // Column 0 is the fast speed: index 2 with Rb_SpeedLO checked shows "0,8 Hz".
    ui->Label_MesFreq->setText(
        QString::fromUtf8(Frequencies[index][ui->Rb_SpeedHI->isChecked() ? 0 : 1]));
}

void SensorSettingsPage::explainInactiveSensor(int input)
{
    // An enabled range field means the sensor is active, so there is nothing to explain; sensor 1
    // never gets this message.
    if (input < 2 || input > 4 || m_sensors[input - 1].range->isEnabled())
        return;
    Dialogs::show(this, {QMessageBox::NoIcon, GetTextOrDefault(Msg::IDS_160),
                         GetTextOrDefault(Msg::IDS_159), QMessageBox::Ok});
}

bool SensorSettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on a widget is handled here; every other event goes on to the
    // base filter.
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    for (int k = 1; k < 4; ++k) {
        QGroupBox *group = m_sensors[k].group;
        // A click on the group itself, or on one of its disabled controls;
        // enabled controls handle their own clicks.
        if (widget == group || (!widget->isEnabled() && group->isAncestorOf(widget))) {
            explainInactiveSensor(k + 1);
            // Returning true consumes the release, so the clicked control does not also act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SensorSettingsPage::refreshSumFormula()
{
    const int index = ui->Cb_SelTens->currentIndex();
    // An invalid combo index keeps the formula taken last, so a language switch shows the formula
    // of the last report or acknowledged write rather than an unsent choice.
    if (index >= 0 && index < ActiveInputChoices)
        m_formulaIndex = index;
    showSumFormula();
}

void SensorSettingsPage::showSumFormula()
{
    // At -1 no formula has been taken yet, and the layout's caption stays.
    if (m_formulaIndex >= 0 && m_formulaIndex < ActiveInputChoices)
        ui->Lab_SummaryValInfo->setText(
            GetTextOrDefault(QString::fromLatin1(SumFormulaIds[m_formulaIndex])));
}

void SensorSettingsPage::applyLanguage()
{
    refreshFrequency();
    showSumFormula();
}

void SensorSettingsPage::fillFilterLevels()
{
    ui->Cb_FiltLevel->clear();
    // collect() refuses any index at or beyond FilterLevels, so the list holds exactly that many
    // items.
    for (int i = 0; i < FilterLevels; ++i)
        ui->Cb_FiltLevel->addItem(QString::number(i));
    ui->Cb_FiltLevel->setCurrentIndex(0);
}

int SensorSettingsPage::decimalPlaces() const
{
    return decimalPlacesOf(ui->Cb_Decp->currentIndex());
}

void SensorSettingsPage::setDecimalPlaces(int index)
{
    // Passing -1 clears the selection; the currentIndexChanged connection then sends the new
    // decimal places to the session.
    selectItemOrNone(ui->Cb_Decp, index);
}

int SensorSettingsPage::decimalPlacesIndex() const
{
    return ui->Cb_Decp->currentIndex();
}

void SensorSettingsPage::showLive(const LiveDisplay &display)
{
    if (!display.connected) // the last values stay when the module goes away
        return;
    // The labels of inactive sensors are updated too; only their enabling differs.
    for (int k = 0; k < 4; ++k)
        m_sensors[k].value->setText(display.inputTexts[k]);
}
