// Writing files whole: a replaced file is the old one or the new one, never
// a mix or an empty one; an appended file holds whole lines only. The
// failures are real ones, on a small file system of the test's own.
#include "lineappendfile.h"
#include "smalldisk.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT
private slots:
    void replaces_data();
    void replaces();
    void writesInPiecesAndCancels();
    void inPlaceWhereTheDirectoryRefuses_data();
    void inPlaceWhereTheDirectoryRefuses();
    void appendedLinesStayWhole();
    void appendTellsALastLineCutShort();
    void appendSeesTheFileGo();
};

void TestWholeFile::replaces_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("errorCode"); // 0: replaced
    QTest::newRow("new file") << "new" << 0;
    QTest::newRow("old file, its mode kept") << "old" << 0;
    QTest::newRow("through a symbolic link") << "link" << 0;
    QTest::newRow("full disk") << "full" << ENOSPC;
    QTest::newRow("full disk, in place allowed") << "full in place" << ENOSPC;
    QTest::newRow("read-only file system") << "read-only" << EROFS;
    QTest::newRow("directory missing") << "no directory" << ENOENT;
    QTest::newRow("a directory in its place") << "directory" << EISDIR;
}

void TestWholeFile::replaces()
{
    QFETCH(QString, situation);
    QFETCH(int, errorCode);
    SmallDisk disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    const QByteArray old = "[Options]\r\nFileName=pomiary.csv\r\n";
    const QByteArray fresh = QByteArray(100 * 1024, 'n');
    QString path = disk.filePath("config.ini");
    if (situation != "new") {
        QVERIFY(put(path, old));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    }
    QString written = path; // the file whose bytes change
    if (situation == "link") {
        path = disk.filePath("link.ini");
        QVERIFY(QFile::link(written, path));
    } else if (situation.startsWith("full")) {
        QVERIFY(disk.fill() > 0);
    } else if (situation == "read-only") {
        QVERIFY(disk.remountReadOnly(true));
    } else if (situation == "no directory") {
        path = written = disk.filePath("missing/config.ini");
    } else if (situation == "directory") {
        path = written = disk.filePath("dir");
        QVERIFY(QDir(disk.path()).mkdir("dir"));
    }
    const QStringList before = QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString error;
    int code = -1;
    const bool replaced =
        WholeFile::replace(path, fresh, &error, &code, situation == "full in place");
    disk.remountReadOnly(false);
    QCOMPARE(replaced, errorCode == 0);
    if (errorCode == 0) {
        QCOMPARE(contents(written), fresh);
        QCOMPARE(modeOf(written), situation == "new" ? mode_t(0666 & ~currentUmask()) : 0640);
        if (situation == "link")
            QVERIFY(QFileInfo(path).isSymLink());
        return;
    }
    QCOMPARE(code, errorCode);
    QCOMPARE(error, systemReason(errorCode)); // "No space left on device"
    if (situation != "no directory" && situation != "directory")
        QCOMPARE(contents(written), old);
    // No half-written new file is left beside it.
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestWholeFile::writesInPiecesAndCancels()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("points.csv");
    QVERIFY(put(path, "old\r\n"));
    {
        WholeFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("a\r\n"));
        // Not committed: the old file stays, nothing else is left.
    }
    QCOMPARE(contents(path), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"points.csv"});
    WholeFile file(path);
    QVERIFY(file.open());
    QVERIFY(file.write("a\r\n"));
    QVERIFY(file.write("b\r\n"));
    QCOMPARE(contents(path), QByteArray("old\r\n")); // nothing shows before commit()
    QVERIFY(file.commit());
    QCOMPARE(contents(path), QByteArray("a\r\nb\r\n"));
}

void TestWholeFile::inPlaceWhereTheDirectoryRefuses_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("written in place") << true << false << 0;
    QTest::newRow("in place, full disk") << true << true << ENOSPC;
    QTest::newRow("not allowed") << false << false << EACCES;
}

// A writable file in a directory that takes no new file (root's directory,
// the file the user's): written over in place, its new length reserved
// first, so a full disk still leaves it as it was. Root may write anywhere,
// so the writer is a child process running as nobody.
void TestWholeFile::inPlaceWhereTheDirectoryRefuses()
{
    QFETCH(bool, allowed);
    QFETCH(bool, full);
    QFETCH(int, errorCode);
    if (::geteuid() != 0)
        QSKIP("needs root, to write as another user");
    SmallDisk disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    constexpr uid_t Nobody = 65534;
    const QString path = disk.filePath("config.ini");
    const QByteArray old = "[Options]\r\nA=1\r\n";
    QVERIFY(put(path, old));
    QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
    if (full)
        QVERIFY(disk.fill() > 0);
    const QByteArray fresh(20 * 1024, 'n');

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(255);
        int code = 0;
        WholeFile::replace(path, fresh, nullptr, &code, allowed);
        ::_exit(code);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), errorCode);
    QCOMPARE(contents(path), errorCode == 0 ? fresh : old);
}

void TestWholeFile::appendedLinesStayWhole()
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    const QString path = disk.filePath("r.csv");
    LineAppendFile file;
    QVERIFY(file.open(path));
    QVERIFY(file.append("Date;Time;\r\n"));
    QVERIFY(disk.fill() > 0);
    // Some bytes of the lines fit in the file's last page, the rest do not.
    QByteArray lines;
    for (int i = 0; i < 2000; ++i)
        lines += "13-12-2026;9:5:7:45;\r\n";
    QVERIFY(!file.append(lines));
    QCOMPARE(file.errorCode(), ENOSPC);
    QCOMPARE(file.errorString(), QString("No space left on device"));
    QCOMPARE(contents(path), QByteArray("Date;Time;\r\n"));
    QVERIFY(!file.isOpen());

    // Space again: the next opening finds a file of whole lines.
    QVERIFY(QFile::remove(disk.filePath("fill")));
    QVERIFY(file.open(path));
    QVERIFY(file.endsInLineEnd());
    QVERIFY(file.append("13-12-2026;9:5:8:45;\r\n"));
    QVERIFY(file.close());
    QCOMPARE(contents(path), QByteArray("Date;Time;\r\n13-12-2026;9:5:8:45;\r\n"));
}

void TestWholeFile::appendTellsALastLineCutShort()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.csv");
    LineAppendFile file;
    QVERIFY(file.open(path));
    QVERIFY(file.endsInLineEnd()); // empty
    QVERIFY(file.close());
    QVERIFY(put(path, "Date;\r\n13-12-2"));
    QVERIFY(file.open(path));
    QVERIFY(!file.endsInLineEnd());
}

void TestWholeFile::appendSeesTheFileGo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.csv");
    LineAppendFile file;
    QVERIFY(file.open(path));
    QVERIFY(file.stillAtPath());
    QVERIFY(QFile::remove(path));
    QVERIFY(!file.stillAtPath()); // deleted
    QVERIFY(file.open(path));
    QVERIFY(file.stillAtPath());
    QVERIFY(put(dir.filePath("other"), "x\r\n"));
    QVERIFY(QFile::rename(path, dir.filePath("r.old")));
    QVERIFY(QFile::rename(dir.filePath("other"), path));
    QVERIFY(!file.stillAtPath()); // another file in its place
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
