/*
 * Drives test runs for the window and the command line. Frames go to the detector. Each completed
 * run is written by the writer, then becomes a result that is appended to the results file, added
 * to the tally and signalled. fail() handles any write error: it disarms, discards pending runs,
 * closes the writer and emits failed().
 */
#include "runsession.h"

#include "modulesession.h"

#include <QDateTime>

RunSession::RunSession(QObject *parent) : QObject(parent) {}

RunSession::~RunSession()
{
    // Switching off here lets stopped and closing runs still reach their files.
    if (isOn())
        switchOff();
}

bool RunSession::switchOn()
{
    // Already on, or settings with a problem: nothing changes and m_error is kept.
    if (isOn() || !m_settings.problem().isEmpty())
        return false;
    m_error.clear();
    m_detector.setSettings(m_settings);
    m_detector.arm();
    emit stateChanged(m_detector.state());
    return true;
}

bool RunSession::switchOff()
{
    if (!isOn())
        return true;
    m_detector.disarm();
    // Runs that disarm() completed, both stopped and closing ones, are written before the file
    // closes.
    takeCompleted();
    const bool closed = m_writer.close();
    emit stateChanged(m_detector.state());
    if (!closed) {
        fail(m_writer.errorString());
        return false;
    }
    // A failure inside takeCompleted() has already set m_error and sent failed(), so that gives
    // false here.
    return m_error.isEmpty();
}

void RunSession::frame(const LiveValues &values, qint64 msecsSinceEpoch)
{
    if (!isOn())
        return;
    // The state is compared before and after the frame, so stateChanged is sent only on a change,
    // such as Armed to InRun.
    const RunDetector::State before = m_detector.state();
    m_detector.addFrame({msecsSinceEpoch, values});
    if (m_detector.hasCompleted())
        takeCompleted();
    if (m_detector.state() != before)
        emit stateChanged(m_detector.state());
}

void RunSession::frame(const LiveValues &values)
{
    frame(values, QDateTime::currentMSecsSinceEpoch());
}

void RunSession::takeCompleted()
{
    for (const TestRun &run : m_detector.takeCompleted()) {
        // A run's frames go to the recording first; its result line is appended only once they are
        // written.
        if (!m_writer.writeRun(run, m_locale)) {
            fail(m_writer.errorString());
            return;
        }
        const RunResult result = resultOf(run, m_settings);
        if (!m_results.path().isEmpty() &&
            !m_results.append(result, m_writer.output().decimals, m_locale)) {
            fail(m_results.errorString());
            return;
        }
        m_tally.add(result);
        m_last = result;
        emit runFinished(result);
    }
}

void RunSession::fail(const QString &errorString)
{
    // Guards against re-entry while fail() is still disarming and emitting.
    if (m_failing)
        return;
    m_failing = true;
    m_error = errorString;
    if (isOn()) {
        m_detector.disarm();
        m_detector.takeCompleted(); // nothing more goes to a file that fails
        emit stateChanged(m_detector.state());
    }
    m_writer.close();
    m_failing = false;
    emit failed(errorString);
}

void feedRunsFrom(const ModuleSession &module, RunSession &runs)
{
    // The lambda holds runs by reference; using runs as the context object drops the connection
    // when runs is destroyed.
    QObject::connect(&module, &ModuleSession::frame, &runs,
                     [&runs](const LiveValues &values) { runs.frame(values); });
}
