// The keys of config.ini both ways, and where the file lives.
#include "programsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace
{

// This returns the file's bytes, or "<no file>" when the file cannot be opened. A missing file and
// an empty one then compare differently.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// A failed QVERIFY only returns from this helper. The test is marked failed, but the caller goes
// on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A key's value as the file would spell it.
QString valueOf(const ProgramPreferences &preferences, const QString &name)
{
    // The name is looked up in OptionsKeys. The value is rendered as the file would spell it: a
    // bool as 1 or 0, an int in decimal, text as it is. An unknown name yields a marker string
    // that fails any comparison visibly.
    auto key = std::find_if(OptionsKeys.begin(), OptionsKeys.end(),
                            [&](const PreferenceKey &k) { return name == QLatin1String(k.name); });
    if (key == OptionsKeys.end())
        return QStringLiteral("<no such key>");
    const PreferenceValue value = preferenceValue(*key, preferences);
    if (auto flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("1") : QStringLiteral("0");
    if (auto number = std::get_if<int>(&value))
        return QString::number(*number);
    return std::get<QString>(value);
}

// What closing writes into a new file: keys 1, 2 and 4 to 20, at their defaults.
const QByteArray DefaultsAtClose = "[Options]\r\n"
                                   "Checkbox_DataAcquistion=0\r\n"
                                   "DataAcquistionSpeed=0\r\n"
                                   "SaveDate=1\r\n"
                                   "SaveTime=1\r\n"
                                   "SaveDataCnt=1\r\n"
                                   "SaveDataSummary=0\r\n"
                                   "SaveDataSens1=1\r\n"
                                   "SaveDataSens2=0\r\n"
                                   "SaveDataSens3=0\r\n"
                                   "SaveDataSens4=0\r\n"
                                   "ChartSeries1=1\r\n"
                                   "ChartSeries2=0\r\n"
                                   "ChartSeries3=0\r\n"
                                   "ChartSeries4=0\r\n"
                                   "ChartSeries5=0\r\n"
                                   "TimeSize=1\r\n"
                                   "Sampling=2\r\n"
                                   "DecimalPoint=1\r\n"
                                   "Language=0\r\n"
                                   "LanguageName=\r\n";

} // namespace

// All tests share one temporary directory for the whole class. init clears only config.ini in it.
class TestProgramSettings : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before every test function, so each test starts with no config.ini.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }
    void everyKeyOnce();
    void defaultsWithoutFile();
    void readValue_data();
    void readValue();
    void outOfRangeWrittenBackAsMinusOne();
    void closeKeepsOrderAndOtherLines();
    void fileNameWrittenOnItsOwn();
    void reviewWindowSizeStaysAfterTheKeys();
    void writeFailure();
    void pathRule();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    QTemporaryDir m_dir;
};

// Two rows for one key or one member would read and write it twice.
void TestProgramSettings::everyKeyOnce()
{
    // j starts past i, so each pair of rows is compared once. Names are compared as text and
    // fields by identity.
    for (std::size_t i = 0; i < OptionsKeys.size(); ++i) {
        for (std::size_t j = i + 1; j < OptionsKeys.size(); ++j) {
            QVERIFY(qstrcmp(OptionsKeys[i].name, OptionsKeys[j].name) != 0);
            QVERIFY(OptionsKeys[i].field != OptionsKeys[j].field);
        }
    }
}

void TestProgramSettings::defaultsWithoutFile()
{
    // A missing file gives the defaults, with pomiary.csv as the recording file.
    const ProgramPreferences read = readPreferences(path());
    QCOMPARE(read.recording.FileName, QStringLiteral("pomiary.csv"));
    // Writing at close creates the file with only the default keys. FileName is not among them.
    QVERIFY(writePreferencesAtClose(path(), read));
    QCOMPARE(contents(path()), DefaultsAtClose);
    const ProgramPreferences constructed;
    // Every key read from no file must equal a default-constructed ProgramPreferences.
    for (const PreferenceKey &key : OptionsKeys)
        QCOMPARE(valueOf(constructed, QLatin1String(key.name)),
                 valueOf(read, QLatin1String(key.name)));
}

