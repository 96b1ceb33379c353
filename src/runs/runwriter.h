#pragma once

#include "recordfile.h"
#include "recordline.h"
#include "testrun.h"

#include <QLocale>
#include <QString>

// Where runs go and in what form: the recording page's columns and decimal
// places, each run a block of its own with the header line and numbers from
// 0 at the first pre-trigger frame.
struct RunOutput {
    enum class Target {
        RecordingFile, // appended to the one recording file, block after block
        FilePerRun,    // a file per run, named from a pattern
    };
    Target target = Target::RecordingFile;
    QString path; // the recording file, or the pattern
    RecordColumns columns{};
    int decimals = 1;
};

// Writes each completed run. The recording file is the recording page's
// own (RecordFile): appended to in whole lines, the block on disk when
// writeRun() returns. A file per run is written whole or not at all, under
// a name no other file has. GUI thread only.
class RunWriter
{
public:
    static const QString RunPlaceholder;   // "{run}"
    static const QString StartPlaceholder; // "{start}"

    explicit RunWriter(const RunOutput &output = {}) : m_output(output) {}
    void setOutput(const RunOutput &output);
    const RunOutput &output() const { return m_output; }

    // False when it could not be written (errorString() says which file
    // and why); for the recording file, what was written of the block is
    // whole lines.
    bool writeRun(const TestRun &run, const QLocale &locale = QLocale());
    // The recording file closed with its lines on disk.
    bool close();
    QString errorString() const { return m_error; }
    // The file the last run went to.
    QString lastFile() const { return m_lastFile; }

    // The pattern with {run} as the run's number and {start} as its start
    // "yyyy-MM-dd_HH-mm-ss"; a pattern without {run} gets "-{run}" before
    // its extension, so no two runs share a name.
    static QString fileNameFor(const QString &pattern, int number, const QDateTime &start);
    static bool isPattern(const QString &path)
    {
        return path.contains(RunPlaceholder) || path.contains(StartPlaceholder);
    }

private:
    bool writeOwnFile(const TestRun &run, const QLocale &locale);

    RunOutput m_output;
    RecordFile m_file;
    QString m_error;
    QString m_lastFile;
};
