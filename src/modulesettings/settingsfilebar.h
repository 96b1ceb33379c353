#pragma once

#include "reportedsettings.h"

#include <QWidget>

#include <memory>

namespace Ui
{
class SettingsFileBar;
}
class ModuleSession;

// The two buttons beside the settings pages' tabs: save what the module
// reported to a settings file, and read such a file for both pages
// (loaded()), where it waits for the pages' Save as a typed change would.
// GUI thread only.
class SettingsFileBar : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsFileBar(const ModuleSession &session, QWidget *parent = nullptr);
    ~SettingsFileBar() override;

    // Handlers of the two buttons.
    void saveSettingsFile();
    void loadSettingsFile();

signals:
    // What was done, for the main window's status line.
    void statusMessage(const QString &text);
    // A settings file was read and checked: both pages show it.
    void loaded(const ModuleSettings &settings);

private:
    void refuse(const QString &text);
    void enableSave();

    std::unique_ptr<Ui::SettingsFileBar> ui;
    const ModuleSession &m_session;
    const ReportedSettings m_reported;
};
