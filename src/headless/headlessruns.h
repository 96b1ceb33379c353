#pragma once

#include "runarguments.h"
#include "runsession.h"

#include <QCommandLineOption>
#include <QObject>

class HeadlessRecorder;
class QCommandLineParser;

// `--record FILE --trigger ...`: test runs in place of a continuous
// recording. The runs go to FILE as blocks, or, when FILE holds {run} or
// {start}, each to a file of its own named from it.
struct HeadlessRunOptions {
    RunSettings settings;
    QString resultsPath; // --results; empty: no results file
};

// The test runs' options, for the program's one parser.
struct RunCommandOptions {
    QCommandLineOption trigger;
    QCommandLineOption hysteresis;
    QCommandLineOption pre;
    QCommandLineOption post;
    QCommandLineOption end;
    QCommandLineOption minLength;
    QCommandLineOption maxLength;
    QCommandLineOption limits;
    QCommandLineOption results;

    RunCommandOptions();
    QList<QCommandLineOption> all() const;
    bool anySet(const QCommandLineParser &parser) const;
    // Nothing without --trigger; a problem text (English) when they do not
    // go together or do not parse.
    std::optional<HeadlessRunOptions> parse(const QCommandLineParser &parser,
                                            QString *problem) const;
};

// The runs over a HeadlessRecorder's module session: that recorder's file
// choices (path, columns, decimal places) and its module, but not its
// continuous recording. Thread of the event loop only.
class HeadlessRuns : public QObject
{
    Q_OBJECT
public:
    HeadlessRuns(const HeadlessRecorder &recorder, const HeadlessRunOptions &options,
                 QObject *parent = nullptr);

    // Finds out whether the files open for appending, then arms the trigger.
    // False with errorString() when one does not.
    bool start();
    // Off: a run in progress goes to the file as stopped. False when a file
    // could not be written, then or before.
    bool finish();

    // "armed, 2 runs so far, last Pass (peak 612.3)"
    QString progressText() const;
    // "Test runs to pomiary.csv on sensor1 rising at 500: ..."
    QString startText() const;
    int runs() const { return m_session.tally().count(); }
    QString errorString() const { return m_error; }
    const RunSession &session() const { return m_session; }

signals:
    void failed(const QString &errorString);

private:
    const HeadlessRecorder &m_recorder;
    HeadlessRunOptions m_options;
    RunSession m_session;
    QString m_error;
};
