/*
 * Declares the window-less modes' options and dispatches among them. runHeadlessMode() checks
 * which options go together, lists the devices for --list, and otherwise parses the recording
 * options and then records or publishes. Every refused combination goes through invalidOptions(),
 * which writes one line to standard error and gives InvalidCommandLine (2).
 * recordOptionsProblemText() supplies the wording for a refused recording option.
 */
#include "headlessmodes.h"

#include "devicelisting.h"
#include "endguard.h"
#include "publishingrun.h"
#include "recordingrun.h"
#include "recordoptions.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace
{

// Keeps an option that was not given (nullopt) apart from one given with an empty value, which
// parser.value() alone cannot do.
std::optional<QString> valueIfSet(const QCommandLineParser &parser,
                                  const QCommandLineOption &option)
{
    return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
}

int invalidOptions(const QString &message)
{
    QTextStream(stderr) << "klv57-pc: " << message << Qt::endl;
    return InvalidCommandLine;
}

} // namespace

// Each option built with a third argument takes a value, shown by that name in --help; list has
// none and is a plain switch. The help texts of --rate, --columns and --publish fill in the rate
// items, the column names and the password variable here, at construction.
HeadlessOptions::HeadlessOptions()
    : list(QStringLiteral("list"),
           QStringLiteral("Without a window: list the HID devices with their node, product, "
                          "whether each is the KLV57 module and whether it opens for reading and "
                          "writing; for a module that does not open, its node's permissions and "
                          "the udev rule that grants access.")),
      record(
          QStringLiteral("record"),
          QStringLiteral("Without a window: record the live values to <file> in the recording "
                         "page's format (columns, rate and decimal places from config.ini unless "
                         "given), until --duration ends or SIGINT/SIGTERM/SIGHUP; progress on "
                         "standard error. Recording goes on after the module is unplugged and "
                         "plugged in again."),
          QStringLiteral("file")),
      rate(QStringLiteral("rate"),
           QStringLiteral("With --record or --publish: the recording rate, by number or text "
                          "(e.g. 10/s): %1. Default: the recording page's, from config.ini.")
               .arg(rateItemList()),
           QStringLiteral("item")),
      columns(QStringLiteral("columns"),
              QStringLiteral("With --record or --publish: the columns, comma-separated, of %1 (the "
                             "file keeps their fixed order). Default: the recording page's, from "
                             "config.ini.")
                  .arg(columnNameList()),
              QStringLiteral("list")),
      duration(QStringLiteral("duration"),
               QStringLiteral("With --record or --publish: stop after this many seconds (a number "
                              "above 0); without it, recording goes on until a signal."),
               QStringLiteral("seconds")),
      publish(QStringLiteral("publish"),
              QStringLiteral("Without a window: publish every record as a JSON message to the "
                             "MQTT broker at <url>, mqtt://[user@]host[:port]/PREFIX (mqtts:// for "
                             "TLS), on PREFIX/values (QoS 1), with a retained PREFIX/status. Takes "
                             "--rate, --columns and --duration, and --record for a file with the "
                             "same records. While the broker is "
                             "away the records wait in a queue on disk ($XDG_STATE_HOME or "
                             "~/.local/state/KLV57/queue), kept for the next run with the same "
                             "prefix. A password comes from --password-file or %1.")
                  .arg(PasswordVariable),
              QStringLiteral("url")),
      queueLimit(QStringLiteral("queue-limit"),
                 QStringLiteral("With --publish: the queue's largest size on disk in bytes, k, M "
                                "or G (default 100M); past it the oldest records are dropped."),
                 QStringLiteral("size")),
      passwordFile(QStringLiteral("password-file"),
                   QStringLiteral("With --publish: the broker's password is the first line of "
                                  "<file>."),
                   QStringLiteral("file")),
      caFile(QStringLiteral("cafile"),
             QStringLiteral("With an mqtts:// URL: trust the certificates in <file> (PEM) instead "
                            "of the system's store."),
             QStringLiteral("file")),
      device(QStringLiteral("device"),
             QStringLiteral("With several modules plugged in: drive (or with --list, list) the "
                            "one at this node (/dev/hidraw3), with this USB serial number, or "
                            "answering with this identification. Without it the program takes "
                            "the first module no other program holds; the window remembers the "
                            "module chosen in it."),
             QStringLiteral("node|serial|name"))
{
}

void HeadlessOptions::addTo(QCommandLineParser &parser) const
{
    // --device is added with the rest; the test runs' options follow.
    parser.addOptions(
        {list, record, rate, columns, duration, publish, queueLimit, passwordFile, caFile, device});
    parser.addOptions(runs.all());
}

bool HeadlessOptions::anySet(const QCommandLineParser &parser) const
{
    // --device is left out: it also serves the window, so given alone it does not make the run
    // window-less.
    for (const QCommandLineOption *option : {&list, &record, &rate, &columns, &duration, &publish,
                                             &queueLimit, &passwordFile, &caFile})
        if (parser.isSet(*option))
            return true;
    return runs.anySet(parser);
}

QString HeadlessOptions::exitStatusHelp()
{
    return QStringLiteral("--list exits with 0 when a usable module is present, 1 when there is\n"
                          "none, 2 when one is present but does not open, 3 when another\n"
                          "program uses it.\n"
                          "--record exits with 0 after the duration or a termination signal, 1\n"
                          "when the file cannot be opened or written, 3 when another program\n"
                          "uses the module.\n"
                          "--publish exits as --record does, and with 3 when the broker refuses\n"
                          "the credentials, its host does not resolve, its TLS certificate is not\n"
                          "trusted or the queue cannot be used.\n"
                          "All exit with 2 on an invalid command line.");
}

