/*
 * Hosts the recording tab. It reads the controls into a RecordingChoices whenever a control or the
 * module's display setting changes, and hands each module frame to the RecordingSession while that
 * is on. The status field is written only when "ticked and connected" changes. Ticking the box
 * switches the session on or off. A session failure unticks the box, makes file choice possible
 * again and shows one warning.
 */
#include "recordingpage.h"

#include "ui_recordingpage.h"

#include "combochoice.h"
#include "dialogs.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "reasontext.h"
#include "statusfield.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace
{
constexpr int StatusFontPx = 12;
} // namespace

RecordingPage::RecordingPage(const ModuleSession &session, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::RecordingPage>()), m_module(session)
{
    ui->setupUi(this);
    // The order must match RecordColumn, because columns() and applyPreferences index these boxes
    // by column number.
    m_columnBoxes = {ui->Checkbox_SaveDate,  ui->Checkbox_SaveTime, ui->Checkbox_SaveDataCnt,
                     ui->Cb_SaveDataSummary, ui->Cb_SaveDataSens1,  ui->Cb_SaveDataSens2,
                     ui->Cb_SaveDataSens3,   ui->Cb_SaveDataSens4};
    // Pixel size in code: a style sheet would hide the status colours.
    QFont statusFont(QStringLiteral("Calibri"));
    statusFont.setPixelSize(StatusFontPx);
    ui->AcquisitionStatus->setFont(statusFont);

    connect(ui->Checkbox_Acquistion, &QCheckBox::clicked, this, &RecordingPage::switchRecording);
    connect(ui->Button_SaveFilePath, &QPushButton::clicked, this, &RecordingPage::chooseFile);
    connect(ui->Button_ReviewRecording, &QPushButton::clicked, this,
            &RecordingPage::reviewRequested);
    connect(&m_module, &ModuleSession::frame, this, &RecordingPage::recordingStep);
    // A connection change alters what the field shows even when the box is untouched.
    connect(&m_module, &ModuleSession::connectionChanged, this, [this] { showStatus(); });
    // The choices go to the recording as they change, not per frame.
    connect(ui->Edit_FileName, &QLineEdit::textChanged, this, &RecordingPage::takeChoices);
    connect(ui->ComboBox_AcquistionTime, &QComboBox::currentIndexChanged, this,
            &RecordingPage::takeChoices);
    for (QCheckBox *box : m_columnBoxes)
        connect(box, &QCheckBox::toggled, this, &RecordingPage::takeChoices);
    // The decimal places come from the module's display, so a change there must refresh the
    // choices too.
    connect(&m_module, &ModuleSession::displayChanged, this, &RecordingPage::takeChoices);
    // Fills m_choices once, so the first frame has choices even if no control ever changes.
    takeChoices();
    connect(&m_session, &RecordingSession::failed, this, &RecordingPage::showFailure);
    connect(&m_session, &RecordingSession::fileReopened, this,
            [this](const QString &path, qint64 recordsLost) {
                const QString text = GetTextOrDefault(Msg::KLV_RecordingFileReopened)
                                         .arg(QDir::toNativeSeparators(path))
                                         .arg(recordsLost);
                ui->AcquisitionStatus->setToolTip(text);
                emit statusMessage(text);
            });
}

RecordingPage::~RecordingPage() = default; // the file closes with its lines on disk

void RecordingPage::applyPreferences(const RecordingPreferences &p)
{
    // Only a difference runs switchRecording, so applying the same stored switch again does not
    // switch the session off and on, which would restart its counts.
    if (ui->Checkbox_Acquistion->isChecked() != p.Checkbox_DataAcquistion) {
        ui->Checkbox_Acquistion->setChecked(p.Checkbox_DataAcquistion);
        switchRecording();
    }
    selectItemOrNone(ui->ComboBox_AcquistionTime, p.DataAcquistionSpeed);
    ui->Edit_FileName->setText(p.FileName);
    for (int k = 0; k < RecordColumnCount; ++k)
        m_columnBoxes[k]->setChecked(p.columns[k]);
    showStatus();
}

