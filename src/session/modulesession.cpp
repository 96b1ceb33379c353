/*
 * Owns the link, the protocol and the display tick of one module, and keeps the display state in
 * step with what the module reports. Reported sensor and I/O settings are cached. They are dropped
 * whenever a new connection, an identification, an unanswered write or a factory reset may have
 * made them stale. Writes and commands go through send(), which keeps one pending entry per code
 * with a deadline. An answer, an unanswered notice, the overdue timer or a lost connection ends
 * that entry through finishWrite, which emits writeFinished with the requester.
 */
#include "modulesession.h"

#include "channel.h"
#include "measuringunit.h"
#include "protocolcodes.h"

#include <QCoreApplication>

#include <algorithm>

namespace
{
// Extra time beyond DeviceProtocol::AnswerDeadlineMs that each pending write gets before
// expireOverdue ends it as not answered.
constexpr int OverdueGraceMs = 200;

// The analog output's unit and full scale by its mode.
struct AnalogScale {
    const char *unitSuffix;
    float fullScale;
};
// Indexed by the module's analog mode: mode 0 is volts with 10 full scale, and modes 1 and 2 are
// milliamps with 20.
constexpr AnalogScale AnalogModes[] = {{" V", 10.0f}, {" mA", 20.0f}, {" mA", 20.0f}};
constexpr int AnalogModeCount = int(sizeof AnalogModes / sizeof AnalogModes[0]);
} // namespace

std::unique_ptr<ModuleSession> makeModuleSession(HidBackend &backend, const ModuleChoice &choice)
{
    std::unique_ptr<ModuleSession> session(new ModuleSession(backend));
    if (!choice.wanted.isEmpty())
        session->chooseModule(choice);
    // The event loop has ended: no report may reach a window or a mode that
    // is torn down next. Without an application, the destructor does it.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, session.get(),
                         &ModuleSession::shutDown);
    return session;
}

ModuleSession::ModuleSession(HidBackend &backend)
    : m_link(&backend), m_protocol(&m_link), m_displayTick(m_link, m_protocol, m_display)
{
    // Registered so WriteOutcome can travel through queued signal connections.
    qRegisterMetaType<WriteOutcome>();
    // Before any front end's own handlers: they find the session updated.
    connect(&m_protocol, &DeviceProtocol::identified, this, [this](const DeviceInfoReport &info) {
        // The identity is stored and both cached reports are dropped before identified is emitted,
        // since this module's settings have not been read yet.
        m_link.setDrivenIdentity(info);
        m_identified = true;
        forgetReported(true, true);
        emit identified(info);
    });
    connect(&m_link, &DeviceLink::connectionStateChanged, this, &ModuleSession::onConnectionState);
    connect(&m_link, &DeviceLink::accessProblemChanged, this, &ModuleSession::accessProblemChanged);
    connect(&m_link, &DeviceLink::modulesChanged, this, &ModuleSession::modulesChanged);
    connect(&m_protocol, &DeviceProtocol::frameStored, this,
            [this] { emit frame(m_protocol.liveValues()); });
    connect(&m_protocol, &DeviceProtocol::sensorSettingsReceived, this,
            &ModuleSession::onSensorSettings);
    connect(&m_protocol, &DeviceProtocol::ioSettingsReceived, this, &ModuleSession::onIoSettings);
    // Restored, the old report is stale until the read-back that follows.
    connect(&m_protocol, &DeviceProtocol::acknowledged, this, [this](quint8 code) {
        if (code == Code::FactorySensorSettings || code == Code::FactoryIoSettings)
            forgetReportedAfter(code);
    });
    connect(&m_protocol, &DeviceProtocol::commandNotAnswered, this, [this](quint8 code) {
        forgetReportedAfter(code);
        finishWrite(code, WriteOutcome::NotAnswered);
    });
    connect(&m_protocol, &DeviceProtocol::answered, this, &ModuleSession::onAnswered);
    connect(&m_protocol, &DeviceProtocol::exchangeIdle, this, &ModuleSession::idle);
    m_overdue.setSingleShot(true);
    connect(&m_overdue, &QTimer::timeout, this, &ModuleSession::expireOverdue);
}

