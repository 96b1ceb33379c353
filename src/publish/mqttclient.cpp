/*
 * Wraps a libmosquitto handle so the GUI thread can publish records and status messages to one
 * broker at QoS 1. The constructor creates the handle with this object as its user data and
 * registers static callbacks. start() sets up TLS, credentials and the will and begins an
 * asynchronous connection; it retries a failed first attempt from a Qt timer and starts the
 * library's network thread only once an attempt succeeds. Each callback runs on that thread and
 * only posts an Event into a mutex-guarded queue. handleEvents drains the queue on the GUI thread,
 * updates the connected, refused and TLS-failure flags and emits the matching signals.
 */
#include "mqttclient.h"

#include "recordmessage.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

// Passed to mosquitto_connect_async as the keep-alive interval.
constexpr int KeepAliveSeconds = 30;
// The library's own reconnection starts at 1 s and grows exponentially up to 5 s;
// retryFirstConnection keeps the same bounds.
constexpr unsigned ReconnectDelayMinSeconds = 1;
constexpr unsigned ReconnectDelayMaxSeconds = 5;

// mosquitto_lib_init is not thread-safe and needs doing once.
void initLibrary()
{
    // A function-local static is initialised exactly once even when several threads reach it
    // together, which guards the library's one-time initialisation.
    static const bool initialised = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(initialised);
}

QString errorText(int rc)
{
    // MOSQ_ERR_ERRNO means the cause is in errno rather than in the library's own code.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

MqttClient::MqttClient(const MqttConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    initLibrary();
    // A clean session is requested, and this pointer becomes the user data each static callback
    // casts back to reach the object; a null handle is reported later by start().
    m_mosq = mosquitto_new(m_connection.clientId.toUtf8().constData(), true, this);
    if (m_mosq) {
        mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
        mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
        mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublish);
        mosquitto_log_callback_set(m_mosq, &MqttClient::onLog);
    }
}

MqttClient::~MqttClient()
{
    if (!m_mosq)
        return;
    // Disconnecting first lets the non-forced loop stop return once the network thread has ended,
    // so no callback can reach this object after it is destroyed.
    if (m_loopRunning) {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
    }
    mosquitto_destroy(m_mosq);
}

