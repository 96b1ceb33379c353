/*
 * Reads translation files into a TranslationStore and refuses damaged ones. addLanguageFiles
 * collects *.txt names across the directories and reads each with a size cap through SmallFile. It
 * parses each file against the store's section names and the list item counts from listSizes,
 * checks the Flag picture beside it, and hands the language to the store. Each refusal carries the
 * path and the first problem found. exportTranslation writes the compiled rows in the same form,
 * so a translator can start from them.
 */
#include "languagefile.h"

#include "smallfile.h"
#include "translationstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QStringDecoder>

namespace
{

const QString HeaderSection = QStringLiteral("stLanguage");
const QChar Delimiter = QLatin1Char('\t');

} // namespace

LanguageFile::ListSizes LanguageFile::listSizes(const TranslationStore &store)
{
    ListSizes sizes;
    for (const QString &section : store.sectionNames())
        for (const TranslationStore::Row &row : store.section(section))
            if (row.id.endsWith(QLatin1String(".Items"))) {
                // The English items where the row has them, as the
                // language switch falls back to.
                const QString items = row.text(2).isEmpty() ? row.text(1) : row.text(2);
                // The English text, or the Polish when English is empty, fixes how many items a
                // translated list must have.
                sizes[section].insert(row.id, int(splitCommaText(items).size()));
            }
    return sizes;
}

std::optional<LanguageFile> LanguageFile::parse(const QByteArray &bytes,
                                                const QStringList &sections, Refusal *refusal,
                                                const ListSizes &lists)
{
    // Records only the problem and the line; the ItemCount refusal fills its extra fields itself.
    auto refuse = [refusal](Problem problem, int line) -> std::optional<LanguageFile> {
        if (refusal)
            *refusal = {problem, line, {}, 0, 0, {}};
        return std::nullopt;
    };
    LanguageFile file;
    QString current;
    QStringList seen;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // A fresh decoder per line reports a bad byte sequence with its own line number and keeps
        // one line's error from carrying into the next.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString line = decoder.decode(lines[i]);
        if (decoder.hasError())
            return refuse(Problem::NotUtf8, i + 1);
        // A byte-order mark is dropped only at the start of the file, and CRLF line ends are
        // accepted by dropping the carriage return.
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line without a TAB is a section name. stLanguage is always allowed, any other name
        // must be one of the store's, and each may appear once.
        if (!line.contains(Delimiter)) {
            if (line != HeaderSection && !sections.contains(line))
                return refuse(Problem::UnknownSection, i + 1);
            if (seen.contains(line))
                return refuse(Problem::SectionTwice, i + 1);
            seen << line;
            current = line;
            continue;
        }
        // Rows need a section. The identifier is the first field and the text the last, so "id TAB
        // Polish TAB English TAB mine" stores "mine"; a line with a TAB always splits into at
        // least two fields.
        if (current.isEmpty())
            return refuse(Problem::RowBeforeSection, i + 1);
        const QStringList fields = line.split(Delimiter);
        if (fields[0].isEmpty())
            return refuse(Problem::NoIdentifier, i + 1);
        QHash<QString, QString> &rows = file.m_texts[current];
        if (rows.contains(fields[0]))
            return refuse(Problem::RowTwice, i + 1);
        const auto list = lists.value(current).constFind(fields[0]);
        // Item counts are checked only for list rows with a non-empty text. An empty text is still
        // stored, and text then returns it empty.
        if (list != lists.value(current).constEnd() && !fields.last().isEmpty()) {
            const int items = int(splitCommaText(fields.last()).size());
            if (items != *list) {
                if (refusal)
                    *refusal = {Problem::ItemCount, i + 1, fields[0], items, *list, {}};
                return std::nullopt;
            }
        }
        rows.insert(fields[0], fields.last());
    }
    file.m_name = file.text(HeaderSection, QStringLiteral("Name"));
    file.m_font = file.text(HeaderSection, QStringLiteral("Font"));
    file.m_flag = file.text(HeaderSection, QStringLiteral("Flag"));
    if (file.m_name.trimmed().isEmpty())
        return refuse(Problem::NoName, 0);
    return file;
}

bool LanguageFile::flagIsPlainName() const
{
    // Rejects both kinds of separator, the two dot names and NUL, so the path joined from the flag
    // names a file directly in the language file's directory.
    return !m_flag.isEmpty() && !m_flag.contains(QLatin1Char('/')) &&
           !m_flag.contains(QLatin1Char('\\')) && m_flag != QLatin1String(".") &&
           m_flag != QLatin1String("..") && !m_flag.contains(QChar(0));
}

QString LanguageFile::text(const QString &section, const QString &id) const
{
    return m_texts.value(section).value(id);
}

