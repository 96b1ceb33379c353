/*
 * Tests the translation store and language files. One group parses the tab-separated text into
 * sections of rows holding Polish and English texts and reports bad lines with their numbers.
 * Another splits comma lists, and another checks the compiled main-window store's section sizes,
 * exact texts and row order. Language files are parsed against the allowed section names and
 * optional list lengths, and each refusal carries a problem code and a line. addLanguageFiles
 * scans a real temporary directory; the tests use POSIX mkfifo and oversized files to check that
 * such entries are refused or skipped instead of blocking. The last test exports the compiled
 * store and reads it back as a language file.
 */
#include "languagefile.h"
#include "languagefiles.h"
#include "messagetable.h"
#include "translationstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Row = TranslationStore::Row;

class TestTranslationStore : public QObject
{
    Q_OBJECT
private slots:
    void readsRows_data();
    void readsRows();
    void refusesBadLines_data();
    void refusesBadLines();
    void splitsCommaText_data();
    void splitsCommaText();
    void compiledStoreHasEverySection_data();
    void compiledStoreHasEverySection();
    void compiledStoreKeepsTextsExactly_data();
    void compiledStoreKeepsTextsExactly();
    void captionsInTheirOrder();
    void languageFileRefusals_data();
    void languageFileRefusals();
    void addedLanguageFallsBackToEnglish();
    void hostileFilesOnDisk_data();
    void hostileFilesOnDisk();
    void exportReadsBackAsEnglish();
};

// "section/index/id/polish/english" of the first row that the text gives.
void TestTranslationStore::readsRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("polish");
    QTest::addColumn<QString>("english");
    // A section line is a name on its own. A row is id, tab, Polish, tab, English, and a row's
    // texts are numbered 1 for Polish and 2 for English.
    QTest::newRow("both texts") << "s\nA\tpl\ten\n"
                                << "s" << 0 << "A"
                                << "pl"
                                << "en";
    QTest::newRow("no English") << "s\nA\tpl\t\n"
                                << "s" << 0 << "A"
                                << "pl"
                                << "";
    // A row that stops after its Polish text reads English as empty, the same as a trailing tab.
    QTest::newRow("English missing") << "s\nA\tpl"
                                     << "s" << 0 << "A"
                                     << "pl"
                                     << "";
    QTest::newRow("no Polish") << "s\nA\t\ten"
                               << "s" << 0 << "A"
                               << ""
                               << "en";
    // CR LF endings lose the CR, but as the next row shows, other trailing blanks stay in the
    // text.
    QTest::newRow("CR LF") << "s\r\nA\tpl\ten\r\n"
                           << "s" << 0 << "A"
                           << "pl"
                           << "en";
    QTest::newRow("trailing blanks") << "s\nA\tpl \ten  \n"
                                     << "s" << 0 << "A"
                                     << "pl "
                                     << "en  ";
    // Backslash sequences and quotes are kept exactly as written; nothing is unescaped.
    QTest::newRow("no escapes") << "s\nA\ta\\nb\t\"q\"\n"
                                << "s" << 0 << "A"
                                << "a\\nb"
                                << "\"q\"";
    // Lines starting with # and blank lines are skipped anywhere, even between a section name and
    // its rows.
    QTest::newRow("comments and gaps") << "# c\n\ns\n# c\nA\tpl\ten\n\n"
                                       << "s" << 0 << "A"
                                       << "pl"
                                       << "en";
    // Rows belong to the latest section, and the index counts within that section, so C is row 1
    // of t.
    QTest::newRow("second section") << "s\nA\t1\t2\nt\nB\t3\t4\nC\t5\t6"
                                    << "t" << 1 << "C"
                                    << "5"
                                    << "6";
    // Ids may contain blanks, since only a tab ends an id.
    QTest::newRow("blanks in ids") << "s\nNo To All\tN&o to All\t"
                                   << "s" << 0 << "No To All"
                                   << "N&o to All"
                                   << "";
}

