#pragma once

#include "lineappendfile.h"
#include "recordline.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <optional>

// The recording file, only ever appended to, and only in whole lines. It
// opens with the first record after recording is switched on, not at the
// switch, so switching on and off between records creates nothing; it
// closes when recording is switched off and when this object ends with the
// program. Every switch-on puts a header line before the next record, whose
// number is 0; a file that ends in half a line (cut short elsewhere) gets a
// line end before it.
//
// Lines are gathered here and appended together at least once a
// `flushInterval`: each record checks the time, and flush() serves the
// page's timer for the moments without frames. An append that fails is
// taken back whole (see LineAppendFile). Each flush first checks that the
// file at the path is still the one written; a file deleted or replaced
// meanwhile is opened again at its path, with a header, and the change is
// told once (takeReopened()). Text is UTF-8 (the locale's encoding on
// Debian). GUI thread only.
class RecordFile
{
public:
    explicit RecordFile(std::chrono::milliseconds flushInterval = std::chrono::seconds(1));
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Checkbox_AcquistionClick, ticked: a header line is pending.
    void switchOn();
    // Checkbox_AcquistionClick, cleared: the file is closed, its lines on
    // disk; false when they could not be written (errorString() says why).
    bool switchOff();
    bool isOn() const { return m_on; }
    bool isOpen() const { return m_file.isOpen(); }
    // The path of the file opened last.
    const QString &path() const { return m_file.path(); }

    // One record, built now (with the header first when one is pending), for
    // a frame that RecordingStep found due. `path` is Edit_FileName's text,
    // taken when the file opens. Does nothing while recording is off. False
    // when the file cannot be opened or written: recording is then off, the
    // file closed, and errorString() names the file and the reason.
    bool appendRecord(const QString &path, const RecordColumns &columns, const LiveValues &values,
                      const QDateTime &now, int decimals, const QLocale &locale = QLocale());

    // Puts gathered lines on disk; false as appendRecord on failure.
    bool flush();

    // "<file>: <the system's reason>" of the last failure, and its errno.
    QString errorString() const { return m_error; }
    int errorCode() const { return m_errorCode; }
    // Number of the last record made (RecordNumber).
    qint32 recordNumber() const { return m_recordNumber; }
    // Records of this switch-on that are on disk, whole, in the file now at
    // the path: records still gathered, taken back after a failure, or gone
    // with a deleted file are not counted.
    qint64 recordsOnDisk() const { return m_recordsOnDisk; }
    // The file at the path was deleted or replaced and a new one opened
    // there since the last call; how many records on disk went with it.
    std::optional<qint64> takeReopened();

private:
    bool openAt(const QString &path);
    bool fail();

    LineAppendFile m_file;
    QElapsedTimer m_sinceFlush;
    std::chrono::milliseconds m_flushInterval;
    QByteArray m_pending; // whole lines not yet appended
    qint64 m_pendingRecords = 0;
    QByteArray m_header; // of this switch-on, for a file opened again
    bool m_pendingHasHeader = false;
    QString m_error;
    std::optional<qint64> m_reopenedLosing;
    int m_errorCode = 0;
    qint64 m_recordsOnDisk = 0;
    qint32 m_recordNumber = 0;
    bool m_on = false;
    bool m_headerPending = false;
};
