// Translation files. An input is a file's bytes: parsed against the
// compiled store's sections and lists; an accepted file, added to the
// store, gives every row the file's own text or the English one, and every
// list the program's number of items. A refusal names a line of the file.
#include "fuzzcheck.h"

#include "languagefile.h"
#include "translationstore.h"

#include <QByteArray>

#include <cstdint>

namespace
{
const TranslationStore *compiled = nullptr;
const LanguageFile::ListSizes *lists = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    compiled = &TranslationStore::mainWindow();
    lists = new LanguageFile::ListSizes(LanguageFile::listSizes(*compiled));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    LanguageFile::Refusal refusal;
    const std::optional<LanguageFile> file =
        LanguageFile::parse(bytes, compiled->sectionNames(), &refusal, *lists);
    if (!file) {
        FUZZ_CHECK(refusal.problem != LanguageFile::Problem::None);
        FUZZ_CHECK(refusal.line >= 0 && refusal.line <= bytes.count('\n') + 1);
        if (refusal.problem == LanguageFile::Problem::ItemCount)
            FUZZ_CHECK(refusal.items != refusal.expected && !refusal.row.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!file->name().trimmed().isEmpty());

    TranslationStore store = *compiled;
    store.addLanguage(*file);
    const int language = TranslationStore::BuiltInLanguages + 1;
    FUZZ_CHECK(store.languageCount() == language);
    FUZZ_CHECK(store.language(language).name == file->name());
    for (const QString &section : store.sectionNames()) {
        const QVector<TranslationStore::Row> &rows = store.section(section);
        const QVector<TranslationStore::Row> &before = compiled->section(section);
        FUZZ_CHECK(rows.size() == before.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const TranslationStore::Row &row = rows[i];
            FuzzContext context([&] {
                std::fprintf(stderr, "row %s in %s\n", qPrintable(row.id), qPrintable(section));
            });
            FUZZ_CHECK(row.texts.size() == language);
            const QString own = file->text(section, row.id);
            FUZZ_CHECK(row.text(language) == (own.isEmpty() ? before[i].text(2) : own));
            FUZZ_CHECK(row.text(1) == before[i].text(1)); // Polish stays
            const auto list = lists->value(section).constFind(row.id);
            if (list != lists->value(section).constEnd() && !own.isEmpty())
                FUZZ_CHECK(splitCommaText(row.text(language)).size() == *list);
        }
    }
    return 0;
}
