#pragma once

#include "rundetector.h"
#include "runresult.h"
#include "runresultsfile.h"
#include "runwriter.h"

#include <QObject>
#include <QString>

class ModuleSession;

// Test runs as the window and `--record --trigger` both run them: every
// frame into the trigger, each completed run to its file, its result
// worked out, appended to the results file, added to the tally and
// signalled. A file that cannot be written switches the runs off and is
// told once, through failed(). GUI thread only.
class RunSession : public QObject
{
    Q_OBJECT
public:
    explicit RunSession(QObject *parent = nullptr);
    ~RunSession() override;

    // Takes effect at the next switchOn(); an invalid one (RunSettings::
    // problem()) is not switched on.
    void setSettings(const RunSettings &settings) { m_settings = settings; }
    const RunSettings &settings() const { return m_settings; }
    void setOutput(const RunOutput &output) { m_writer.setOutput(output); }
    const RunOutput &output() const { return m_writer.output(); }
    // Empty: no results file.
    void setResultsPath(const QString &path) { m_results.setPath(path); }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    // Armed from the next frame; false (and nothing armed) for invalid settings.
    bool switchOn();
    // A run in progress ends as stopped and goes to its file with what it
    // has; the recording file is closed. False when that could not be
    // written (failed() was sent).
    bool switchOff();
    bool isOn() const { return m_detector.state() != RunDetector::State::Off; }
    RunDetector::State state() const { return m_detector.state(); }

    // One measurement frame, the values as the module reported them, taken
    // at `msecsSinceEpoch`.
    void frame(const LiveValues &values, qint64 msecsSinceEpoch);
    void frame(const LiveValues &values);

    const RunTally &tally() const { return m_tally; }
    const std::optional<RunResult> &lastResult() const { return m_last; }
    int droppedShort() const { return m_detector.droppedShort(); }
    QString errorString() const { return m_error; }
    const RunDetector &detector() const { return m_detector; }

signals:
    // A run completed, its frames in its file and its line in the results.
    void runFinished(const RunResult &result);
    // The state changed (armed, in a run, off).
    void stateChanged(RunDetector::State state);
    // "<file>: <the system's reason>"; the runs are off by now.
    void failed(const QString &errorString);

private:
    void takeCompleted();
    void fail(const QString &errorString);

    RunSettings m_settings;
    RunDetector m_detector;
    RunWriter m_writer;
    RunResultsFile m_results;
    RunTally m_tally;
    std::optional<RunResult> m_last;
    QLocale m_locale;
    QString m_error;
    bool m_failing = false;
};

// The one place that takes the module session's frames for the runs, so
// that how the session hands a frame changes here alone. The connection
// lives as long as `runs`.
void feedRunsFrom(const ModuleSession &module, RunSession &runs);

Q_DECLARE_METATYPE(RunResult)
