/*
 * Checks the per-node lock files that keep two programs from driving one module: file names
 * derived from the node, the holder line inside, sharing within one process, refusal while a
 * ForeignLock or another process holds it, and refusal of lock names already taken by links, FIFOs
 * or directories. init points ModuleLock at the one temporary directory before every test, since
 * unusableDirectoryIsTold replaces that variable with an unusable path. The same executable serves
 * as the other process: main runs holdLock when given --hold and a node, and
 * anotherProcessHoldsUntilItDies starts it with QProcess, reads its stdout and ends it through
 * stdin or a signal.
 */
#include "foreignlock.h"
#include "modulelock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Given as the first argument, this flag makes main run holdLock instead of the tests.
const char *HoldArgument = "--hold";

// Helper mode: takes the node's lock, says so, and keeps it until killed or
// until standard input closes.
int holdLock(const char *node)
{
    // take returns an Attempt whose lock is set only when the lock was got.
    const ModuleLock::Attempt attempt = ModuleLock::take(QString::fromLocal8Bit(node));
    // The printed line is what the parent process waits for before checking the holder.
    std::printf("%s\n", attempt.lock ? "held" : "refused");
    // stdout is a pipe here and so fully buffered; without fflush the parent would never see the
    // line before its timeout.
    std::fflush(stdout);
    char c;
    // read blocks until standard input closes (0) or fails (-1); attempt stays in scope, so the
    // lock is held for as long as the loop runs.
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    // Exit status 1 means the lock was refused.
    return attempt.lock ? 0 : 1;
}
} // namespace

class TestModuleLock : public QObject
{
    Q_OBJECT
private slots:
    // Set before each test because unusableDirectoryIsTold overwrites the variable with a path
    // that cannot be used.
    void init() { qputenv(ModuleLock::DirectoryVariable, m_dir.path().toLocal8Bit()); }
    void fileNames_data();
    void fileNames();
    void holderLines_data();
    void holderLines();
    void heldWithinTheProcessIsShared();
    void anotherHolderIsNamedWithoutTakingIt();
    void anotherProcessHoldsUntilItDies_data();
    void anotherProcessHoldsUntilItDies();
    void plantedFileIsRefusedAndLeftAlone_data();
    void plantedFileIsRefusedAndLeftAlone();
    void unusableDirectoryIsTold();
    void holderNameIsShownClean();

private:
    // One directory for the whole object, removed when the object is destroyed.
    QTemporaryDir m_dir;
};

void TestModuleLock::fileNames_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("fileName");
    // A leading "/dev/" is dropped: "/dev/hidraw3" gives "hidraw3".
    QTest::newRow("hidraw node") << "/dev/hidraw3"
                                 << "klv57-hidraw3.lock";
    // ':' becomes '_'.
    QTest::newRow("simulated") << "sim:klv57"
                               << "klv57-sim_klv57.lock";
    // Outside /dev every '/' becomes '_', the leading one included.
    QTest::newRow("emulated") << "/emu/hidraw1"
                              << "klv57-_emu_hidraw1.lock";
    // Slashes and the blank become '_' while dots stay: "../../etc/x y" gives ".._.._etc_x_y", a
    // name without a separator.
    QTest::newRow("no way out") << "../../etc/x y"
                                << "klv57-.._.._etc_x_y.lock";
    // "/dev/" is dropped and the one non-ASCII character becomes a single '_'.
    QTest::newRow("not ascii") << QString::fromUtf8("/dev/ż") << "klv57-_.lock";
}

void TestModuleLock::fileNames()
{
    QFETCH(QString, node);
    QTEST(ModuleLock::fileName(node), "fileName");
    // Checks that no node yields a name with a '/', so the file always stays in the lock
    // directory.
    QVERIFY(!ModuleLock::fileName(node).contains(QLatin1Char('/')));
}

void TestModuleLock::holderLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("program");
    // The lock file holds the pid, a blank and the program name.
    QTest::newRow("pid and name") << QByteArray("1234 klv57-pc\n") << true << qint64(1234)
                                  << "klv57-pc";
    // The name is everything after the first blank, inner blanks included.
    QTest::newRow("name with blank")
        << QByteArray("77 my prog\n") << true << qint64(77) << "my prog";
    QTest::newRow("pid only") << QByteArray("42\n") << true << qint64(42) << "";
    QTest::newRow("no newline") << QByteArray("42 a") << true << qint64(42) << "a";
    // Empty content is not a holder: the file exists before its holder has written it.
    QTest::newRow("empty: not written yet") << QByteArray() << false << qint64(0) << "";
    QTest::newRow("not a number") << QByteArray("x1 a\n") << false << qint64(0) << "";
    // The pid has to be positive, so 0 and -5 are refused.
    QTest::newRow("zero") << QByteArray("0 a\n") << false << qint64(0) << "";
    QTest::newRow("negative") << QByteArray("-5 a\n") << false << qint64(0) << "";
}

