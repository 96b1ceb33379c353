// The INI reader and writer, against small files in a temporary directory.
#include "profilefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Section name that most rows read and write.
const QString Options = QStringLiteral("Options");
// A fallback no row stores, so getting it back shows the key was not found.
const QString Missing = QStringLiteral("<missing>");

// "<no file>" when opening fails, so a comparison also catches a missing or unreadable file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY returns only from put on failure, so the calling test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestProfileFile : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // m_dir is shared by every test; init removes config.ini so each test starts without it.
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }
    void missingFileReadsFallback();
    void readString_data();
    void readString();
    void parseInteger_data();
    void parseInteger();
    void readIntegerTrimsAndUnquotes();
    void writeKeepsEverythingElse_data();
    void writeKeepsEverythingElse();
    void writeLastMovesTheKeyOnly_data();
    void writeLastMovesTheKeyOnly();
    void roundTrip_data();
    void roundTrip();
    void writeRefusesLineBreaks();
    void writeFailure_data();
    void writeFailure();
    void severalKeysInOneReplacement();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    QTemporaryDir m_dir;
};

// A missing file gives the fallbacks and is not created by reading.
void TestProfileFile::missingFileReadsFallback()
{
    ProfileFile file(m_dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(file.readString(Options, QStringLiteral("Key"), QStringLiteral("x")),
             QStringLiteral("x"));
    QCOMPARE(file.readInteger(Options, QStringLiteral("Key"), 7), 7);
    QVERIFY(!QFile::exists(file.path()));
}

void TestProfileFile::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    // 3000 characters are written, yet only 2047 arrive, so a read value is cut to 2047
    // characters.
    const QByteArray longValue(3000, 'a');
    QTest::newRow("plain") << QByteArray("[Options]\nKey=abc\n") << "abc";
    // Blanks and tabs around the key and the value are stripped; the inner blank stays.
    QTest::newRow("blanks stripped") << QByteArray("[Options]\n  Key \t=  a b  \n") << "a b";
    QTest::newRow("double quotes") << QByteArray("[Options]\nKey=\" a b \"\n") << " a b ";
    QTest::newRow("single quotes") << QByteArray("[Options]\nKey='x'\n") << "x";
    // Only one pair of matching quotes is taken off, so "\"\"x\"\"" gives "\"x\"".
    QTest::newRow("one pair only") << QByteArray("[Options]\nKey=\"\"x\"\"\n") << "\"x\"";
    // A quote with no partner is kept as part of the value.
    QTest::newRow("unmatched quote kept") << QByteArray("[Options]\nKey=\"x\n") << "\"x";
    QTest::newRow("empty value") << QByteArray("[Options]\nKey=\n") << "";
    // Backslashes are plain characters, not escapes.
    QTest::newRow("backslashes raw")
        << QByteArray("[Options]\nKey=C:\\dane\\p.csv\n") << "C:\\dane\\p.csv";
    QTest::newRow("utf-8") << QByteArray("[Options]\nKey=\xc5\x9b"
                                         "cie\xc5\xbcka\n")
                           << QString::fromUtf8("ścieżka");
    // With CR LF endings the CR is not part of the value.
    QTest::newRow("CR LF") << QByteArray("[Options]\r\nKey=abc\r\nOther=1\r\n") << "abc";
    // Section and key are matched ignoring case and blanks inside the brackets.
    QTest::newRow("names in any case") << QByteArray("[ options ]\nKEY=1\n") << "1";
    // With a key given twice, the first is read.
    QTest::newRow("first of two") << QByteArray("[Options]\nKey=1\nKey=2\n") << "1";
    QTest::newRow("right section")
        << QByteArray("[Other]\nKey=no\n[Options]\nKey=yes\n[Last]\nKey=no\n") << "yes";
    QTest::newRow("other section only") << QByteArray("[Other]\nKey=no\n") << Missing;
    // A key above every section header belongs to none.
    QTest::newRow("before any section") << QByteArray("Key=no\n[Options]\n") << Missing;
    QTest::newRow("no equals sign") << QByteArray("[Options]\nKey\n") << Missing;
    // A line starting with ';' is a comment.
    QTest::newRow("commented out") << QByteArray("[Options]\n;Key=1\n") << Missing;
    QTest::newRow("2047 characters arrive")
        << QByteArray("[Options]\nKey=" + longValue + "\n") << QString(2047, QLatin1Char('a'));
}

void TestProfileFile::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    put(path(), file);
    QCOMPARE(ProfileFile(path()).readString(Options, QStringLiteral("Key"), Missing), expected);
}