QString MqttClient::start()
{
    if (!m_mosq)
        return QStringLiteral("cannot create the MQTT client: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    const MqttConnection &c = m_connection;
    if (c.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        // Without a CA file the operating system's certificate store is used; a given file is
        // checked for readability first so that the message can name it.
        if (c.caFile.isEmpty()) {
            rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            if (!QFileInfo(c.caFile).isReadable())
                return QStringLiteral("--cafile: cannot read %1").arg(c.caFile);
            rc = mosquitto_tls_set(m_mosq, QFile::encodeName(c.caFile).constData(), nullptr,
                                   nullptr, nullptr, nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS)
            return QStringLiteral("cannot set up TLS: %1").arg(errorText(rc));
    }
    // Credentials are set when either part is present; an empty user name and an absent password
    // pass as null, while an empty but present password is still sent.
    if (!c.user.isEmpty() || c.password) {
        const QByteArray user = c.user.toUtf8();
        const QByteArray password = c.password.value_or(QString()).toUtf8();
        mosquitto_username_pw_set(m_mosq, user.isEmpty() ? nullptr : user.constData(),
                                  c.password ? password.constData() : nullptr);
    }
    if (!c.will.isEmpty())
        mosquitto_will_set(m_mosq, c.statusTopic.toUtf8().constData(), int(c.will.size()),
                           c.will.constData(), 1, true);
    mosquitto_reconnect_delay_set(m_mosq, ReconnectDelayMinSeconds, ReconnectDelayMaxSeconds, true);

    const int rc =
        mosquitto_connect_async(m_mosq, c.host.toUtf8().constData(), c.port, KeepAliveSeconds);
    // A resolver failure and a TLS setup failure end start() with an error text; any other failure
    // is treated as a refused or unreachable broker and is retried.
    if (rc == MOSQ_ERR_EAI)
        return QStringLiteral("the host %1 does not resolve").arg(c.host);
    if (rc == MOSQ_ERR_TLS)
        return untrustedText();
    if (rc != MOSQ_ERR_SUCCESS) {
        // Refused or unreachable at once. The network thread only tries
        // again after a connection it made: until one is made, it is tried
        // from here, with no thread of the library running yet.
        post({Event::Lost, rc, errorText(rc).toStdString()});
        // The first retry waits 1000 ms, and retryFirstConnection doubles the delay from there.
        m_retryDelayMs = int(ReconnectDelayMinSeconds * 1000);
        QTimer::singleShot(m_retryDelayMs, this, &MqttClient::retryFirstConnection);
        return {};
    }
    return startLoop();
}

QString MqttClient::startLoop()
{
    const int loop = mosquitto_loop_start(m_mosq);
    if (loop != MOSQ_ERR_SUCCESS)
        return QStringLiteral("cannot start the MQTT client's thread: %1").arg(errorText(loop));
    m_loopRunning = true;
    return {};
}

void MqttClient::retryFirstConnection()
{
    // A disconnect asked for in the meantime, or a network thread already running, ends the chain
    // of retries.
    if (m_loopRunning || m_stopped)
        return;
    // Once a reconnect call succeeds, the network thread takes over all later reconnection.
    if (mosquitto_reconnect_async(m_mosq) == MOSQ_ERR_SUCCESS) {
        const QString problem = startLoop();
        if (!problem.isEmpty())
            emit connectionLost(problem);
        return;
    }
    // The delays run 1000, 2000, 4000, then 5000 ms for every later attempt.
    m_retryDelayMs = std::min(m_retryDelayMs * 2, int(ReconnectDelayMaxSeconds * 1000));
    QTimer::singleShot(m_retryDelayMs, this, &MqttClient::retryFirstConnection);
}

QString MqttClient::tlsFailureText(const QString &reason) const
{
    // OpenSSL's certificate verification failure is reported as an untrusted certificate; any
    // other handshake error suggests a wrong port or a name that does not match.
    if (reason.contains(QLatin1String("certificate verify failed")))
        return untrustedText() + QStringLiteral(" (%1)").arg(reason);
    return QStringLiteral("no TLS connection to %1:%2: %3; is it the broker's TLS port, and "
                          "does it answer to this name?")
        .arg(m_connection.host)
        .arg(m_connection.port)
        .arg(reason);
}

QString MqttClient::untrustedText() const
{
    return QStringLiteral("no TLS connection to %1:%2: its certificate is not trusted (%3), "
                          "or TLS failed; a broker with its own CA needs --cafile")
        .arg(m_connection.host)
        .arg(m_connection.port)
        .arg(m_connection.caFile.isEmpty() ? QStringLiteral("the system's certificate store")
                                           : m_connection.caFile);
}

void MqttClient::disconnectFromBroker()
{
    // Setting m_stopped halts a pending first-connection retry, and clearing m_connected at once
    // makes publish() refuse without waiting for the disconnect event.
    m_stopped = true;
    if (m_mosq && m_loopRunning)
        mosquitto_disconnect(m_mosq);
    m_connected = false;
}

std::optional<int> MqttClient::publish(const QString &topic, const QByteArray &payload, bool retain)
{
    // Nothing is handed to the library while not connected; no message id is returned then.
    if (!m_connected)
        return std::nullopt;
    int messageId = 0;
    // At QoS 1 the returned message id comes back through acknowledged() once the broker confirms
    // delivery.
    const int rc = mosquitto_publish(m_mosq, &messageId, topic.toUtf8().constData(),
                                     int(payload.size()), payload.constData(), 1, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return messageId;
}

std::optional<int> MqttClient::send(const QByteArray &payload)
{
    // Queue entries for which resultFromQueueEntry yields a payload go to the results topic with
    // that payload; everything else goes unchanged to the values topic.
    if (const std::optional<QByteArray> result = resultFromQueueEntry(payload))
        return publish(m_connection.resultsTopic, *result, false);
    return publish(m_connection.valuesTopic, payload, false);
}

std::optional<int> MqttClient::sendStatus(const QByteArray &payload)
{
    return publish(m_connection.statusTopic, payload, true);
}

// Network thread: each callback only queues the news, under our own lock,
// and asks for handleEvents() by name: no data of ours crosses Qt's queue,
// which the thread sanitizer cannot see into. The loop is stopped before
// this object ends, so `self` outlives them.
void MqttClient::post(Event event)
{
    {
        std::lock_guard lock(m_eventsMutex);
        m_events.push_back(std::move(event));
    }
    // The queued call runs handleEvents on this object's thread; several posts may each queue a
    // call, and a later call that finds the queue empty does nothing.
    QMetaObject::invokeMethod(this, "handleEvents", Qt::QueuedConnection);
}

void MqttClient::onConnect(struct mosquitto *, void *self, int rc)
{
    // A return code of 0 is the broker's acceptance; any other code is a refusal, carrying the
    // library's text for it.
    static_cast<MqttClient *>(self)->post(
        {rc == 0 ? Event::Connected : Event::Refused, rc, mosquitto_connack_string(rc)});
}

void MqttClient::onDisconnect(struct mosquitto *, void *self, int rc)
{
    // A code of 0 is a disconnect that this side asked for.
    const std::string reason = rc == 0                ? std::string("disconnected")
                               : rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno))
                                                      : std::string(mosquitto_strerror(rc));
    static_cast<MqttClient *>(self)->post({Event::Lost, rc, reason});
}

void MqttClient::onPublish(struct mosquitto *, void *self, int messageId)
{
    static_cast<MqttClient *>(self)->post({Event::Acknowledged, messageId, {}});
}

// A handshake that fails on the network thread reaches no other callback:
// the library's error log is where it shows (an untrusted certificate, a
// wrong name, a port that does not speak TLS), with OpenSSL's reason.
void MqttClient::onLog(struct mosquitto *, void *self, int level, const char *text)
{
    // Only error-level lines from OpenSSL are passed on, with the whole log line as the reason.
    if (level == MOSQ_LOG_ERR && text && std::strstr(text, "OpenSSL Error"))
        static_cast<MqttClient *>(self)->post({Event::Untrusted, 0, text});
}

void MqttClient::handleEvents()
{
    std::deque<Event> events;
    {
        std::lock_guard lock(m_eventsMutex);
        // Swapping under the lock keeps the lock brief and lets the signals' slots run without it,
        // so a callback posting meanwhile is never blocked by a slot.
        events.swap(m_events);
    }
    for (const Event &event : events) {
        const QString text = QString::fromStdString(event.text);
        switch (event.kind) {
        case Event::Connected:
            m_connected = true;
            m_tlsFailureTold = false;
            emit connected();
            break;
        case Event::Refused:
            m_connected = false;
            m_refused = true;
            emit refused(text);
            break;
        case Event::Lost: {
            const bool wasConnected = m_connected;
            m_connected = false;
            // For example, a refused connection emits refused(), and a Lost that the library then
            // reports while not connected stays silent. A loss after a real connection, or one
            // before any refusal, is reported.
            if (wasConnected || !m_refused)
                emit connectionLost(text);
            break;
        }
        case Event::Acknowledged:
            emit acknowledged(event.value);
            break;
        case Event::Untrusted:
            // Only the first handshake failure since the last successful connection is reported; a
            // Connected event clears the flag.
            if (m_tlsFailureTold)
                break;
            m_tlsFailureTold = true;
            m_connected = false;
            emit failed(tlsFailureText(text));
            break;
        }
    }
}
