/*
 * Links the translation store to start-up and shutdown. It puts translation files on top of the
 * compiled texts, turns each refused file into one message in the active language, and picks the
 * starting language from the stored index and name. It also gives the name to store at close and
 * exports the compiled texts. Store languages are numbered from 1, while selector and
 * StartLanguage indices start at 0, so each lookup adds one. The built-in languages take the first
 * entries and file languages follow.
 */
#include "languagefiles.h"

#include "messageids.h"
#include "messagetable.h"
#include "translationstore.h"
#include "wholefile.h"

#include <QDir>

QVector<LanguageFileRefusal> installLanguageFiles(const QStringList &directories)
{
    // A copy of the compiled store is extended with the readable files and then installed as the
    // program's store; refused files add nothing.
    TranslationStore store = TranslationStore::mainWindow();
    const QVector<LanguageFileRefusal> refused = addLanguageFiles(store, directories);
    TranslationStore::installProgram(store);
    return refused;
}

QString languageFileRefusalText(const LanguageFileRefusal &refused)
{
    using Problem = LanguageFile::Problem;
    const LanguageFile::Refusal &refusal = refused.refusal;
    auto text = [](const char *id) { return GetTextOrDefault(QString::fromLatin1(id)); };
    QString reason;
    switch (refusal.problem) {
    case Problem::None:
    case Problem::NotUtf8:
        reason = text(Msg::KLV_LanguageNotUtf8);
        break;
    case Problem::RowBeforeSection:
        reason = text(Msg::KLV_LanguageRowBeforeSection);
        break;
    case Problem::UnknownSection:
        reason = text(Msg::KLV_LanguageUnknownSection);
        break;
    case Problem::SectionTwice:
        reason = text(Msg::KLV_LanguageSectionTwice);
        break;
    case Problem::NoIdentifier:
        reason = text(Msg::KLV_LanguageNoIdentifier);
        break;
    case Problem::RowTwice:
        reason = text(Msg::KLV_LanguageRowTwice);
        break;
    case Problem::NoName:
        reason = text(Msg::KLV_LanguageNoName);
        break;
    case Problem::ItemCount:
        // The message is given the row, the number of items found and the number expected.
        reason = text(Msg::KLV_LanguageItemCount)
                     .arg(refusal.row, QString::number(refusal.items),
                          QString::number(refusal.expected));
        break;
    case Problem::TooLarge:
        reason = text(Msg::KLV_LanguageTooLarge);
        break;
    case Problem::NotRegularFile:
        reason = text(Msg::KLV_LanguageNotRegularFile);
        break;
    case Problem::Unreadable:
        reason = text(Msg::KLV_LanguageUnreadable).arg(refusal.reason);
        break;
    case Problem::FlagNotPlainName:
        reason = text(Msg::KLV_LanguageFlagNotPlain);
        break;
    case Problem::FlagTooLarge:
        // Flag problems reuse the general reason texts inside one message that also names the row.
        reason =
            text(Msg::KLV_LanguageFlagProblem).arg(refusal.row, text(Msg::KLV_LanguageTooLarge));
        break;
    case Problem::FlagNotRegularFile:
        reason = text(Msg::KLV_LanguageFlagProblem)
                     .arg(refusal.row, text(Msg::KLV_LanguageNotRegularFile));
        break;
    case Problem::FlagUnreadable:
        reason = text(Msg::KLV_LanguageFlagProblem)
                     .arg(refusal.row, text(Msg::KLV_LanguageUnreadable).arg(refusal.reason));
        break;
    }
    const QString file = QDir::toNativeSeparators(refused.path);
    // A line of 0 or less means the problem belongs to no single line, so the message without a
    // line number is used.
    if (refusal.line <= 0)
        return text(Msg::KLV_LanguageFileSkippedWhole).arg(file, reason);
    return text(Msg::KLV_LanguageFileSkipped).arg(file, QString::number(refusal.line), reason);
}

// Examples: a stored name found as store language 3 gives index 2, with no fallback. A name that
// is not found gives index 1, with fellBack set. No name and a stored index of 1 with two entries
// gives 1. An index of -1 gives 0, with fellBack set. The name search starts after the built-in
// languages, so a name is matched only against file languages.
StartLanguage chooseStartLanguage(int storedIndex, const QString &storedName,
                                  const TranslationStore &store)
{
    const int entries = store.languageCount();
    if (!storedName.isEmpty()) {
        for (int language = TranslationStore::BuiltInLanguages + 1; language <= entries; ++language)
            if (store.language(language).name == storedName)
                return {language - 1, false};
        return {1, true};
    }
    if (storedIndex >= 0 && storedIndex < entries)
        return {storedIndex, false};
    return {0, true};
}

QString languageNameToKeep(int index, const TranslationStore &store)
{
    // A zero-based index at or past BuiltInLanguages is a file language; its name is read at index
    // + 1.
    return index >= TranslationStore::BuiltInLanguages ? store.language(index + 1).name : QString();
}

QString languageFallbackText(const TranslationStore &store, int index)
{
    return GetTextOrDefault(Msg::KLV_LanguageFallback).arg(store.language(index + 1).name);
}

bool exportTranslationFile(const QString &path, QString *error)
{
    // The error text, if any, comes from WholeFile::replace.
    return WholeFile::replace(path, exportTranslation(TranslationStore::mainWindow()), error);
}
