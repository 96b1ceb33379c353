/*
 * Keeps records on disk as numbered segment files of frames, in a directory holding a head file
 * and a lock file. Each record gets a sequence number. A segment is named after its first number
 * in 16 hex digits, and its Segment in memory holds each frame's byte offset. m_head is the first
 * unsettled number, m_settledAhead holds the settled numbers above it, m_cursor is the next to
 * hand out and m_nextSequence the next to assign. settle, giveUp and dropOldest advance these and
 * remove segments wholly behind the head. open must run first: it locks the directory, reads the
 * head, and scans and repairs the segments.
 */
#include "recordqueue.h"

#include "queueframe.h"
#include "segmentindex.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString HeadFileName = QStringLiteral("head");
const QString LockFileName = QStringLiteral("lock");
const QString SegmentSuffix = QStringLiteral(".seg");

QString segmentName(quint64 first)
{
    // Zero-padded to 16 hex digits, so first 255 gives "00000000000000ff.seg" and the text order
    // of names is their numeric order.
    return QStringLiteral("%1%2").arg(first, 16, 16, QLatin1Char('0')).arg(SegmentSuffix);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The whole of `bytes` at `offset`, or errno (ENOSPC for a write that
// stopped short without one).
int writeWhole(int fd, const QByteArray &bytes, qint64 offset)
{
    // Loops until every byte is written and retries after EINTR. pwrite leaves the descriptor's
    // offset alone, so each write goes exactly where the segment's byte count says.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, std::size_t(bytes.size() - done),
                                   off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

// Up to `size` bytes at `offset`; fewer at the file's end; none with errno set.
std::optional<QByteArray> readBytes(int fd, qint64 offset, qsizetype size)
{
    // Returns a short array at the end of the file instead of failing, so the caller can tell a
    // frame cut short from a read error.
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

// With a 10,000,000-byte limit, segments grow to 1,000,000 bytes; any limit of 40,000,000 or more
// gives 4,000,000-byte segments.
RecordQueue::RecordQueue(qint64 limitBytes)
    : m_limit(std::max(limitBytes, MinimumLimitBytes)),
      // Small enough that dropping one segment keeps most of the queue,
      // large enough that a steady stream opens few files.
      m_segmentLimit(std::clamp<qint64>(m_limit / 10, 1, 4'000'000))
{
}

RecordQueue::~RecordQueue()
{
    // The head is written only when a queue was opened; the descriptors are closed in any case.
    if (!m_directory.isEmpty())
        sync();
    closeWriter();
    closeReader();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

QString RecordQueue::directoryFor(const QString &prefix)
{
    // An unset or relative value falls back to .local/state under the home directory.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    // One directory per prefix, whatever its levels: "/" is escaped, and a
    // leading "." too, so that no prefix names "." or ".." or hides itself.
    QString key = QString::fromLatin1(QUrl::toPercentEncoding(prefix));
    // The prefix plant/bench3 gives the key plant%2Fbench3, and a leading dot, as in .x, becomes
    // %2Ex.
    if (key.startsWith(QLatin1Char('.')))
        key.replace(0, 1, QStringLiteral("%2E"));
    return state + QStringLiteral("/KLV57/queue/") + key;
}

bool RecordQueue::failWith(const QString &what, const QString &path, int error)
{
    return failWith(what, path, systemReason(error));
}

bool RecordQueue::failWith(const QString &what, const QString &path, const QString &reason)
{
    m_error = QStringLiteral("%1 %2: %3").arg(what, shown(path), reason);
    return false;
}

bool RecordQueue::makeDirectory()
{
    // Level by level, so that the reason is the system's for the level that
    // could not be made.
    const QString path = QDir::cleanPath(QDir(m_directory).absolutePath());
    // Each level that exists is checked with stat, so a file standing where a directory should be
    // gives ENOTDIR. EEXIST from mkdir is accepted, since the level may have been created between
    // the stat and the mkdir.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString made;
    for (const QString &part : parts) {
        made += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(made);
        struct stat info = {};
        if (::stat(name.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return failWith(QStringLiteral("cannot create the queue directory"), made, ENOTDIR);
            continue;
        }
        if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
            return failWith(QStringLiteral("cannot create the queue directory"), made, errno);
    }
    return true;
}

bool RecordQueue::takeLock()
{
    // A descriptor already held is closed first, which releases its lock before the file is opened
    // and locked again.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    const QString path = QDir(m_directory).filePath(LockFileName);
    m_lockFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        return failWith(QStringLiteral("cannot open the queue's lock file"), path, errno);
    // LOCK_NB makes a second program fail at once with EWOULDBLOCK instead of waiting for the
    // lock.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;
    const int error = errno;
    if (error == EWOULDBLOCK) {
        m_error = QStringLiteral("the queue %1 is in use by another program publishing to the "
                                 "same prefix")
                      .arg(shown(m_directory));
        return false;
    }
    return failWith(QStringLiteral("cannot lock the queue's lock file"), path, error);
}

bool RecordQueue::open(const QString &directory)
{
    m_directory = directory;
    if (!makeDirectory() || !takeLock())
        return false;
    QDir dir(directory);
    QFile headFile(dir.filePath(HeadFileName));
    // A missing or damaged head file leaves m_head as it was, so the records in the segments are
    // handed out again.
    if (headFile.open(QIODevice::ReadOnly)) {
        if (const std::optional<QueueHead> head = QueueHead::decode(headFile.read(64)))
            m_head = head->firstUnacknowledged;
    }
    QStringList names = dir.entryList({QStringLiteral("*") + SegmentSuffix}, QDir::Files);
    std::sort(names.begin(), names.end()); // fixed-width hex: text order is number order
    std::vector<quint64> firsts;
    QStringList paths;
    for (const QString &name : names) {
        bool isNumber = false;
        // Names that are not hex numbers are skipped, and their files are left untouched.
        const quint64 first = name.chopped(SegmentSuffix.size()).toULongLong(&isNumber, 16);
        if (isNumber) {
            firsts.push_back(first);
            paths << dir.filePath(name);
        }
    }
    std::vector<quint64> damaged;
    for (std::size_t s = 0; s < firsts.size(); ++s) {
        // Numbered by its neighbours, a segment before the last knows how
        // many records it holds.
        const std::optional<qint64> count =
            s + 1 < firsts.size() ? std::optional(qint64(firsts[s + 1] - firsts[s])) : std::nullopt;
        // First numbers 256 and 320 give the earlier segment a count of 64; the last segment gets
        // no count.
        if (!loadSegment(paths[int(s)], firsts[s], count, damaged))
            return false;
    }
    // Numbering goes on after the last segment's end, but never below the head, so numbers already
    // acknowledged are not used again.
    m_nextSequence = m_segments.empty() ? m_head : std::max(m_head, m_segments.back().end());
    if (!m_segments.empty())
        m_head = std::max(m_head, m_segments.front().first); // a gap: those records are gone
    m_syncedHead = m_head;
    // Damaged records are given up only after the head is final, so numbers already acknowledged
    // are not counted as damaged.
    for (quint64 sequence : damaged)
        giveUp(sequence, GiveUp::Damaged);
    removeSettledSegments();
    m_cursor = m_head;
    return true;
}

bool RecordQueue::loadSegment(const QString &path, quint64 first, std::optional<qint64> recordCount,
                              std::vector<quint64> &damaged)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failWith(QStringLiteral("cannot open"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (!m_segments.empty() && first < m_segments.back().end())
        recordCount = 0; // numbered inside the one before: not a segment of this queue
    // No more records than the file can hold: names far apart say nothing.
    const qint64 mostFrames = bytes.size() / (QueueFrame::HeaderSize + 1) + 1;
    if (recordCount && *recordCount > mostFrames)
        recordCount = mostFrames;
    // m_smallestFrame, the smallest frame seen so far, goes into the scan and is narrowed by what
    // the scan finds.
    const SegmentIndex index = SegmentIndex::scan(bytes, recordCount, m_smallestFrame);
    if (index.smallestFrame > 0)
        m_smallestFrame = m_smallestFrame == 0 ? index.smallestFrame
                                               : std::min(m_smallestFrame, index.smallestFrame);
    // A torn tail (a crash mid-write): cut, so that the file ends in a whole frame.
    if (index.keptBytes < bytes.size() && !file.resize(index.keptBytes))
        return failWith(QStringLiteral("cannot repair"), path, file.errorString());
    file.close();
    // A segment in which no frame was found is removed and not kept.
    if (index.offsets.empty()) {
        QFile::remove(path);
        return true;
    }
    // Offsets the scan marked Lost become damaged numbers, which open gives up once the head is
    // known.
    Segment segment{first, index.keptBytes, path, index.offsets};
    for (std::size_t i = 0; i < segment.offsets.size(); ++i)
        if (segment.offsets[i] == SegmentIndex::Lost)
            damaged.push_back(first + i);
    m_bytes += segment.bytes;
    m_segments.push_back(std::move(segment));
    return true;
}

void RecordQueue::closeWriter()
{
    if (m_writerFd >= 0)
        ::close(m_writerFd);
    m_writerFd = -1;
}

void RecordQueue::closeReader()
{
    if (m_readerFd >= 0)
        ::close(m_readerFd);
    m_readerFd = -1;
}

bool RecordQueue::startSegment()
{
    closeWriter();
    // Named after the number its first record will get. O_TRUNC empties a leftover file of that
    // name; loaded segments are never appended to, so the first append after open always starts
    // here.
    Segment segment{m_nextSequence, 0, QDir(m_directory).filePath(segmentName(m_nextSequence)), {}};
    // Read and write: what it holds can be read back when the file is
    // removed under it.
    m_writerFd = ::open(QFile::encodeName(segment.path).constData(),
                        O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_writerFd < 0)
        return failWith(QStringLiteral("cannot create"), segment.path, errno);
    m_segments.push_back(std::move(segment));
    return true;
}

bool RecordQueue::append(const QByteArray &payload)
{
    // An empty payload is refused because a length of zero marks no frame, and the upper bound
    // matches what readers accept.
    if (payload.isEmpty() || payload.size() > qsizetype(QueueFrame::MaxPayload)) {
        m_error = QStringLiteral("a record of %1 bytes cannot be queued").arg(payload.size());
        return false;
    }
    // A new segment is started when none is open or the last one is full. If creating it fails
    // while the directory still exists, the error stands; otherwise checkFiles makes the directory
    // again and creation is tried once more.
    if (m_segments.empty() || m_writerFd < 0 || m_segments.back().bytes >= m_segmentLimit) {
        // A directory removed since the last look: made again first.
        if (!startSegment() && (QFileInfo::exists(m_directory) || !checkFiles() || !startSegment()))
            return false;
    }
    Segment &last = m_segments.back();
    const QByteArray frame = QueueFrame{payload}.encode();
    // The frame is written at the segment's own byte count, so after a failure the file is cut
    // back to that same length.
    if (const int error = writeWhole(m_writerFd, frame, last.bytes)) {
        // Whole frames only: a part written is cut off again.
        [[maybe_unused]] const int cut = ::ftruncate(m_writerFd, off_t(last.bytes));
        return failWith(QStringLiteral("cannot write"), last.path, error);
    }
    // Offsets, sizes and the next number change only after a whole write, so a failed append
    // leaves the numbering as it was.
    last.offsets.push_back(last.bytes);
    last.bytes += frame.size();
    m_bytes += frame.size();
    ++m_nextSequence;
    // The last segment is never dropped, so the queue can stay above the limit while only one
    // segment remains.
    while (m_bytes > m_limit && m_segments.size() > 1)
        dropOldest();
    return true;
}

bool RecordQueue::isSettled(quint64 sequence) const
{
    // Settled means acknowledged or given up: either below the head, or in the set of numbers
    // settled out of order.
    return sequence < m_head || m_settledAhead.count(sequence) != 0;
}

void RecordQueue::settle(quint64 sequence)
{
    // Numbers below the head are already settled, and numbers at or past m_nextSequence were never
    // assigned.
    if (sequence < m_head || sequence >= m_nextSequence)
        return; // again, or dropped meanwhile
    if (sequence != m_head) {
        m_settledAhead.insert(sequence);
        return;
    }
    ++m_head;
    // With head 5 and 6 and 7 in the set, settling 5 moves the head to 8 and empties the set.
    while (!m_settledAhead.empty() && *m_settledAhead.begin() == m_head) {
        m_settledAhead.erase(m_settledAhead.begin());
        ++m_head;
    }
    // The cursor is never left below the head, so takeNext does not revisit settled numbers.
    m_cursor = std::max(m_cursor, m_head);
}

void RecordQueue::removeSettledSegments()
{
    // Removal starts only when the front segment lies wholly behind the head.
    if (!m_segments.empty() && m_segments.front().end() <= m_head)
        removeAcknowledgedSegments();
}

void RecordQueue::giveUp(quint64 sequence, GiveUp why, const QString &reason)
{
    // Unassigned or settled numbers are ignored, so each record is counted as damaged or lost at
    // most once.
    if (sequence >= m_nextSequence || isSettled(sequence))
        return;
    if (why == GiveUp::Damaged) {
        ++m_damaged;
    } else {
        ++m_lost;
        // Only the first reason is kept, for the notices.
        if (m_lostReason.isEmpty())
            m_lostReason = reason;
    }
    settle(sequence);
}

void RecordQueue::dropOldest()
{
    // Copied, because the front is popped before its path is used.
    const Segment oldest = m_segments.front();
    m_segments.pop_front();
    m_bytes -= oldest.bytes;
    if (oldest.end() > m_head) {
        // Segment 10 to 20, head 12, and 15 and 16 settled ahead: 8 unacknowledged minus 2 settled
        // gives 6 dropped, and the head moves to 20.
        const quint64 unacknowledged = oldest.end() - std::max(m_head, oldest.first);
        const auto settled =
            std::distance(m_settledAhead.begin(), m_settledAhead.lower_bound(oldest.end()));
        m_dropped += qint64(unacknowledged) - qint64(settled);
        m_head = oldest.end();
    }
    // Settled numbers now behind the head are forgotten, and a run that starts at the new head
    // moves it on, as in settle.
    m_settledAhead.erase(m_settledAhead.begin(), m_settledAhead.lower_bound(m_head));
    while (!m_settledAhead.empty() && *m_settledAhead.begin() == m_head) {
        m_settledAhead.erase(m_settledAhead.begin());
        ++m_head;
    }
    m_cursor = std::max(m_cursor, m_head);
    if (m_readerFd >= 0 && m_readerFirst == oldest.first)
        closeReader();
    QFile::remove(oldest.path);
}

void RecordQueue::removeAcknowledgedSegments()
{
    // Frees wholly settled segments from the front; a reader open on a removed segment is closed
    // before its file goes.
    while (!m_segments.empty() && m_segments.front().end() <= m_head) {
        const Segment &oldest = m_segments.front();
        const bool writing = m_segments.size() == 1 && m_writerFd >= 0;
        // A broker that keeps up acknowledges each record before the next:
        // the segment being written stays until it is full, rather than a
        // file created and removed per record.
        if (writing && oldest.bytes < m_segmentLimit)
            return;
        if (m_segments.size() == 1)
            closeWriter(); // the next append starts a new one
        if (m_readerFd >= 0 && m_readerFirst == oldest.first)
            closeReader();
        m_bytes -= oldest.bytes;
        QFile::remove(oldest.path);
        m_segments.pop_front();
    }
}

void RecordQueue::acknowledge(quint64 sequence)
{
    // A repeated or already dropped number is ignored by settle, so an acknowledgement is harmless
    // whatever arrives twice.
    settle(sequence);
    removeSettledSegments();
}

void RecordQueue::rewind()
{
    // Hands out again, from the head on, every number not yet settled.
    m_cursor = m_head;
}

qint64 RecordQueue::pendingCount() const
{
    // Head 5, next 10 and 7 settled ahead gives 5 - 1 = 4 pending.
    return qint64(m_nextSequence - m_head) - qint64(m_settledAhead.size());
}

std::optional<RecordQueue::Entry> RecordQueue::takeNext()
{
    // A number that cannot be read is given up inside readAt, and the loop goes on to the next
    // one; segments that become wholly settled are removed.
    while (m_cursor < m_nextSequence) {
        const quint64 sequence = m_cursor++;
        if (isSettled(sequence))
            continue;
        if (std::optional<Entry> entry = readAt(sequence))
            return entry;
        removeSettledSegments(); // what was given up
    }
    return std::nullopt;
}

std::deque<RecordQueue::Segment>::iterator RecordQueue::segmentOf(quint64 sequence)
{
    // A linear search over segments, which are kept in the order of their first numbers.
    return std::find_if(m_segments.begin(), m_segments.end(), [&](const Segment &s) {
        return sequence >= s.first && sequence < s.end();
    });
}

RecordQueue::Read RecordQueue::readFrame(int fd, qint64 offset)
{
    errno = 0;
    const std::optional<QByteArray> header = readBytes(fd, offset, QueueFrame::HeaderSize);
    if (!header)
        return {std::nullopt, errno};
    // A short header or a bad length gives an empty Read, which readAt takes as damage; only a
    // failed system read carries errno.
    const std::optional<quint32> length = QueueFrame::payloadLength(*header);
    if (!length)
        return {};
    // The header is read again together with the payload, so that decode checks the length and the
    // CRC over one buffer.
    const std::optional<QByteArray> frame =
        readBytes(fd, offset, QueueFrame::HeaderSize + qsizetype(*length));
    if (!frame)
        return {std::nullopt, errno};
    if (const std::optional<QueueFrame> decoded = QueueFrame::decode(*frame))
        return {decoded->payload, 0};
    return {};
}

std::optional<RecordQueue::Entry> RecordQueue::readAt(quint64 sequence)
{
    const auto segment = segmentOf(sequence);
    if (segment == m_segments.end()) { // numbered, but no file holds it
        giveUp(sequence, GiveUp::Damaged);
        return std::nullopt;
    }
    const qint64 offset = segment->offsets[std::size_t(sequence - segment->first)];
    if (offset == SegmentIndex::Lost) {
        giveUp(sequence, GiveUp::Damaged);
        return std::nullopt;
    }
    // One reader descriptor is kept and reused while reads stay within the same segment.
    if (m_readerFd < 0 || m_readerFirst != segment->first) {
        closeReader();
        m_readerFd = ::open(QFile::encodeName(segment->path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_readerFd < 0) {
            // The file is gone or cannot be read: its records with it.
            const QString reason =
                QStringLiteral("cannot open %1: %2").arg(shown(segment->path), systemReason(errno));
            // Every number from this one to the segment's end is given up, not this one alone.
            for (quint64 s = sequence; s < segment->end(); ++s)
                giveUp(s, GiveUp::Lost, reason);
            return std::nullopt;
        }
        m_readerFirst = segment->first;
    }
    const Read read = readFrame(m_readerFd, offset);
    if (read.payload)
        return Entry{sequence, *read.payload};
    if (read.error != 0)
        giveUp(sequence, GiveUp::Lost,
               QStringLiteral("cannot read %1: %2")
                   .arg(shown(segment->path), systemReason(read.error)));
    else
        giveUp(sequence, GiveUp::Damaged);
    return std::nullopt;
}

bool RecordQueue::fileGone(const Segment &segment) const
{
    struct stat info = {};
    const bool writing = m_writerFd >= 0 && &segment == &m_segments.back();
    // The segment being written is checked through its descriptor, where a link count of 0 means
    // its name is gone even if a new file has taken it. Other segments count as gone only when
    // stat fails with ENOENT.
    if (writing)
        return ::fstat(m_writerFd, &info) == 0 && info.st_nlink == 0;
    return ::stat(QFile::encodeName(segment.path).constData(), &info) != 0 && errno == ENOENT;
}

bool RecordQueue::checkFiles()
{
    if (m_directory.isEmpty())
        return true;
    struct stat info = {};
    const bool directoryGone = ::stat(QFile::encodeName(m_directory).constData(), &info) != 0;
    if (directoryGone && !makeDirectory())
        return false;
    // The lock file went with the directory (or alone): taken again, so
    // that a second program does not take the queue meanwhile.
    if (m_lockFd < 0 || (::fstat(m_lockFd, &info) == 0 && info.st_nlink == 0)) {
        if (!takeLock())
            return false;
    }
    // What a removed file held, read back through a descriptor still open
    // on it where there is one, and written again after the rest.
    std::vector<QByteArray> again;
    const QString reason =
        QStringLiteral("its file in %1 was removed while the program ran").arg(shown(m_directory));
    for (std::size_t s = 0; s < m_segments.size();) {
        Segment &segment = m_segments[s];
        if (!fileGone(segment)) {
            ++s;
            continue;
        }
        const bool writing = m_writerFd >= 0 && s + 1 == m_segments.size();
        // Only the writer, or the reader open on this segment, can still read the removed file;
        // without one, its unsettled records are lost.
        const int fd = writing                                             ? m_writerFd
                       : m_readerFd >= 0 && m_readerFirst == segment.first ? m_readerFd
                                                                           : -1;
        for (quint64 sequence = std::max(segment.first, m_head); sequence < segment.end();
             ++sequence) {
            if (isSettled(sequence))
                continue;
            const qint64 offset = segment.offsets[std::size_t(sequence - segment.first)];
            const Read read =
                fd >= 0 && offset != SegmentIndex::Lost ? readFrame(fd, offset) : Read{};
            if (read.payload) {
                again.push_back(*read.payload);
                settle(sequence); // it goes again under a new number
            } else {
                giveUp(sequence, GiveUp::Lost, reason);
            }
        }
        if (writing)
            closeWriter();
        if (m_readerFd >= 0 && m_readerFirst == segment.first)
            closeReader();
        m_bytes -= segment.bytes;
        // s is not advanced after the erase, because the next segment has moved into slot s.
        m_segments.erase(m_segments.begin() + std::ptrdiff_t(s));
    }
    // The rescued payloads are written after the loop, so their new numbers come after all
    // remaining ones; append may drop old segments again to keep under the limit.
    removeSettledSegments();
    for (const QByteArray &payload : again)
        if (!append(payload))
            return false;
    // A directory made again has no head file, so the next sync must write it even when the head
    // has not moved.
    if (directoryGone)
        m_headOnDisk = false;
    return true;
}

bool RecordQueue::sync()
{
    // Skipped when the head has not moved since the last write and the file is known to be there.
    if (m_head == m_syncedHead && m_headOnDisk)
        return true;
    const QString path = QDir(m_directory).filePath(HeadFileName);
    QString reason;
    if (!WholeFile::replace(path, QueueHead{m_head}.encode(), &reason)) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        return false;
    }
    // Recorded only after a successful replace, so a failed write is tried again by the next call.
    m_syncedHead = m_head;
    m_headOnDisk = true;
    return true;
}
