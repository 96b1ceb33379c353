#include "publishingrun.h"

#include "endguard.h"
#include "headlessrun.h"
#include "recordpublisher.h"
#include "runresultmessage.h"
#include "sessionpresenter.h"

#include <QTextStream>

int publishUntilStopped(HidBackend &backend, const RecordOptions &record,
                        const PublishOptions &publish, QTextStream &messages,
                        bool messagesOnTerminal)
{
    const bool toFile = !record.choices.path.isEmpty();
    HeadlessRun run(backend, record, messages, messagesOnTerminal);
    HeadlessRecorder &recorder = run.recorder();
    HeadlessRuns *runs = run.runs();
    recorder.setGoingOnWithoutFile(true);
    if (!run.start())
        return int(RecordingStatus::FileFailed);
    RecordPublisher publisher(publish);
    const QString problem = publisher.start();
    if (!problem.isEmpty()) {
        recorder.finish();
        messages << "klv57-pc: cannot publish: " << problem << Qt::endl;
        return PublishingFailed;
    }
    messages << "Publishing to " << publish.url.shown() << " (queue " << publish.queueDirectory
             << ")"
             << (toFile ? QStringLiteral(" and recording to %1").arg(record.choices.path)
                        : QString())
             << "; "
             << (record.duration
                     ? QStringLiteral("for %1 s").arg(double(record.duration->count()) / 1000)
                     : QStringLiteral("until Ctrl+C"))
             << Qt::endl;

    // Test runs publish their results in place of every record.
    if (runs) {
        messages << runs->startText() << Qt::endl;
        QObject::connect(
            &runs->session(), &RunSession::runFinished, &publisher, [&](const RunResult &result) {
                publisher.publishResult(
                    runResultMessage(result, runs->session().settings(), record.choices.decimals));
            });
    }
    QObject::connect(&recorder.recording(), &RecordingSession::recordMade, &publisher,
                     &RecordPublisher::publish);
    QObject::connect(
        &recorder.module(), &ModuleSession::sensorSettings, &publisher,
        [&](const TensSettings &settings) { publisher.setUnitIndex(settings.unitIndex); });
    auto moduleStatus = [&] {
        const DeviceInfoReport &info = recorder.module().identity();
        publisher.setModuleStatus(recorder.isConnected(), info.identification, info.version);
    };
    QObject::connect(&recorder.module(), &ModuleSession::identified, &publisher, moduleStatus);
    QObject::connect(&recorder.module(), &ModuleSession::connectionChanged, &publisher,
                     moduleStatus);

    run.setProgressText([&] {
        QString text =
            runs ? runs->progressText() : SessionPresenter::plainConnectionText(recorder.module());
        if (toFile && !runs)
            text += QStringLiteral("; %1 records in the file").arg(recorder.recordsWritten());
        return text + QStringLiteral("; ") + publisher.progressText();
    });

    // The file and the broker are separate fates: a file that cannot be
    // written stops the file and the records still go to the broker; a
    // queue that cannot be written stops the queue and the file goes on.
    // The run ends when neither is left, or for what ends both.
    int failure = 0; // what ends both: the broker refused, the module in use
    QString failureText;
    QString fileStopped;
    QString queueStopped;
    auto statusSoFar = [&] {
        if (failure != 0)
            return failure;
        if (!queueStopped.isEmpty())
            return PublishingFailed;
        if (!fileStopped.isEmpty())
            return int(RecordingStatus::FileFailed);
        return 0;
    };
    // From a signal or the duration's end: the acknowledgements' wait, then
    // at most a short teardown, whatever a stalled module write holds up.
    auto end = [&] { run.end(statusSoFar(), PublishFinishWait + RecordEndDeadline); };
    QObject::connect(&publisher, &RecordPublisher::notice,
                     [&](const QString &text) { run.say(text); });
    bool publisherFailed = false;
    QObject::connect(&publisher, &RecordPublisher::fatal, [&](const QString &text) {
        publisherFailed = true;
        if (failure == 0) {
            failure = PublishingFailed;
            failureText = text;
        }
        end();
    });
    QObject::connect(&publisher, &RecordPublisher::queueStopped, [&](const QString &text) {
        queueStopped = text;
        if (toFile && fileStopped.isEmpty()) {
            run.say(text + QStringLiteral("; recording to the file goes on"));
            return;
        }
        end();
    });
    QObject::connect(&run, &HeadlessRun::moduleInUse, [&] {
        if (failure == 0) {
            failure = int(RecordingStatus::ModuleInUse);
            failureText = QStringLiteral("not publishing: %1; end that program first.")
                              .arg(SessionPresenter::plainInUseText(recorder.accessProblem()));
        }
        end();
    });
    // Test runs that cannot write stop, as a file does; what they made was published.
    if (runs)
        QObject::connect(runs, &HeadlessRuns::failed, [&] {
            if (fileStopped.isEmpty())
                fileStopped = QStringLiteral("test runs stopped: %1").arg(runs->errorString());
            end();
        });
    QObject::connect(&recorder, &HeadlessRecorder::failed, [&] {
        fileStopped = QStringLiteral("recording stopped: %1").arg(recorder.errorString());
        if (queueStopped.isEmpty()) {
            run.say(fileStopped + QStringLiteral("; publishing goes on"));
            return;
        }
        end();
    });
    QObject::connect(&run, &HeadlessRun::stopAsked, [&](bool again) {
        if (!again) {
            end();
            return;
        }
        // A second signal: no more waiting for the broker.
        publisher.stopWaiting();
        EndGuard::endWithin(TeardownDeadline);
    });

    run.exec();
    const bool fileWasOn = fileStopped.isEmpty();
    if (!recorder.finish() && fileWasOn && toFile)
        fileStopped = QStringLiteral("recording stopped: %1").arg(recorder.errorString());
    // A run in progress ends here; its result still goes into the queue.
    if (runs && !runs->finish() && fileStopped.isEmpty())
        fileStopped = QStringLiteral("test runs stopped: %1").arg(runs->errorString());
    if (!publisherFailed)
        publisher.finish(PublishFinishWait);
    run.showLastProgress();
    if (failure != 0)
        run.say(failureText);
    if (!fileStopped.isEmpty())
        run.say(fileStopped);
    if (!queueStopped.isEmpty())
        run.say(queueStopped);
    if (runs)
        messages << "Recorded " << runs->runs() << " test run(s) to " << record.choices.path
                 << Qt::endl;
    else if (toFile)
        messages << "Recorded " << recorder.recordsWritten() << " records to "
                 << record.choices.path << Qt::endl;
    messages << "Published " << publisher.acknowledgedCount() << " records to "
             << publish.url.shown();
    if (publisher.droppedCount() > 0)
        messages << "; " << publisher.droppedCount() << " dropped by the queue limit";
    if (publisher.damagedCount() > 0)
        messages << "; " << publisher.damagedCount() << " damaged in the queue, skipped";
    if (publisher.lostCount() > 0)
        messages << "; " << publisher.lostCount() << " lost from the queue ("
                 << publisher.lostReason() << ")";
    messages << Qt::endl;
    if (publisher.queuedCount() > 0)
        messages << publisher.queuedCount() << " records not acknowledged are kept in "
                 << publish.queueDirectory << " for the next run with the prefix "
                 << publish.url.prefix << Qt::endl;
    // Records the queue lost are a failure of the run, as one it could not write.
    if (statusSoFar() == 0 && publisher.lostCount() > 0)
        failure = PublishingFailed;
    return HeadlessRun::leave(statusSoFar());
}
