/*
 * Reads the tab-separated text form into named sections of rows and builds the two built-in
 * language entries from the stCollections rows. It also holds the store the program runs with: the
 * compiled main-window store, read once from resources, or a copy that start-up installs.
 * addLanguage widens every row by one text and appends one language entry, so a row's text count
 * stays equal to the entry count. Lookups by section name return a reference, and an unknown name
 * gives a shared empty vector.
 */
#include "translationstore.h"

#include "languagefile.h"

#include <QFile>

#include <atomic>

namespace
{
const QChar Delimiter = QLatin1Char('\t');
} // namespace

QString TranslationStore::Row::text(int language) const
{
    // Languages are numbered from 1, so texts[0] is the Polish text and texts[1] the English one.
    if (language < 1 || language > texts.size())
        return QString();
    return texts[language - 1];
}

TranslationStore TranslationStore::parse(const QString &text, QStringList *errors)
{
    TranslationStore store;
    QString current;
    // Splitting on LF and dropping a trailing CR accepts both line endings; a closing LF leaves an
    // empty last line, which is skipped.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        auto fail = [&](const char *why) {
            if (errors)
                errors->append(QStringLiteral("line %1: %2").arg(i + 1).arg(QLatin1String(why)));
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!line.contains(Delimiter)) {
            current = line;
            // A repeated name is reported but still becomes the current section, so its later rows
            // join the existing one; m_order keeps only the first mention.
            if (store.m_sections.contains(current))
                fail("section named twice");
            else
                store.m_order.append(current);
            // Creates the section even when no rows follow, so an empty section is still known and
            // keeps its place in sectionNames().
            store.m_sections[current];
            continue;
        }
        // "id\tTekst" gives two fields; the missing English field then reads as empty through
        // QStringList::value.
        const QStringList fields = line.split(Delimiter);
        if (current.isEmpty()) {
            fail("row before the first section");
            continue;
        }
        // At most the identifier plus one field per built-in language, so a fourth field rejects
        // the row.
        if (fields.size() > 1 + BuiltInLanguages) {
            fail("more texts than languages");
            continue;
        }
        // A line that starts with a TAB has an empty identifier.
        if (fields[0].isEmpty()) {
            fail("row without an identifier");
            continue;
        }
        Row row;
        row.id = fields[0];
        // value() returns an empty text for an absent field, so every parsed row gets exactly
        // BuiltInLanguages texts, which addLanguage relies on.
        for (int language = 0; language < BuiltInLanguages; ++language)
            row.texts << fields.value(language + 1);
        store.m_sections[current].append(row);
    }
    // The selector's entries are the store's own collection rows.
    const QString names[BuiltInLanguages] = {QStringLiteral("Polski"), QStringLiteral("English")};
    // Runs after every line is read, so the stCollections rows are complete; the collection index
    // is 0-based ("LanguageInfos[0]" is Polish), and only each row's Polish text is read.
    for (int language = 0; language < BuiltInLanguages; ++language) {
        // Defaults for an entry whose collection rows are absent or empty: the name above, Tahoma,
        // and no flag path or picture.
        Language entry{names[language], QStringLiteral("Tahoma"), QString(), QByteArray()};
        const QString prefix = QStringLiteral("siLangCombo1.LanguageInfos[%1].").arg(language);
        for (const Row &row : store.section(QStringLiteral("stCollections"))) {
            if (row.id == prefix + QLatin1String("LanguageName") && !row.text(1).isEmpty())
                entry.name = row.text(1);
            else if (row.id == prefix + QLatin1String("FontName") && !row.text(1).isEmpty())
                entry.fontName = row.text(1);
        }
        store.m_languages.append(entry);
    }
    return store;
}

const TranslationStore &TranslationStore::mainWindow()
{
    // A function-local static is initialised once, and C++ makes that initialisation thread-safe,
    // so the first callers on several threads all get the same store.
    static const TranslationStore store = [] {
        // Resources compiled into a static library must be registered before QFile can open a ":/"
        // path; a missing file stops the program through qFatal.
        Q_INIT_RESOURCE(translations); // the store lives in a static library
        QFile file(QStringLiteral(":/translations/form1.txt"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The translation store is missing from the program's resources");
        QStringList errors;
        TranslationStore parsed = parse(QString::fromUtf8(file.readAll()), &errors);
        // Parse faults are only warnings: the store keeps every row that could be read.
        for (const QString &error : errors)
            qWarning("form1.txt %s", qPrintable(error));
        return parsed;
    }();
    return store;
}

namespace
{
// Null until installProgram runs; program() then falls back to the compiled main-window store.
std::atomic<const TranslationStore *> programStore{nullptr};
} // namespace

const TranslationStore &TranslationStore::program()
{
    const TranslationStore *store = programStore.load();
    return store ? *store : mainWindow();
}

void TranslationStore::installProgram(const TranslationStore &store)
{
    // Kept for the program's life: lookups on other threads may still hold
    // the one it replaces (tests install more than once).
    programStore.store(new TranslationStore(store));
}

TranslationStore::Language TranslationStore::language(int language) const
{
    // Outside 1..languageCount() the entry is default-constructed, with every field empty.
    if (language < 1 || language > m_languages.size())
        return {};
    return m_languages[language - 1];
}

void TranslationStore::addLanguage(const LanguageFile &file, const QString &flagPath,
                                   const QByteArray &flagPicture)
{
    // Every row of every section gets one more text, including rows the file does not mention, so
    // all rows keep the same length.
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        for (Row &row : *it) {
            const QString own = file.text(it.key(), row.id);
            // Example: a row {"Plik", ""} that the file translates as "Datei" becomes {"Plik",
            // "Plik", "Datei"}, so English then shows the Polish text instead of nothing.
            if (!own.isEmpty() && row.texts[1].isEmpty())
                row.texts[1] = row.texts[0];
            // A row the file does not translate copies the English text, which may itself be
            // empty.
            const QString text = own.isEmpty() ? row.texts[1] : own;
            row.texts << text;
        }
    }
    // A file without a font name gets Tahoma, the same default as the built-in languages.
    m_languages.append({file.name(),
                        file.fontName().isEmpty() ? QStringLiteral("Tahoma") : file.fontName(),
                        flagPath, flagPicture});
}

const QVector<TranslationStore::Row> &TranslationStore::section(const QString &name) const
{
    // A static empty vector lets an unknown name return a reference that stays valid for the
    // program's life.
    static const QVector<Row> none;
    auto it = m_sections.constFind(name);
    return it == m_sections.constEnd() ? none : *it;
}

QStringList splitCommaText(const QString &text)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    QString item;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            // Inside quotes, a doubled quote is one literal quote: "a""b",c gives a"b and c. Any
            // other quote opens or closes quoting and is dropped.
            if (quoted && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                item += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            // Only a comma outside quotes ends an item; "x,y",z gives x,y and z.
            items.append(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item is always appended, so "a," gives "a" and an empty item; an unclosed quote
    // makes the rest of the text one item.
    items.append(item);
    return items;
}