// The rows set the parsing rules. Any nonzero number reads as true, so 2 and 0x1 become 1. Words
// and empty values keep the default. 0x and $ mark hexadecimal. An index past its list, 9 for
// TimeSize or 5 for Language, becomes -1. Quotes are stripped but inner spaces kept. An unknown
// key leaves every other key at its default.
void TestProgramSettings::readValue_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("boolean 0") << QByteArray("SaveDate=0") << "SaveDate"
                               << "0";
    QTest::newRow("boolean 2 is true") << QByteArray("SaveDate=2") << "SaveDate"
                                       << "1";
    QTest::newRow("boolean word is default") << QByteArray("SaveDate=yes") << "SaveDate"
                                             << "1";
    QTest::newRow("boolean hexadecimal") << QByteArray("SaveDataSummary=0x1") << "SaveDataSummary"
                                         << "1";
    QTest::newRow("switch on") << QByteArray("Checkbox_DataAcquistion=1")
                               << "Checkbox_DataAcquistion"
                               << "1";
    QTest::newRow("integer 0x") << QByteArray("DataAcquistionSpeed=0x2") << "DataAcquistionSpeed"
                                << "2";
    QTest::newRow("integer $") << QByteArray("DataAcquistionSpeed=$3") << "DataAcquistionSpeed"
                               << "3";
    QTest::newRow("integer word is default") << QByteArray("Sampling=abc") << "Sampling"
                                             << "2";
    QTest::newRow("integer empty is default") << QByteArray("DecimalPoint=") << "DecimalPoint"
                                              << "1";
    QTest::newRow("index past the list") << QByteArray("TimeSize=9") << "TimeSize"
                                         << "-1";
    QTest::newRow("last index") << QByteArray("TimeSize=6") << "TimeSize"
                                << "6";
    QTest::newRow("language English") << QByteArray("Language=1") << "Language"
                                      << "1";
    QTest::newRow("language 5") << QByteArray("Language=5") << "Language"
                                << "-1";
    QTest::newRow("language -1") << QByteArray("Language=-1") << "Language"
                                 << "-1";
    QTest::newRow("decimals past 4") << QByteArray("DecimalPoint=5") << "DecimalPoint"
                                     << "-1";
    QTest::newRow("text raw") << QByteArray("FileName=C:\\dane\\x.csv") << "FileName"
                              << "C:\\dane\\x.csv";
    QTest::newRow("text empty") << QByteArray("FileName=") << "FileName"
                                << "";
    QTest::newRow("text quoted") << QByteArray("FileName=\" a.csv\"") << "FileName"
                                 << " a.csv";
    QTest::newRow("unknown key ignored") << QByteArray("Colour=red") << "SaveTime"
                                         << "1";
}

void TestProgramSettings::readValue()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Each row writes a one-line [Options] section and checks a single key after reading.
    put(path(), "[Options]\r\n" + line + "\r\n");
    QCOMPARE(valueOf(readPreferences(path()), key), expected);
}

void TestProgramSettings::outOfRangeWrittenBackAsMinusOne()
{
    // SaveDate=2 is written back as 1 and the out-of-range indexes as -1. The keys already in the
    // file keep their places at the top.
    put(path(), "[Options]\r\nTimeSize=9\r\nLanguage=5\r\nSaveDate=2\r\n");
    QVERIFY(writePreferencesAtClose(path(), readPreferences(path())));
    const QByteArray written = contents(path());
    QVERIFY(written.startsWith("[Options]\r\nTimeSize=-1\r\nLanguage=-1\r\nSaveDate=1\r\n"));
    // The -1 read back shows it survives a second round trip.
    QCOMPARE(readPreferences(path()).chart.TimeSize, -1);
}

void TestProgramSettings::closeKeepsOrderAndOtherLines()
{
    // The file holds a comment line, a key unknown to the program, a blank line and a second
    // section. All of these must be left as they are.
    put(path(), "; by hand\r\n"
                "[Options]\r\n"
                "Language=1\r\n"
                "FileName=C:\\dane\\x.csv\r\n"
                "Colour=red\r\n"
                "SaveDate=0\r\n"
                "\r\n"
                "[Window]\r\n"
                "Left=10\r\n");
    ProgramPreferences preferences = readPreferences(path());
    // Setting the Date column must show up as SaveDate=1 in SaveDate's existing line.
    preferences.recording.columns[std::size_t(RecordColumn::Date)] = true;
    // FileName is not written at close, so the file keeps its old value instead of this one.
    preferences.recording.FileName = QStringLiteral("ignored at close");
    QVERIFY(writePreferencesAtClose(path(), preferences));

    // The expected tail is every default key except SaveDate and Language, which already stand in
    // the file. Those keys come in default order, after the last [Options] line and before the
    // blank line.
    QByteArray rest = DefaultsAtClose.mid(DefaultsAtClose.indexOf("Checkbox"));
    rest.replace("SaveDate=1\r\n", "").replace("Language=0\r\n", "");
    QCOMPARE(contents(path()), QByteArray("; by hand\r\n"
                                          "[Options]\r\n"
                                          "Language=1\r\n"
                                          "FileName=C:\\dane\\x.csv\r\n"
                                          "Colour=red\r\n"
                                          "SaveDate=1\r\n") +
                                   rest +
                                   "\r\n"
                                   "[Window]\r\n"
                                   "Left=10\r\n");
}

