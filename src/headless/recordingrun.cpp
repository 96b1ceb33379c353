#include "recordingrun.h"

#include "endguard.h"
#include "headlessrecorder.h"
#include "terminationsignals.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

namespace
{

constexpr int ProgressIntervalMs = 1000;

QString progressText(const HeadlessRecorder &recorder)
{
    return QStringLiteral("%1; %2 records, %3 bytes on disk")
        .arg(recorder.connectionText())
        .arg(recorder.recordsWritten())
        .arg(QFileInfo(recorder.choices().path).size());
}

QString chosenColumns(const RecordColumns &columns)
{
    QStringList names;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c])
            names << QString::fromLatin1(RecordColumnNames[c]);
    return names.join(QLatin1Char(','));
}

} // namespace

RecordingStatus recordUntilStopped(HidBackend &backend, const RecordOptions &options,
                                   QTextStream &messages, bool messagesOnTerminal)
{
    const RecordingChoices &choices = options.choices;
    HeadlessRecorder recorder(backend, choices, options.device);
    // Test runs take the recorder's module and file choices, not its records.
    std::unique_ptr<HeadlessRuns> runs;
    if (options.runs)
        runs = std::make_unique<HeadlessRuns>(recorder, *options.runs);
    if (runs ? !runs->start() : !recorder.start()) {
        messages << "klv57-pc: cannot record to "
                 << (runs ? runs->errorString() : recorder.errorString()) << Qt::endl;
        return RecordingStatus::FileFailed;
    }
    if (runs)
        messages << runs->startText() << Qt::endl;
    else
        messages << "Recording to " << choices.path << ": columns "
                 << chosenColumns(choices.columns) << ", rate "
                 << RecordRateItems[std::size_t(RecordingStep::listedRateItem(choices.rateItem))]
                 << ", " << choices.decimals << " decimal place(s); "
                 << (options.duration
                         ? QStringLiteral("for %1 s").arg(double(options.duration->count()) / 1000)
                         : QStringLiteral("until Ctrl+C"))
                 << Qt::endl;

    QEventLoop loop;
    auto showProgress = [&](bool last) {
        const QString text = runs ? runs->progressText() : progressText(recorder);
        if (messagesOnTerminal)
            messages << '\r' << text << "\x1b[K" << (last ? "\n" : "");
        else
            messages << text << '\n';
        messages.flush();
    };
    QTimer progress;
    progress.setInterval(ProgressIntervalMs);
    QObject::connect(&progress, &QTimer::timeout, [&] { showProgress(false); });
    QObject::connect(&recorder, &HeadlessRecorder::fileReopened,
                     [&](const QString &path, qint64 recordsLost) {
                         messages << (messagesOnTerminal ? "\r\x1b[K" : "") << "klv57-pc: " << path
                                  << " was deleted or replaced while recording (" << recordsLost
                                  << " records went with it); recording goes on in a new file "
                                     "there"
                                  << Qt::endl;
                     });
    progress.start();

    // From a signal or the duration's end, the program ends within
    // RecordEndDeadline, whatever a stalled module write holds up.
    auto end = [&](RecordingStatus status) {
        EndGuard::setStatus(int(status));
        EndGuard::endWithin(RecordEndDeadline);
        loop.exit(int(status));
    };
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received,
                     [&] { end(RecordingStatus::Ended); });
    QTimer duration;
    duration.setSingleShot(true);
    QObject::connect(&duration, &QTimer::timeout, [&] { end(RecordingStatus::Ended); });
    if (options.duration)
        duration.start(*options.duration);
    QObject::connect(&recorder, &HeadlessRecorder::failed,
                     [&] { end(RecordingStatus::FileFailed); });
    if (runs)
        QObject::connect(runs.get(), &HeadlessRuns::failed,
                         [&] { end(RecordingStatus::FileFailed); });
    // Two programs polling one module would each get the other's answers.
    QObject::connect(&recorder, &HeadlessRecorder::accessProblemChanged, [&] {
        if (!recorder.isConnected() && recorder.accessProblem().kind == HidOpenProblem::Kind::InUse)
            end(RecordingStatus::ModuleInUse);
    });

    auto status = RecordingStatus(loop.exec());
    progress.stop();
    if (!recorder.finish() || (runs && !runs->finish()))
        status = RecordingStatus::FileFailed;
    showProgress(true);
    if (status == RecordingStatus::FileFailed)
        messages << "klv57-pc: recording stopped: "
                 << (runs && !runs->errorString().isEmpty() ? runs->errorString()
                                                            : recorder.errorString())
                 << Qt::endl;
    else if (status == RecordingStatus::ModuleInUse)
        messages << "klv57-pc: not recording: "
                 << HeadlessRecorder::inUseText(recorder.accessProblem())
                 << "; end that program first." << Qt::endl;
    else if (runs)
        messages << "Recorded " << runs->runs() << " test run(s) to " << choices.path << Qt::endl;
    else if (recorder.recordsWritten() == 0)
        messages << "Nothing recorded: no record was due from the module; " << choices.path
                 << " is as it was." << Qt::endl;
    else
        messages << "Recorded " << recorder.recordsWritten() << " records to " << choices.path
                 << Qt::endl;
    // All is said and the file closed: the module's teardown may not hold
    // the end up.
    EndGuard::setStatus(int(status));
    EndGuard::endWithin(TeardownDeadline);
    return status;
}
