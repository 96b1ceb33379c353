/*
 * A dialog that calibrates one sensor. It takes the chosen sensor's reported rated output, the
 * session's live reading and a typed known load, and shows the rated output that would make the
 * reading equal the load. The proposal is recomputed on every change of sensor or load, every
 * sensor report and every live tick. Apply computes the proposal again, asks for confirmation and
 * sends the patched record through the session with the window as requester, so only the outcomes
 * of its own writes reach the status label. Zero sends the selected input's zero command.
 */
#include "sensorcalibrationwindow.h"

#include "ui_sensorcalibrationwindow.h"

#include "dialogs.h"
#include "livedisplay.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "protocolcodes.h"
#include "sensorcalibration.h"
#include "settingfield.h"
#include "settingrules.h"
#include "valueformat.h"

namespace
{

// Looks the message up by id in the active language on each call, so the texts follow a language
// switch.
QString text(const char *id)
{
    return GetTextOrDefault(QString::fromLatin1(id));
}

// The refusal for a proposal's problem, in the active language.
QString problemText(RatedOutputProposal::Problem problem)
{
    using Problem = RatedOutputProposal::Problem;
    // None has no refusal text; the trailing empty return covers any value outside the
    // enumerators.
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::InactiveSensor:
        return text(Msg::KLV_CalibInactiveSensor);
    case Problem::NoKnownLoad:
        return text(Msg::KLV_CalibNoKnownLoad);
    case Problem::NoReading:
        return text(Msg::KLV_CalibNoReading);
    case Problem::OppositeSign:
        return text(Msg::KLV_CalibOppositeSign);
    case Problem::OutOfRange:
        return text(Msg::KLV_CalibOutOfRange);
    }
    return {};
}

// Shown in both rated output labels when there is nothing to show.
const QString NoValue = QStringLiteral("---");

} // namespace

SensorCalibrationWindow::SensorCalibrationWindow(ModuleSession &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::SensorCalibrationWindow>()), m_session(session),
      m_reported(session)
{
    ui->setupUi(this);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setModal(true);

    connect(ui->Btn_CalibZero, &QPushButton::clicked, this, &SensorCalibrationWindow::zeroSensor);
    connect(ui->Btn_CalibApply, &QPushButton::clicked, this,
            &SensorCalibrationWindow::writeRatedOutput);
    connect(ui->Btn_CalibClose, &QPushButton::clicked, this, &QDialog::close);
    // Changing the sensor drops the status left by the previous sensor's zeroing or write before
    // the proposal is redone.
    connect(ui->Cb_CalibSensor, &QComboBox::currentIndexChanged, this, [this] {
        ui->Label_CalibStatus->clear();
        refreshProposal();
    });
    connect(ui->Edit_KnownLoad, &QLineEdit::textChanged, this,
            &SensorCalibrationWindow::refreshProposal);
    // A new sensor report changes the rated output now, and with it the proposal.
    connect(&session, &ModuleSession::sensorSettings, this,
            &SensorCalibrationWindow::refreshProposal);
    // Every write outcome arrives here; onWriteFinished keeps only this window's own
    // sensor-settings writes.
    connect(&session, &ModuleSession::writeFinished, this,
            &SensorCalibrationWindow::onWriteFinished);
}

SensorCalibrationWindow::~SensorCalibrationWindow() = default;

void SensorCalibrationWindow::showOrRaise()
{
    show();
    raise();
    activateWindow();
}

void SensorCalibrationWindow::showEvent(QShowEvent *event)
{
    // Refreshes before the base class handles the event, so the labels hold current values when
    // the window appears.
    refreshProposal();
    QDialog::showEvent(event);
}

int SensorCalibrationWindow::input() const
{
    // The combo lists sensors 1 to 4 in order, so index 0 is input 1.
    return ui->Cb_CalibSensor->currentIndex() + 1;
}

void SensorCalibrationWindow::showLive(const LiveDisplay &display)
{
    // Ticks are skipped while the window is hidden; showEvent catches up when it opens.
    if (!isVisible())
        return;
    ui->Label_CalibLive->setText(display.connected ? display.inputTexts[input() - 1]
                                                   : DashesNoConnection);
    // The live reading feeds the proposal, so each tick recomputes it.
    refreshProposal();
}

void SensorCalibrationWindow::refreshProposal()
{
    // The known load is typed in the session's display unit, which is shown beside the field.
    ui->Label_KnownLoadUnit->setText(m_session.display().UnitSuffix.trimmed());
    const std::optional<TensSettings> &reported = m_reported.sensors();
    // Without a sensor report there is no rated output to scale.
    if (!reported) {
        ui->Label_CalibRatedNow->setText(NoValue);
        ui->Label_CalibRatedNew->setText(NoValue);
        return;
    }
    ui->Label_CalibRatedNow->setText(formatFixed(reported->sensors[input() - 1].ratedOutputMvPerV,
                                                 SettingRules::RatedOutputDecimals));
    // The load is checked against the display's decimal places and the value limits without
    // painting the field. A failing text counts as a zero load, which the proposal refuses as
    // NoKnownLoad.
    const FloatFieldCheck known =
        checkFloatText(ui->Edit_KnownLoad->text(), m_session.display().decimalPlaces,
                       -SettingRules::ValueLimit, SettingRules::ValueLimit);
    const RatedOutputProposal proposal = proposalFor(*reported, known.ok ? known.value : 0.0f);
    // A proposal is shown only while connected and free of problems; otherwise the label shows
    // three dashes.
    ui->Label_CalibRatedNew->setText(
        m_session.isConnected() && proposal.problem == RatedOutputProposal::Problem::None
            ? formatFixed(proposal.ratedOutput, SettingRules::RatedOutputDecimals)
            : NoValue);
}

