#pragma once

#include <QByteArray>
#include <QString>

// Reads a small file that someone else may have put there (a translation,
// its flag picture, a password file): only a regular file, reached without
// blocking (a FIFO or device is refused, never opened for reading, so it
// cannot hang the program), and never more than `maxSize` bytes. Any
// thread.
struct SmallFile {
    enum class Status {
        Read,
        NotRegularFile, // a FIFO, device, directory ...
        TooLarge,       // over maxSize
        Failed,         // does not open or read; `reason` is the system's
    };
    Status status = Status::Failed;
    QByteArray bytes; // Read: the whole file
    QString reason;   // Failed: strerror's words ("Permission denied")

    static SmallFile read(const QString &path, qint64 maxSize);
};