void TestTranslationStore::readsRows()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(int, index);
    QStringList errors;
    const TranslationStore store = TranslationStore::parse(text, &errors);
    QCOMPARE(errors, QStringList());
    QVERIFY(store.section(section).size() > index);
    const Row &row = store.section(section)[index];
    QTEST(row.id, "id");
    QTEST(row.text(1), "polish");
    QTEST(row.text(2), "english");
    // Texts 0 and 3 lie outside the two languages and read as empty strings.
    QCOMPARE(row.text(0), QString());
    QCOMPARE(row.text(3), QString());
}

// Each row holds exactly one bad line. The error names its 1-based line, the line is dropped and
// parsing goes on, so rowsKept counts the good rows of s. A repeated section name is refused, but
// the rows after it still join the first s, which gives 2.
void TestTranslationStore::refusesBadLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("rowsKept");
    QTest::newRow("row before a section") << "A\tpl\ten\ns\nB\tx"
                                          << "line 1: row before the first section" << 1;
    // Three texts are more than the two languages, so the whole row is dropped, B is kept.
    QTest::newRow("three texts") << "s\nA\t1\t2\t3\nB\tx"
                                 << "line 2: more texts than languages" << 1;
    QTest::newRow("no identifier") << "s\n\tpl\ten\nB\tx"
                                   << "line 2: row without an identifier" << 1;
    QTest::newRow("section twice") << "s\nA\tx\ns\nB\tx"
                                   << "line 3: section named twice" << 2;
}

void TestTranslationStore::refusesBadLines()
{
    QFETCH(QString, text);
    QFETCH(int, rowsKept);
    QStringList errors;
    const TranslationStore store = TranslationStore::parse(text, &errors);
    QTEST(errors.value(0), "error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(store.section("s").size(), rowsKept);
    QCOMPARE(store.sectionNames(), QStringList{"s"});
}

// Items split at commas outside double quotes. The quotes are removed, a doubled quote inside
// quotes becomes one, and blanks are kept. An empty text gives no items, but commas with nothing
// around them give empty items.
void TestTranslationStore::splitsCommaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("plain") << "<,>" << QStringList{"<", ">"};
    QTest::newRow("quoted blanks")
        << "Nieaktywne,\"Wejście 1\",Suma" << QStringList{"Nieaktywne", "Wejście 1", "Suma"};
    QTest::newRow("quoted comma") << "\"a,b\",c" << QStringList{"a,b", "c"};
    QTest::newRow("doubled quote") << "\"Wartość \"\"x\"\"\"" << QStringList{"Wartość \"x\""};
    QTest::newRow("inner blanks kept")
        << "\"g   -gramy\",\"F    -funty\"" << QStringList{"g   -gramy", "F    -funty"};
    QTest::newRow("empty items") << ",a," << QStringList{"", "a", ""};
}

void TestTranslationStore::splitsCommaText()
{
    QFETCH(QString, text);
    QTEST(splitCommaText(text), "items");
}

// Row counts for every section of the compiled store; a count of 0 still requires the section to
// exist.
void TestTranslationStore::compiledStoreHasEverySection_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("rows");
    // The settings file's two buttons come last in captions and hints.
    QTest::newRow("captions") << "stCaptions" << 170;
    QTest::newRow("hints") << "stHints" << 18;
    QTest::newRow("display labels") << "stDisplayLabels" << 0;
    QTest::newRow("fonts") << "stFonts" << 58;
    QTest::newRow("lists") << "stMultiLines" << 24;
    QTest::newRow("dialog words") << "stDlgsCaptions" << 15;
    QTest::newRow("messages") << "stStrings" << 152;
    QTest::newRow("other texts") << "stOtherStrings" << 52;
    QTest::newRow("locales") << "stLocales" << 0;
    QTest::newRow("collections") << "stCollections" << 4;
    QTest::newRow("character sets") << "stCharSets" << 58;
}

void TestTranslationStore::compiledStoreHasEverySection()
{
    QFETCH(QString, section);
    const TranslationStore &store = TranslationStore::mainWindow();
    QVERIFY(store.sectionNames().contains(section));
    QTEST(int(store.section(section).size()), "rows");
}

