#include "headlessrecorder.h"

#include "devicelisting.h"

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
    : QObject(parent), m_choices(choices),
      m_module(makeModuleSession(backend,
                                 device.isEmpty() ? ModuleChoice{} : ModuleChoice{device, true}))
{
    connect(m_module.get(), &ModuleSession::frame, this,
            [this](const LiveValues &values) { m_session.frameStored(m_choices, values); });
    connect(&m_session, &RecordingSession::failed, this, &HeadlessRecorder::onFailed);
    connect(&m_session, &RecordingSession::fileReopened, this, &HeadlessRecorder::fileReopened);
    connect(m_module.get(), &ModuleSession::accessProblemChanged, this,
            &HeadlessRecorder::accessProblemChanged);
}

HeadlessRecorder::~HeadlessRecorder()
{
    m_module->shutDown();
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

QString HeadlessRecorder::inUseText(const HidOpenProblem &problem)
{
    return QStringLiteral("the module at %1 is in use by %2")
        .arg(problem.node, holderText(problem.holderPid, problem.holderProgram));
}

QString HeadlessRecorder::connectionText() const
{
    if (const ListedModule *module = m_module->drivenModule(); module && isConnected())
        return QStringLiteral("module at %1 connected").arg(module->info.path);
    const HidOpenProblem &problem = accessProblem();
    if (problem.kind == HidOpenProblem::Kind::NoPermission)
        return QStringLiteral("no permission to open the module at %1 (see --list)")
            .arg(problem.node);
    if (problem.kind == HidOpenProblem::Kind::InUse)
        return inUseText(problem);
    const QString wanted = m_module->choice().wanted;
    return wanted.isEmpty() ? QStringLiteral("waiting for the module")
                            : QStringLiteral("waiting for the module %1").arg(wanted);
}
