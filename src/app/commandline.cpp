/*
 * Parses and checks the program's command line, then runs every mode that needs no window under a
 * bare QCoreApplication. `runWithoutWindow` builds a CommandLine, whose constructor registers each
 * option with the parser. `parse` first drops the options Qt's GUI application would take, then
 * checks, in order, unknown options, positional arguments, review misuse, review combined with a
 * headless mode, and the simulation options. Help and version are acted on before any parse
 * problem is reported. Translation export, review statistics and the headless modes each give an
 * exit status, while an empty result lets the program go on to its windows.
 */
#include "commandline.h"

#include "backendfactory.h"
#include "displaystate.h"
#include "languagefiles.h"
#include "modulelock.h"
#include "programinfo.h"
#include "programsettings.h"
#include "recordingsession.h"
#include "reviewstatsreport.h"
#include "simulatedbackend.h"

#include <QCoreApplication>

#include <cstdio>

namespace
{

// What the recording page would record, from the settings file.
RecordingChoices storedRecording(const QString &settingsPath)
{
    // The whole preferences file is read so that a headless recording uses the same file name,
    // columns, speed and decimal places as the recording page.
    const ProgramPreferences preferences = readPreferences(settingsPath);
    const RecordingPreferences &recording = preferences.recording;
    return {recording.FileName, recording.columns, recording.DataAcquistionSpeed,
            decimalPlacesOf(preferences.general.DecimalPoint)};
}

// The options QGuiApplication and QApplication take out of argv, with one
// or two dashes: those that take a value, and flags.
const QStringList QtValueOptions{
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("title"),
    QStringLiteral("qwindowicon"),     QStringLiteral("icon"),
    QStringLiteral("display"),         QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("session"),
    QStringLiteral("qmljsdebugger")};
// A flag is dropped only when written without a value: "-reverse" is removed, but "-reverse=1" is
// kept, so the parser refuses it as unknown.
const QStringList QtFlagOptions{QStringLiteral("reverse"),     QStringLiteral("nograb"),
                                QStringLiteral("dograb"),      QStringLiteral("sync"),
                                QStringLiteral("widgetcount"), QStringLiteral("testability")};

// The message and a pointer to --help go to standard error, and the result is InvalidCommandLine,
// the status used for every refused command line.
int refuse(const QString &message)
{
    std::fprintf(stderr, "klv57-pc: %s\nklv57-pc --help lists the options.\n",
                 qUtf8Printable(message));
    return InvalidCommandLine;
}

// The window-less modes have no tooltip: a lock that cannot be used is said
// on standard error (English, as --help is).
void reportLockProblem(const LockProblem &problem)
{
    QString why;
    switch (problem.kind) {
    case LockProblem::Kind::Directory:
        why = QStringLiteral("the lock directory %1 cannot be used: %2")
                  .arg(problem.path, qt_error_string(problem.error));
        break;
    case LockProblem::Kind::Open:
        why = QStringLiteral("the lock file %1 does not open: %2")
                  .arg(problem.path, qt_error_string(problem.error));
        break;
    case LockProblem::Kind::SymbolicLink:
        why = QStringLiteral("the lock file %1 is a symbolic link and was not used")
                  .arg(problem.path);
        break;
    case LockProblem::Kind::NotRegularFile:
        why = QStringLiteral("the lock file %1 is not a regular file and was not used")
                  .arg(problem.path);
        break;
    case LockProblem::Kind::SeveralLinks:
        why = QStringLiteral("the lock file %1 has more than one link and was not used")
                  .arg(problem.path);
        break;
    }
    // Only a report: the caller goes on and uses the module without the lock.
    std::fprintf(stderr,
                 "klv57-pc: %s; the module is used without a lock, so another program may use "
                 "it at the same time\n",
                 qUtf8Printable(why));
}

} // namespace

// QCommandLineParser lists options in --help in the order they are added, so the order of these
// calls is the order users see; the description also carries the exit-status help.
CommandLine::CommandLine()
{
    parser.setApplicationDescription(
        QStringLiteral("Configures and reads out the KLV57 measuring module.\n\n") +
        HeadlessOptions::exitStatusHelp());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(simulate);
    parser.addOption(stall);
    parser.addOption(modules);
    parser.addOption(pulses);
    parser.addOption(exportTranslation);
    headless.addTo(parser);
    review.addTo(parser);
}

