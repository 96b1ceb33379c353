/*
 * Turns the session's link and protocol state into texts from the translation store and emits them
 * as signals for a front end's widgets. The constructor connects to the session's DeviceLink and
 * DeviceProtocol, so that connection changes, access problems, changes of the module list,
 * identification, acknowledgements and unanswered commands each re-emit the texts they affect.
 * m_identityShown decides whether the connection field shows the module's identity or the bare
 * state: an identification sets it and every connection state change clears it. present() re-emits
 * the connection field and the module texts from the current state. The static functions also
 * serve the window-less modes, whose plain texts stay English.
 */
#include "sessionpresenter.h"

#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "protocolcodes.h"
#include "valueformat.h"

namespace
{

// Pairs an answered write or command code with the translation row shown in the status line; a
// code absent from AcknowledgementTexts shows nothing.
struct AcknowledgementText {
    quint8 code;
    const char *messageId;
};

constexpr AcknowledgementText AcknowledgementTexts[] = {
    {Code::WriteSensorSettings, Msg::IDS_48},
    {Code::WriteIoSettings, Msg::IDS_47},
    {Code::TareSum, Msg::IDS_49},
    {Code::ResetMinMax, Msg::IDS_50},
    {Code::FactorySensorSettings, Msg::IDS_52},
    {Code::FactoryIoSettings, Msg::IDS_51},
};

// Every presenter text goes through here: the id becomes a Latin-1 key and GetTextOrDefault
// decides what comes back.
QString text(const char *id)
{
    return GetTextOrDefault(QString::fromLatin1(id));
}

// A holder caught before it wrote its name is shown with "?".
QString orUnknown(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("?") : text;
}

// A holder pid of 0 or below counts as unknown, so pid 0 gives "?" and pid 1234 gives "1234".
QString holderPidText(const HidOpenProblem &problem)
{
    return orUnknown(problem.holderPid > 0 ? QString::number(problem.holderPid) : QString());
}

} // namespace

// m_identityShown starts true only when the session is already connected and identified, so a
// presenter made after the module spoke shows the identity on present() instead of waiting for an
// identified signal that has already passed.
SessionPresenter::SessionPresenter(const ModuleSession &session, QObject *parent)
    : QObject(parent), m_session(session),
      m_identityShown(session.isConnected() &&
                      session.isIdentified()) // made after the module spoke
{
    // Reaches into the session's link and protocol through the friend declaration; the presenter
    // keeps only a reference, so the session must outlive it.
    const DeviceProtocol &protocol = session.m_protocol;
    connect(&session.m_link, &DeviceLink::connectionStateChanged, this, &SessionPresenter::onState);
    connect(&session.m_link, &DeviceLink::accessProblemChanged, this,
            [this] { emit hintShown(hint()); });
    connect(&session.m_link, &DeviceLink::modulesChanged, this, &SessionPresenter::presentModules);
    connect(&protocol, &DeviceProtocol::identified, this, &SessionPresenter::onIdentified);
    // An acknowledgement whose code has no text leaves the status line as it was.
    connect(&protocol, &DeviceProtocol::acknowledged, this, [this](quint8 code) {
        const QString shown = acknowledgementText(code);
        if (!shown.isEmpty())
            emit statusShown(shown);
    });
    connect(&protocol, &DeviceProtocol::commandNotAnswered, this,
            [this](quint8 code) { emit statusShown(notAnsweredText(code)); });
}

// While connected and identified the identity is shown with the active colour; otherwise the state
// text, active only when connected. presentModules() then emits the chooser, title and tooltip
// texts too.
void SessionPresenter::present()
{
    const ConnectionState &state = m_session.m_link.connectionState();
    if (state.isConnected() && m_identityShown) {
        emit connectionShown(identityText(m_session.identity()), true);
    } else {
        emit connectionShown(stateText(state), state.isConnected());
    }
    presentModules();
}

// Fills the chooser lists and remembers the index of the module flagged driven within them; with
// one module, no strict choice waiting and no remembered module away, the lists stay empty and
// driven stays -1.
void SessionPresenter::presentModules()
{
    const DeviceLink &link = m_session.m_link;
    const std::vector<ListedModule> &modules = link.modules();
    QStringList texts, closedTexts, nodes;
    int driven = -1;
    const ListedModule *shown = nullptr;
    // Also a single module while the chosen one is away: else the way back
    // to it would be a restart. And while the remembered one is away, to
    // say that another one is driven meanwhile.
    const bool waiting = !link.drivenModule() && link.choice().strict && !modules.empty();
    // Example: two modules present fill the chooser; a single module under a plain, non-strict
    // choice leaves it empty.
    if (modules.size() > 1 || waiting || rememberedAway()) {
        for (const ListedModule &module : modules) {
            if (module.driven) {
                driven = int(texts.size());
                shown = &module;
            }
            texts << chooserText(module);
            closedTexts << closedChooserText(module);
            nodes << module.info.path;
        }
    }
    emit modulesShown(texts, closedTexts, nodes, driven);
    const QStringList waitingFor = waitingLines();
    // The tooltip takes the waiting lines first, joined by line breaks, else the driven module's
    // chooser text, else nothing. Because shown is set only inside the loop, the title text is
    // also empty whenever the chooser is.
    emit chooserHintShown(!waitingFor.isEmpty() ? waitingFor.join(QLatin1Char('\n'))
                          : shown               ? chooserText(*shown)
                                                : QString());
    emit moduleShown(shown ? moduleText(*shown) : QString());
    emit hintShown(hint());
}

