#pragma once

#include <QByteArray>
#include <QString>

// A file only ever appended to in whole lines (the recording file). Each
// append remembers the file's length before it; a write that fails or
// stops short cuts the file back to that length, so the file never ends in
// half a line, and the reason is the system's ("No space left on
// device"), also when a partial write left no errno. Writes are
// unbuffered: the caller gathers its lines and appends them in one go.
// One thread at a time.
class LineAppendFile
{
public:
    LineAppendFile() = default;
    ~LineAppendFile();
    LineAppendFile(const LineAppendFile &) = delete;
    LineAppendFile &operator=(const LineAppendFile &) = delete;

    // Opens (creating) for appending. endsInLineEnd() then tells whether
    // what the file holds ends in a line end: a file cut short elsewhere
    // needs one before the next line.
    bool open(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    bool endsInLineEnd() const { return m_endsInLineEnd; }
    const QString &path() const { return m_path; }

    // All of `lines` or nothing.
    bool append(const QByteArray &lines);

    // False when the path no longer names the open file (deleted, or
    // another file put in its place): what is appended would be lost.
    bool stillAtPath() const;

    // Data synced, the file closed; false (with the reason) when the sync fails.
    bool close();

    // errno of the last failure, and the system's words for it.
    int errorCode() const { return m_errorCode; }
    QString errorString() const;

private:
    bool fail(int code);

    QString m_path;
    int m_fd = -1;
    int m_errorCode = 0;
    bool m_endsInLineEnd = true;
};
