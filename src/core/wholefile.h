#pragma once

#include <QByteArray>
#include <QString>

// A file replaced whole or not at all (settings, the queue's head, module
// settings files, translation exports, pictures, chart points). Writes go
// unbuffered to a new file beside the old one and each is checked; commit()
// syncs it and only then renames it over the old one, which keeps its
// permissions. On any failure the old file stays as it was, the new one is
// removed, and errorString() is the system's reason ("No space left on
// device", "Permission denied"): a partial write is followed up until the
// system names why it stopped. A file that is not writable is not replaced.
//
// Where the directory cannot take a new file but the file itself is
// writable (an installation made so on purpose), allowInPlace() writes
// over the file: its new length is reserved first, so a full disk still
// leaves it untouched; only an input/output error in the middle can tear it.
// Any one thread; one object per replacement.
class WholeFile
{
public:
    explicit WholeFile(const QString &path);
    ~WholeFile(); // not committed: the old file stays, the new one is removed
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    void allowInPlace() { m_inPlaceAllowed = true; }

    bool open();
    bool write(const QByteArray &bytes);
    bool write(const char *data, qint64 size);
    // Synced, then in the file's place; false leaves the old file.
    bool commit();
    // Gives up: the old file stays.
    void cancel();

    const QString &path() const { return m_path; }
    // errno of the first failure, 0 while there was none.
    int errorCode() const { return m_errorCode; }
    // The system's words for errorCode().
    QString errorString() const;

    // open(), write() and commit() in one; false (and the reason in
    // `errorCode` / `error` when given) leaves the old file.
    static bool replace(const QString &path, const QByteArray &content, QString *error = nullptr,
                        int *errorCode = nullptr, bool inPlaceAllowed = false);

private:
    bool fail(int code);
    bool writeAll(const char *data, qint64 size);
    bool commitInPlace();
    void discard();

    QString m_path;   // as given, for messages
    QString m_target; // the file written, a symbolic link followed
    QString m_temporary;
    QByteArray m_inPlaceContent; // in place: kept until commit() reserves its length
    int m_fd = -1;
    int m_errorCode = 0;
    bool m_inPlaceAllowed = false;
    bool m_inPlace = false;
    bool m_committed = false;
};

// The system's words for an errno value ("No space left on device").
QString systemReason(int errorCode);