// True only for a non-strict, non-blank wanted name with some module driven, when no listed module
// answers to that name and every module not driven has been asked or is held elsewhere. Example:
// one driven module plus one not yet asked gives false, as the unasked one may be the remembered
// module.
bool SessionPresenter::rememberedAway() const
{
    const DeviceLink &link = m_session.m_link;
    const ModuleChoice &choice = link.choice();
    if (choice.strict || choice.wanted.trimmed().isEmpty() || !link.drivenModule())
        return false;
    for (const ListedModule &module : link.modules()) {
        if (answersTo(module, choice.wanted))
            return false;
        // One that has not said who it is may be the remembered one.
        if (!module.driven && !module.asked && !module.heldElsewhere)
            return false;
    }
    return true;
}

// Two lines while the remembered module is away; one line for a strict choice with nothing driven
// and no access problem; otherwise none. With an access problem the access hint speaks instead.
QStringList SessionPresenter::waitingLines() const
{
    const DeviceLink &link = m_session.m_link;
    const ListedModule *driven = link.drivenModule();
    if (rememberedAway())
        return {text(Msg::KLV_ModuleAwaited).arg(link.choice().wanted),
                text(Msg::KLV_ModuleDrivenMeanwhile).arg(moduleText(*driven))};
    // Only the chosen module is driven: say which one the program waits for.
    if (!driven && link.choice().strict && link.accessProblem().kind == HidOpenProblem::Kind::None)
        return {text(Msg::KLV_ModuleAwaited).arg(link.choice().wanted)};
    return {};
}

// The tooltip gathers the waiting lines, or, when there are none and several modules are present,
// which one is driven; then the access hint; then the lock problem, only while a module is driven.
QString SessionPresenter::hint() const
{
    QStringList lines = waitingLines();
    const DeviceLink &link = m_session.m_link;
    const ListedModule *driven = link.drivenModule();
    if (lines.isEmpty() && driven && link.modules().size() > 1)
        lines << text(Msg::KLV_ModuleShown).arg(moduleText(*driven));
    const QString access = accessHint(m_session.m_link.accessProblem());
    if (!access.isEmpty())
        lines << access;
    // A lock file that cannot be used leaves the module unlocked: said
    // while it is driven so.
    if (const std::optional<LockProblem> lock = ModuleLock::lastProblem(); lock && driven)
        lines << text(Msg::KLV_ModuleUnlocked) << lockProblemText(*lock);
    return lines.join(QLatin1Char('\n'));
}

// The trimmed identification followed by the node in brackets, or the node alone while the module
// has no identity or a blank one.
QString SessionPresenter::moduleText(const ListedModule &module)
{
    const QByteArray identification =
        module.identity ? module.identity->identification.trimmed() : QByteArray();
    if (identification.isEmpty())
        return module.info.path;
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(identification), module.info.path);
}

// Example: no serial number and the node "/dev/hidraw3" give "hidraw3", then a space and the
// identification when one is known.
QString SessionPresenter::closedChooserText(const ListedModule &module)
{
    QString distinct = module.info.serialNumber.trimmed();
    if (distinct.isEmpty()) {
        distinct = module.info.path;
        if (distinct.startsWith(QLatin1String("/dev/")))
            distinct.remove(0, 5);
    }
    const QByteArray identification =
        module.identity ? module.identity->identification.trimmed() : QByteArray();
    if (identification.isEmpty())
        return distinct;
    return distinct + QLatin1Char(' ') + QString::fromLatin1(identification);
}

// A module held by another program gets ", " and the held text with the holder's pid, or "?" when
// the pid is unknown.
QString SessionPresenter::chooserText(const ListedModule &module)
{
    if (!module.heldElsewhere)
        return moduleText(module);
    const qint64 pid = module.heldElsewhere->pid;
    return moduleText(module) + QStringLiteral(", ") +
           text(Msg::KLV_ModuleHeld).arg(orUnknown(pid > 0 ? QString::number(pid) : QString()));
}

// Every state change, a reconnect included, clears m_identityShown, so the identity is shown again
// only after the next identification.
void SessionPresenter::onState(const ConnectionState &state)
{
    m_identityShown = false;
    emit connectionShown(stateText(state), state.isConnected());
}

void SessionPresenter::onIdentified()
{
    m_identityShown = true;
    emit identityShown(identityText(m_session.identity()));
}

