/*
 * Runs the --record mode: a HeadlessRun over the backend is started, the plan is printed, and the
 * event loop runs until a stop request, a failure of the file or of the test runs, or the module
 * being held elsewhere ends it with a status. After the loop the recorder and any test runs are
 * finished, a failed close turns the status into FileFailed, and a closing line reports what was
 * recorded. When run.runs() is non-null, test runs take the place of the record counts in every
 * message.
 */
#include "recordingrun.h"

#include "headlessrun.h"
#include "sessionpresenter.h"

#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

namespace
{

QString progressText(const HeadlessRecorder &recorder)
{
    // The size is read from disk on each update, so it follows the file as it grows.
    return QStringLiteral("%1; %2 records, %3 bytes on disk")
        .arg(SessionPresenter::plainConnectionText(recorder.module()))
        .arg(recorder.recordsWritten())
        .arg(QFileInfo(recorder.choices().path).size());
}

// Names come in the order of RecordColumnNames, joined by commas without spaces, whatever order
// the user gave them in.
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
    HeadlessRun run(backend, options, messages, messagesOnTerminal);
    HeadlessRecorder &recorder = run.recorder();
    HeadlessRuns *runs = run.runs();
    if (!run.start())
        return RecordingStatus::FileFailed;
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

    // The lambdas capture locals by reference; they are called only while run.exec() runs inside
    // this function.
    run.setProgressText([&] { return runs ? runs->progressText() : progressText(recorder); });
    QObject::connect(
        &recorder, &HeadlessRecorder::fileReopened, [&](const QString &path, qint64 recordsLost) {
            run.say(path + QStringLiteral(" was deleted or replaced while recording (%1 "
                                          "records went with it); recording goes on in a "
                                          "new file there")
                               .arg(recordsLost));
        });

    // From a signal or the duration's end, the program ends within
    // RecordEndDeadline, whatever a stalled module write holds up.
    auto end = [&](RecordingStatus status) { run.end(int(status), RecordEndDeadline); };
    QObject::connect(&run, &HeadlessRun::stopAsked, [&] { end(RecordingStatus::Ended); });
    QObject::connect(&recorder, &HeadlessRecorder::failed,
                     [&] { end(RecordingStatus::FileFailed); });
    if (runs)
        QObject::connect(runs, &HeadlessRuns::failed, [&] { end(RecordingStatus::FileFailed); });
    QObject::connect(&run, &HeadlessRun::moduleInUse, [&] { end(RecordingStatus::ModuleInUse); });

    // The status is the value that end() handed to the run when it stopped the loop.
    auto status = RecordingStatus(run.exec());
    // A failure while closing makes the status FileFailed, even after Ended or ModuleInUse.
    if (!recorder.finish() || (runs && !runs->finish()))
        status = RecordingStatus::FileFailed;
    run.showLastProgress();
    // The test runs' error is preferred when there is one, since their writer and not the
    // recorder's file may be what failed.
    if (status == RecordingStatus::FileFailed)
        messages << "klv57-pc: recording stopped: "
                 << (runs && !runs->errorString().isEmpty() ? runs->errorString()
                                                            : recorder.errorString())
                 << Qt::endl;
    else if (status == RecordingStatus::ModuleInUse)
        messages << "klv57-pc: not recording: "
                 << SessionPresenter::plainInUseText(recorder.accessProblem())
                 << "; end that program first." << Qt::endl;
    else if (runs)
        messages << "Recorded " << runs->runs() << " test run(s) to " << choices.path << Qt::endl;
    else if (recorder.recordsWritten() == 0)
        messages << "Nothing recorded: no record was due from the module; " << choices.path
                 << " is as it was." << Qt::endl;
    else
        messages << "Recorded " << recorder.recordsWritten() << " records to " << choices.path
                 << Qt::endl;
    // The status goes through HeadlessRun::leave as an int and is turned back into a
    // RecordingStatus.
    return RecordingStatus(HeadlessRun::leave(int(status)));
}