// Texts must survive byte for byte, including trailing blanks, quotes, typographic apostrophes and
// an empty English text, which the compiled store does not fill from Polish.
void TestTranslationStore::compiledStoreKeepsTextsExactly_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("polish");
    QTest::addColumn<QString>("english");
    QTest::newRow("blank at the end, no English") << "stCaptions"
                                                  << "Lab_VoutVal"
                                                  << "00.0 V "
                                                  << "";
    QTest::newRow("blank at the end of English") << "stCaptions"
                                                 << "Button_TensSettingFactory"
                                                 << "Przywróć fabryczne"
                                                 << "Restore factory ";
    QTest::newRow("quotes") << "stCaptions"
                            << "Cb_AnalogReverse"
                            << "Wartość \"odwrócona\""
                            << "Reversed value";
    QTest::newRow("hint") << "stHints"
                          << "Edit_AnalogMin"
                          << "Wartość skalująca wyjście analogowe. Określa siłę, dla której na "
                             "wyjściu analogowym nie będzie sygnału."
                          << "Calibrating value for analog output. It defines force, for which on "
                             "analog output signal won’t appear. ";
    QTest::newRow("font") << "stFonts"
                          << "JvNavPanelHeader4"
                          << "Arial"
                          << "@Arial Unicode MS";
    QTest::newRow("list")
        << "stMultiLines"
        << "Cb_Units.Items"
        << "\"N - niutony\",\"kN -kiloniutony\",\"g   -gramy\",\"kg -kilogramy\",\"F    -funty\""
        << "\"N - newton\",\"kN - kilonewton\",\"g   - gram\",\"kg - kilogram\",\"F    -pound\"";
    QTest::newRow("message") << "stStrings"
                             << "IDS_53"
                             << "Połączono z KLV57 ver.: "
                             << "Connected to KLV57 ver.:";
    QTest::newRow("full disk") << "stStrings"
                               << "KLV_ReasonNoSpace"
                               << "Brak miejsca na urządzeniu"
                               << "No space left on device";
    QTest::newRow("other text") << "stOtherStrings"
                                << "SaveDialog.Filter"
                                << "CSV|*.csv|TXT|*.txt"
                                << "";
    QTest::newRow("collection") << "stCollections"
                                << "siLangCombo1.LanguageInfos[1].LanguageName"
                                << "English"
                                << "";
    QTest::newRow("character set") << "stCharSets"
                                   << "TForm1"
                                   << "DEFAULT_CHARSET"
                                   << "DEFAULT_CHARSET";
    QTest::newRow("dialog word") << "stDlgsCaptions"
                                 << "Yes To All"
                                 << "Yes to &All"
                                 << "";
}

void TestTranslationStore::compiledStoreKeepsTextsExactly()
{
    QFETCH(QString, section);
    QFETCH(QString, id);
    const QVector<Row> &rows = TranslationStore::mainWindow().section(section);
    auto it = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return r.id == id; });
    QVERIFY2(it != rows.end(), qPrintable(id));
    QTEST(it->text(1), "polish");
    QTEST(it->text(2), "english");
}

void TestTranslationStore::captionsInTheirOrder()
{
    // Captions keep their file order. The test checks the first six ids and a run of eight from
    // index 131 on.
    const QVector<Row> &captions = TranslationStore::mainWindow().section("stCaptions");
    QStringList ids;
    for (const Row &row : captions)
        ids << row.id;
    QCOMPARE(ids.mid(0, 6),
             (QStringList{"Label1", "Label_Status", "Label26", "Label19", "Label20", "BitBtn3"}));
    QCOMPARE(ids.mid(131, 8),
             (QStringList{"Label25", "Btn_OtherFactory", "Btn_ReadOtherSettings",
                          "Btn_SaveOtherSettings", "TabSheet4", "JvNavPanelHeader18",
                          "Btn_SaveSettingsFile", "Btn_LoadSettingsFile"}));
    // removeDuplicates returns how many entries it removed, so 0 shows that no caption id repeats.
    QCOMPARE(ids.removeDuplicates(), 0);

    // Fonts and character sets name the same controls, in the same order.
    QStringList fonts, charSets;
    for (const Row &row : TranslationStore::mainWindow().section("stFonts"))
        fonts << row.id;
    for (const Row &row : TranslationStore::mainWindow().section("stCharSets"))
        charSets << row.id;
    QCOMPARE(fonts, charSets);
}

