#pragma once

#include "languagefile.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TranslationStore;

// Start-up, before the windows are built: the program's translation store
// becomes the compiled one plus the language of every readable translation
// file in `directories`. Gives the files skipped as damaged. GUI thread.
QVector<LanguageFileRefusal> installLanguageFiles(const QStringList &directories);

// The one message for a skipped file, naming it and the line, in the
// active language.
QString languageFileRefusalText(const LanguageFileRefusal &refused);

// The language start-up selects: the file language named `storedName` where
// one is installed (wherever file name order put it); else `storedIndex`
// (the selector's entry, -1 for a value that names none) when it names an
// entry; else English when a file language was named (a file language
// shows English where it has no text), else Polish. `fellBack` when the
// stored choice was not honoured, so the user is told once; the value
// written at close is then valid again.
struct StartLanguage {
    int index = 0; // the selector's entry
    bool fellBack = false;
};
StartLanguage chooseStartLanguage(int storedIndex, const QString &storedName,
                                  const TranslationStore &store);
// The Name kept beside the index at close: a file language's, empty for the
// built-in ones.
QString languageNameToKeep(int index, const TranslationStore &store);
// The one message after a fallback, in the active language.
QString languageFallbackText(const TranslationStore &store, int index);

// --export-translation: the compiled rows, both languages, as a starting
// point for a translator. False, with the reason, when the file cannot be
// written.
bool exportTranslationFile(const QString &path, QString *error);
