/*
 * Parses the test-run options of the command line into run settings and a results path, and drives
 * a RunSession for the window-less modes over a HeadlessRecorder's module. RunCommandOptions holds
 * the nine options, rejects the dependent ones when --trigger is absent, and hands their raw texts
 * to parseRunArguments. HeadlessRuns takes the recorder's path, columns and decimals as the
 * session's output, feeds the session from the recorder's module, and stores each session failure
 * in m_error before emitting failed. Callers call start() before the event loop and finish() after
 * it; progressText and startText build the status lines from the session's state and settings.
 */
#include "headlessruns.h"

#include "headlessrecorder.h"
#include "recordline.h"
#include "runframe.h"
#include "sessionpresenter.h"
#include "valueformat.h"

#include <QCommandLineParser>

namespace
{

// An option absent from the command line gives nullopt, so parseRunArguments can apply its
// default; an option that was given yields its value even when that value is empty.
std::optional<QString> valueIfSet(const QCommandLineParser &parser,
                                  const QCommandLineOption &option)
{
    return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
}

} // namespace

RunCommandOptions::RunCommandOptions()
    : trigger(QStringLiteral("trigger"),
              QStringLiteral("With --record: test runs in place of a continuous recording. A run "
                             "starts on the first frame at or past LEVEL on CHANNEL (sum, "
                             "sensor1..sensor4), rising or falling, and goes to the file as a "
                             "block of its own with its pre- and post-trigger frames; a file name "
                             "with {run} or {start} gives each run a file of its own."),
              QStringLiteral("channel:rising|falling:level")),
      hysteresis(QStringLiteral("hysteresis"),
                 QStringLiteral("With --trigger: a run ends (and the trigger re-arms) only past "
                                "the level minus this (plus, falling). Default 0."),
                 QStringLiteral("value")),
      pre(QStringLiteral("pre"),
          QStringLiteral("With --trigger: seconds of frames before the start, 0 to 10. Default 1."),
          QStringLiteral("seconds")),
      post(QStringLiteral("post"),
           QStringLiteral("With --trigger: seconds of frames after the end, 0 to 10. Default 1."),
           QStringLiteral("seconds")),
      end(QStringLiteral("end"),
          QStringLiteral("With --trigger: how a run ends: level (back past the level and the "
                         "hysteresis), drop:PERCENT (that much below the run's peak) or "
                         "time:SECONDS. Default level."),
          QStringLiteral("how")),
      minLength(QStringLiteral("min-length"),
                QStringLiteral("With --trigger: a shorter run is dropped as a spike (seconds). "
                               "Default 0."),
                QStringLiteral("seconds")),
      maxLength(QStringLiteral("max-length"),
                QStringLiteral("With --trigger: a run ends at this length whatever else "
                               "(seconds, up to 3600). Default 60."),
                QStringLiteral("seconds")),
      limits(QStringLiteral("limits"),
             QStringLiteral("With --trigger: a run passes when its peak is within LOW:HIGH "
                            "(either may be left out)."),
             QStringLiteral("low:high")),
      results(QStringLiteral("results"),
              QStringLiteral("With --trigger: append one line per run to <file> (number, start, "
                             "duration, peak, time to peak, valley, mean, end value, verdict)."),
              QStringLiteral("file"))
{
}

// anySet goes through this list, so an option left out of it would pass without --trigger
// unnoticed.
QList<QCommandLineOption> RunCommandOptions::all() const
{
    return {trigger, hysteresis, pre, post, end, minLength, maxLength, limits, results};
}

bool RunCommandOptions::anySet(const QCommandLineParser &parser) const
{
    for (const QCommandLineOption &option : all())
        if (parser.isSet(option))
            return true;
    return false;
}

// problem must point to a string; it is written only when parsing fails. A nullopt with problem
// unchanged means no test runs were asked for.
std::optional<HeadlessRunOptions> RunCommandOptions::parse(const QCommandLineParser &parser,
                                                           QString *problem) const
{
    // Without --trigger the other run options are an error only when one of them was actually
    // given.
    if (!parser.isSet(trigger)) {
        if (anySet(parser))
            *problem = QStringLiteral("--hysteresis, --pre, --post, --end, --min-length, "
                                      "--max-length, --limits and --results go with --trigger");
        return std::nullopt;
    }
    const ParsedRunArguments parsed = parseRunArguments(
        {parser.value(trigger), valueIfSet(parser, hysteresis), valueIfSet(parser, pre),
         valueIfSet(parser, post), valueIfSet(parser, end), valueIfSet(parser, minLength),
         valueIfSet(parser, maxLength), valueIfSet(parser, limits)});
    if (!parsed.problem.isEmpty()) {
        *problem = parsed.problem;
        return std::nullopt;
    }
    // A --results value of only spaces is refused; an absent --results gives an empty path, which
    // means no results file.
    if (parser.isSet(results) && parser.value(results).trimmed().isEmpty()) {
        *problem = QStringLiteral("--results needs a file name");
        return std::nullopt;
    }
    return HeadlessRunOptions{parsed.settings, parser.value(results)};
}

// A path that RunWriter::isPattern accepts (by the help text, one holding {run} or {start}) gives
// one file per run; any other path takes the runs as blocks of the recording file.
HeadlessRuns::HeadlessRuns(const HeadlessRecorder &recorder, const HeadlessRunOptions &options,
                           QObject *parent)
    : QObject(parent), m_recorder(recorder), m_options(options)
{
    const RecordingChoices &choices = recorder.choices();
    m_session.setSettings(options.settings);
    m_session.setOutput({RunWriter::isPattern(choices.path) ? RunOutput::Target::FilePerRun
                                                            : RunOutput::Target::RecordingFile,
                         choices.path, choices.columns, choices.decimals});
    m_session.setResultsPath(options.resultsPath);
    feedRunsFrom(recorder.module(), m_session);
    // The error is stored before the signal goes out, so a receiver that reads errorString() while
    // handling failed already sees it.
    connect(&m_session, &RunSession::failed, this, [this](const QString &error) {
        m_error = error;
        emit failed(error);
    });
}