// Each row is a language file as raw bytes, with the problem expected and the 1-based line it
// names, or 0 when the problem has no line. The file's stLanguage section gives the Name, and
// every other section must be one of those passed to parse, here only s.
void TestTranslationStore::languageFileRefusals_data()
{
    using P = LanguageFile::Problem;
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("line");
    const QByteArray head = "stLanguage\nName\tDeutsch\n";
    // A UTF-8 byte order mark, CR LF endings, comments and blank lines are all accepted together.
    QTest::newRow("good, CR LF, BOM, comments")
        << QByteArray("\xEF\xBB\xBFstLanguage\r\n# c\r\nName\tDeutsch\r\n\ns\nA\tpl\ten\tde\r\n")
        << int(P::None) << 0;
    QTest::newRow("not UTF-8") << head + "s\nA\t\xFF\n" << int(P::NotUtf8) << 4;
    QTest::newRow("row before a section")
        << QByteArray("A\tx\n") + head << int(P::RowBeforeSection) << 1;
    QTest::newRow("unknown section") << head + "s\nt\n" << int(P::UnknownSection) << 4;
    QTest::newRow("section twice") << head + "s\nA\tx\ns\n" << int(P::SectionTwice) << 5;
    QTest::newRow("no identifier") << head + "s\n\tx\n" << int(P::NoIdentifier) << 4;
    QTest::newRow("row twice") << head + "s\nA\tx\nA\ty\n" << int(P::RowTwice) << 5;
    // A file with no Name, or a Name of blanks only, is refused with no line number.
    QTest::newRow("no name") << QByteArray("s\nA\tx\n") << int(P::NoName) << 0;
    QTest::newRow("blank name") << QByteArray("stLanguage\nName\t \n") << int(P::NoName) << 0;
    // A list row named in the sizes must split into exactly that many items, 3 for L.Items. One
    // item more, one fewer, or an unquoted comma that adds an item are all refused at the row's
    // line.
    QTest::newRow("list with an item more") << head + "s\nL.Items\ta,b,c,d\n"
                                            << int(P::ItemCount) << 4;
    QTest::newRow("list split by an unquoted comma")
        << head + "s\nL.Items\ta,\"kg, kilogram\",kg, kilogram\n"
        << int(P::ItemCount) << 4;
    QTest::newRow("list with an item less") << head + "s\nL.Items\ta,b\n" << int(P::ItemCount) << 4;
    QTest::newRow("list as long, quoted comma")
        << head + "s\nA\tde\nL.Items\ta,\"kg, kilogram\",c\n"
        << int(P::None) << 0;
    // An empty list text is not counted as a wrong number of items.
    QTest::newRow("list left empty: English") << head + "s\nA\tde\nL.Items\t\n"
                                              << int(P::None) << 0;
}

void TestTranslationStore::languageFileRefusals()
{
    QFETCH(QByteArray, text);
    LanguageFile::Refusal refusal;
    // Only L.Items in section s has a fixed item count, which is 3.
    const LanguageFile::ListSizes lists{{"s", {{"L.Items", 3}}}};
    const std::optional<LanguageFile> file = LanguageFile::parse(text, {"s"}, &refusal, lists);
    QTEST(int(refusal.problem), "problem");
    if (refusal.problem == LanguageFile::Problem::ItemCount) {
        QCOMPARE(refusal.row, QString("L.Items"));
        QCOMPARE(refusal.expected, 3);
    }
    QTEST(refusal.line, "line");
    QCOMPARE(file.has_value(), refusal.problem == LanguageFile::Problem::None);
    if (file) {
        QCOMPARE(file->name(), QString("Deutsch"));
        QCOMPARE(file->text("s", "A"), QString("de")); // the last text of a row
    }
}