void TestProfileFile::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    // -999 stands for no result through value_or; no row expects -999 as a parsed number.
    QTest::addColumn<int>("expected"); // -999 = not an integer

    QTest::newRow("decimal") << "12" << 12;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus") << "+5" << 5;
    // "0x", "0X" and "$" mark hexadecimal, with digits in either case.
    QTest::newRow("0x") << "0x1F" << 31;
    QTest::newRow("0X lower digits") << "0X1f" << 31;
    QTest::newRow("dollar") << "$10" << 16;
    // The sign comes before the "$".
    QTest::newRow("negative hex") << "-$10" << -16;
    // Hex is read as 32 bits and kept as int, so 0xFFFFFFFF gives -1 while 0x100000000, needing 33
    // bits, is refused.
    QTest::newRow("hex is 32 bits") << "0xFFFFFFFF" << -1;
    QTest::newRow("hex too long") << "0x100000000" << -999;
    // Decimal covers int's range: 2147483647 is accepted, 2147483648 refused.
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << -999;
    QTest::newRow("word") << "yes" << -999;
    QTest::newRow("empty") << "" << -999;
    QTest::newRow("fraction") << "1.5" << -999;
    // The whole text must be a number; trailing text or an inner blank refuses it.
    QTest::newRow("trailing text") << "12abc" << -999;
    QTest::newRow("inner blank") << "1 2" << -999;
    QTest::newRow("prefix alone") << "0x" << -999;
    QTest::newRow("dollar alone") << "$" << -999;
    QTest::newRow("two prefixes") << "0x0x1" << -999;
    QTest::newRow("two signs") << "--1" << -999;
    // Hex digits need a prefix.
    QTest::newRow("hex without prefix") << "1F" << -999;
    // Only ASCII digits count.
    QTest::newRow("other digits") << QString::fromUtf8("١٢") << -999;
}

void TestProfileFile::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ProfileFile::parseInteger(text).value_or(-999), expected);
}

void TestProfileFile::readIntegerTrimsAndUnquotes()
{
    // A has blanks around it and B has quotes; both are stripped before the number is parsed.
    put(path(), "[Options]\nA = 0x2 \nB=\"3\"\nC=yes\n");
    ProfileFile file(path());
    QCOMPARE(file.readInteger(Options, QStringLiteral("A"), -1), 2);
    QCOMPARE(file.readInteger(Options, QStringLiteral("B"), -1), 3);
    // A value that is not an integer gives the fallback, just as a missing key does.
    QCOMPARE(file.readInteger(Options, QStringLiteral("C"), -1), -1);
    QCOMPARE(file.readInteger(Options, QStringLiteral("D"), -1), -1);
}

void TestProfileFile::writeKeepsEverythingElse_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // A comment, CR LF endings, a key with blanks, a backslash path, a blank line and a second
    // section, all of which must come through a write unchanged.
    const QByteArray file = "; written by hand\r\n"
                            "[Options]\r\n"
                            "Zeta = 1\r\n"
                            "FileName=C:\\dane\\p.csv\r\n"
                            "Alpha=2\r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "Key=x\r\n";
    // The key matches case-insensitively; its whole line is replaced, written in the caller's case
    // without blanks.
    QTest::newRow("key replaced in place")
        << file << "Options"
        << "zeta" << QByteArray(file).replace("Zeta = 1", "zeta=v");
    // A new key goes right after the section's last key, ahead of the blank line.
    QTest::newRow("new key after the section's last line")
        << file << "Options"
        << "New" << QByteArray(file).replace("Alpha=2\r\n", "Alpha=2\r\nNew=v\r\n");
    // A new section is added at the end, with the file's CR LF endings.
    QTest::newRow("new section at the end") << file << "Third"
                                            << "Key" << QByteArray(file + "[Third]\r\nKey=v\r\n");
    // With no file one is created, with CR LF endings.
    QTest::newRow("no file") << QByteArray() << "Options"
                             << "Key" << QByteArray("[Options]\r\nKey=v\r\n");
    // An LF file is written with LF, and the last line gets its ending before the new key.
    QTest::newRow("LF file stays LF, last line without end")
        << QByteArray("[Options]\nA=1") << "Options"
        << "B" << QByteArray("[Options]\nA=1\nB=v\n");
    // In an empty section the key goes right after the header.
    QTest::newRow("empty section") << QByteArray("[Options]\n[Other]\n") << "Options"
                                   << "Key" << QByteArray("[Options]\nKey=v\n[Other]\n");
}

void TestProfileFile::writeKeepsEverythingElse()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    // In the "no file" row nothing is written beforehand.
    if (!before.isEmpty())
        put(path(), before);
    QVERIFY(ProfileFile(path()).writeString(section, key, QStringLiteral("v")));
    QCOMPARE(contents(path()), after);
}

void TestProfileFile::writeLastMovesTheKeyOnly_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray file = "[Options]\r\nZeta=1\r\nAlpha=2\r\n\r\n[Other]\r\nZeta=x\r\n";
    // Zeta leaves its place and goes after Alpha=2, ahead of the blank line; Zeta in [Other] is
    // left as it was.
    QTest::newRow("moved after the section's last line")
        << file << QByteArray("[Options]\r\nAlpha=2\r\nZeta=v\r\n\r\n[Other]\r\nZeta=x\r\n");
    // A key already last is replaced in place.
    QTest::newRow("already last: in place")
        << QByteArray("[Options]\nA=1\nZeta=1\n") << QByteArray("[Options]\nA=1\nZeta=v\n");
    QTest::newRow("new") << QByteArray("[Options]\nA=1") << QByteArray("[Options]\nA=1\nZeta=v\n");
}

