/*
 * Builds one run result as a JSON object by joining bytes in a fixed key order. Values are
 * formatted with QLocale::c(), so they do not follow the user's separator. Values that are none,
 * and the verdict when no limits are set, are written as null.
 */
#include "runresultmessage.h"

#include "recordline.h"
#include "runframe.h"
#include "runresultsfile.h"
#include "valueformat.h"

#include <cmath>

namespace
{

QByteArray number(double value, int decimals)
{
    // NaN and infinity become null, because JSON has no such numbers.
    return std::isfinite(value) ? formatFixed(value, decimals, QLocale::c()).toLatin1()
                                : QByteArrayLiteral("null");
}

QByteArray quoted(const QString &text)
{
    return '"' + text.toUtf8() + '"';
}

} // namespace

QByteArray runResultMessage(const RunResult &r, const RunSettings &settings, int decimals)
{
    // null without limits, otherwise the word "pass" or "fail" in quotes.
    const QByteArray verdict =
        r.verdict == RunResult::Verdict::None
            ? QByteArrayLiteral("null")
            : quoted(r.verdict == RunResult::Verdict::Pass ? QStringLiteral("pass")
                                                           : QStringLiteral("fail"));
    const QString channel = channelName(triggerChannel(settings.channel));
    QByteArray json;
    json += "{\"run\":" + QByteArray::number(r.number);
    // The start is given in UTC with milliseconds. An invalid time, as on a run with no frames of
    // its own, gives null.
    json += ",\"start\":" +
            (r.start.isValid()
                 ? quoted(r.start.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")))
                 : QByteArrayLiteral("null"));
    json += ",\"duration\":" + number(r.durationS, 3);
    json += ",\"peak\":" + number(double(r.peak), decimals);
    json += ",\"timeToPeak\":" + number(r.timeToPeakS, 3);
    json += ",\"valley\":" + number(double(r.valley), decimals);
    json += ",\"mean\":" + number(r.mean, decimals);
    json += ",\"end\":" + number(double(r.endValue), decimals);
    json += ",\"verdict\":" + verdict;
    // endedBy takes the results file's words, so both outputs name a run's end the same way.
    json += ",\"endedBy\":" + quoted(RunResultsFile::endText(r.end));
    json += ",\"channel\":" + quoted(channel);
    json += ",\"preFrames\":" + QByteArray::number(r.preCount);
    json += ",\"runFrames\":" + QByteArray::number(r.runCount);
    json += ",\"postFrames\":" + QByteArray::number(r.postCount) + '}';
    return json;
}