ModuleSession::~ModuleSession()
{
    shutDown();
}

// The destructor also calls this, so it can run twice.
void ModuleSession::shutDown()
{
    m_displayTick.stop();
    m_protocol.holdPolling(true);
    m_link.releaseAll();
}

void ModuleSession::onConnectionState(const ConnectionState &state)
{
    // Every search for the module is a new connection: what an earlier one
    // reported may not be what this module holds now, and nothing sent
    // before will be answered.
    forgetReported(true, true);
    // Each finishWrite erases the front entry, so the loop ends once every pending write has been
    // reported as ConnectionLost.
    while (!m_pending.empty())
        finishWrite(m_pending.front().code, WriteOutcome::ConnectionLost);
    emit connectionChanged(state);
}

void ModuleSession::send(PendingWrite pending, const QByteArray &payload)
{
    const quint8 code = pending.code;
    // There is at most one pending entry per code: a newer send with the same code replaces the
    // older entry, which gets no writeFinished of its own.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [code](const PendingWrite &p) { return p.code == code; }),
                    m_pending.end());
    // Later than the exchange's deadline, which tells first when it can.
    pending.deadline = QDeadlineTimer(DeviceProtocol::AnswerDeadlineMs + OverdueGraceMs);
    m_pending.push_back(std::move(pending));
    // The single-shot timer is started only when idle. If it is already running, it fires for an
    // earlier deadline and expireOverdue rearms it for the later ones.
    if (!m_overdue.isActive())
        m_overdue.start(DeviceProtocol::AnswerDeadlineMs + OverdueGraceMs);
    // A one-byte payload is a plain command code; anything longer goes out as a long command.
    if (payload.size() == 1)
        m_protocol.sendCommand(code);
    else
        m_protocol.sendLongCommand(payload);
}

void ModuleSession::writeSettings(const TensSettings &settings, const QObject *requester)
{
    send({Code::WriteSensorSettings, requester, settings, std::nullopt},
         settings.encode(Code::WriteSensorSettings));
}

void ModuleSession::writeSettings(const OtherSettings &settings, const QObject *requester)
{
    send({Code::WriteIoSettings, requester, std::nullopt, settings}, settings.encodeCommand());
}

void ModuleSession::sendCommand(quint8 code, const QObject *requester)
{
    send({code, requester, std::nullopt, std::nullopt}, QByteArray(1, char(code)));
}

void ModuleSession::sendLongCommand(const QByteArray &payload, const QObject *requester)
{
    // An empty payload has no code byte to track, so nothing is sent.
    if (payload.isEmpty())
        return;
    send({quint8(payload[0]), requester, std::nullopt, std::nullopt}, payload);
}

void ModuleSession::onAnswered(quint8 code)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [code](const PendingWrite &p) { return p.code == code; });
    if (it == m_pending.end())
        return;
    // Acknowledged, what was written is what the module holds.
    if (it->sensors) {
        // The written unit reaches the display at once, without waiting for a read-back.
        setUnit(it->sensors->unitIndex);
        emit displayChanged();
    }
    if (it->io)
        showAnalogMode(it->io->analogMode);
    finishWrite(code, WriteOutcome::Acknowledged);
}

void ModuleSession::expireOverdue()
{
    std::vector<quint8> overdue;
    qint64 nextMs = -1;
    // Expired codes are collected first, because finishWrite erases from m_pending while this loop
    // walks it.
    for (const PendingWrite &p : m_pending) {
        if (p.deadline.hasExpired())
            overdue.push_back(p.code);
        else if (nextMs < 0 || p.deadline.remainingTime() < nextMs)
            nextMs = p.deadline.remainingTime();
    }
    for (quint8 code : overdue) {
        forgetReportedAfter(code);
        finishWrite(code, WriteOutcome::NotAnswered);
    }
    // The timer is rearmed for the nearest remaining deadline plus 1 ms; for example, with 30 and
    // 120 ms left it fires in 31. With nothing left it stays stopped.
    if (nextMs >= 0)
        m_overdue.start(int(nextMs) + 1);
}

