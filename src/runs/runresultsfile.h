#pragma once

#include "runresult.h"

#include <QLocale>
#include <QString>

// The results file: one line per run, appended whole, semicolon-separated
// as the recording file is (every field followed by ";", CR LF), its
// numbers in the recording's format (the chosen decimal places, the
// locale's separator, "---" for none). A header line goes first when the
// file is new or empty. Names and words are file data, the same in every
// language. GUI thread only.
class RunResultsFile
{
public:
    static const QString Header;

    explicit RunResultsFile(const QString &path = {}) : m_path(path) {}
    void setPath(const QString &path) { m_path = path; }
    const QString &path() const { return m_path; }

    // Appends the run's line, on disk when this returns true. A line that
    // cannot be written whole is taken back out; false and errorString()
    // ("<file>: <the system's reason>") then.
    bool append(const RunResult &result, int decimals, const QLocale &locale = QLocale());
    QString errorString() const { return m_error; }

    // The line of one run, CR LF included.
    static QString lineOf(const RunResult &result, int decimals, const QLocale &locale = QLocale());
    // "level", "drop", "time", "max length", "stopped".
    static QString endText(TestRun::End end);
    // "Pass", "Fail", "---" (no limits).
    static QString verdictText(RunResult::Verdict verdict);

private:
    QString m_path;
    QString m_error;
};