// setUp says what the test puts beside lang.txt. "picture" writes f.png, "fifo" makes f.png a
// FIFO, and "large flag" writes one byte more than MaxFlagSize. "large file" pads lang.txt with
// MaxFileSize bytes, and "fifo file" makes lang.txt itself a FIFO. A problem of -1 means the file
// is skipped with no refusal.
void TestTranslationStore::hostileFilesOnDisk_data()
{
    using P = LanguageFile::Problem;
    QTest::addColumn<QString>("flag");  // the Flag row; "" none
    QTest::addColumn<QString>("setUp"); // what lies beside the file
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("reason"); // a part of the English message
    QTest::newRow("picture beside it") << "f.png"
                                       << "picture" << int(P::None) << "";
    // A missing flag picture is not refused; the language is added with empty picture bytes.
    QTest::newRow("missing picture: none") << "f.png"
                                           << "" << int(P::None) << "";
    QTest::newRow("FIFO as Flag") << "f.png"
                                  << "fifo" << int(P::FlagNotRegularFile)
                                  << "Flag f.png: not a regular file";
    QTest::newRow("Flag too large")
        << "f.png"
        << "large flag" << int(P::FlagTooLarge) << "Flag f.png: too large";
    // Flag must be a bare file name; an absolute path, a parent step, or ".." alone are all
    // refused.
    QTest::newRow("absolute Flag")
        << "/etc/passwd"
        << "" << int(P::FlagNotPlainName) << "Flag must be a plain file name";
    QTest::newRow("Flag up a directory")
        << "../f.png"
        << "" << int(P::FlagNotPlainName) << "Flag must be a plain file name";
    QTest::newRow("Flag ..") << ".."
                             << "" << int(P::FlagNotPlainName) << "plain file name";
    QTest::newRow("file too large") << ""
                                    << "large file" << int(P::TooLarge) << ": too large.";
    QTest::newRow("FIFO as the file: not listed") << ""
                                                  << "fifo file" << -1 << "";
}

