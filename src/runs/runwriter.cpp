/*
 * Writes each run's frames as a recording. With one file per run, writeOwnFile() names the file
 * from the pattern and the run's start and writes it whole. Otherwise writeRun() appends every run
 * to one recording file through m_file, which close() switches off. setOutput() closes that shared
 * file when the path or the target changes.
 */
#include "runwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

const QString RunWriter::RunPlaceholder = QStringLiteral("{run}");
const QString RunWriter::StartPlaceholder = QStringLiteral("{start}");

void RunWriter::setOutput(const RunOutput &output)
{
    // Only a new path or target closes the file; the columns and decimals change in place.
    if (output.path != m_output.path || output.target != m_output.target)
        close();
    m_output = output;
}

QString RunWriter::fileNameFor(const QString &pattern, int number, const QDateTime &start)
{
    QString name = pattern;
    // Without {run}, the number goes before the suffix: "data.csv" becomes "data-{run}.csv" and
    // then "data-3.csv" for run 3. "data" or ".csv" get "-{run}" at the end.
    if (!name.contains(RunPlaceholder)) {
        const QFileInfo info(name);
        const QString suffix = info.suffix();
        if (suffix.isEmpty() || info.completeBaseName().isEmpty())
            name += QLatin1Char('-') + RunPlaceholder;
        else
            name.insert(name.size() - suffix.size() - 1, QLatin1Char('-') + RunPlaceholder);
    }
    name.replace(RunPlaceholder, QString::number(number));
    name.replace(StartPlaceholder, start.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    return name;
}

bool RunWriter::writeRun(const TestRun &run, const QLocale &locale)
{
    if (m_output.target == RunOutput::Target::FilePerRun)
        return writeOwnFile(run, locale);
    m_lastFile = m_output.path;
    m_file.switchOn(); // a header line, numbers from 0
    for (const RunFrame &frame : run.frames) {
        if (!m_file.appendRecord(m_output.path, m_output.columns, frame.values,
                                 QDateTime::fromMSecsSinceEpoch(frame.msecsSinceEpoch),
                                 m_output.decimals, locale)) {
            m_error = m_file.errorString();
            return false;
        }
    }
    // Flushed after every run, so each completed run is handed to the system before the next one.
    if (!m_file.flush()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool RunWriter::close()
{
    if (m_file.switchOff())
        return true;
    m_error = m_file.errorString();
    return false;
}

bool RunWriter::writeOwnFile(const TestRun &run, const QLocale &locale)
{
    // A run without frames is named by the current time instead.
    const QDateTime start = run.frames.empty()
                                ? QDateTime::currentDateTime()
                                : QDateTime::fromMSecsSinceEpoch(run.startFrame().msecsSinceEpoch);
    const QString wanted = fileNameFor(m_output.path, run.number, start);
    // An older file of the same name is kept: this run takes the next free name.
    QString name = wanted;
    // If "data-3.csv" exists this tries "data-3_2.csv", then "data-3_3.csv"; a name without a
    // suffix gets "_2" and so on appended.
    for (int n = 2; QFileInfo::exists(name); ++n) {
        const QFileInfo info(wanted);
        name = info.suffix().isEmpty() ? QStringLiteral("%1_%2").arg(wanted).arg(n)
                                       : QStringLiteral("%1/%2_%3.%4")
                                             .arg(info.path(), info.completeBaseName())
                                             .arg(n)
                                             .arg(info.suffix());
    }
    QString text = buildRecordHeader(m_output.columns);
    // Line numbers start at 0 in each run's file.
    qint32 number = 0;
    for (const RunFrame &frame : run.frames)
        text += BuildRecordLine(m_output.columns, frame.values, number++,
                                QDateTime::fromMSecsSinceEpoch(frame.msecsSinceEpoch),
                                m_output.decimals, locale);
    // QSaveFile replaces the target only on commit(), so a failed write leaves no partial file
    // under the name.
    QSaveFile file(name);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), file.errorString());
        return false;
    }
    m_lastFile = name;
    return true;
}
