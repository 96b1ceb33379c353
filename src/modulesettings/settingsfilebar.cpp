/*
 * Holds the save and load buttons of the settings pages. Save takes ReportedSettings::all() and
 * writes ModuleSettingsFile::write() through WholeFile::replace(), then reports the file name on
 * the status line. Its button is enabled only while all() has a value, and reportedSettingsChanged
 * keeps that state current. Load reads at most MaxFileSize bytes and parses them with the
 * display's decimal places. When the module is identified, it also checks the file's variant; only
 * then does it emit loaded(). Each refusal goes through refuse(), and problemText() turns a
 * ModuleSettingsFile::Problem into the message table's text.
 */
#include "settingsfilebar.h"

#include "ui_settingsfilebar.h"

#include "dialogs.h"
#include "filefilters.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "modulesettingsfile.h"
#include "reasontext.h"
#include "wholefile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace
{

// A settings file is a few kilobytes; anything much larger is not one.
constexpr qint64 MaxFileSize = 256 * 1024;

QString caption()
{
    return GetTextOrDefault(Msg::KLV_SettingsFileCaption);
}

QString problemText(const ModuleSettingsFile::Problem &problem)
{
    using Code = ModuleSettingsFile::Problem::Code;
    const char *id = nullptr;
    // Code::None returns an empty text at once, so no null id reaches the lookup below.
    switch (problem.code) {
    case Code::None:
        return {};
    case Code::NotSettingsFile:
        id = Msg::KLV_FileNotSettings;
        break;
    case Code::NewerFormat:
        id = Msg::KLV_FileNewerFormat;
        break;
    case Code::BadLine:
        id = Msg::KLV_FileBadLine;
        break;
    case Code::FieldTwice:
        id = Msg::KLV_FileFieldTwice;
        break;
    case Code::FieldMissing:
        id = Msg::KLV_FileFieldMissing;
        break;
    case Code::RecordUnreadable:
        id = Msg::KLV_FileRecordUnreadable;
        break;
    case Code::FieldDisagrees:
        id = Msg::KLV_FileFieldDisagrees;
        break;
    case Code::UnknownField:
        id = Msg::KLV_FileUnknownField;
        break;
    case Code::NotANumber:
        id = Msg::KLV_FileNotANumber;
        break;
    case Code::NotAWholeNumber:
        id = Msg::KLV_FileNotAWholeNumber;
        break;
    case Code::OutsideRange:
        id = Msg::KLV_FileOutsideRange;
        break;
    case Code::NoneOf:
        id = Msg::KLV_FileNoneOf;
        break;
    case Code::FromVoltageModule:
        id = Msg::KLV_FileFromVoltageModule;
        break;
    case Code::FromCurrentModule:
        id = Msg::KLV_FileFromCurrentModule;
        break;
    }
    // All values in one go: a value holding "%1" stays as it is.
    const QString format = GetTextOrDefault(QString::fromLatin1(id));
    const QStringList &v = problem.values;
    QString text;
    // Only the first four values fill the format; any beyond them are left out by the default
    // case.
    switch (v.size()) {
    case 0:
        text = format;
        break;
    case 1:
        text = format.arg(v[0]);
        break;
    case 2:
        text = format.arg(v[0], v[1]);
        break;
    case 3:
        text = format.arg(v[0], v[1], v[2]);
        break;
    default:
        text = format.arg(v[0], v[1], v[2], v[3]);
        break;
    }
    // A problem that marks damage is wrapped in the damaged-file message, with the specific text
    // as its argument.
    return problem.isDamage() ? GetTextOrDefault(Msg::KLV_FileDamaged).arg(text) : text;
}

} // namespace

SettingsFileBar::SettingsFileBar(const ModuleSession &session, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::SettingsFileBar>()), m_session(session),
      m_reported(session)
{
    ui->setupUi(this);
    connect(ui->Btn_SaveSettingsFile, &QPushButton::clicked, this,
            &SettingsFileBar::saveSettingsFile);
    connect(ui->Btn_LoadSettingsFile, &QPushButton::clicked, this,
            &SettingsFileBar::loadSettingsFile);
    // What it saves is what the module reported since this connection.
    connect(&m_session, &ModuleSession::reportedSettingsChanged, this,
            &SettingsFileBar::enableSave);
    // Sets the button's first state, since the signal fires only when the reported settings
    // change.
    enableSave();
}

void SettingsFileBar::enableSave()
{
    ui->Btn_SaveSettingsFile->setEnabled(m_reported.all().has_value());
}

SettingsFileBar::~SettingsFileBar() = default;

void SettingsFileBar::refuse(const QString &text)
{
    Dialogs::show(this, {QMessageBox::Warning, caption(), text, QMessageBox::Ok});
}

void SettingsFileBar::saveSettingsFile()
{
    const std::optional<ModuleSettings> settings = m_reported.all();
    // The handler is public and may be called while the button is disabled, so the missing
    // settings are refused here too.
    if (!settings) {
        refuse(GetTextOrDefault(Msg::KLV_SettingsFileNothingToSave));
        return;
    }
    QString filter;
    const QString chosen = Dialogs::saveFileName(this, ModuleSettingsFile::Filter, &filter);
    if (chosen.isEmpty())
        return;
    // The dialog's selected filter goes to nameWithExtension() along with the name that was typed.
    const QString path = nameWithExtension(chosen, ModuleSettingsFile::Filter, filter);
    // All or nothing: an earlier file of that name stays whole on failure.
    QString reason;
    int reasonCode = 0;
    if (!WholeFile::replace(path,
                            ModuleSettingsFile::write(*settings, QDateTime::currentDateTime()),
                            &reason, &reasonCode)) {
        // The message takes the path as %1; the reason, built by reasonText() from the code and
        // the system's text, follows on its own line as %2.
        refuse((GetTextOrDefault(Msg::KLV_SettingsFileNotSaved) + QStringLiteral("\n%2"))
                   .arg(path, reasonText(reasonCode, reason)));
        return;
    }
    emit statusMessage(
        GetTextOrDefault(Msg::KLV_SettingsFileSaved).arg(QFileInfo(path).fileName()));
}

void SettingsFileBar::loadSettingsFile()
{
    const QString path = Dialogs::openFileName(this, ModuleSettingsFile::Filter);
    if (path.isEmpty())
        return;
    // Each load refusal names the path, gives the problem on its own line and adds that nothing
    // was changed.
    auto refused = [this, &path](const QString &problem) {
        refuse((GetTextOrDefault(Msg::KLV_SettingsFileNotLoaded) + QStringLiteral("\n%2\n") +
                GetTextOrDefault(Msg::KLV_SettingsFileNothingChanged))
                   .arg(path, problem));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refused(file.errorString());
        return;
    }
    // Whatever else the file holds, a settings file ends long before this.
    const ModuleSettingsFile::ReadResult read =
        ModuleSettingsFile::read(file.read(MaxFileSize), m_session.display().decimalPlaces);
    if (!read.settings) {
        refused(problemText(read.problem));
        return;
    }
    // Without an identified module there is nothing to compare, and the file is accepted without
    // the variant check.
    if (m_reported.identified()) {
        const ModuleSettingsFile::Problem problem = ModuleSettingsFile::variantProblem(
            read.settings->info, m_reported.info().AnalogOutVariant);
        if (problem) {
            refused(problemText(problem));
            return;
        }
    }
    // Emitted only after every check has passed, so a refused file leaves both pages as they were.
    emit loaded(*read.settings);
    emit statusMessage(
        GetTextOrDefault(Msg::KLV_SettingsFileLoaded).arg(QFileInfo(path).fileName()));
}
