/*
 * Gathers record lines in memory and appends them to a LineAppendFile in batches, opening the file
 * lazily with the first record after switchOn(). appendRecord() calls flush() once the interval
 * has passed, and flush() may also be called from outside. A file found replaced gets reopened
 * with the stored header. fail() and switchOff() both drop gathered lines and turn recording off.
 */
#include "recordfile.h"

#include <QDir>

#include <utility>

RecordFile::RecordFile(std::chrono::milliseconds flushInterval) : m_flushInterval(flushInterval) {}

RecordFile::~RecordFile()
{
    switchOff();
}

void RecordFile::switchOn()
{
    m_on = true;
    m_headerPending = true;
    // The on-disk count restarts with each switch-on.
    m_recordsOnDisk = 0;
}

bool RecordFile::switchOff()
{
    m_on = false;
    m_headerPending = false;
    // Flushing before closing puts gathered lines on disk; if the flush fails, fail() has already
    // closed the file.
    bool written = flush();
    if (m_file.isOpen() && !m_file.close()) {
        m_errorCode = m_file.errorCode();
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_file.path()),
                                               m_file.errorString());
        written = false;
    }
    m_pending.clear();
    m_pendingHasHeader = false;
    m_pendingRecords = 0;
    return written;
}

bool RecordFile::appendRecord(const QString &path, const RecordColumns &columns,
                              const LiveValues &values, const QDateTime &now, int decimals,
                              const QLocale &locale)
{
    if (!m_on)
        return true;
    // `path` is used only when no file is open, so later calls ignore it.
    if (!m_file.isOpen() && !openAt(path))
        return fail();
    if (m_headerPending) {
        // Kept so a reopened file can be given this switch-on's header again.
        m_header = buildRecordHeader(columns).toUtf8();
        m_pending += m_header;
        m_pendingHasHeader = true;
        m_headerPending = false;
        m_recordNumber = 0;
    } else {
        // Unsigned arithmetic avoids signed overflow: after 2147483647 comes -2147483648.
        m_recordNumber = qint32(quint32(m_recordNumber) + 1u); // wraps as a 32-bit count does
    }
    m_pending += BuildRecordLine(columns, values, m_recordNumber, now, decimals, locale).toUtf8();
    ++m_pendingRecords;
    // Checked only when a record arrives; the timer starts in openAt().
    if (m_sinceFlush.elapsed() >= m_flushInterval.count())
        return flush();
    return true;
}

bool RecordFile::openAt(const QString &path)
{
    if (!m_file.open(path))
        return false;
    m_sinceFlush.start();
    return true;
}

bool RecordFile::flush()
{
    if (!m_file.isOpen())
        return true;
    if (!m_file.stillAtPath()) {
        // Deleted or replaced: what went into it is gone from the path.
        const qint64 lost = m_recordsOnDisk;
        m_recordsOnDisk = 0;
        if (!openAt(m_file.path()))
            return fail();
        // When the pending lines already begin with this switch-on's header, it is not added
        // twice.
        if (!m_pendingHasHeader) {
            m_pending.prepend(m_header);
            m_pendingHasHeader = true;
        }
        m_reopenedLosing = lost;
    }
    // A file cut short elsewhere: the next line starts on a line of its own.
    if (!m_pending.isEmpty() && !m_file.endsInLineEnd())
        m_pending.prepend(RecordLineEnd.toUtf8());
    if (!m_pending.isEmpty() && !m_file.append(m_pending))
        return fail();
    // Counters change only after a successful append; on failure fail() discards the batch.
    m_recordsOnDisk += m_pendingRecords;
    m_pending.clear();
    m_pendingHasHeader = false;
    m_pendingRecords = 0;
    m_sinceFlush.restart();
    return true;
}

std::optional<qint64> RecordFile::takeReopened()
{
    // Reports the loss once, then clears it.
    return std::exchange(m_reopenedLosing, std::nullopt);
}

bool RecordFile::fail()
{
    m_errorCode = m_file.errorCode();
    m_error =
        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_file.path()), m_file.errorString());
    m_on = false;
    m_headerPending = false;
    m_pending.clear();
    m_pendingHasHeader = false;
    m_pendingRecords = 0;
    // The close result is ignored, so the message keeps the first failure.
    m_file.close();
    return false;
}