int runHeadlessMode(const QCommandLineParser &parser, const HeadlessOptions &options,
                    HidBackend &backend, const RecordingChoices &stored)
{
    // This pairing is refused before any other check.
    if (parser.isSet(options.list) &&
        (parser.isSet(options.record) || parser.isSet(options.publish)))
        return invalidOptions(QStringLiteral("--list goes alone, without --record or --publish"));

    // With --list, any of these skips the listing: the run falls through and, lacking --record and
    // --publish, is refused below as recording options without --record.
    const bool recordingOptionGiven = parser.isSet(options.rate) || parser.isSet(options.columns) ||
                                      parser.isSet(options.duration);
    if (parser.isSet(options.list) && !recordingOptionGiven) {
        QTextStream out(stdout);
        bool abandoned = false;
        // parser.value() gives an empty string when --device is absent.
        const int status = int(listDevices(backend, out, parser.value(options.device), &abandoned));
        if (abandoned) { // a module's stalled write keeps its handle: not closed under it
            // Flushed here because endNow() flushes only the C streams, not this QTextStream's own
            // buffer.
            out.flush();
            EndGuard::setStatus(status);
            EndGuard::endNow();
        }
        return status;
    }
    const bool publishing = parser.isSet(options.publish);
    // Broker options without --publish are refused before the recording options are parsed, so
    // this message comes before any recording-option problem.
    if (!publishing && (parser.isSet(options.queueLimit) || parser.isSet(options.passwordFile) ||
                        parser.isSet(options.caFile)))
        return invalidOptions(
            QStringLiteral("--queue-limit, --password-file and --cafile go with --publish"));
    // Neither --record nor --publish is set here, so whatever else was given has nothing to go
    // with.
    if (!parser.isSet(options.record) && !publishing)
        return invalidOptions(QStringLiteral("--rate, --columns and --duration go with --record"));
    // The last field tells parseRecordOptions that --record is absent, in which case
    // parser.value() gives an empty file name; `stored` supplies what the command line leaves out.
    ParsedRecordOptions parsed =
        parseRecordOptions({parser.value(options.record), valueIfSet(parser, options.rate),
                            valueIfSet(parser, options.columns),
                            valueIfSet(parser, options.duration), !parser.isSet(options.record)},
                           stored);
    if (parsed.problem)
        return invalidOptions(recordOptionsProblemText(parsed.problem));
    // The device goes into the options after parsing, whichever of the two modes runs.
    parsed.options.device = parser.value(options.device);
    QString runsProblem;
    // A problem is reported by runsProblem being non-empty, not by the returned value.
    parsed.options.runs = options.runs.parse(parser, &runsProblem);
    if (!runsProblem.isEmpty())
        return invalidOptions(runsProblem);
    // Test runs need --record: with --publish alone they are refused.
    if (parsed.options.runs && !parser.isSet(options.record))
        return invalidOptions(QStringLiteral("--trigger goes with --record"));
    QTextStream messages(stderr);
    // Decides how HeadlessRun draws progress: rewritten in place on a terminal, one line per
    // update otherwise.
    const bool onTerminal = ::isatty(STDERR_FILENO) != 0;
    // Without --publish the exit status is the recording's own, converted to int.
    if (!publishing)
        return int(recordUntilStopped(backend, parsed.options, messages, onTerminal));
    // The broker options are parsed only after the recording options passed, and they take the
    // process environment for the password variable.
    const ParsedPublishOptions publish = parsePublishOptions(
        {parser.value(options.publish), valueIfSet(parser, options.queueLimit),
         valueIfSet(parser, options.passwordFile), valueIfSet(parser, options.caFile)},
        QProcessEnvironment::systemEnvironment());
    if (!publish.error.isEmpty())
        return invalidOptions(publish.error);
    return publishUntilStopped(backend, parsed.options, publish.options, messages, onTerminal);
}

QString recordOptionsProblemText(const RecordOptionsProblem &problem)
{
    using Code = RecordOptionsProblem::Code;
    // Every Code returns from inside the switch; the return after it covers a value outside the
    // enumerators.
    switch (problem.code) {
    case Code::None:
        return {};
    case Code::NoFileName:
        return QStringLiteral("--record needs a file name");
    case Code::UnknownRate:
        return QStringLiteral("--rate: \"%1\" is no rate item; one of %2")
            .arg(problem.given, rateItemList());
    case Code::EmptyColumnName:
        return QStringLiteral("--columns: an empty column name in \"%1\"; the columns are %2")
            .arg(problem.given, columnNameList());
    case Code::UnknownColumn:
        return QStringLiteral("--columns: no column \"%1\"; the columns are %2")
            .arg(problem.given, columnNameList());
    case Code::NoColumn:
        return QStringLiteral("no column to record; --columns takes %1").arg(columnNameList());
    case Code::BadDuration:
        // The message names MaxRecordSeconds as the upper bound.
        return QStringLiteral("--duration: \"%1\" is no number of seconds above 0 and up to %2")
            .arg(problem.given, QString::number(MaxRecordSeconds));
    }
    return {};
}
