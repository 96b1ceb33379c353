/*
 * Reads and writes the program's preferences in the Options section of one profile file, whose
 * path chooseSettingsFilePath picks from the program's directory and the user's configuration
 * directory. readPreferences walks OptionsKeys and types each key's text by the kind of its
 * default. writePreferencesAtClose turns the values back into text and replaces the section's keys
 * in a single write. The chosen module and the review window's size are separate keys written at
 * once, and their writers keep the module after the size and both after the preference keys.
 */
#include "programsettings.h"

#include "messagetable.h"
#include "profilefile.h"
#include "programinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace
{

QString keyName(const PreferenceKey &key)
{
    return QString::fromLatin1(key.name);
}

bool makeDirectoryFor(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

// The key's value as read: a missing or non-integer value is the default,
// an index outside its list -1.
PreferenceValue readValue(const ProfileFile &file, const PreferenceKey &key)
{
    // The default's type decides how the key is read: a QString default reads text, a bool default
    // reads an integer where any non-zero value is true, and an int default reads an index checked
    // against the key's list.
    const PreferenceValue fallback = preferenceDefault(key);
    if (const QString *text = std::get_if<QString>(&fallback))
        return file.readString(OptionsSection, keyName(key), *text);
    const bool *flag = std::get_if<bool>(&fallback);
    const int number =
        file.readInteger(OptionsSection, keyName(key), flag ? int(*flag) : std::get<int>(fallback));
    if (flag)
        return number != 0;
    // LanguageList marks a list whose size is known only at run time; for example, with a list of
    // 4 items a stored 7 reads as -1 and a stored 2 as 2.
    const int size = key.listSize == LanguageList ? languageCount() : key.listSize;
    return number >= 0 && number < size ? number : -1;
}

// As ProfileFile writes booleans and integers.
QString valueText(const PreferenceValue &value)
{
    if (const bool *flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("1") : QStringLiteral("0");
    if (const int *number = std::get_if<int>(&value))
        return QString::number(*number);
    return std::get<QString>(value);
}

} // namespace

QString chooseSettingsFilePath(const QString &programDir, const QString &userConfigDir)
{
    const QString beside = QDir(programDir).filePath(ProgramInfo::SettingsFileName);
    // For example, /usr/bin always takes the user's directory. /opt/app takes config.ini beside
    // the program when that file already exists, even in a directory that cannot be written, or
    // when the directory can be written.
    const bool installed = QDir::cleanPath(programDir).startsWith(QLatin1String("/usr/"));
    if (!installed && (QFileInfo::exists(beside) || QFileInfo(programDir).isWritable()))
        return beside;
    return QDir(userConfigDir).filePath(ProgramInfo::SettingsFileName);
}

QString settingsFilePath()
{
    return chooseSettingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

ProgramPreferences readPreferences(const QString &path)
{
    const ProfileFile file(path);
    ProgramPreferences preferences;
    for (const PreferenceKey &key : OptionsKeys)
        setPreferenceValue(key, preferences, readValue(file, key));
    return preferences;
}

bool writePreferencesAtClose(const QString &path, const ProgramPreferences &preferences,
                             QString *failedKey, QString *reason, int *reasonCode)
{
    const ProfileFile file(path);
    makeDirectoryFor(path); // a failure shows as the write's own reason
    QVector<ProfileFile::KeyValue> values;
    // Only keys flagged writtenAtClose are collected; FileName is not among them and is stored by
    // writeFileName instead.
    for (const PreferenceKey &key : OptionsKeys)
        if (key.writtenAtClose)
            values.append({keyName(key), valueText(preferenceValue(key, preferences))});
    // The program's own keys (the review window's size, the chosen module),
    // written at once into a file that may have lacked the keys above, stay
    // after them.
    for (const QString &key : {ReviewWindowSizeKey, ChosenModuleKey}) {
        const QString value = file.readString(OptionsSection, key);
        // An own key whose text is empty is left out of the write.
        if (!value.isEmpty())
            values.append({key, value, true});
    }
    // One replacement: a failure leaves the file as it was.
    if (file.writeStrings(OptionsSection, values))
        return true;
    // The first collected key is named as the failed one, since the single write stores either all
    // keys or none.
    if (failedKey)
        *failedKey = values.isEmpty() ? QString() : values.front().key;
    if (reason)
        *reason = file.errorString();
    if (reasonCode)
        *reasonCode = file.errorCode();
    return false;
}

bool writeFileName(const QString &path, const QString &fileName)
{
    makeDirectoryFor(path);
    const PreferenceField<RecordingPreferences> field =
        &PreferenceAccess::member<&RecordingPreferences::FileName>;
    // The key's name is taken from the FileName row rather than spelled here, matching the row by
    // its member accessor.
    const auto row = std::find_if(RecordingPreferenceRows.begin(), RecordingPreferenceRows.end(),
                                  [&](const auto &r) { return r.field == field; });
    return ProfileFile(path).writeString(OptionsSection, QString::fromLatin1(row->name), fileName);
}

QString readChosenModule(const QString &path)
{
    return ProfileFile(path).readString(OptionsSection, ChosenModuleKey, QString());
}

bool writeChosenModule(const QString &path, const QString &module)
{
    makeDirectoryFor(path);
    return ProfileFile(path).writeStringLast(OptionsSection, ChosenModuleKey, module);
}

QSize readReviewWindowSize(const QString &path)
{
    const QStringList parts =
        ProfileFile(path).readString(OptionsSection, ReviewWindowSizeKey, QString()).split(u'x');
    bool w = false, h = false;
    // QStringList::value gives an empty string for a missing part, which toInt rejects. For
    // example, 1000x700 gives 1000 by 700, while 150x700 (too narrow), 1000 and 1000x700x3 each
    // give an invalid size.
    const QSize size(parts.value(0).toInt(&w), parts.value(1).toInt(&h));
    if (parts.size() != 2 || !w || !h || size.width() < 200 || size.height() < 150 ||
        size.width() > 20000 || size.height() > 20000)
        return QSize();
    return size;
}

bool writeReviewWindowSize(const QString &path, const QSize &size)
{
    makeDirectoryFor(path);
    // Before the chosen module, which stays last.
    ProfileFile file(path);
    // The chosen module is read before the size is written last, then it is written last again, so
    // the section ends with the size followed by the module; without a chosen module only the size
    // is written.
    const QString chosen = file.readString(OptionsSection, ChosenModuleKey);
    if (!file.writeStringLast(OptionsSection, ReviewWindowSizeKey,
                              QStringLiteral("%1x%2").arg(size.width()).arg(size.height())))
        return false;
    return chosen.isEmpty() || file.writeStringLast(OptionsSection, ChosenModuleKey, chosen);
}

QString unableToWriteText(const QString &path)
{
    // The path is shown with the platform's own separators.
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
}