RatedOutputProposal SensorCalibrationWindow::proposalFor(const TensSettings &reported,
                                                         float knownLoad) const
{
    // Uses the reported active inputs and this sensor's reported rated output, together with the
    // session's latest live value for the same input.
    return proposeRatedOutput(input(), reported.activeInputsIndex,
                              reported.sensors[input() - 1].ratedOutputMvPerV,
                              m_session.liveValues().input(input()), knownLoad);
}

void SensorCalibrationWindow::refuse(const QString &text)
{
    // The refusal stays in the status label after the warning box is closed.
    ui->Label_CalibStatus->setText(text);
    Dialogs::show(this, {QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok});
}

void SensorCalibrationWindow::zeroSensor()
{
    if (!m_session.isConnected()) {
        refuse(text(Msg::KLV_CalibNotConnected));
        return;
    }
    // Relies on the zero codes of inputs 1 to 4 being consecutive: input 3 sends ZeroInput1 + 2.
    m_session.sendCommand(quint8(Code::ZeroInput1 + input() - 1));
    ui->Label_CalibStatus->setText(text(Msg::KLV_CalibSensorZeroed).arg(input()));
}

void SensorCalibrationWindow::writeRatedOutput()
{
    using Problem = RatedOutputProposal::Problem;
    const std::optional<TensSettings> &reported = m_reported.sensors();
    // A write patches the reported record, so it needs both a connection and a sensor report.
    if (!m_session.isConnected() || !reported) {
        refuse(text(Msg::KLV_CalibNotReady));
        return;
    }
    // A known load that fails its check is painted and counts as none.
    float known = 0.0f;
    // CheckFloatEdit paints a bad field and leaves known unchanged on failure. Resetting known
    // makes a bad load a zero load, which is refused below as NoKnownLoad.
    if (!CheckFloatEdit(ui->Edit_KnownLoad, m_session.display().decimalPlaces,
                        -SettingRules::ValueLimit, SettingRules::ValueLimit, known))
        known = 0.0f;
    // Computed again here rather than read from the label, because the live value may have changed
    // since the last refresh.
    const RatedOutputProposal proposal = proposalFor(*reported, known);
    const int k = input();
    // The value the proposal was scaled from, shown in the question as the starting point.
    const float now = reported->sensors[k - 1].ratedOutputMvPerV;
    if (proposal.problem != Problem::None) {
        refuse(problemText(proposal.problem));
        return;
    }
    // arg(k) fills the lowest marker left, and the pair then fills the next two in order. So %2
    // gets the proposal and %3 the value now, provided the question's own marker is below %2, and
    // the appended line reads from the current value to the proposed one.
    const QString question =
        (text(Msg::KLV_CalibWriteQuestion) + QStringLiteral("\n%3 mV/V  →  %2 mV/V"))
            .arg(k)
            .arg(formatFixed(proposal.ratedOutput, SettingRules::RatedOutputDecimals),
                 formatFixed(now, SettingRules::RatedOutputDecimals));
    // Anything but Yes, including closing the box, abandons the write.
    if (Dialogs::show(this, {QMessageBox::Question, windowTitle(), question,
                             QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
        return;
    // withRatedOutput checks the rounded value again; a refusal there is worded as out of range.
    const std::optional<TensSettings> written = withRatedOutput(*reported, k, proposal.ratedOutput);
    if (!written) {
        refuse(problemText(Problem::OutOfRange));
        return;
    }
    // The window passes itself as requester so onWriteFinished can tell its own write from the
    // sensor page's Save.
    m_session.writeSettings(*written, this);
    ui->Label_CalibStatus->setText(text(Msg::KLV_CalibSent));
}

void SensorCalibrationWindow::onWriteFinished(quint8 code, WriteOutcome outcome,
                                              const QObject *requester)
{
    // Writes of other codes, and sensor writes from other requesters, are left to their own
    // handlers.
    if (code != Code::WriteSensorSettings || requester != this)
        return;
    switch (outcome) {
    case WriteOutcome::Acknowledged:
        ui->Label_CalibStatus->setText(text(Msg::KLV_CalibStored));
        break;
    case WriteOutcome::NotAnswered:
        ui->Label_CalibStatus->setText(GetTextOrDefault(Msg::KLV_RatedOutputNotAcknowledged));
        break;
    case WriteOutcome::ConnectionLost:
        ui->Label_CalibStatus->setText(text(Msg::KLV_CalibModuleGone));
        break;
    }
}