void TestModuleLock::holderLines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    const std::optional<LockHolder> holder = LockHolder::decode(text);
    QCOMPARE(holder.has_value(), valid);
    if (!valid)
        return;
    QTEST(holder->pid, "pid");
    QTEST(holder->program, "program");
    // encode followed by decode gives back an equal holder.
    QCOMPARE(LockHolder::decode(holder->encode()), holder);
}

void TestModuleLock::heldWithinTheProcessIsShared()
{
    const QString node = QStringLiteral("/dev/hidraw7");
    QVERIFY(!ModuleLock::holder(node));
    {
        const ModuleLock::Attempt first = ModuleLock::take(node);
        QVERIFY(first.lock);
        const std::optional<LockHolder> holder = ModuleLock::holder(node);
        QVERIFY(holder);
        // The holder line carries this process's pid and the executable's name.
        QCOMPARE(holder->pid, qint64(::getpid()));
        QCOMPARE(holder->program, QStringLiteral("tst_modulelock"));
        // The node plugged in again while the old device's write finishes.
        const ModuleLock::Attempt again = ModuleLock::take(node);
        QCOMPARE(again.lock, first.lock);
        QVERIFY(!again.heldBy);
    }
    // After both attempts have gone out of scope nobody holds the node and it can be taken again.
    QVERIFY(!ModuleLock::holder(node));
    QVERIFY(ModuleLock::take(node).lock);
}

void TestModuleLock::anotherHolderIsNamedWithoutTakingIt()
{
    const QString node = QStringLiteral("/dev/hidraw8");
    ForeignLock other(node, "4242 other-program\n");
    QVERIFY(other.isHeld());
    QCOMPARE(ModuleLock::holder(node), (LockHolder{4242, "other-program"}));
    // holder() only reads the file, so asking twice gives the same answer and takes nothing.
    QCOMPARE(ModuleLock::holder(node), (LockHolder{4242, "other-program"})); // asking took nothing
    const ModuleLock::Attempt attempt = ModuleLock::take(node);
    QVERIFY(!attempt.lock);
    // A refused attempt names the holder that refused it.
    QCOMPARE(attempt.heldBy, (LockHolder{4242, "other-program"}));
    other.release();
    QVERIFY(!ModuleLock::holder(node));
    QVERIFY(ModuleLock::take(node).lock);
}

void TestModuleLock::anotherProcessHoldsUntilItDies_data()
{
    QTest::addColumn<bool>("crash");
    // The child ends normally after its standard input is closed.
    QTest::newRow("ends") << false;
    // The child is killed with SIGKILL, so none of its own code runs before it dies.
    QTest::newRow("is killed") << true;
}

void TestModuleLock::anotherProcessHoldsUntilItDies()
{
    QFETCH(bool, crash);
    const QString node = QStringLiteral("/dev/hidraw9");
    QProcess holder;
    // Starts this same executable with --hold and the node, so the child's program name equals
    // this test's.
    holder.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(HoldArgument), node});
    QVERIFY(holder.waitForStarted());
    // Waits for the child's first line, up to 60 seconds, before trusting its lock.
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    // processId of the child must equal the pid read from the lock file.
    QCOMPARE(ModuleLock::holder(node), (LockHolder{holder.processId(), "tst_modulelock"}));
    const ModuleLock::Attempt refused = ModuleLock::take(node);
    QVERIFY(!refused.lock);
    QCOMPARE(refused.heldBy->pid, holder.processId());

    if (crash)
        ::kill(pid_t(holder.processId()), SIGKILL);
    else
        holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(60000));
    // In both rows the lock is gone once the child has exited, and no leftover file blocks a new
    // take.
    QVERIFY(!ModuleLock::holder(node));
    QVERIFY(ModuleLock::take(node).lock);
}

void TestModuleLock::plantedFileIsRefusedAndLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("problem");
    // A symbolic link at the lock name is refused as such.
    QTest::newRow("symbolic link") << "symlink" << int(LockProblem::Kind::SymbolicLink);
    // A regular file with a second hard link is refused as SeveralLinks.
    QTest::newRow("hard link") << "hardlink" << int(LockProblem::Kind::SeveralLinks);
    // A FIFO and a directory are both refused as NotRegularFile.
    QTest::newRow("FIFO") << "fifo" << int(LockProblem::Kind::NotRegularFile);
    QTest::newRow("directory") << "directory" << int(LockProblem::Kind::NotRegularFile);
}

