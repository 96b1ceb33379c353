#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <functional>

// Who holds a module: the text a holder writes into its lock file,
// "<pid> <program>\n". Decoding replaces control and format characters in
// the program name with '?' and keeps at most MaxProgramLength of it: the
// file may be anybody's, and the name ends up on terminals and tooltips.
struct LockHolder {
    static constexpr int MaxProgramLength = 64;

    qint64 pid = 0; // 0: the holder had not written its name yet
    QString program;

    static std::optional<LockHolder> decode(const QByteArray &text);
    QByteArray encode() const;
    static LockHolder ofThisProcess();

    bool operator==(const LockHolder &other) const
    {
        return pid == other.pid && program == other.program;
    }
};

// Why a lock file could not be used. The module is then driven unlocked:
// the lock is a courtesy among programs, and anyone who can write to the
// lock directory must not be able to keep the module from everybody.
struct LockProblem {
    enum class Kind {
        Directory,      // the directory cannot be made or written; `error` says why
        Open,           // the file does not open; `error` says why
        SymbolicLink,   // the file is a symbolic link
        NotRegularFile, // a directory, FIFO, device ...
        SeveralLinks,   // a hard link to a file elsewhere
    };
    Kind kind = Kind::Open;
    QString path;  // the directory or the file
    int error = 0; // errno, for Directory and Open

    bool operator==(const LockProblem &other) const
    {
        return kind == other.kind && path == other.path && error == other.error;
    }
};

// One program per module: an advisory lock on a file per device node
// (/run/lock/klv57-hidraw3.lock), held while the program has the module
// checked out. It is an open-file-description lock, so the kernel drops it
// when the holder closes the file, ends or crashes, and another program can
// ask who holds it without taking it. Within one process a node's lock is
// shared: a device released while its last write finishes must not make
// the same node, plugged in again, look held by another program.
// KLV57_LOCK_DIR overrides the directory (tests). Any thread; no lock is
// ever waited for.
//
// The directory is shared with other users (/run/lock is world-writable),
// so a lock file is opened without following a symbolic link, must be a
// regular file with one link, and only a file this call created gets its
// mode changed; anything else is refused (LockProblem) and never written.
class ModuleLock
{
public:
    static inline const char *DirectoryVariable = "KLV57_LOCK_DIR";

    struct Attempt {
        std::shared_ptr<ModuleLock> lock; // taken, or already ours
        std::optional<LockHolder> heldBy; // another open holds it
        // Neither: no lock file could be used here (`problem` says why); the
        // module is used unlocked rather than not at all.
        std::optional<LockProblem> problem;
    };

    ~ModuleLock(); // releases the lock
    ModuleLock(const ModuleLock &) = delete;
    ModuleLock &operator=(const ModuleLock &) = delete;

    static Attempt take(const QString &node);
    // Who holds the node's lock, without taking it; nothing when it is free.
    // This process when it holds it.
    static std::optional<LockHolder> holder(const QString &node);

    // KLV57_LOCK_DIR, else /run/lock where writable, else the runtime
    // directory.
    static QString directory();
    // "/dev/hidraw3" -> "klv57-hidraw3.lock"; other paths with every
    // character that is not a letter, digit, '-' or '.' as '_'.
    static QString fileName(const QString &node);

    // The problem of the latest take() that met one, until a take() of the
    // same file succeeds; nothing when locks work. Any thread.
    static std::optional<LockProblem> lastProblem();
    // Called, on the taking thread, for each problem unlike the one told
    // before (the window-less modes print it). Set once at start-up.
    static void setProblemReporter(std::function<void(const LockProblem &)> reporter);

private:
    explicit ModuleLock(int fd) : m_fd(fd) {}
    int m_fd;
};