RecordingPreferences RecordingPage::preferences() const
{
    RecordingPreferences p;
    p.Checkbox_DataAcquistion = ui->Checkbox_Acquistion->isChecked();
    p.DataAcquistionSpeed = ui->ComboBox_AcquistionTime->currentIndex();
    p.FileName = ui->Edit_FileName->text();
    p.columns = columns();
    return p;
}

RecordColumns RecordingPage::columns() const
{
    RecordColumns chosen{};
    for (int k = 0; k < RecordColumnCount; ++k)
        chosen[k] = m_columnBoxes[k]->isChecked();
    return chosen;
}

void RecordingPage::takeChoices()
{
    m_choices = {ui->Edit_FileName->text(), columns(), ui->ComboBox_AcquistionTime->currentIndex(),
                 m_module.display().decimalPlaces};
}

void RecordingPage::recordingStep(const LiveValues &values)
{
    if (m_session.isOn())
        m_session.frameStored(m_choices, values);
}

void RecordingPage::showStatus(bool always)
{
    const bool active = ui->Checkbox_Acquistion->isChecked() && m_module.isConnected();
    // An empty m_shownActive never equals a bool, so the first call always writes the field and
    // emits recordingShown.
    if (!always && m_shownActive == active)
        return;
    m_shownActive = active;
    setStatusField(ui->AcquisitionStatus, active, GetTextOrDefault(Msg::IDS_111),
                   GetTextOrDefault(Msg::IDS_112));
    emit recordingShown(active);
}

void RecordingPage::applyLanguage()
{
    // `always` is needed because the recording state has not changed, so the usual change check
    // would skip the write and leave the layout's idle text.
    QMetaObject::invokeMethod(
        this, [this] { showStatus(true); }, Qt::QueuedConnection);
}

void RecordingPage::switchRecording()
{
    const bool on = ui->Checkbox_Acquistion->isChecked();
    // The file name cannot be chosen while recording is on; the session takes the path when the
    // file opens.
    ui->Button_SaveFilePath->setEnabled(!on);
    if (on)
        m_session.switchOn();
    else
        m_session.switchOff();
    showStatus();
}

void RecordingPage::closeFileQuietly()
{
    // With showFailure disconnected, a failure during the close neither unticks the box nor opens
    // a dialog; it only prints a line.
    disconnect(&m_session, &RecordingSession::failed, this, &RecordingPage::showFailure);
    connect(&m_session, &RecordingSession::failed, this, [](const QString &errorString) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(errorString));
    });
    // switchOff closes the file; a failure to write its lines arrives through failed() at the
    // standard-error handler above.
    m_session.switchOff();
}

void RecordingPage::showFailure(const QString &errorString)
{
    // One warning, and recording is off: nothing pretends to record.
    ui->Checkbox_Acquistion->setChecked(false);
    // The same state switchRecording leaves when the box is cleared by hand.
    ui->Button_SaveFilePath->setEnabled(true);
    showStatus();
    // The system's reason in the window's language where the table has it.
    const int code = m_session.errorCode();
    // With errno 0 the session's own text is shown as it is; otherwise the native path is joined
    // to reasonText(code) in place of the system's wording.
    const QString shown =
        code == 0 ? errorString
                  : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_session.filePath()),
                                                 reasonText(code));
    Dialogs::show(this, {QMessageBox::Warning, GetTextOrDefault(Msg::IDS_68),
                         GetTextOrDefault(Msg::KLV_RecordingNotWritten).arg(shown) +
                             QLatin1Char('\n') + GetTextOrDefault(Msg::KLV_RecordingSwitchedOff),
                         QMessageBox::Ok});
}

void RecordingPage::chooseFile()
{
    // Recording only appends, so choosing an existing file replaces nothing.
    QString filter;
    const QString chosen =
        Dialogs::saveFileName(this, RecordFileFilters, &filter, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    // recordFileNameFor adds ".csv" or ".txt" from the chosen filter when the name ends in
    // neither.
    ui->Edit_FileName->setText(recordFileNameFor(chosen, filter));
    emit fileNameChosen(ui->Edit_FileName->text());
}