// Files on disk as anybody may leave them: nothing hangs, nothing outside
// the file's directory is read, and each refusal says what it is.
void TestTranslationStore::hostileFilesOnDisk()
{
    QFETCH(QString, flag);
    QFETCH(QString, setUp);
    QFETCH(int, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.txt");
    const QByteArray path8 = QFile::encodeName(path);
    // Opening a FIFO for reading blocks until a writer appears, so this test finishing shows the
    // file type is checked before any read.
    if (setUp == "fifo file") {
        QVERIFY(::mkfifo(path8.constData(), 0600) == 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("stLanguage\nName\tDeutsch\n");
        if (!flag.isEmpty())
            file.write("Flag\t" + flag.toUtf8() + "\n");
        // The two head lines plus MaxFileSize bytes make the file longer than the limit.
        if (setUp == "large file")
            file.write(QByteArray(LanguageFile::MaxFileSize, '#'));
    }
    const QString flagPath = dir.filePath("f.png");
    if (setUp == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(flagPath).constData(), 0600) == 0);
    // Only these two set-ups write a real f.png; the others leave it absent or a FIFO.
    if (setUp == "picture" || setUp == "large flag") {
        QFile picture(flagPath);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(setUp == "picture" ? QByteArray("PNG bytes")
                                         : QByteArray(LanguageFile::MaxFlagSize + 1, 'x'));
    }
    // The store starts with languages 1 and 2, so a file accepted from the directory becomes
    // language 3.
    TranslationStore store = TranslationStore::parse("s\nA\tpl A\ten A\n");
    const QVector<LanguageFileRefusal> refused = addLanguageFiles(store, {dir.path()});
    if (problem == int(LanguageFile::Problem::None)) {
        QVERIFY(refused.isEmpty());
        QCOMPARE(store.languageCount(), 3);
        // flagPicture holds the picture file's bytes, or is empty when no picture lies beside the
        // file.
        QCOMPARE(store.language(3).flagPicture, QByteArray(setUp == "picture" ? "PNG bytes" : ""));
        return;
    }
    QCOMPARE(store.languageCount(), 2);
    // A FIFO in place of the language file is passed over silently, adding no language and no
    // refusal.
    if (problem < 0) {
        QVERIFY(refused.isEmpty());
        return;
    }
    QCOMPARE(refused.size(), 1);
    QCOMPARE(int(refused[0].refusal.problem), problem);
    QCOMPARE(refused[0].path, path);
    QFETCH(QString, reason);
    // The refusal text is read in English, language 2, and language 1 is set again before the
    // check. This class has no cleanup, so a failing check would otherwise leave English active.
    SetActiveLanguage(2);
    const QString text = languageFileRefusalText(refused[0]);
    SetActiveLanguage(1);
    QVERIFY2(text.contains(reason), qPrintable(text));
}

// Language 3 from a file: its own rows, English where it has none; a row
// it translates that English leaves empty gets the Polish text in English.
void TestTranslationStore::addedLanguageFallsBackToEnglish()
{
    TranslationStore store =
        TranslationStore::parse("s\nA\tpl A\ten A\nB\tpl B\ten B\nC\tpl C\t\nD\tpl D\t\n");
    const std::optional<LanguageFile> file =
        LanguageFile::parse("stLanguage\nName\tDeutsch\nFont\tArial\ns\nA\tde A\nC\tde C\n", {"s"});
    QVERIFY(file);
    // The flag path is kept exactly as given, as the check below shows.
    store.addLanguage(*file, "/x/flag.png");
    QCOMPARE(store.languageCount(), 3);
    QCOMPARE(store.language(3).name, QString("Deutsch"));
    QCOMPARE(store.language(3).fontName, QString("Arial"));
    QCOMPARE(store.language(3).flagPath, QString("/x/flag.png"));
    QCOMPARE(store.language(1).name, QString("Polski"));
    const QVector<Row> &rows = store.section("s");
    // B has no German row, so language 3 copies en B. D has neither English nor German, so both
    // stay empty.
    const QStringList expected[] = {{"pl A", "en A", "de A"},
                                    {"pl B", "en B", "en B"},
                                    {"pl C", "pl C", "de C"},
                                    {"pl D", "", ""}};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rows[i].texts, expected[i]);
}

// The export is a file of the English texts: read back as a language (once
// it has a name), every row says what English says.
void TestTranslationStore::exportReadsBackAsEnglish()
{
    const TranslationStore &compiled = TranslationStore::mainWindow();
    QByteArray text = exportTranslation(compiled);
    const QStringList sections = compiled.sectionNames();
    LanguageFile::Refusal refusal;
    // The export leaves the Name row without a text for a new language, so parsing it unchanged is
    // refused as NoName.
    QVERIFY(!LanguageFile::parse(text, sections, &refusal));
    QCOMPARE(int(refusal.problem), int(LanguageFile::Problem::NoName));
    // Giving the Name row a fourth text, Copy, names the language, since a language file takes the
    // last text of each row.
    text.replace("Name\tPolski\tEnglish\t\n", "Name\tPolski\tEnglish\tCopy\n");
    const std::optional<LanguageFile> file = LanguageFile::parse(text, sections, &refusal);
    QVERIFY(file);
    int rows = 0;
    for (const QString &section : sections)
        for (const Row &row : compiled.section(section)) {
            QCOMPARE(file->text(section, row.id), row.text(2));
            ++rows;
        }
    // More than 400 rows are compared, so an export that dropped sections or rows would fail here.
    QVERIFY(rows > 400);
    // Each exported row repeats the English text in the last column, the one a language file
    // reads.
    QVERIFY(text.contains(
        "\nLabel26\tRejestracja do pliku:\tAcquisition to file:\tAcquisition to file:\n"));
}

QTEST_GUILESS_MAIN(TestTranslationStore)
#include "tst_translationstore.moc"
