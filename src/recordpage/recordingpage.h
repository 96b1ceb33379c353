#pragma once

#include "livevalues.h"
#include "recordingpreferences.h"
#include "recordingsession.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace Ui
{
class RecordingPage;
}
class QCheckBox;
class ModuleSession;

// The recording page (TabSheet3): every measurement frame runs one
// recording step, which appends a record to the file at the chosen rate.
// The recording itself is a RecordingSession, the one `--record` runs too;
// this class holds the switch, the choices (taken when a control changes,
// not per frame) and the status fields (written when the state changes).
// GUI thread only.
class RecordingPage : public QWidget
{
    Q_OBJECT
public:
    explicit RecordingPage(const ModuleSession &session, QWidget *parent = nullptr);
    ~RecordingPage() override;

    // Start-up: a stored switch that differs from the box runs its click
    // handler, as ticking the box does.
    void applyPreferences(const RecordingPreferences &preferences);
    RecordingPreferences preferences() const;

    void recordingStep(const LiveValues &values); // one measurement frame
    void switchRecording();                       // Checkbox_Acquistion clicked
    void chooseFile();                            // Button_SaveFilePath
    // The program ends on a signal: the file closed, a failure told on
    // standard error rather than in a box; the tick stays as it is.
    void closeFileQuietly();
    // After a language switch, which puts the layout's idle text in the
    // status field: the state again, once the switch is over.
    void applyLanguage();

signals:
    // What the status field shows, when it changes: the status bar's field follows.
    void recordingShown(bool active);
    // Something the user should hear once about the file (it was deleted
    // and made again), for the status bar.
    void statusMessage(const QString &text);
    // A file was chosen: the settings file keeps its name at once.
    void fileNameChosen(const QString &fileName);
    // "Otwórz zapis...": the user wants to review a recording.
    void reviewRequested();

private:
    RecordColumns columns() const;
    void takeChoices();
    // Recording and connected, or not; written when that changes (or `always`).
    void showStatus(bool always = false);
    void showFailure(const QString &errorString); // the file could not be opened or written

    std::unique_ptr<Ui::RecordingPage> ui;
    const ModuleSession &m_module;
    std::array<QCheckBox *, RecordColumnCount> m_columnBoxes{};
    RecordingSession m_session;
    RecordingChoices m_choices;
    std::optional<bool> m_shownActive; // nothing shown yet
};