bool HeadlessRuns::start()
{
    // For one file per run the name the pattern gives run 0 at the current time, with ".probe"
    // added, is checked, so the pattern's directory is tested without using a real run's name.
    const RunOutput &output = m_session.output();
    // A pattern's directory must take files.
    const QString probe =
        output.target == RunOutput::Target::FilePerRun
            ? RunWriter::fileNameFor(output.path, 0, QDateTime::currentDateTime()) +
                  QStringLiteral(".probe")
            : output.path;
    m_error = HeadlessRecorder::appendProblem(probe);
    // The results file is checked only when the first check passed, so the first problem found is
    // the one reported.
    if (m_error.isEmpty() && !m_options.resultsPath.isEmpty())
        m_error = HeadlessRecorder::appendProblem(m_options.resultsPath);
    if (!m_error.isEmpty())
        return false;
    // A session that will not switch on is put down to its settings, and the settings' own problem
    // text becomes the error.
    if (!m_session.switchOn()) {
        m_error = m_options.settings.problem();
        return false;
    }
    return true;
}

bool HeadlessRuns::finish()
{
    // An error recorded earlier, for example from failed during the loop, is kept over the one
    // switchOff gives, and either one makes the result false.
    if (!m_session.switchOff() && m_error.isEmpty())
        m_error = m_session.errorString();
    return m_error.isEmpty();
}

QString HeadlessRuns::progressText() const
{
    // The state part of the line: "off", "armed", "in a run", or, for an armed detector that is
    // not yet ready, the wait for the value to come back below the level.
    QString state;
    switch (m_session.state()) {
    case RunDetector::State::Off:
        state = QStringLiteral("off");
        break;
    case RunDetector::State::Armed:
        state = m_session.detector().isReady() ? QStringLiteral("armed")
                                               : QStringLiteral("armed, waiting for the value "
                                                                "to pass back below the level");
        break;
    case RunDetector::State::InRun:
        state = QStringLiteral("in a run");
        break;
    }
    // For example "connected; armed; 2 runs so far", with the connection text as the module
    // session reports it.
    QString text = QStringLiteral("%1; %2; %3 runs so far")
                       .arg(SessionPresenter::plainConnectionText(m_recorder.module()), state)
                       .arg(m_session.tally().count());
    // A result without limits shows "without limits" in place of a verdict; a peak that is not
    // finite shows "none". The peak uses the output's decimal places and the C locale, so 612.345
    // with 1 decimal place gives "612.3".
    if (const std::optional<RunResult> &last = m_session.lastResult()) {
        const int decimals = m_session.output().decimals;
        text += QStringLiteral(", last %1 (peak %2)")
                    .arg(last->verdict == RunResult::Verdict::None
                             ? QStringLiteral("without limits")
                             : RunResultsFile::verdictText(last->verdict),
                         std::isfinite(last->peak) ? formatFixed(last->peak, decimals, QLocale::c())
                                                   : QStringLiteral("none"));
        // Pass and fail counts appear only once at least one run has been judged against limits.
        if (m_session.tally().passed() + m_session.tally().failed() > 0)
            text += QStringLiteral("; %1 passed, %2 failed")
                        .arg(m_session.tally().passed())
                        .arg(m_session.tally().failed());
    }
    return text;
}

QString HeadlessRuns::startText() const
{
    const RunSettings &s = m_options.settings;
    const RunOutput &output = m_session.output();
    QString end;
    switch (s.end) {
    case RunSettings::End::Level:
        end = QStringLiteral("end back past the level");
        break;
    case RunSettings::End::Drop:
        end = QStringLiteral("end on a drop of %1 % from the peak").arg(s.dropPercent);
        break;
    case RunSettings::End::Time:
        end = QStringLiteral("end after %1 s").arg(s.endSeconds);
        break;
    }
    QString limits = QStringLiteral("no limits");
    // A limit that was not given shows as "-": a low limit of 100 alone gives "limits 100 to -".
    if (s.hasLimits())
        limits = QStringLiteral("limits %1 to %2")
                     .arg(s.lowLimit ? QString::number(*s.lowLimit) : QStringLiteral("-"),
                          s.highLimit ? QString::number(*s.highLimit) : QStringLiteral("-"));
    // Each multi-argument arg fills the lowest placeholders left: the first fills %1 to %4, the
    // four single ones fill %5 to %8, and the last fills %9 to %11, where %11 is empty when there
    // is no results file.
    return QStringLiteral("Test runs %1 %2 on %3 %4 at %5 (hysteresis %6), %7 s before and %8 s "
                          "after, %9; %10%11")
        .arg(output.target == RunOutput::Target::FilePerRun ? QStringLiteral("to files")
                                                            : QStringLiteral("to"),
             output.path, channelName(triggerChannel(s.channel)),
             s.edge == RunSettings::Edge::Rising ? QStringLiteral("rising")
                                                 : QStringLiteral("falling"))
        .arg(s.level)
        .arg(s.hysteresis)
        .arg(s.preSeconds)
        .arg(s.postSeconds)
        .arg(end, limits,
             m_options.resultsPath.isEmpty()
                 ? QString()
                 : QStringLiteral("; results to %1").arg(m_options.resultsPath));
}