void TestProfileFile::writeLastMovesTheKeyOnly()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    put(path(), before);
    // Section and key are given in lower case; they still match, and the written key keeps the
    // case given, hence the replace below.
    QVERIFY(ProfileFile(path()).writeStringLast("options", "zeta", QStringLiteral("v")));
    QCOMPARE(contents(path()), after.replace("Zeta=v", "zeta=v"));
}

void TestProfileFile::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("inner blanks") << "a b";
    QTest::newRow("leading blank") << " a";
    QTest::newRow("trailing blank") << "a ";
    QTest::newRow("quoted") << "\"a\"";
    // Values with blanks or quotes at their ends have to be written so that reading, which strips
    // and unquotes, gives them back unchanged.
    QTest::newRow("single quoted") << "'a'";
    QTest::newRow("one quote") << "\"a";
    QTest::newRow("backslashes") << "C:\\dane\\p.csv";
    // The value starts after the first '=', and a ';' inside it is not a comment.
    QTest::newRow("equals and semicolon") << "a=b;c";
    QTest::newRow("polish path") << QString::fromUtf8("/home/łukasz/ścieżka/pomiary.csv");
    // Reading trims these too; a file name may hold them.
    QTest::newRow("leading form feed") << "\fpomiary.csv";
    // Reading trims form feed and vertical tab too, so these also have to be written so that they
    // come back.
    QTest::newRow("trailing vertical tab") << "pomiary.csv\v";
}

void TestProfileFile::roundTrip()
{
    QFETCH(QString, value);
    ProfileFile file(path());
    QVERIFY(file.writeString(Options, QStringLiteral("Key"), value));
    QCOMPARE(file.readString(Options, QStringLiteral("Key"), Missing), value);
    QVERIFY(file.writeInteger(Options, QStringLiteral("Number"), -42));
    QCOMPARE(file.readInteger(Options, QStringLiteral("Number"), 0), -42);
    QVERIFY(file.writeBoolean(Options, QStringLiteral("Flag"), true));
    // writeBoolean writes true as "1".
    QCOMPARE(file.readString(Options, QStringLiteral("Flag")), QStringLiteral("1"));
}

void TestProfileFile::writeRefusesLineBreaks()
{
    put(path(), "[Options]\nKey=old\n");
    ProfileFile file(path());
    // CR or LF would break the value over two lines, so both writes are refused.
    QVERIFY(!file.writeString(Options, QStringLiteral("Key"), QStringLiteral("a\nb")));
    QVERIFY(!file.writeString(Options, QStringLiteral("Key"), QStringLiteral("a\rb")));
    // A refused write leaves the file as it was.
    QCOMPARE(contents(path()), QByteArray("[Options]\nKey=old\n"));
}

void TestProfileFile::writeFailure_data()
{
    QTest::addColumn<QString>("target");
    // Root ignores permission bits, so the path itself is made impossible.
    QTest::newRow("parent is a file") << "file/config.ini";
    // A directory already sits where the file should be.
    QTest::newRow("directory in its place") << "dir";
    QTest::newRow("directory missing") << "missing/config.ini";
}

void TestProfileFile::writeFailure()
{
    QFETCH(QString, target);
    // "file" is made in every row; in the first row it is the parent that cannot be a directory.
    put(m_dir.filePath(QStringLiteral("file")), "x");
    QDir(m_dir.path()).mkdir(QStringLiteral("dir"));
    ProfileFile file(m_dir.filePath(target));
    QVERIFY(!file.writeString(Options, QStringLiteral("Key"), QStringLiteral("v")));
    // The failed write did not touch "file".
    QCOMPARE(contents(m_dir.filePath(QStringLiteral("file"))), QByteArray("x"));
}

// Several keys as single writes would leave them, but all or none: a line
// break in the last value leaves the file as it was.
void TestProfileFile::severalKeysInOneReplacement()
{
    put(path(), "[Options]\r\nZeta=1\r\nA=old\r\n\r\n[Other]\r\nx=1\r\n");
    ProfileFile file(path());
    // A is replaced in place, the new B follows it and is quoted for its blanks, and Zeta, marked
    // true, is moved last like writeStringLast.
    QVERIFY(file.writeStrings(Options, {{"A", "new"}, {"B", " b "}, {"Zeta", "z", true}}));
    QCOMPARE(contents(path()),
             QByteArray("[Options]\r\nA=new\r\nB=\" b \"\r\nZeta=z\r\n\r\n[Other]\r\nx=1\r\n"));
    const QByteArray written = contents(path());
    // B's line break makes the whole call fail, so A's new value is not written either.
    QVERIFY(!file.writeStrings(Options, {{"A", "newer"}, {"B", "a\nb"}}));
    QCOMPARE(contents(path()), written);
}

// The tests need no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
