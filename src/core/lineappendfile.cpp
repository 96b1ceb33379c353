/*
 * Wraps a POSIX descriptor opened with O_APPEND, so every write lands at the file's end. open
 * reads the last byte, and append measures the length first and cuts back to it on failure.
 * stillAtPath compares device and inode with what the path names now, and close syncs before
 * closing. Each failure goes through fail, which keeps the errno and closes the descriptor, so
 * later appends report EBADF until open succeeds.
 */
#include "lineappendfile.h"

#include "wholefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LineAppendFile::~LineAppendFile()
{
    close();
}

bool LineAppendFile::open(const QString &path)
{
    close();
    m_path = path;
    m_errorCode = 0;
    m_endsInLineEnd = true;
    const QByteArray name = QFile::encodeName(path);
    // Read access too, to see the last byte; a write-only file is taken as whole.
    m_fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    // Without read access the last byte can't be read, so the file counts as ending in a line end.
    if (m_fd < 0 && errno == EACCES)
        m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return fail(errno);
    struct stat info = {};
    if (::fstat(m_fd, &info) != 0)
        return fail(errno);
    char last = '\n';
    // An empty file, or a failed read, also counts as ending in one.
    if (info.st_size > 0 && ::pread(m_fd, &last, 1, info.st_size - 1) == 1)
        m_endsInLineEnd = last == '\n';
    return true;
}

bool LineAppendFile::append(const QByteArray &lines)
{
    if (m_fd < 0)
        return fail(EBADF);
    struct stat info = {};
    if (::fstat(m_fd, &info) != 0)
        return fail(errno);
    const off_t before = info.st_size;
    qsizetype offset = 0;
    while (offset < lines.size()) {
        const ssize_t written =
            ::write(m_fd, lines.constData() + offset, size_t(lines.size() - offset));
        if (written > 0) {
            offset += written; // stopped short: the next write says why
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so it is reported as EIO.
        const int reason = written < 0 ? errno : EIO;
        // Whatever part went in comes out again.
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, before);
        return fail(reason);
    }
    m_endsInLineEnd = lines.isEmpty() ? m_endsInLineEnd : lines.endsWith('\n');
    return true;
}

bool LineAppendFile::stillAtPath() const
{
    if (m_fd < 0)
        return false;
    struct stat open = {};
    struct stat named = {};
    if (::fstat(m_fd, &open) != 0 || open.st_nlink == 0)
        return false;
    if (::stat(QFile::encodeName(m_path).constData(), &named) != 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool LineAppendFile::close()
{
    if (m_fd < 0)
        return m_errorCode == 0;
    const int fd = m_fd;
    // Cleared first, so fail does not close the descriptor a second time.
    m_fd = -1;
    const bool synced = ::fdatasync(fd) == 0 || errno == EINVAL; // EINVAL: a file that cannot sync
    // errno is kept before close, which may overwrite it.
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced)
        return fail(syncError);
    if (!closed)
        return fail(errno);
    return true;
}

bool LineAppendFile::fail(int code)
{
    // A zero code still records a failure.
    m_errorCode = code != 0 ? code : EIO;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return false;
}

QString LineAppendFile::errorString() const
{
    return systemReason(m_errorCode);
}