void ModuleSession::finishWrite(quint8 code, WriteOutcome outcome)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [code](const PendingWrite &p) { return p.code == code; });
    if (it == m_pending.end())
        return;
    // The requester is read before the erase, so the signal can name who asked.
    const QObject *requester = it->requester;
    m_pending.erase(it);
    emit writeFinished(code, outcome, requester);
}

void ModuleSession::forgetReportedAfter(quint8 code)
{
    // Unanswered, a write or factory reset may or may not have taken effect.
    switch (code) {
    case Code::WriteSensorSettings:
    case Code::FactorySensorSettings:
        forgetReported(true, false);
        break;
    case Code::WriteIoSettings:
    case Code::FactoryIoSettings:
        forgetReported(false, true);
        break;
    default:
        break;
    }
}

void ModuleSession::forgetReported(bool sensors, bool io)
{
    // The signal fires only when a cached report was actually dropped, so forgetting twice is
    // silent.
    const bool held = (sensors && m_sensors) || (io && m_io);
    if (sensors)
        m_sensors.reset();
    if (io)
        m_io.reset();
    if (held)
        emit reportedSettingsChanged();
}

void ModuleSession::onSensorSettings(const TensSettings &settings)
{
    m_sensors = settings;
    emit reportedSettingsChanged();
    // Each rated capacity becomes that input's bar range, truncated to quint32; a capacity of 0
    // keeps that bar unmoving.
    for (int k = 0; k < 4; ++k)
        m_display.SensorRange[k] = quint32(settings.sensors[k].ratedCapacityN);
    // An index that names no choice keeps the one before, as the page's list does.
    if (settings.activeInputsIndex < ActiveInputChoices)
        m_display.ActiveInputs = settings.activeInputsIndex;
    setUnit(settings.unitIndex);
    emit displayChanged();
    emit sensorSettings(settings);
}

void ModuleSession::onIoSettings(const OtherSettings &settings)
{
    m_io = settings;
    emit reportedSettingsChanged();
    showAnalogMode(settings.analogMode);
    emit ioSettings(settings);
}

void ModuleSession::setUnit(quint8 unitIndex)
{
    // An empty suffix keeps the previous unit text.
    const QString suffix = unitSuffix(unitIndex);
    if (!suffix.isEmpty())
        m_display.UnitSuffix = suffix;
}

void ModuleSession::setDecimalPlaces(int decimalPlaces)
{
    // Only a real change emits displayChanged; setChosen and setAnalogOutput follow the same rule.
    if (m_display.decimalPlaces == decimalPlaces)
        return;
    m_display.decimalPlaces = decimalPlaces;
    emit displayChanged();
}

void ModuleSession::setChosen(DisplayChoice chosen)
{
    if (m_display.chosen == chosen)
        return;
    m_display.chosen = chosen;
    emit displayChanged();
}

void ModuleSession::showAnalogMode(int mode)
{
    // Modes outside the table leave the analog unit and scale unchanged.
    if (mode < 0 || mode >= AnalogModeCount)
        return;
    setAnalogOutput(QString::fromLatin1(AnalogModes[mode].unitSuffix), AnalogModes[mode].fullScale);
}

void ModuleSession::setAnalogOutput(const QString &unitSuffix, float fullScale)
{
    if (m_display.AnalogUnitSuffix == unitSuffix && m_display.AnalogFullScale == fullScale)
        return;
    m_display.AnalogUnitSuffix = unitSuffix;
    m_display.AnalogFullScale = fullScale;
    emit displayChanged();
}
