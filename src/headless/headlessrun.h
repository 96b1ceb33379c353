#pragma once

#include "headlessrecorder.h"
#include "headlessruns.h"
#include "recordoptions.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class HidBackend;
class QTextStream;
class TerminationSignals;

// From a termination signal or the duration's end to the process's end, at
// most; a module write that stalls is abandoned.
inline constexpr std::chrono::milliseconds RecordEndDeadline{1500};
// From the last message to the process's end, at most.
inline constexpr std::chrono::milliseconds TeardownDeadline{1000};

// The run loop --record and --publish share: the recorder over a module
// session (and the test runs in its place when asked for), the progress
// line at most once a second, the duration, the termination signals, and
// the watch for another program holding the module. What a stop, a second
// signal or the module in use means is the mode's: it connects to
// stopAsked() and moduleInUse() and calls end(). Thread of the event loop;
// needs a QCoreApplication only.
class HeadlessRun : public QObject
{
    Q_OBJECT
public:
    HeadlessRun(HidBackend &backend, const RecordOptions &options, QTextStream &messages,
                bool messagesOnTerminal);
    ~HeadlessRun() override; // the termination signals end the process at once again

    HeadlessRecorder &recorder() { return m_recorder; }
    HeadlessRuns *runs() const { return m_runs.get(); }

    // Opens the file or the test runs' files; false, said on `messages`
    // ("cannot record to ..."), when they do not open.
    bool start();
    // The progress line's text, asked once a second and once at the end.
    void setProgressText(std::function<QString()> text) { m_progressText = std::move(text); }
    // "klv57-pc: <text>" on a line of its own, over the progress line on a terminal.
    void say(const QString &text);

    // Runs until end(); returns the status end() gave last. The signals
    // stay caught until the run is destroyed.
    int exec();
    // The run ends: the process ends with `status` within `deadline` at the
    // latest, whatever a stalled module write holds up.
    void end(int status, std::chrono::milliseconds deadline);
    // From the first end() on, and after exec() returned.
    bool isEnding() const { return m_ending; }
    // The progress line a last time, ended.
    void showLastProgress() { showProgress(true); }
    // The mode's last act, all said and the file closed: the module's
    // teardown may not hold the end up past TeardownDeadline. Returns `status`.
    static int leave(int status);

signals:
    // The duration ended, or a termination signal came (`again`: while
    // the run was ending already).
    void stopAsked(bool again);
    // Another program holds the module: two programs polling one module
    // would each get the other's answers.
    void moduleInUse();

private:
    void showProgress(bool last);

    QTextStream &m_messages;
    const bool m_onTerminal;
    const std::optional<std::chrono::milliseconds> m_duration;
    HeadlessRecorder m_recorder;
    std::unique_ptr<HeadlessRuns> m_runs;
    std::function<QString()> m_progressText;
    QEventLoop m_loop;
    QTimer m_progress;
    QTimer m_durationTimer;
    std::unique_ptr<TerminationSignals> m_terminationSignals;
    bool m_ending = false;
};
