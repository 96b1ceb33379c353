/*
 * Drives one recording or publishing run. The constructor builds the recorder, with test runs over
 * it when asked for, and exec() starts the progress timer, the termination signals and the
 * duration before running its own event loop. Stops come out as stopAsked(); end() and leave()
 * give EndGuard the exit status and a deadline, so the process ends even when teardown stalls.
 */
#include "headlessrun.h"

#include "endguard.h"
#include "terminationsignals.h"

#include <QTextStream>

namespace
{

constexpr int ProgressIntervalMs = 1000;

} // namespace

HeadlessRun::HeadlessRun(HidBackend &backend, const RecordOptions &options, QTextStream &messages,
                         bool messagesOnTerminal)
    : m_messages(messages), m_onTerminal(messagesOnTerminal), m_duration(options.duration),
      m_recorder(backend, options.choices, options.device)
{
    // Test runs take the recorder's module and file choices, not its records.
    if (options.runs)
        m_runs = std::make_unique<HeadlessRuns>(m_recorder, *options.runs);
    m_progress.setInterval(ProgressIntervalMs);
    connect(&m_progress, &QTimer::timeout, this, [this] { showProgress(false); });
    connect(&m_recorder, &HeadlessRecorder::accessProblemChanged, this, [this] {
        // Only an InUse problem while unconnected counts; any other access problem leaves the run
        // going.
        if (!m_recorder.isConnected() &&
            m_recorder.accessProblem().kind == HidOpenProblem::Kind::InUse)
            emit moduleInUse();
    });
}

HeadlessRun::~HeadlessRun() = default;

bool HeadlessRun::start()
{
    if (m_runs ? m_runs->start() : m_recorder.start())
        return true;
    m_messages << "klv57-pc: cannot record to "
               << (m_runs ? m_runs->errorString() : m_recorder.errorString()) << Qt::endl;
    return false;
}

void HeadlessRun::say(const QString &text)
{
    // Returns to the first column and erases the progress line, so the message takes its place.
    if (m_onTerminal)
        m_messages << "\r\x1b[K";
    m_messages << "klv57-pc: " << text << Qt::endl;
}

void HeadlessRun::showProgress(bool last)
{
    const QString text = m_progressText ? m_progressText() : QString();
    // `last` adds the newline that leaves the final progress line standing.
    if (m_onTerminal)
        m_messages << '\r' << text << "\x1b[K" << (last ? "\n" : "");
    else
        m_messages << text << '\n';
    m_messages.flush();
}

int HeadlessRun::exec()
{
    m_progress.start();
    m_terminationSignals = std::make_unique<TerminationSignals>();
    connect(m_terminationSignals.get(), &TerminationSignals::received, this,
            [this] { emit stopAsked(m_ending); });
    m_durationTimer.setSingleShot(true);
    connect(&m_durationTimer, &QTimer::timeout, this, [this] { emit stopAsked(false); });
    if (m_duration)
        m_durationTimer.start(*m_duration);

    const int status = m_loop.exec();
    m_ending = true;
    m_progress.stop();
    return status;
}

void HeadlessRun::end(int status, std::chrono::milliseconds deadline)
{
    m_ending = true;
    EndGuard::setStatus(status);
    EndGuard::endWithin(deadline);
    m_loop.exit(status);
}

int HeadlessRun::leave(int status)
{
    EndGuard::setStatus(status);
    EndGuard::endWithin(TeardownDeadline);
    return status;
}