// Connected and Disconnected each have a fixed row; NoDevice, and any kind the switch does not
// name, end below, where an InUse problem names the holder's pid in place of the no-connection
// row.
QString SessionPresenter::stateText(const ConnectionState &state)
{
    switch (state.kind) {
    case ConnectionState::Kind::Connected:
        return text(Msg::IDS_44);
    case ConnectionState::Kind::Disconnected:
        return text(Msg::IDS_46);
    case ConnectionState::Kind::NoDevice:
        break;
    }
    // Another program holds the module: said in place of "no connection".
    if (state.problem.kind == HidOpenProblem::Kind::InUse)
        return text(Msg::KLV_ModuleInUse).arg(holderPidText(state.problem));
    return text(Msg::IDS_45);
}

// The identification is appended as the report holds it, without trimming.
QString SessionPresenter::identityText(const DeviceInfoReport &info)
{
    return text(Msg::IDS_53) + formatVersion(info.version) + QLatin1Char(' ') +
           QString::fromLatin1(info.identification);
}

// InUse gives the node, the holder's program and pid (each "?" when unknown) and the row to wait
// on a second line. NoPermission turns the literal backslash-n pairs of its row into line breaks
// before the node is inserted, so the node itself is never altered. Any other kind gives an empty
// hint.
QString SessionPresenter::accessHint(const HidOpenProblem &problem)
{
    if (problem.kind == HidOpenProblem::Kind::InUse)
        return text(Msg::KLV_ModuleInUseBy)
                   .arg(problem.node, orUnknown(problem.holderProgram), holderPidText(problem)) +
               QLatin1Char('\n') + text(Msg::KLV_ModuleInUseWait);
    if (problem.kind != HidOpenProblem::Kind::NoPermission)
        return {};
    // The row is one line; its line breaks are written \n.
    return text(Msg::KLV_NoPermissionHint)
        .replace(QLatin1String("\\n"), QLatin1String("\n"))
        .arg(problem.node);
}

// Directory and Open problems add the system's text for the stored error number; the other kinds
// name the path alone; an unlisted kind gives an empty text.
QString SessionPresenter::lockProblemText(const LockProblem &problem)
{
    const QString path = problem.path;
    switch (problem.kind) {
    case LockProblem::Kind::Directory:
        return text(Msg::KLV_LockDirectoryUnusable).arg(path, qt_error_string(problem.error));
    case LockProblem::Kind::Open:
        return text(Msg::KLV_LockFileUnusable).arg(path, qt_error_string(problem.error));
    case LockProblem::Kind::SymbolicLink:
        return text(Msg::KLV_LockFileSymlink).arg(path);
    case LockProblem::Kind::NotRegularFile:
        return text(Msg::KLV_LockFileNotRegular).arg(path);
    case LockProblem::Kind::SeveralLinks:
        return text(Msg::KLV_LockFileLinked).arg(path);
    }
    return {};
}

// A linear search over the table; the first entry with the code gives the text.
QString SessionPresenter::acknowledgementText(quint8 code)
{
    for (const AcknowledgementText &ack : AcknowledgementTexts)
        if (ack.code == code)
            return text(ack.messageId);
    return {};
}

// The code is not used: every unanswered command shows the same row.
QString SessionPresenter::notAnsweredText(quint8 /*code*/)
{
    return text(Msg::KLV_CommandNotAnswered);
}

// Checked in this order: a driven module while connected, no permission, in use, then waiting,
// with the wanted name only when it is not empty. Connected with no driven module falls through to
// the later cases.
QString SessionPresenter::plainConnectionText(const ModuleSession &session)
{
    if (const ListedModule *module = session.drivenModule(); module && session.isConnected())
        return QStringLiteral("module at %1 connected").arg(module->info.path);
    const HidOpenProblem &problem = session.accessProblem();
    if (problem.kind == HidOpenProblem::Kind::NoPermission)
        return QStringLiteral("no permission to open the module at %1 (see --list)")
            .arg(problem.node);
    if (problem.kind == HidOpenProblem::Kind::InUse)
        return plainInUseText(problem);
    const QString wanted = session.choice().wanted;
    return wanted.isEmpty() ? QStringLiteral("waiting for the module")
                            : QStringLiteral("waiting for the module %1").arg(wanted);
}

QString SessionPresenter::plainInUseText(const HidOpenProblem &problem)
{
    return QStringLiteral("the module at %1 is in use by %2")
        .arg(problem.node, plainHolderText(problem.holderPid, problem.holderProgram));
}

// A pid of 0 or below gives "another program" even when the program is known; (1234, "") gives
// "PID 1234".
QString SessionPresenter::plainHolderText(qint64 pid, const QString &program)
{
    if (pid <= 0)
        return QStringLiteral("another program");
    if (program.isEmpty())
        return QStringLiteral("PID %1").arg(pid);
    return QStringLiteral("PID %1 (%2)").arg(pid).arg(program);
}
