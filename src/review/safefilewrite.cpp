/*
 * Writes a file so that its name either keeps its old content or gets the whole new one. The text
 * goes piece by piece from produce into a mkstemp file in the target's directory, which then gets
 * a new file's usual permissions, is synced and closed, and is renamed over the target; the
 * directory is synced last. Every failure before the rename removes the temporary file and returns
 * the name with a reason.
 */
#include "safefilewrite.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFileWrite
{

namespace
{

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Loops over partial writes and retries after EINTR; a write that returns 0 counts as a failure,
// and errno then holds the cause.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

std::optional<QString> write(const QString &fileName,
                             const std::function<bool(QByteArray *piece, QString *error)> &produce)
{
    const QFileInfo target(fileName);
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    // The temporary file sits in the same directory, so the rename stays on one filesystem; the
    // leading dot hides it in listings.
    QByteArray temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") +
                                             target.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(fileName, reason(errno));
    auto fail = [&](const QString &why) -> std::optional<QString> {
        ::close(fd);
        ::unlink(temporary.constData());
        return QStringLiteral("%1: %2").arg(fileName, why);
    };
    QByteArray piece;
    QString error;
    while (true) {
        piece.clear();
        const bool more = produce(&piece, &error);
        // produce's error is checked before its piece is written, so a piece returned together
        // with an error is dropped.
        if (!error.isEmpty())
            return fail(error);
        if (!piece.isEmpty() && !writeAll(fd, piece))
            return fail(reason(errno));
        if (!more)
            break;
    }
    // The permissions a new file would get, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::fsync(fd) != 0)
        return fail(reason(errno));
    // After a failed close the descriptor is gone, so the temporary file is unlinked directly
    // rather than through fail.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporary.constData());
        return QStringLiteral("%1: %2").arg(fileName, reason(e));
    }
    if (::rename(temporary.constData(), finalName.constData()) != 0) {
        const int e = errno;
        ::unlink(temporary.constData());
        return QStringLiteral("%1: %2").arg(fileName, reason(e));
    }
    // The directory sync makes the rename itself durable; it is skipped quietly when the directory
    // cannot be opened.
    const int dir =
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace SafeFileWrite
