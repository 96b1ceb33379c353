/*
 * Replaces a file whole. open() follows a symbolic link, refuses a directory or an unwritable
 * file, and creates a randomly named sibling with O_EXCL. write() sends bytes straight to that
 * sibling, and commit() fsyncs it, closes it, renames it over the target and syncs the directory.
 * The in-place path is taken only when the sibling cannot be created for lack of permission; it
 * buffers every write until commit(), then reserves the length and writes with pwrite from offset
 * 0. Every failure goes through fail(), which keeps the first errno and calls discard() to close
 * and unlink the sibling, so each later call returns false at once.
 */
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Only EEXIST leads to another random name; any other error ends the attempts at once.
constexpr int NameAttempts = 100;
// Each write or pwrite call takes at most 2^30 bytes (1 GiB); the loop carries on with the rest.
constexpr qint64 LargestWrite = qint64(1) << 30;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(6, QLatin1Char('x'));
    for (QChar &c : suffix)
        c = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

// A crash after the rename then finds the new name, not the old one.
void syncDirectoryOf(const QString &path)
{
    const int dir = ::open(encoded(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

} // namespace

QString systemReason(int errorCode)
{
    char buffer[256];
    // This is the GNU strerror_r, which returns the text's pointer; that pointer may be the buffer
    // or a fixed string.
    return QString::fromLocal8Bit(::strerror_r(errorCode, buffer, sizeof buffer));
}

WholeFile::WholeFile(const QString &path) : m_path(path), m_target(path) {}

WholeFile::~WholeFile()
{
    if (!m_committed)
        discard();
}

bool WholeFile::open()
{
    const QFileInfo info(m_path);
    if (info.isSymLink())
        m_target = info.symLinkTarget(); // the link stays, its file is replaced
    const QByteArray target = encoded(m_target);
    struct stat old = {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    // A directory is refused with EISDIR before any sibling is created.
    if (existed && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    // A file made read-only stays as it is, though its directory would let
    // a new one take its place.
    if (existed && ::access(target.constData(), W_OK) != 0)
        return fail(errno);

    int error = 0;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString name = m_target + QLatin1Char('.') + randomSuffix();
        m_fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = name;
            break;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // Falls back only when allowed, the target exists and the last create failed for
        // permission; a missing target or any other error fails.
        if (m_inPlaceAllowed && existed && (error == EACCES || error == EPERM)) {
            m_fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
            if (m_fd >= 0) {
                m_inPlace = true;
                return true;
            }
            error = errno;
        }
        return fail(error);
    }
    if (existed) {
        // The owner only changes for root; elsewhere the call fails harmlessly.
        [[maybe_unused]] const int owned = ::fchown(m_fd, old.st_uid, old.st_gid);
        ::fchmod(m_fd, old.st_mode & 07777);
    }
    return true;
}

bool WholeFile::write(const QByteArray &bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool WholeFile::write(const char *data, qint64 size)
{
    if (m_errorCode != 0)
        return false;
    if (m_fd < 0)
        return fail(EBADF);
    if (m_inPlace) {
        // In place, nothing touches the file yet: the bytes wait in memory until commitInPlace()
        // reserves their length.
        m_inPlaceContent.append(data, qsizetype(size));
        return true;
    }
    return writeAll(data, size);
}

bool WholeFile::writeAll(const char *data, qint64 size)
{
    qint64 offset = 0;
    while (offset < size) {
        const ssize_t written =
            m_inPlace ? ::pwrite(m_fd, data + offset, size_t(qMin(size - offset, LargestWrite)),
                                 off_t(offset))
                      : ::write(m_fd, data + offset, size_t(qMin(size - offset, LargestWrite)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // A write of zero bytes counts as EIO, so the loop cannot spin without progress.
        if (written == 0)
            return fail(EIO);
        offset += written; // a partial write: the next one says why it stopped
    }
    return true;
}

bool WholeFile::commit()
{
    if (m_errorCode != 0)
        return false;
    if (m_fd < 0)
        return fail(EBADF);
    if (m_inPlace)
        return commitInPlace();
    if (::fsync(m_fd) != 0)
        return fail(errno);
    // m_fd is cleared before close(), so a failing close does not lead discard() to close the
    // descriptor twice; discard() still unlinks the sibling.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    // If the rename fails, discard() unlinks the sibling and the target keeps its old content.
    if (::rename(encoded(m_temporary).constData(), encoded(m_target).constData()) != 0)
        return fail(errno);
    m_committed = true;
    // Cleared so that a later cancel() cannot unlink some other file that has since taken the
    // sibling's name.
    m_temporary.clear();
    // Any failure of the directory sync is ignored, because the rename has already happened.
    syncDirectoryOf(m_target);
    return true;
}

bool WholeFile::commitInPlace()
{
    const qint64 size = m_inPlaceContent.size();
    if (size > 0) {
        // posix_fallocate returns its error rather than setting errno; EOPNOTSUPP and EINVAL mean
        // no reservation is possible here, and the write goes ahead without one.
        const int reserved = ::posix_fallocate(m_fd, 0, off_t(size));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
            return fail(reserved); // nothing written over yet
    }
    if (!writeAll(m_inPlaceContent.constData(), size))
        return false;
    // ftruncate removes the old tail: an old file of 10 bytes given 4 new ones keeps only those 4.
    if (::ftruncate(m_fd, off_t(size)) != 0 || ::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    m_committed = true;
    return true;
}

void WholeFile::cancel()
{
    discard();
}

bool WholeFile::fail(int code)
{
    // Only the first error is kept; a code of 0 becomes EIO, so errorCode() is never 0 after a
    // failure.
    if (m_errorCode == 0)
        m_errorCode = code != 0 ? code : EIO;
    discard();
    return false;
}

void WholeFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(encoded(m_temporary).constData());
    m_temporary.clear();
    // Buffered in-place bytes are dropped, so a failure or cancel() writes nothing over the file.
    m_inPlaceContent.clear();
}

QString WholeFile::errorString() const
{
    return systemReason(m_errorCode);
}

bool WholeFile::replace(const QString &path, const QByteArray &content, QString *error,
                        int *errorCode, bool inPlaceAllowed)
{
    WholeFile file(path);
    if (inPlaceAllowed)
        file.allowInPlace();
    // Each step runs only if the previous one succeeded; on failure the object's destructor leaves
    // the old file and removes the sibling.
    if (file.open() && file.write(content) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    if (errorCode)
        *errorCode = file.errorCode();
    return false;
}
