/*
 * Checks the run settings in a fixed order and returns the first broken rule as an English
 * sentence, or an empty string when every rule holds.
 */
#include "runsettings.h"

QString RunSettings::problem() const
{
    if (channel < 0 || channel > 4)
        return QStringLiteral("the channel is the sum or an input 1 to 4");
    if (!std::isfinite(level))
        return QStringLiteral("the level is no number");
    if (!std::isfinite(hysteresis) || hysteresis < 0)
        return QStringLiteral("the hysteresis is a number of 0 or more");
    // 0 to MaxWindowSeconds, which is 10 s or 800 frames at 80 frames a second.
    auto window = [](double s) { return std::isfinite(s) && s >= 0 && s <= MaxWindowSeconds; };
    if (!window(preSeconds) || !window(postSeconds))
        return QStringLiteral("the pre- and post-trigger times are 0 to %1 s")
            .arg(MaxWindowSeconds);
    // Written as a negated conjunction, so a NaN percentage, which fails every comparison, is
    // refused too.
    if (end == End::Drop && !(dropPercent > 0 && dropPercent <= 100))
        return QStringLiteral("the drop is a percentage above 0 and up to 100");
    // The run time is checked only when the run ends by time.
    if (end == End::Time && !(endSeconds > 0 && endSeconds <= MaxRunSeconds))
        return QStringLiteral("the run time is above 0 and up to %1 s").arg(MaxRunSeconds);
    if (!(maxSeconds > 0 && maxSeconds <= MaxRunSeconds))
        return QStringLiteral("the maximum length is above 0 and up to %1 s").arg(MaxRunSeconds);
    // The minimum may equal the maximum; a NaN minimum is refused by the same negation.
    if (!(minSeconds >= 0 && minSeconds <= maxSeconds))
        return QStringLiteral("the minimum length is 0 or more and not above the maximum");
    if ((lowLimit && !std::isfinite(*lowLimit)) || (highLimit && !std::isfinite(*highLimit)))
        return QStringLiteral("a limit is no number");
    if (lowLimit && highLimit && *lowLimit > *highLimit)
        return QStringLiteral("the low limit is above the high limit");
    return {};
}