// Another user plants the lock file's name in the shared directory: the
// file it leads to keeps its mode and content, nothing hangs, and the
// refusal names the path.
void TestModuleLock::plantedFileIsRefusedAndLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(int, problem);
    const QString node = QStringLiteral("/dev/hidraw4");
    QTemporaryDir elsewhere;
    // The file the planted name leads to lies outside the lock directory.
    const QString victim = elsewhere.filePath("victim");
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
    }
    // Mode 0600 is checked afterwards to show taking the lock did not change it.
    QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
    const QString lockFile = m_dir.filePath(ModuleLock::fileName(node));
    const QByteArray path = QFile::encodeName(lockFile);
    // Removes any lock file left by an earlier row so the planted entry can be made under the
    // lock's name.
    QFile::remove(lockFile);
    if (kind == "symlink")
        QVERIFY(QFile::link(victim, lockFile));
    else if (kind == "hardlink")
        QVERIFY(::link(QFile::encodeName(victim).constData(), path.constData()) == 0);
    else if (kind == "fifo")
        QVERIFY(::mkfifo(path.constData(), 0666) == 0);
    else
        QVERIFY(QDir().mkdir(lockFile));

    const ModuleLock::Attempt attempt = ModuleLock::take(node);
    QVERIFY(!attempt.lock);
    // heldBy stays empty: the refusal is not blamed on another program.
    QVERIFY(!attempt.heldBy);
    QVERIFY(attempt.problem);
    QCOMPARE(int(attempt.problem->kind), problem);
    QCOMPARE(attempt.problem->path, lockFile);
    // lastProblem keeps the same problem that the attempt reports.
    QCOMPARE(ModuleLock::lastProblem(), attempt.problem);
    // holder() reports no holder for a planted entry either.
    QVERIFY(!ModuleLock::holder(node));

    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(victim).constData(), &st) == 0);
    // "& 07777" keeps the permission and special bits and drops the file type bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious\n"));

    // Once the name is free again the lock works, and the problem is gone.
    if (kind == "directory")
        QVERIFY(QDir().rmdir(lockFile));
    else
        QVERIFY(::unlink(path.constData()) == 0);
    // Once the entry is removed take succeeds and lastProblem is cleared.
    QVERIFY(ModuleLock::take(node).lock);
    QVERIFY(!ModuleLock::lastProblem());
}

void TestModuleLock::unusableDirectoryIsTold()
{
    QTemporaryDir dir;
    // A regular file as parent, so no directory can be made below it.
    const QString notADirectory = dir.filePath("file");
    {
        QFile file(notADirectory);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QList<LockProblem> told;
    // The reporter collects every problem; it captures told by reference and is cleared at the
    // end, before told goes out of scope.
    ModuleLock::setProblemReporter([&](const LockProblem &problem) { told << problem; });
    qputenv(ModuleLock::DirectoryVariable, QFile::encodeName(notADirectory + "/locks"));
    const ModuleLock::Attempt attempt = ModuleLock::take("/dev/hidraw5");
    // The same problem a second time is not reported again, which told.size() of 1 checks.
    ModuleLock::take("/dev/hidraw5"); // told once
    ModuleLock::setProblemReporter(nullptr);
    QVERIFY(!attempt.lock && !attempt.heldBy && attempt.problem);
    QCOMPARE(attempt.problem->kind, LockProblem::Kind::Directory);
    QCOMPARE(attempt.problem->path, notADirectory + "/locks");
    // An error number is recorded along with the kind and the path.
    QVERIFY(attempt.problem->error != 0);
    QCOMPARE(told.size(), 1);
    // The reported problem equals the one the attempt carries.
    QCOMPARE(told[0], *attempt.problem);
}

void TestModuleLock::holderNameIsShownClean()
{
    const QString node = QStringLiteral("/dev/hidraw6");
    ForeignLock other(node, "4711 evil\x1b]0;owned\x07\x1b[2J\xe2\x80\xaename\n");
    QVERIFY(other.isHeld());
    const std::optional<LockHolder> holder = ModuleLock::holder(node);
    QVERIFY(holder);
    QCOMPARE(holder->pid, qint64(4711));
    // Printable ASCII is kept, each control byte becomes '?', and the three-byte UTF-8 sequence
    // becomes one '?'.
    QCOMPARE(holder->program, QString("evil?]0;owned??[2J?name"));
    const ModuleLock::Attempt attempt = ModuleLock::take(node);
    // take names the holder decoded the same way as holder() does.
    QCOMPARE(attempt.heldBy, holder);
}

int main(int argc, char *argv[])
{
    // Exactly three arguments with --hold start the helper before any QCoreApplication exists, so
    // QTest never sees them.
    if (argc == 3 && std::strcmp(argv[1], HoldArgument) == 0)
        return holdLock(argv[2]);
    // QCoreApplication is needed for applicationFilePath and QProcess.
    QCoreApplication app(argc, argv);
    TestModuleLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modulelock.moc"
