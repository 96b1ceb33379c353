#pragma once

// A small file system of a test's own (a tmpfs mounted in a temporary
// directory; the tests run as root), to fill up or make read-only. Unmounted
// when the object ends.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (!m_dir.isValid()) {
            m_problem = QStringLiteral("no temporary directory");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            m_problem = QStringLiteral("a tmpfs cannot be mounted here (%1); it needs root")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it is not mounted, for QSKIP.
    QString problem() const { return m_problem; }
    QString filePath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    QString path() const { return m_dir.path(); }

    // Writes `name` until the file system is full; its size.
    qint64 fill(const QString &name = QStringLiteral("fill")) const
    {
        const int fd = ::open(QFile::encodeName(filePath(name)).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        static const QByteArray block(4096, 'x');
        qint64 total = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n <= 0)
                break;
            total += n;
        }
        // The last part-filled page: single bytes until nothing goes in.
        while (::write(fd, "x", 1) == 1)
            ++total;
        ::close(fd);
        return total;
    }
    bool remountReadOnly(bool readOnly) const
    {
        return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                       MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_problem;
    bool m_mounted = false;
};
