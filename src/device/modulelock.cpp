/*
 * Keeps one lock file per module node in a shared directory and takes an open-file-description
 * write lock on it, so other programs can see which module is driven and by whom. take() creates
 * or opens the file with strict checks, locks it without waiting, and writes "pid program" into
 * it; holder() only looks. Locks this process holds are kept by file as weak pointers, so a second
 * take() of one node shares the first lock. Problems are remembered for lastProblem() and passed
 * to the reporter once per distinct problem.
 */
#include "modulelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The longest holder text read back; anything after it is not looked at.
constexpr int MaxHolderText = 4096;

// Never follows a link, never becomes a terminal, never blocks on a FIFO.
constexpr int SafeOpen = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

QString lockPath(const QString &node)
{
    return ModuleLock::directory() + QLatin1Char('/') + ModuleLock::fileName(node);
}

// All guarded by problemMutex: latestProblem is what lastProblem() returns until a success clears
// it, and toldProblem is the last problem handed to the reporter.
std::mutex problemMutex;
std::optional<LockProblem> latestProblem;
std::optional<LockProblem> toldProblem;
std::function<void(const LockProblem &)> problemReporter;

void noteProblem(const LockProblem &problem)
{
    std::function<void(const LockProblem &)> reporter;
    {
        std::lock_guard guard(problemMutex);
        latestProblem = problem;
        // The same problem again updates latestProblem but reaches the reporter only once; a
        // different problem in between makes it reportable again.
        if (toldProblem == problem)
            return;
        toldProblem = problem;
        reporter = problemReporter;
    }
    // The reporter runs outside problemMutex, so it may call lastProblem() or setProblemReporter()
    // without deadlocking on the non-recursive mutex.
    if (reporter)
        reporter(problem);
}

void noteSuccess(const QString &file)
{
    std::lock_guard guard(problemMutex);
    // A success clears a problem about the same file, or any directory problem, since a file in
    // that directory was just locked.
    if (latestProblem &&
        (latestProblem->path == file || latestProblem->kind == LockProblem::Kind::Directory))
        latestProblem.reset();
}

// A lock file opened for what `flags` asks, refused unless it is a regular
// file with one link. -1 with `problem` set otherwise.
int openChecked(const QByteArray &path, int flags, const QString &file, LockProblem &problem)
{
    const int fd = ::open(path.constData(), flags | SafeOpen);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, which is reported as
        // SymbolicLink.
        problem = {error == ELOOP    ? LockProblem::Kind::SymbolicLink
                   : error == EISDIR ? LockProblem::Kind::NotRegularFile
                                     : LockProblem::Kind::Open,
                   file, error};
        return -1;
    }
    struct stat st = {};
    // st starts zeroed, so a failing fstat reads as NotRegularFile; a regular file with more than
    // one link is SeveralLinks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        problem = {S_ISREG(st.st_mode) ? LockProblem::Kind::SeveralLinks
                                       : LockProblem::Kind::NotRegularFile,
                   file, 0};
        ::close(fd);
        return -1;
    }
    return fd;
}

// The whole file, as far as it is a holder's text.
QByteArray readAll(int fd)
{
    QByteArray text(MaxHolderText, '\0');
    // pread reads from offset 0 whatever the descriptor's position; an empty file or a read error
    // gives an empty text.
    const ssize_t n = ::pread(fd, text.data(), std::size_t(text.size()), 0);
    return n > 0 ? text.left(int(n)) : QByteArray();
}

// The locks this process holds, by lock file.
std::mutex ownedMutex;
// The table never keeps a lock alive, and an entry whose lock is gone reads as absent. It is used
// only under ownedMutex.
QHash<QString, std::weak_ptr<ModuleLock>> &owned()
{
    static QHash<QString, std::weak_ptr<ModuleLock>> locks;
    return locks;
}

struct flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // start 0, length 0: the whole file
    return lock;
}

// Whether another open description holds the file's lock.
bool heldElsewhere(int fd)
{
    // F_OFD_GETLK sets l_type to F_UNLCK when nothing conflicts, and a failing fcntl also counts
    // as not held. On a freshly opened descriptor any lock conflicts, including one this process
    // holds.
    struct flock probe = wholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

LockHolder holderIn(int fd)
{
    // A held file without a decodable holder line still yields a holder, a default LockHolder.
    return LockHolder::decode(readAll(fd)).value_or(LockHolder{});
}

} // namespace

