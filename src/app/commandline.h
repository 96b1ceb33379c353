#pragma once

#include "backendfactory.h"
#include "headlessmodes.h"
#include "reviewoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

// The program's options, those of the window and of the window-less modes;
// --help lists them all. A new option is a member here, added to the parser
// in the constructor; one that only makes sense with another says so in
// `dependencyProblem()`. Everything is checked in `runWithoutWindow()`,
// before any GUI object exists, so a bad command line ends with exit
// status 2 whether or not a display is there.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption simulate{
        QStringLiteral("simulate"),
        QStringLiteral("Run against a simulated module instead of USB devices.")};
    QCommandLineOption stall{QStringLiteral("simulate-write-stall"),
                             QStringLiteral("With --simulate: every write to the module takes <ms> "
                                            "milliseconds, as on a stalled USB endpoint."),
                             QStringLiteral("ms"), QStringLiteral("0")};
    QCommandLineOption modules{QStringLiteral("simulate-modules"),
                               QStringLiteral("With --simulate: <n> simulated modules (1 to 8), "
                                              "each with an identification and loads of its own."),
                               QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption pulses{
        QStringLiteral("simulate-pulses"),
        QStringLiteral("With --simulate: a repeating load pulse on one cell in place of its "
                       "moving load, SENSOR:PEAK:WIDTH:PERIOD[:NOISE] (sensor 1-4, newtons, "
                       "seconds; ramps of a quarter of the width), e.g. 1:600:1.5:4:2."),
        QStringLiteral("pulse")};
    QCommandLineOption exportTranslation{
        QStringLiteral("export-translation"),
        QStringLiteral("Write the built-in texts, Polish and English, to <file> as a starting "
                       "point for a translation file, and end."),
        QStringLiteral("file")};
    HeadlessOptions headless;
    ReviewOptions review;

    CommandLine();
    // Parses `arguments` (argv as given; Qt's own window options are left
    // out first). The refusal's text, without the program name, when an
    // option is unknown, lacks its value, is out of range or needs another
    // that is not given; empty when the command line is sound.
    QString parse(const QStringList &arguments);
    // The devices to run against; after a successful parse().
    BackendOptions backendOptions() const;

    // argv without the options the window's QApplication takes for itself
    // (-platform NAME, -style NAME, -reverse ...).
    static QStringList withoutQtOptions(const QStringList &arguments);

private:
    QString dependencyProblem() const;
};

// Reads the command line, then runs --help, --version,
// --export-translation, the window-less modes (--list, --record,
// --publish) and --review --stats here with a QCoreApplication only,
// before any GUI object exists, so they work without a display. Gives their
// exit status, 2 for a command line refused with its message on standard
// error; nothing when the
// program goes on to its windows.
std::optional<int> runWithoutWindow(int argc, char *argv[]);
