#include "headlessrecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Before any frame: a wrong directory is told at once, not at the first
// record, which may be a minute away; the page leaves no file before a record.
QString HeadlessRecorder::appendProblem(const QString &path)
{
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    file.close();
    if (!existed)
        file.remove();
    return {};
}

HeadlessRecorder::HeadlessRecorder(HidBackend &backend, const RecordingChoices &choices,
                                   const QString &device, QObject *parent)
    : QObject(parent), m_choices(choices), m_module(makeModuleSession(backend, {device, true}))
{
    connect(m_module.get(), &ModuleSession::frame, this,
            [this](const LiveValues &values) { m_session.frameStored(m_choices, values); });
    connect(&m_session, &RecordingSession::failed, this, &HeadlessRecorder::onFailed);
    connect(&m_session, &RecordingSession::fileReopened, this, &HeadlessRecorder::fileReopened);
    connect(m_module.get(), &ModuleSession::accessProblemChanged, this,
            &HeadlessRecorder::accessProblemChanged);
}

bool HeadlessRecorder::start()
{
    if (m_choices.path.isEmpty()) {
        m_session.switchOnWithoutFile();
        return true;
    }
    m_error = appendProblem(m_choices.path);
    if (!m_error.isEmpty())
        return false;
    m_session.switchOn();
    return true;
}

bool HeadlessRecorder::finish()
{
    m_session.switchOff();
    return m_error.isEmpty();
}

void HeadlessRecorder::onFailed(const QString &errorString)
{
    if (m_error.isEmpty()) { // the first failure: the records in the file stop here
        m_fileFailed = true;
        m_recordsInFile = m_session.recordsWritten();
    }
    m_error = errorString;
    if (m_goOnWithoutFile)
        m_session.goOnWithoutFile();
    emit failed(errorString);
}
