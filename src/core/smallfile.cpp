#include "smallfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SmallFile SmallFile::read(const QString &path, qint64 maxSize)
{
    SmallFile result;
    auto fail = [&result](int error) {
        result.status = Status::Failed;
        result.reason = qt_error_string(error);
        return result;
    };
    // O_NONBLOCK: opening a FIFO without a writer returns at once.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = Status::NotRegularFile;
        return result;
    }
    // Read to the end, whatever size fstat said (it may grow meanwhile, and
    // /proc says 0); never more than one byte past the limit.
    QByteArray bytes;
    qsizetype filled = 0;
    while (filled <= maxSize) {
        const qsizetype chunk = qsizetype(std::min<qint64>(64 * 1024, maxSize + 1 - filled));
        bytes.resize(filled + chunk);
        const ssize_t n = ::read(fd, bytes.data() + filled, std::size_t(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    if (filled > maxSize) {
        result.status = Status::TooLarge;
        return result;
    }
    bytes.truncate(filled);
    result.status = Status::Read;
    result.bytes = bytes;
    return result;
}
