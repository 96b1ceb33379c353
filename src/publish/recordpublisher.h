#pragma once

#include "mqttclient.h"
#include "publishoptions.h"
#include "recordforwarder.h"
#include "recordmessage.h"
#include "recordqueue.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

// --publish: each record made becomes a JSON message, goes into the
// on-disk queue and on to the broker; the retained status follows the
// module. GUI thread only (the thread that runs the event loop).
class RecordPublisher : public QObject
{
    Q_OBJECT
public:
    static constexpr int SyncIntervalMs = 1000;

    explicit RecordPublisher(const PublishOptions &options, QObject *parent = nullptr);
    ~RecordPublisher() override;

    // Opens the queue and starts connecting; an error text when either
    // cannot happen at all. What opening the queue found damaged is told
    // through notice() once the event loop runs.
    QString start();

    // Queues the record and sends what waits; nothing once the queue has
    // stopped.
    void publish(const MadeRecord &record);
    // A test run's result (its JSON) on PREFIX/results, through the same queue.
    void publishResult(const QByteArray &message);
    // The sensor settings' unit index, for the messages' "unit".
    void setUnitIndex(int unitIndex);
    // The module's part of the status; sent again when it changes.
    void setModuleStatus(bool connected, const QByteArray &identification, float firmware);

    // Waits up to `wait` in all for every queued record's acknowledgement
    // and for the offline status's, then disconnects; what is left stays
    // queued for the next run. Runs an event loop; stopWaiting() (a second
    // signal) ends it at once.
    void finish(std::chrono::milliseconds wait);
    void stopWaiting();

    bool isConnected() const { return m_forwarder.isConnected(); }
    qint64 acknowledgedCount() const { return m_forwarder.acknowledgedCount(); }
    qint64 queuedCount() const { return m_queue.pendingCount(); }
    qint64 droppedCount() const { return m_queue.droppedCount(); }
    qint64 damagedCount() const { return m_queue.damagedCount(); }
    // Records given up because their queue file was removed or unreadable.
    qint64 lostCount() const { return m_queue.lostCount(); }
    QString lostReason() const { return m_queue.lostReason(); }
    // The queue could not be written: records are no longer queued.
    bool isQueueStopped() const { return m_queueStopped; }
    const PublishOptions &options() const { return m_options; }
    // "broker connected; 120 sent, 3 queued" (and the dropped, if any).
    QString progressText() const;

signals:
    // A condition publishing cannot go on with (the broker refused the
    // credentials, TLS failed at the start).
    void fatal(const QString &message);
    // The queue cannot be written (a full disk, a directory that cannot be
    // made again): no record is queued from now on; the rest of the run
    // (the file of --record) goes on.
    void queueStopped(const QString &message);
    // Something the user should hear once (no connection at the start,
    // records dropped by the limit).
    void notice(const QString &message);

private:
    void onConnected();
    void onConnectionLost(const QString &reason);
    void sendStatus();
    void stopQueue(const QString &message);
    // Once a second: the queue's files, its head on disk, and what it
    // skipped or lost since the last look, told once.
    void lookAtQueue();
    void tellQueueLosses();

    PublishOptions m_options;
    RecordQueue m_queue;
    MqttClient m_client;
    RecordForwarder m_forwarder;
    PublisherStatus m_status;
    PublisherStatus m_sentStatus;
    bool m_statusSent = false;
    QString m_unit;
    QString m_connectionState = QStringLiteral("connecting to the broker");
    bool m_everConnected = false;
    bool m_lossTold = false;
    qint64 m_droppedTold = 0;
    qint64 m_damagedTold = 0;
    qint64 m_lostTold = 0;
    bool m_queueStopped = false;
    bool m_syncFailureTold = false;
    QEventLoop *m_finishLoop = nullptr;
    bool m_waitStopped = false;
    QTimer m_syncTimer;
};
