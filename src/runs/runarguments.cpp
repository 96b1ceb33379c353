/*
 * Turns the command line's texts into RunSettings. It checks the trigger, the five time options,
 * the end and the limits in that order, stops at the first bad one with an English message in
 * problem, and leaves the settings filled so far in the result. Left-out options keep their
 * defaults, and RunSettings::problem cross-checks the whole at the end.
 */
#include "runarguments.h"

#include "recordline.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace
{

// The C locale means "12,5" is refused; infinities and NaN are refused as well.
std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

} // namespace

ParsedRunArguments parseRunArguments(const RunArguments &a)
{
    ParsedRunArguments parsed;
    RunSettings &s = parsed.settings;
    // Records the message and returns a copy of the result as it stands.
    auto refuse = [&](const QString &problem) {
        parsed.problem = problem;
        return parsed;
    };

    // Exactly three parts, so a level that itself contains a colon is refused.
    const QStringList trigger = a.trigger.split(QLatin1Char(':'));
    if (trigger.size() != 3)
        return refuse(
            QStringLiteral("--trigger: \"%1\" is not CHANNEL:rising|falling:LEVEL").arg(a.trigger));
    // Matched against channelName case-insensitively after trimming.
    const QString channel = trigger[0].trimmed().toLower();
    const auto named = std::find_if(Channels.begin(), Channels.end(),
                                    [&](Channel c) { return channelName(c) == channel; });
    if (named != Channels.end())
        s.channel = inputOf(*named); // the settings number: 0 the sum, 1..4 an input
    else
        return refuse(QStringLiteral("--trigger: no channel \"%1\"; the channels are sum, "
                                     "sensor1, sensor2, sensor3, sensor4")
                          .arg(trigger[0]));
    const QString edge = trigger[1].trimmed().toLower();
    if (edge == QLatin1String("rising"))
        s.edge = RunSettings::Edge::Rising;
    else if (edge == QLatin1String("falling"))
        s.edge = RunSettings::Edge::Falling;
    else
        return refuse(
            QStringLiteral("--trigger: \"%1\" is neither rising nor falling").arg(trigger[1]));
    const std::optional<double> level = number(trigger[2]);
    if (!level)
        return refuse(QStringLiteral("--trigger: the level \"%1\" is no number").arg(trigger[2]));
    s.level = *level;

    // An absent option leaves its default and passes; a bad number sets the message and returns
    // false.
    auto seconds = [&](const std::optional<QString> &text, const char *option, double &into) {
        if (!text)
            return true;
        const std::optional<double> value = number(*text);
        if (!value) {
            parsed.problem =
                QStringLiteral("%1: \"%2\" is no number").arg(QLatin1String(option), *text);
            return false;
        }
        into = *value;
        return true;
    };
    // The || chain stops at the first bad option, so only its message is kept.
    if (!seconds(a.hysteresis, "--hysteresis", s.hysteresis) ||
        !seconds(a.pre, "--pre", s.preSeconds) || !seconds(a.post, "--post", s.postSeconds) ||
        !seconds(a.minLength, "--min-length", s.minSeconds) ||
        !seconds(a.maxLength, "--max-length", s.maxSeconds))
        return parsed;

    // "level" must stand alone, while drop and time need a number after the colon: "time:2.5" sets
    // End::Time with 2.5 seconds, and "level:5" or "drop:" is refused.
    if (a.end) {
        const QString end = a.end->trimmed().toLower();
        const int colon = end.indexOf(QLatin1Char(':'));
        const QString kind = colon < 0 ? end : end.left(colon);
        const std::optional<double> given = colon < 0 ? std::nullopt : number(end.mid(colon + 1));
        const double value = given.value_or(0);
        if (kind == QLatin1String("level") && colon < 0)
            s.end = RunSettings::End::Level;
        else if (kind == QLatin1String("drop") && given) {
            s.end = RunSettings::End::Drop;
            s.dropPercent = value;
        } else if (kind == QLatin1String("time") && given) {
            s.end = RunSettings::End::Time;
            s.endSeconds = value;
        } else
            return refuse(QStringLiteral("--end: \"%1\" is not level, drop:PERCENT or time:SECONDS")
                              .arg(*a.end));
    }

    if (a.limits) {
        const QStringList limits = a.limits->split(QLatin1Char(':'));
        // ":" alone is refused; ":80" sets only the high limit and leaves the low one at its
        // default.
        if (limits.size() != 2 || (limits[0].trimmed().isEmpty() && limits[1].trimmed().isEmpty()))
            return refuse(QStringLiteral("--limits: \"%1\" is not LOW:HIGH").arg(*a.limits));
        for (int i = 0; i < 2; ++i) {
            if (limits[i].trimmed().isEmpty())
                continue;
            const std::optional<double> value = number(limits[i]);
            if (!value)
                return refuse(QStringLiteral("--limits: \"%1\" is no number").arg(limits[i]));
            (i == 0 ? s.lowLimit : s.highLimit) = *value;
        }
    }
    // The parsed values are checked together last, e.g. how the lengths relate, by RunSettings
    // itself.
    const QString problem = s.problem();
    if (!problem.isEmpty())
        return refuse(problem);
    return parsed;
}
