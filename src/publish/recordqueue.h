#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>
#include <set>
#include <vector>

// The records waiting for the broker, on disk, so that neither an absent
// broker nor the program's end loses them. Records get consecutive sequence
// numbers and sit in segment files named by their first number (hex), each
// record one QueueFrame written with a single write; a write that fails
// (a full disk) is cut off again, so the file holds whole frames only. The
// first unacknowledged number is kept in the head file, replaced
// atomically; after a crash the records since the last sync() are sent
// again (the broker's receivers see a duplicate, never a gap).
//
// Every frame that can be read is kept: a damaged one is skipped and
// counted (SegmentIndex), a torn tail cut and counted. A record that cannot
// be read during the run (its file removed, an I/O error) is given up:
// counted as lost, and the head moves past it as past an acknowledged one.
// checkFiles() notices a directory or segment removed under the queue,
// makes the directory again and writes again what can still be read.
//
// The queue is bounded: past the limit the oldest segment goes, its
// unacknowledged records counted as dropped. A lock file keeps a second
// program off the same queue. GUI thread only.
class RecordQueue
{
public:
    static constexpr qint64 DefaultLimitBytes = 100'000'000;
    static constexpr qint64 MinimumLimitBytes = 1000;

    struct Entry {
        quint64 sequence = 0;
        QByteArray payload;
    };

    explicit RecordQueue(qint64 limitBytes = DefaultLimitBytes);
    ~RecordQueue(); // syncs
    RecordQueue(const RecordQueue &) = delete;
    RecordQueue &operator=(const RecordQueue &) = delete;

    // $XDG_STATE_HOME (else ~/.local/state)/KLV57/queue/<prefix, escaped>.
    static QString directoryFor(const QString &prefix);

    // Creates the directory, takes its lock and reads what an earlier run
    // left. False with errorString() when it cannot.
    bool open(const QString &directory);
    QString directory() const { return m_directory; }

    // Appends a record (never empty); false with errorString() when it
    // cannot be written, the file as it was before.
    bool append(const QByteArray &payload);

    // The next record not yet handed out since the last rewind(), in order;
    // records that cannot be read are given up on the way.
    std::optional<Entry> takeNext();
    // Hands out again from the first unacknowledged record (a new
    // connection: what was in flight is sent again).
    void rewind();
    // The broker has a record; the head moves past every record
    // acknowledged (or given up) without a gap before it.
    void acknowledge(quint64 sequence);

    // Once a second: whether the directory and the segment files are still
    // there. A removed directory is made again, with its lock; the records
    // of removed files that can still be read through an open file are
    // written again, the others given up as lost. False with errorString()
    // when the queue cannot go on.
    bool checkFiles();

    // Records not yet acknowledged, on disk.
    qint64 pendingCount() const;
    // Records dropped by the limit since open().
    qint64 droppedCount() const { return m_dropped; }
    // Records whose frame was damaged or torn, skipped since open().
    qint64 damagedCount() const { return m_damaged; }
    // Records given up because their file was removed or could not be
    // read, since open(); lostReason() says why, the first time.
    qint64 lostCount() const { return m_lost; }
    QString lostReason() const { return m_lostReason; }
    qint64 sizeBytes() const { return m_bytes; }
    qint64 limitBytes() const { return m_limit; }

    // Writes the head file; the records before it are gone for good.
    bool sync();
    QString errorString() const { return m_error; }

private:
    struct Segment {
        quint64 first = 0;
        qint64 bytes = 0;
        QString path;
        std::vector<qint64> offsets; // per record; SegmentIndex::Lost when damaged
        quint64 end() const { return first + quint64(offsets.size()); }
    };
    enum class GiveUp { Damaged, Lost };
    // A frame read from a file descriptor.
    struct Read {
        std::optional<QByteArray> payload;
        int error = 0; // errno when the read failed; 0 with no payload: damaged
    };

    bool failWith(const QString &what, const QString &path, int error);
    bool failWith(const QString &what, const QString &path, const QString &reason);
    bool makeDirectory();
    bool takeLock();
    bool loadSegment(const QString &path, quint64 first, std::optional<qint64> recordCount,
                     std::vector<quint64> &damaged);
    void dropOldest();
    void removeAcknowledgedSegments();
    void removeSettledSegments();
    bool startSegment();
    void closeWriter();
    void closeReader();
    bool isSettled(quint64 sequence) const;
    // Neither of these removes a segment, so a loop over one stays valid;
    // removeSettledSegments() does, after.
    void settle(quint64 sequence);
    void giveUp(quint64 sequence, GiveUp why, const QString &reason = {});
    std::deque<Segment>::iterator segmentOf(quint64 sequence);
    static Read readFrame(int fd, qint64 offset);
    std::optional<Entry> readAt(quint64 sequence);
    bool fileGone(const Segment &segment) const;

    qint64 m_limit;
    qint64 m_segmentLimit;
    QString m_directory;
    int m_lockFd = -1;
    std::deque<Segment> m_segments;
    qint64 m_bytes = 0;
    qint64 m_smallestFrame = 0; // of the segments read at open()
    quint64 m_head = 0;         // first unacknowledged
    quint64 m_syncedHead = 0;
    bool m_headOnDisk = true; // false once the directory was made again
    quint64 m_nextSequence = 0;
    quint64 m_cursor = 0;             // next to hand out
    std::set<quint64> m_settledAhead; // acknowledged or given up past a gap
    qint64 m_dropped = 0;
    qint64 m_damaged = 0;
    qint64 m_lost = 0;
    QString m_lostReason;
    int m_writerFd = -1; // the last segment's, read and write
    int m_readerFd = -1;
    quint64 m_readerFirst = 0; // the reader's segment
    QString m_error;
};