void TestProgramSettings::fileNameWrittenOnItsOwn()
{
    // The KLV57 directory does not exist yet, so writeFileName must create it. The name holds a
    // non-ASCII character, stored as UTF-8.
    const QString nested = m_dir.filePath(QStringLiteral("KLV57/config.ini"));
    QVERIFY(writeFileName(nested, QStringLiteral("D:\\pomiary\\dzień 1.csv")));
    QCOMPARE(contents(nested),
             QString::fromUtf8("[Options]\r\nFileName=D:\\pomiary\\dzień 1.csv\r\n").toUtf8());
    // Closing afterwards keeps the FileName written on its own.
    QVERIFY(writePreferencesAtClose(nested, ProgramPreferences()));
    QCOMPARE(readPreferences(nested).recording.FileName,
             QString::fromUtf8("D:\\pomiary\\dzień 1.csv"));
}

// The review window's size, written into a file that lacks the documented
// keys, stays after them at close, and before the chosen module.
void TestProgramSettings::reviewWindowSizeStaysAfterTheKeys()
{
    // ChosenModule is written first and the window size second, into a file with none of the
    // documented keys.
    QVERIFY(writeChosenModule(path(), QStringLiteral("KLV57 stanowisko A")));
    QVERIFY(writeReviewWindowSize(path(), QSize(1024, 640)));
    QCOMPARE(readReviewWindowSize(path()), QSize(1024, 640));
    QVERIFY(writePreferencesAtClose(path(), ProgramPreferences()));
    // The file ends with CRLF, so splitting on '\n' leaves an empty last element. That makes size
    // - 3 and size - 2 the last two lines, each still ending in '\r'.
    const QList<QByteArray> lines = contents(path()).split('\n');
    QVERIFY(lines.size() > 4);
    QVERIFY2(lines[lines.size() - 3].startsWith("ReviewWindowSize=1024x640") &&
                 lines[lines.size() - 2].startsWith("ChosenModule="),
             contents(path()).constData());
    QCOMPARE(readReviewWindowSize(path()), QSize(1024, 640));
    // A size that cannot be parsed yields an invalid QSize.
    put(path(), "[Options]\r\nReviewWindowSize=huge\r\n");
    QVERIFY(!readReviewWindowSize(path()).isValid());
}

void TestProgramSettings::writeFailure()
{
    // A plain file named "file" makes any path through it impossible to create.
    put(m_dir.filePath(QStringLiteral("file")), "x");
    const QString impossible = m_dir.filePath(QStringLiteral("file/config.ini"));
    QString failedKey;
    QString reason;
    QVERIFY(!writePreferencesAtClose(impossible, ProgramPreferences(), &failedKey, &reason));
    // The failing key reported is the first key written at close.
    QCOMPARE(failedKey, QStringLiteral("Checkbox_DataAcquistion"));
    QVERIFY(!reason.isEmpty()); // the system's words, for standard error
    QVERIFY(!writeFileName(impossible, QStringLiteral("a.csv")));
    // unableToWriteText gives the text that goes before ": " and the system's reason, as the run
    // tests expect on standard error.
    QCOMPARE(unableToWriteText(QStringLiteral("/opt/klv57/config.ini")),
             QStringLiteral("Unable to write to /opt/klv57/config.ini"));
}

void TestProgramSettings::pathRule()
{
    const QString userDir = m_dir.filePath(QStringLiteral("user"));
    // An existing, writable program directory keeps config.ini beside the program. A directory
    // that does not exist sends it to the user directory.
    QCOMPARE(chooseSettingsFilePath(m_dir.path(), userDir), path());
    QCOMPARE(chooseSettingsFilePath(m_dir.filePath(QStringLiteral("gone")), userDir),
             QDir(userDir).filePath(QStringLiteral("config.ini")));
    // Installed: never beside the program, even where root could write.
    for (const char *installed : {"/usr/bin", "/usr/local/bin"})
        QCOMPARE(chooseSettingsFilePath(QString::fromLatin1(installed), userDir),
                 QDir(userDir).filePath(QStringLiteral("config.ini")));
}

QTEST_GUILESS_MAIN(TestProgramSettings)
#include "tst_programsettings.moc"
