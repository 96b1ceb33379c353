/*
 * Runs the module's command/answer exchange on top of DeviceLink. Commands leave through the
 * link's write queue, and every input report comes back through deviceReport into
 * handleDeviceReport, which dispatches on the report's first byte and may send the next read of a
 * chain. m_awaited holds the one code being waited for. await and endExchange change it and keep
 * m_pollGate in step, and pollTick reads that gate on the writer thread under m_gateMutex. A
 * single-shot deadline timer ends a wait that gets no answer, and each new connection starts the
 * chain with the device information command.
 */
#include "deviceprotocol.h"

#include "devicelink.h"
#include "protocolcodes.h"
#include "reportpayload.h"

#include <optional>

namespace
{

// An acknowledged command and, when set, the read sent right after the acknowledgement so the
// module's settings are read back.
struct Acknowledgement {
    quint8 code;
    std::optional<quint8> followUp;
};

// Only the codes listed here count as acknowledgements. For example, an answer with
// FactoryIoSettings emits acknowledged() and then sends ReadIoSettings, while TareSum sends
// nothing further.
constexpr Acknowledgement Acknowledgements[] = {
    {Code::WriteSensorSettings, Code::ReadSensorSettings},
    {Code::WriteIoSettings, Code::ReadIoSettings},
    {Code::TareSum, std::nullopt},
    {Code::ResetMinMax, std::nullopt},
    {Code::FactorySensorSettings, Code::ReadSensorSettings},
    {Code::FactoryIoSettings, Code::ReadIoSettings},
};

// Returns a pointer into the static table, so it stays valid for the whole run; null for an
// unlisted code.
const Acknowledgement *findAcknowledgement(quint8 code)
{
    for (const Acknowledgement &ack : Acknowledgements)
        if (ack.code == code)
            return &ack;
    return nullptr;
}

} // namespace

DeviceProtocol::DeviceProtocol(DeviceLink *link, QObject *parent) : QObject(parent), m_link(link)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(AnswerDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, &DeviceProtocol::onDeadline);
    connect(m_link, &DeviceLink::deviceReport, this, &DeviceProtocol::handleDeviceReport);
    connect(m_link, &DeviceLink::connectionStateChanged, this, &DeviceProtocol::onConnectionState);
    updateGate();
    // The tick captures this, so the destructor must clear it before the object goes.
    m_link->setPollTick(PollInterval, [this] { pollTick(); });
}

DeviceProtocol::~DeviceProtocol()
{
    m_link->setPollTick(PollInterval, {}); // a tick under way ends first
}

void DeviceProtocol::updateGate()
{
    // Because pollTick holds the same lock while it queues a poll, a poll already under way
    // finishes before the gate closes, and none follows a command.
    std::lock_guard lock(m_gateMutex);
    m_pollGate = isIdle() && !m_held;
}

void DeviceProtocol::pollTick()
{
    std::lock_guard lock(m_gateMutex);
    if (m_pollGate) // the link drops it while not connected
        m_link->writeCommandReport(QByteArray(1, char(Code::Poll)), /*repeatable=*/true);
}

// Unlike the gate, this also asks the link whether it is connected.
bool DeviceProtocol::isPolling() const
{
    return isIdle() && !m_held && m_link->isConnected();
}

void DeviceProtocol::holdPolling(bool held)
{
    m_held = held;
    updateGate();
}

// m_commandsSent counts every awaited command, which lets handleDeviceReport see whether a handler
// chained another one. This runs before the write, so the gate is closed before the command is
// queued. Restarting the timer gives each chained command a full deadline.
void DeviceProtocol::await(quint8 code)
{
    m_awaited = code;
    ++m_commandsSent;
    updateGate();
    m_deadline.start();
}

void DeviceProtocol::endExchange()
{
    m_deadline.stop();
    // Returning early while idle means repeated calls emit exchangeIdle() only once.
    if (isIdle())
        return;
    m_awaited.reset();
    updateGate();
    emit exchangeIdle();
}

void DeviceProtocol::resumePolling()
{
    endExchange();
}

void DeviceProtocol::onDeadline()
{
    if (isIdle())
        return;
    // The code is read before endExchange clears m_awaited.
    const quint8 code = *m_awaited;
    endExchange();
    emit commandNotAnswered(code);
}

void DeviceProtocol::onConnectionState(const ConnectionState &state)
{
    // Nothing more will come from a module that went; a new one starts
    // with its identity.
    endExchange();
    if (state.isConnected())
        sendCommand(Code::DeviceInfo);
}

void DeviceProtocol::sendCommand(quint8 code)
{
    await(code);
    sendCommandReport(QByteArray(1, char(code)));
}

void DeviceProtocol::sendLongCommand(const QByteArray &payload)
{
    // An empty payload waits on code 0; otherwise the first byte is the code whose answer is
    // expected.
    await(payload.isEmpty() ? quint8(0) : quint8(payload[0]));
    sendCommandReport(payload);
}

void DeviceProtocol::sendCommandReport(const QByteArray &payload)
{
    m_link->writeCommandReport(payload);
}

void DeviceProtocol::handleDeviceReport(quint8 /*reportId*/, const QByteArray &payload)
{
    // Reading m_awaited before endExchange keeps the code that answered() must name.
    if (payload.isEmpty()) { // a bare report ID carries no code, but is an answer all the same
        const std::optional<quint8> awaited = m_awaited;
        endExchange();
        if (awaited)
            emit answered(*awaited);
        return;
    }
    const QByteArray data = paddedPayload(payload);
    const quint8 code = quint8(data[0]);
    if (code == Code::Poll) {
        m_liveValues = LiveValues::decode(data);
        emit frameStored();
        return; // a frame never ends the exchange
    }
    // For example, the DeviceInfo answer sends ReadSensorSettings, so the count rises from n to
    // n+1 and the wait goes on. The ReadIoSettings answer sends nothing, so the count stays at n
    // and the exchange ends.
    const quint64 sentBefore = m_commandsSent;
    switch (code) {
    case Code::DeviceInfo:
        m_deviceInfo = DeviceInfoReport::decode(data);
        emit identified(m_deviceInfo);
        sendCommand(Code::ReadSensorSettings);
        break;
    case Code::ReadSensorSettings:
        emit sensorSettingsReceived(TensSettings::decode(data));
        sendCommand(Code::ReadIoSettings);
        break;
    case Code::ReadIoSettings:
        emit ioSettingsReceived(OtherSettings::decodeReport(data));
        break;
    default:
        if (const Acknowledgement *ack = findAcknowledgement(code)) {
            emit acknowledged(code);
            if (code == Code::WriteSensorSettings)
                emit sensorSettingsWritten();
            if (ack->followUp)
                sendCommand(*ack->followUp);
        }
        break;
    }
    if (m_commandsSent == sentBefore) // no next command of the chain waits
        endExchange();
    // Emitted after endExchange, so listeners see the exchange already idle unless a chained
    // command now waits.
    emit answered(code);
}
