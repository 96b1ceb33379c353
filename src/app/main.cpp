// The program entry: creates the module session, the windows in their
// fixed order and the connections between them, runs the event loop, and
// shuts down in reverse order.
#include "application.h"
#include "backendfactory.h"
#include "benchscene.h"
#include "commandline.h"
#include "dialogs.h"
#include "fonts.h"
#include "languagefiles.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "programinfo.h"
#include "programsettings.h"
#include "programwindows.h"
#include "reviewcommand.h"
#include "reviewwindow.h"
#include "terminationsignals.h"

#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>

int main(int argc, char *argv[])
{
    // 1. The command line, read and checked before any GUI object exists;
    //    --help, --version, a refused option and the window-less modes end
    //    there. Then the application.
    if (const std::optional<int> status = runWithoutWindow(argc, argv))
        return *status;
    Application app(argc, argv);
    Application::setApplicationName(ProgramInfo::ProductName);
    Application::setApplicationVersion(ProgramInfo::VersionText);
    Application::setDesktopFileName(QStringLiteral(KLV_APP_ID));
    Application::setQuitOnLastWindowClosed(false); // the main window's close ends the program
    registerWindowsFonts();

    // Read and checked already, before the application existed.
    CommandLine commandLine;
    if (!commandLine.parse(QCoreApplication::arguments()).isEmpty())
        return InvalidCommandLine;
    const BackendOptions backendOptions = commandLine.backendOptions();

    int status = 0;
    // 2. Languages from translation files, before any window reads the store.
    const QVector<LanguageFileRefusal> skippedLanguages =
        installLanguageFiles(languageFileDirectories());

    // --review FILE: the review window alone (or its picture), in the
    // program's language; no module, no main window.
    if (commandLine.review.isSet(commandLine.parser)) {
        const int language = readPreferences(settingsFilePath()).general.Language + 1;
        if (language >= 1 && language <= languageCount())
            SetActiveLanguage(language);
        const QString settings = settingsFilePath();
        return ReviewCommand::run(
            commandLine.parser, commandLine.review, [settings](ReviewWindow *window) {
                const QSize kept = readReviewWindowSize(settings);
                if (kept.isValid())
                    window->resize(kept);
                QObject::connect(window, &ReviewWindow::closing, [settings](const QSize &size) {
                    writeReviewWindowSize(settings, size);
                });
            });
    }

    try {
        // 3. The module session. Its link posts the first device change,
        //    handled once the event loop runs, after every window exists.
        std::unique_ptr<HidBackend> backend = makeHidBackend(backendOptions);
        //    --device before the remembered choice: the window takes it as
        //    given. The session stops polling and its read threads when the
        //    event loop ends, before the windows are torn down.
        std::unique_ptr<ModuleSession> session = makeModuleSession(
            *backend, {commandLine.parser.value(commandLine.headless.device), true});

        // 4. The five windows, in their order, wired to each other.
        ProgramWindows windows(*session, settingsFilePath());

        // 5. Shutdown, logout and Ctrl+C end the program within two seconds
        //    whatever is open: config.ini written and the recording file
        //    closed, failures on standard error, no box anybody must answer;
        //    exit status 1 when config.ini could not be written. A close
        //    request from the window keeps its box and stays open instead.
        TerminationSignals terminationSignals;
        QObject::connect(&terminationSignals, &TerminationSignals::received, [&] {
            // Armed before saving: a huge config.ini or a stalled disk is
            // inside the two seconds too, and ending by it means not saved.
            TerminationSignals::endProcessWithin(std::chrono::seconds(2), 1);
            const int code = windows.form1.saveForSignal() ? 0 : 1;
            TerminationSignals::settleEndStatus(code);
            QCoreApplication::exit(code); // not quit(): that asks the windows, which may refuse
        });

        // 6. Run; each damaged translation file is told once, in the
        //    chosen language.
        windows.form1.show();
        applyBenchScene(windows);
        QTimer::singleShot(0, &windows.form1, [&] {
            for (const LanguageFileRefusal &skipped : skippedLanguages)
                Dialogs::show(&windows.form1, {QMessageBox::Warning, GetTextOrDefault(Msg::IDS_68),
                                               languageFileRefusalText(skipped), QMessageBox::Ok});
        });
        status = Application::exec();
    } catch (const std::exception &e) {
        Application::showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Application::showError(QString());
    }
    return status;
}