std::optional<LockHolder> LockHolder::decode(const QByteArray &text)
{
    // Only the first line counts. Example: "123 viewer\n" gives pid 123 and program "viewer";
    // "viewer" alone or "0 x" is refused.
    const QByteArray line = text.left(text.indexOf('\n') < 0 ? text.size() : text.indexOf('\n'));
    const int space = line.indexOf(' ');
    bool ok = false;
    const qint64 pid = line.left(space < 0 ? line.size() : space).toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    QString program = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
    // The name is truncated first, and each replacement swaps one character for one, so the length
    // never grows.
    program.truncate(MaxProgramLength);
    // Escape sequences and direction overrides would act on a terminal or
    // disguise the name.
    for (QChar &c : program)
        if (!c.isPrint() || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    return LockHolder{pid, program};
}

QByteArray LockHolder::encode() const
{
    // A newline in the name would end the holder line early, so it becomes a space.
    QByteArray name = program.toUtf8();
    name.replace('\n', ' ');
    return QByteArray::number(pid) + ' ' + name + '\n';
}

LockHolder LockHolder::ofThisProcess()
{
    QString name = QCoreApplication::instance()
                       ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                       : QString();
    // Without an application object or a file path from it, the name comes from the GNU C
    // library's program_invocation_short_name.
    if (name.isEmpty())
        name = QString::fromLocal8Bit(program_invocation_short_name);
    return {qint64(::getpid()), name};
}

ModuleLock::~ModuleLock()
{
    ::close(m_fd); // the kernel drops the lock with the description
}

// Order: the environment override, /run/lock when this user may write and search it, the runtime
// directory, then the temporary directory.
QString ModuleLock::directory()
{
    const QString overridden = qEnvironmentVariable(DirectoryVariable);
    if (!overridden.isEmpty())
        return overridden;
    if (::access("/run/lock", W_OK | X_OK) == 0)
        return QStringLiteral("/run/lock");
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString ModuleLock::fileName(const QString &node)
{
    // Example: "/dev/hidraw3" becomes "hidraw3". Any other node is kept whole, and each character
    // other than an ASCII letter, digit, '-' or '.' becomes '_', so "usb:1/2" becomes "usb_1_2".
    QString name = node.startsWith(QLatin1String("/dev/")) ? QFileInfo(node).fileName() : node;
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return QStringLiteral("klv57-%1.lock").arg(name);
}

ModuleLock::Attempt ModuleLock::take(const QString &node)
{
    const QString dir = directory();
    const QString file = lockPath(node);
    // ownedMutex stays held for the whole attempt, so two threads taking one node end up sharing
    // one lock.
    std::lock_guard guard(ownedMutex);
    // Already held in this process: the same lock is shared, because a second lock taken through
    // another description would be refused by the first.
    if (std::shared_ptr<ModuleLock> ours = owned().value(file).lock())
        return {ours, std::nullopt, std::nullopt};
    Attempt attempt;
    auto refuse = [&attempt](const LockProblem &problem) {
        noteProblem(problem);
        attempt.problem = problem;
        return attempt;
    };
    if (!QDir().mkpath(dir)) {
        // mkpath failed: an existing path gives ENOTDIR, otherwise the error from access(); an
        // error of 0 becomes ENOENT.
        const int error = ::access(QFile::encodeName(dir).constData(), F_OK) == 0 ? ENOTDIR : errno;
        return refuse({LockProblem::Kind::Directory, dir, error ? error : ENOENT});
    }
    const QByteArray path = QFile::encodeName(file);
    // A file of our own making gets the mode that lets another user's
    // program take it later (umask narrows the create); an existing one is
    // left as it is.
    bool created = true;
    // O_EXCL tells whether this call made the file; on EEXIST the existing file is opened with the
    // checks.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | SafeOpen, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        LockProblem problem;
        fd = openChecked(path, O_RDWR, file, problem);
        // This path returns without a lock and without a problem, with heldBy set only when
        // someone holds the file.
        if (fd < 0 && problem.kind == LockProblem::Kind::Open && problem.error == EACCES) {
            // Made by another user without write access for us: we can
            // still tell who holds it.
            fd = openChecked(path, O_RDONLY, file, problem);
            if (fd < 0)
                return refuse(problem);
            if (heldElsewhere(fd))
                attempt.heldBy = holderIn(fd);
            ::close(fd);
            return attempt;
        }
        if (fd < 0)
            return refuse(problem);
    } else if (fd < 0) {
        const int error = errno;
        // Creation failed for another reason: a directory this user cannot write and search is a
        // Directory problem. The path reported is the directory for EACCES and EROFS, otherwise
        // the file.
        return refuse({::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0
                           ? LockProblem::Kind::Directory
                           : LockProblem::Kind::Open,
                       error == EACCES || error == EROFS ? dir : file, error});
    }
    if (created)
        ::fchmod(fd, 0666);
    struct flock lock = wholeFile(F_WRLCK);
    // F_OFD_SETLK never waits. EAGAIN or EACCES means another description holds the lock, and its
    // holder is read back; any other failure returns an attempt with neither a lock nor a problem.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            attempt.heldBy = holderIn(fd);
        ::close(fd);
        return attempt;
    }
    noteSuccess(file);
    // Held even when this fails; others then see a holder without a name.
    const QByteArray text = LockHolder::ofThisProcess().encode();
    // Truncating first leaves no tail of a longer earlier holder text after ours.
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text.constData(), std::size_t(text.size()), 0);
    attempt.lock.reset(new ModuleLock(fd));
    owned().insert(file, attempt.lock);
    return attempt;
}

// Looks without locking. A missing or refused file, or one that nobody holds, gives no holder, and
// problems here are neither noted nor reported.
std::optional<LockHolder> ModuleLock::holder(const QString &node)
{
    const QString file = lockPath(node);
    LockProblem ignored;
    const int fd = openChecked(QFile::encodeName(file), O_RDONLY, file, ignored);
    if (fd < 0)
        return std::nullopt;
    std::optional<LockHolder> result;
    if (heldElsewhere(fd))
        result = holderIn(fd);
    ::close(fd);
    return result;
}

std::optional<LockProblem> ModuleLock::lastProblem()
{
    std::lock_guard guard(problemMutex);
    return latestProblem;
}

void ModuleLock::setProblemReporter(std::function<void(const LockProblem &)> reporter)
{
    std::lock_guard guard(problemMutex);
    problemReporter = std::move(reporter);
}
