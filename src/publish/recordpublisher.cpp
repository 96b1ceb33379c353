/*
 * Ties the on-disk RecordQueue, the MqttClient and the RecordForwarder together. publish turns
 * each record into JSON and hands it to the forwarder, and the client's acknowledgements go back
 * to the forwarder by message id. The client's connection signals update the state text that
 * progressText shows, send the retained status again, and tell the user once about each loss. A
 * one-second timer checks the queue's files, writes its head and reports newly damaged or lost
 * records. start must come before publishing, and finish drains the queue within a deadline before
 * it disconnects.
 */
#include "recordpublisher.h"

#include "measuringunit.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSysInfo>

#include <unistd.h>

namespace
{

constexpr int OfflineWaitMs = 2000;

// The will is a status with online false, so the broker publishes the program as offline when the
// connection ends without a clean disconnect.
MqttConnection connectionFor(const PublishOptions &options)
{
    MqttConnection c;
    c.host = options.url.host;
    c.port = options.url.port;
    c.tls = options.url.tls;
    c.caFile = options.caFile;
    c.user = options.url.user;
    c.password = options.password;
    // Unique per program, so two benches never push each other off.
    c.clientId =
        QStringLiteral("klv57-pc-%1-%2").arg(QSysInfo::machineHostName()).arg(::getpid()).left(64);
    c.valuesTopic = options.url.valuesTopic();
    c.resultsTopic = options.url.resultsTopic();
    c.statusTopic = options.url.statusTopic();
    PublisherStatus offline;
    offline.online = false;
    c.will = statusMessage(offline);
    return c;
}

// Compares field by field so that a status the broker already holds is not sent again; the
// firmware is compared as an exact float.
bool sameStatus(const PublisherStatus &a, const PublisherStatus &b)
{
    return a.online == b.online && a.moduleConnected == b.moduleConnected &&
           a.identification == b.identification && a.firmwareVersion == b.firmwareVersion;
}

} // namespace