// Example: ["klv57-pc", "-platform", "offscreen", "--list"] gives ["klv57-pc", "--list"], since
// "-platform" has no attached value and so the loop also skips "offscreen"; "--style=fusion" is
// dropped as one argument. Element 0, the program name, is always kept, and everything from "--"
// on is kept as is.
QStringList CommandLine::withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) { // the rest are no options
            kept << arguments.mid(i);
            break;
        }
        if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
            kept << argument;
            continue;
        }
        // One or two leading dashes are stripped; a lone "-" leaves an empty name, which neither
        // list holds, so it is kept.
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool valueAttached = equals >= 0;
        if (valueAttached)
            name.truncate(equals);
        if (QtFlagOptions.contains(name) && !valueAttached)
            continue;
        if (QtValueOptions.contains(name)) {
            if (!valueAttached)
                ++i; // its value; a missing one is Qt's to complain of
            continue;
        }
        kept << argument;
    }
    return kept;
}

// Returns the first problem found, so an unknown option is reported before a stray argument or a
// missing --simulate.
QString CommandLine::parse(const QStringList &arguments)
{
    if (!parser.parse(withoutQtOptions(arguments)))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
    if (const std::optional<QString> misuse = review.misuse(parser))
        return *misuse;
    if (review.isSet(parser) && headless.anySet(parser))
        return QStringLiteral("--review does not go with --list, --record or --publish");
    return dependencyProblem();
}

// Without --simulate, any simulate-only option is refused and named by its first name. With it,
// the values are checked. The defaults "0" and "1" apply when an option is absent, so they pass.
// "--simulate-write-stall -5" is refused as negative, and "abc" as not a number, because toInt
// leaves `valid` false.
QString CommandLine::dependencyProblem() const
{
    if (!parser.isSet(simulate)) {
        for (const QCommandLineOption *option : {&stall, &modules, &pulses})
            if (parser.isSet(*option))
                return QStringLiteral("--%1 goes with --simulate").arg(option->names().first());
        return {};
    }
    bool valid = false;
    const int stallMs = parser.value(stall).toInt(&valid);
    if (!valid || stallMs < 0)
        return QStringLiteral("--simulate-write-stall takes a whole number of milliseconds");
    const int count = parser.value(modules).toInt(&valid);
    if (!valid || count < 1 || count > SimulatedBackend::MaxModules)
        return QStringLiteral("--simulate-modules takes a whole number from 1 to %1")
            .arg(SimulatedBackend::MaxModules);
    if (parser.isSet(pulses) && !LoadPulses::parse(parser.value(pulses)))
        return QStringLiteral("--simulate-pulses takes SENSOR:PEAK:WIDTH:PERIOD[:NOISE], the "
                              "sensor 1 to 4, the width above 0 and below the period");
    return {};
}

// The values are converted without checks; `dependencyProblem` has already refused any that would
// not convert or are out of range.
BackendOptions CommandLine::backendOptions() const
{
    BackendOptions options;
    options.simulate = parser.isSet(simulate);
    if (options.simulate) {
        options.simulatedWriteStallMs = parser.value(stall).toInt();
        options.simulatedModules = parser.value(modules).toInt();
        if (parser.isSet(pulses))
            options.simulatedPulses = LoadPulses::parse(parser.value(pulses));
    }
    return options;
}

// The QCoreApplication lives only inside this function, so it is gone before the windows'
// application is created.
std::optional<int> runWithoutWindow(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(ProgramInfo::ProductName);
    QCoreApplication::setApplicationVersion(ProgramInfo::VersionText);
    CommandLine commandLine;
    const QString problem = commandLine.parse(QCoreApplication::arguments());
    // --help and --version win over any other fault, as they always did.
    if (commandLine.parser.isSet(QStringLiteral("help")))
        commandLine.parser.showHelp();
    if (commandLine.parser.isSet(QStringLiteral("version")))
        commandLine.parser.showVersion();
    if (!problem.isEmpty())
        return refuse(problem);
    if (commandLine.parser.isSet(commandLine.exportTranslation)) {
        QString error;
        const QString path = commandLine.parser.value(commandLine.exportTranslation);
        if (exportTranslationFile(path, &error))
            return 0;
        std::fprintf(stderr, "klv57-pc: cannot write %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(error));
        return 1;
    }
    const QCommandLineParser &p = commandLine.parser;
    // The statistics report needs neither a device nor the module lock, so it runs before either
    // is touched.
    if (commandLine.review.isSet(p) && p.isSet(commandLine.review.stats))
        return ReviewStatsReport::run(p.value(commandLine.review.review),
                                      p.value(commandLine.review.from),
                                      p.value(commandLine.review.to), stdout, stderr);
    // A picture needs no display: the window's application starts without one.
    if (commandLine.review.isSet(p) && p.isSet(commandLine.review.exportTo) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!commandLine.headless.anySet(commandLine.parser))
        return std::nullopt;

    // The reporter is set before the backend is made, so lock problems in a headless run reach
    // standard error.
    ModuleLock::setProblemReporter(reportLockProblem);
    std::unique_ptr<HidBackend> backend = makeHidBackend(commandLine.backendOptions());
    return runHeadlessMode(commandLine.parser, commandLine.headless, *backend,
                           storedRecording(settingsFilePath()));
}