QVector<LanguageFileRefusal> addLanguageFiles(TranslationStore &store,
                                              const QStringList &directories)
{
    // QMap keeps the file names sorted. The first directory to hold a name wins, so with
    // languageFileDirectories a user file hides an installed file of the same name.
    QMap<QString, QString> byName; // file name -> path, in file name order
    for (const QString &directory : directories) {
        const QFileInfoList files =
            QDir(directory).entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Readable);
        for (const QFileInfo &info : files)
            if (!byName.contains(info.fileName()))
                byName.insert(info.fileName(), info.absoluteFilePath());
    }
    const QStringList sections = store.sectionNames();
    const LanguageFile::ListSizes lists = LanguageFile::listSizes(store);
    QVector<LanguageFileRefusal> refused;
    using Problem = LanguageFile::Problem;
    // A bad file is recorded and skipped, and the remaining files still load.
    for (const QString &path : std::as_const(byName)) {
        LanguageFile::Refusal refusal;
        // The flag's problems name it as the row.
        auto refuse = [&](Problem problem, const QString &reason = {}, const QString &row = {}) {
            refusal = {problem, 0, row, 0, 0, reason};
            refused.append({path, refusal});
        };
        const SmallFile file = SmallFile::read(path, LanguageFile::MaxFileSize);
        if (file.status != SmallFile::Status::Read) {
            // Any read status other than too large or not a regular file counts as unreadable,
            // with SmallFile's reason.
            refuse(file.status == SmallFile::Status::TooLarge         ? Problem::TooLarge
                   : file.status == SmallFile::Status::NotRegularFile ? Problem::NotRegularFile
                                                                      : Problem::Unreadable,
                   file.reason);
            continue;
        }
        const std::optional<LanguageFile> language =
            LanguageFile::parse(file.bytes, sections, &refusal, lists);
        if (!language) {
            refused.append({path, refusal});
            continue;
        }
        QString flagPath;
        QByteArray flagPicture;
        if (!language->flag().isEmpty()) {
            if (!language->flagIsPlainName()) {
                refuse(Problem::FlagNotPlainName);
                continue;
            }
            // The flag is resolved in the language file's own directory, not the working
            // directory.
            flagPath = QFileInfo(path).dir().filePath(language->flag());
            const SmallFile flag = SmallFile::read(flagPath, LanguageFile::MaxFlagSize);
            if (flag.status == SmallFile::Status::TooLarge) {
                refuse(Problem::FlagTooLarge, {}, language->flag());
                continue;
            }
            if (flag.status == SmallFile::Status::NotRegularFile) {
                refuse(Problem::FlagNotRegularFile, {}, language->flag());
                continue;
            }
            // A flag that fails to read refuses the file only when the flag exists. A missing flag
            // leaves the picture empty and the language still loads.
            if (flag.status == SmallFile::Status::Failed && QFileInfo::exists(flagPath)) {
                refuse(Problem::FlagUnreadable, flag.reason, language->flag());
                continue;
            }
            flagPicture = flag.bytes;
        }
        store.addLanguage(*language, flagPath, flagPicture);
    }
    return refused;
}

QStringList languageFileDirectories()
{
    QStringList directories;
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a writable data location, only the installed directory is searched.
    if (!userData.isEmpty())
        directories << userData + QStringLiteral("/KLV57/translations");
    // cleanPath resolves the "..", giving a share directory one level above the program's own
    // directory.
    directories << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/../share/KLV57/translations"));
    return directories;
}

QByteArray exportTranslation(const TranslationStore &store)
{
    QByteArray out =
        "# KLV57-PC translation file (UTF-8). Save it as <name>.txt in\n"
        "# ~/.local/share/KLV57/translations/ and choose the language in the program.\n"
        "#\n"
        "# One row a line: identifier TAB Polish TAB English TAB your text. Only the\n"
        "# last text of a row is read; a row left out or with an empty last text\n"
        "# shows the English text. Texts are taken exactly: no escapes, blanks at the\n"
        "# end count. %1, %2 ... stand for values the program puts in; keep them.\n"
        "# A line without a TAB names a section. Lines starting with # are ignored.\n"
        "#\n"
        "# stLanguage: Name is what the language selector shows (required), Font\n"
        "# the font of that entry, Flag a picture file beside this file (16x11).\n"
        "\n"
        "stLanguage\n"
        "Name\tPolski\tEnglish\t\n"
        "Font\tTahoma\tTahoma\tTahoma\n"
        "Flag\tflag-pl.png\tflag-en.png\t\n";
    // Each section follows a blank line. The last column is pre-filled with the English text, so a
    // file saved unedited shows English.
    for (const QString &section : store.sectionNames()) {
        out += '\n' + section.toUtf8() + '\n';
        for (const TranslationStore::Row &row : store.section(section))
            out += (row.id + Delimiter + row.text(1) + Delimiter + row.text(2) + Delimiter +
                    row.text(2))
                       .toUtf8() +
                   '\n';
    }
    return out;
}