// The forwarder is built from m_queue and m_client, which are declared before it and so are
// already constructed when it is.
RecordPublisher::RecordPublisher(const PublishOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_queue(options.queueLimitBytes),
      m_client(connectionFor(options)), m_forwarder(m_queue, m_client)
{
    connect(&m_client, &MqttClient::connected, this, &RecordPublisher::onConnected);
    connect(&m_client, &MqttClient::connectionLost, this, &RecordPublisher::onConnectionLost);
    connect(&m_client, &MqttClient::acknowledged, this,
            [this](int messageId) { m_forwarder.acknowledged(messageId); });
    // A refusal is fatal whether or not a connection ever succeeded, unlike a TLS failure.
    connect(&m_client, &MqttClient::refused, this, [this](const QString &reason) {
        m_connectionState = QStringLiteral("refused by the broker");
        emit fatal(QStringLiteral("the broker at %1 refused the connection: %2")
                       .arg(m_options.url.shown(), reason));
    });
    connect(&m_client, &MqttClient::failed, this, [this](const QString &message) {
        m_connectionState = QStringLiteral("TLS failed");
        // At the start a setting is wrong; later the broker may come back
        // as it was, and is tried again.
        if (m_everConnected)
            emit notice(message);
        else
            emit fatal(message);
    });
    // The head reaches the disk once a second, not at every acknowledgement.
    m_syncTimer.setInterval(SyncIntervalMs);
    connect(&m_syncTimer, &QTimer::timeout, this, &RecordPublisher::lookAtQueue);
}

RecordPublisher::~RecordPublisher() = default;

QString RecordPublisher::start()
{
    // When the directory or the lock fails, neither the timer nor a connection attempt is started.
    if (!m_queue.open(m_options.queueDirectory))
        return m_queue.errorString();
    m_syncTimer.start();
    // Deferred to the event loop, so that slots connected after start returns still receive the
    // notices from opening the queue.
    QTimer::singleShot(0, this, &RecordPublisher::tellQueueLosses);
    return m_client.start();
}

void RecordPublisher::stopQueue(const QString &message)
{
    // queueStopped is emitted only once; any later failure keeps the first message.
    if (m_queueStopped)
        return;
    m_queueStopped = true;
    emit queueStopped(message);
}

void RecordPublisher::lookAtQueue()
{
    // The file checks end once the queue has stopped, but the head is still synced and the losses
    // are still told.
    if (!m_queueStopped && !m_queue.checkFiles())
        stopQueue(QStringLiteral("the queue stopped: %1").arg(m_queue.errorString()));
    // Told once for the whole run: the flag is never cleared, not even after a later sync
    // succeeds.
    if (!m_queue.sync() && !m_syncFailureTold) {
        // Not fatal: the records are in their files; a later run sends
        // again what the head does not say was acknowledged.
        m_syncFailureTold = true;
        emit notice(QStringLiteral("queue: %1").arg(m_queue.errorString()));
    }
    tellQueueLosses();
}

void RecordPublisher::tellQueueLosses()
{
    // The queue's counts only grow, so the difference from what was last told is what is new: 5
    // told and 7 now gives "2 damaged records skipped".
    if (m_queue.damagedCount() > m_damagedTold) {
        const qint64 more = m_queue.damagedCount() - m_damagedTold;
        emit notice(QStringLiteral("queue: %1 damaged record%2 skipped")
                        .arg(more)
                        .arg(more == 1 ? QString() : QStringLiteral("s")));
        m_damagedTold = m_queue.damagedCount();
    }
    if (m_queue.lostCount() > m_lostTold) {
        const qint64 more = m_queue.lostCount() - m_lostTold;
        // lostReason gives the queue's first reason, even when the newer losses had another cause.
        emit notice(QStringLiteral("queue: %1 record%2 lost: %3")
                        .arg(more)
                        .arg(more == 1 ? QString() : QStringLiteral("s"), m_queue.lostReason()));
        m_lostTold = m_queue.lostCount();
    }
}

void RecordPublisher::publish(const MadeRecord &record)
{
    if (m_queueStopped)
        return;
    // When add fails, the queue's errorString gives the reason, and from then on no more records
    // are queued.
    if (!m_forwarder.add(recordMessage(record, m_unit))) {
        stopQueue(QStringLiteral("the queue stopped: cannot queue a record: %1")
                      .arg(m_queue.errorString()));
        return;
    }
    // Only the first drop produces a notice. Later drops just move m_droppedTold forward, so the
    // notice stays silent after that.
    if (m_queue.droppedCount() > m_droppedTold) {
        if (m_droppedTold == 0)
            emit notice(QStringLiteral("the queue is full (%1 bytes): the oldest records are "
                                       "dropped")
                            .arg(m_queue.limitBytes()));
        m_droppedTold = m_queue.droppedCount();
    }
}

void RecordPublisher::publishResult(const QByteArray &message)
{
    // A result that cannot be queued is fatal, and a result is handed to the forwarder even after
    // the queue has stopped.
    if (!m_forwarder.add(resultQueueEntry(message)))
        emit fatal(QStringLiteral("cannot queue a result: %1").arg(m_queue.errorString()));
}

void RecordPublisher::setUnitIndex(int unitIndex)
{
    // The new unit applies only to records published from now on.
    m_unit = unitName(unitIndex);
}

void RecordPublisher::setModuleStatus(bool connected, const QByteArray &identification,
                                      float firmware)
{
    m_status.moduleConnected = connected;
    m_status.identification = identification;
    m_status.firmwareVersion = firmware;
    // Sent when nothing has been sent since the last connect, or when any field differs from what
    // the broker last received.
    if (!m_statusSent || !sameStatus(m_status, m_sentStatus))
        sendStatus();
}

void RecordPublisher::sendStatus()
{
    // A send counts only when the client accepts it; otherwise the next change or connect tries
    // again.
    if (m_client.sendStatus(statusMessage(m_status))) {
        m_sentStatus = m_status;
        m_statusSent = true;
    }
}

void RecordPublisher::onConnected()
{
    // The first connection is quiet unless a failure was told before it; every reconnection is
    // told.
    if (m_everConnected || m_lossTold)
        emit notice(QStringLiteral("connected to %1").arg(m_options.url.shown()));
    m_everConnected = true;
    m_lossTold = false;
    m_connectionState = QStringLiteral("broker connected");
    // Cleared so that each new connection sends the retained status again; the status goes out
    // before the forwarder resumes sending records.
    m_statusSent = false;
    sendStatus();
    m_forwarder.connected();
}

void RecordPublisher::onConnectionLost(const QString &reason)
{
    m_forwarder.disconnected();
    m_connectionState = QStringLiteral("broker not connected (%1)").arg(reason);
    // The loss notice comes once per outage: m_lossTold is cleared only by the next connection, so
    // repeated failed attempts stay quiet.
    if (!m_lossTold) {
        m_lossTold = true;
        emit notice(QStringLiteral("%1 %2: %3; the records are queued until it answers")
                        .arg(m_everConnected ? QStringLiteral("lost the connection to")
                                             : QStringLiteral("cannot connect to"),
                             m_options.url.shown(), reason));
    }
}

QString RecordPublisher::progressText() const
{
    QString text = QStringLiteral("%1; %2 sent, %3 queued")
                       .arg(m_connectionState)
                       .arg(m_forwarder.acknowledgedCount())
                       .arg(m_queue.pendingCount());
    // The dropped, damaged and lost counts, and the stopped mark, appear only when they apply.
    if (m_queue.droppedCount() > 0)
        text += QStringLiteral(", %1 dropped").arg(m_queue.droppedCount());
    if (m_queue.damagedCount() > 0)
        text += QStringLiteral(", %1 damaged").arg(m_queue.damagedCount());
    if (m_queue.lostCount() > 0)
        text += QStringLiteral(", %1 lost").arg(m_queue.lostCount());
    if (m_queueStopped)
        text += QStringLiteral(" (queue stopped)");
    return text;
}

void RecordPublisher::stopWaiting()
{
    // The flag is set before the loop quits, so a finish that has not yet reached its loops skips
    // them as well.
    m_waitStopped = true;
    if (m_finishLoop)
        m_finishLoop->quit();
}

void RecordPublisher::finish(std::chrono::milliseconds wait)
{
    // The timer is stopped so that lookAtQueue runs once here and not inside the nested loops
    // below.
    m_syncTimer.stop();
    lookAtQueue();
    // One deadline for the acknowledgements and the offline status both.
    const QDeadlineTimer deadline(wait);
    QEventLoop loop;
    m_finishLoop = &loop;
    QTimer tick;
    tick.setInterval(20);
    // Waits on the queue's own state: the records acknowledged, the time up
    // or the connection gone.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Polled every 20 ms instead of by signals; any one of the three conditions ends the wait.
        if (m_queue.pendingCount() == 0 || deadline.hasExpired() || !m_client.isConnected())
            loop.quit();
    });
    tick.start();
    // Enters the loop only when there is something to wait for, so an empty queue or a dead
    // connection ends at once.
    if (m_queue.pendingCount() > 0 && m_client.isConnected() && !m_waitStopped)
        loop.exec();
    tick.stop();
    if (m_client.isConnected()) {
        // Sent in any case (the clean end drops the will); its
        // acknowledgement waited for only while time is left.
        m_status.online = false;
        // Only online changes, and the module fields are kept, so the retained message stays
        // complete.
        const std::optional<int> offline = m_client.sendStatus(statusMessage(m_status));
        if (offline && !deadline.hasExpired() && !m_waitStopped) {
            // Its acknowledgement, briefly: the retained status should say offline.
            const QMetaObject::Connection c =
                connect(&m_client, &MqttClient::acknowledged, &loop, [&](int id) {
                    // Quits only for the acknowledgement whose id is the offline status's;
                    // acknowledgements of other messages are ignored.
                    if (id == *offline)
                        loop.quit();
                });
            // Bounds the wait to the smaller of 2 s and the time left: with 500 ms left, it waits
            // at most 500 ms.
            QTimer::singleShot(int(std::min<qint64>(OfflineWaitMs, deadline.remainingTime())),
                               &loop, &QEventLoop::quit);
            loop.exec();
            // Disconnected before the loop and `offline` go out of scope, so the lambda holding
            // references to them is never called afterwards.
            disconnect(c);
        }
    }
    // Cleared before the local loop is destroyed, so a later stopWaiting does not quit a loop that
    // no longer exists.
    m_finishLoop = nullptr;
    m_client.disconnectFromBroker();
    // Writes the head once more, after the last acknowledgements received.
    m_queue.sync();
}
