/*
 * Computes the simulated module's noiseless pulse load at a given time and parses the
 * --simulate-pulses option into pulse parameters.
 */
#include "loadpulses.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

// A non-positive or NaN width or period gives the base load. Negative time counts as 0 and time
// wraps into the period; the ramp is held within 0..width/2. Example: peak 500, base 0, width 1,
// ramp 0.25, period 4: t=0.1 gives 0.4 and 200 N, t=0.5 gives 500 N, t=0.9 gives 200 N, t=2 gives
// 0 N.
float LoadPulses::loadAt(double seconds) const
{
    if (!(periodS > 0) || !(widthS > 0))
        return baseN;
    const double t = std::fmod(std::max(0.0, seconds), periodS);
    const double ramp = std::clamp(rampS, 0.0, widthS / 2);
    double fraction = 0;
    if (t < ramp)
        fraction = t / ramp;
    else if (t < widthS - ramp)
        fraction = 1;
    else if (t < widthS)
        fraction = ramp > 0 ? (widthS - t) / ramp : 0;
    return baseN + float(fraction) * (peakN - baseN);
}

// Four fields leave the noise at 0. Numbers are read in the C locale, so "1.5" parses whatever the
// user's language.
std::optional<LoadPulses> LoadPulses::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 4 || parts.size() > 5)
        return std::nullopt;
    QString sensor = parts[0].trimmed().toLower();
    if (sensor.startsWith(QLatin1String("sensor")))
        sensor.remove(0, 6);
    bool ok = false;
    LoadPulses p;
    p.input = sensor.toInt(&ok);
    if (!ok || p.input < 1 || p.input > 4)
        return std::nullopt;
    double numbers[4] = {0, 0, 0, 0};
    for (int i = 1; i < parts.size(); ++i) {
        numbers[i - 1] = QLocale::c().toDouble(parts[i].trimmed(), &ok);
        if (!ok || !std::isfinite(numbers[i - 1]))
            return std::nullopt;
    }
    p.peakN = float(numbers[0]);
    p.widthS = numbers[1];
    p.periodS = numbers[2];
    p.noiseN = float(numbers[3]);
    p.rampS = p.widthS / 4;
    // Rejects a width of 0 or less, a period not above the width or above 86400 s, negative noise
    // and a peak beyond 1e7 N either way.
    if (!(p.widthS > 0) || !(p.periodS > p.widthS) || p.periodS > 86400 || p.noiseN < 0 ||
        std::fabs(p.peakN) > 1e7f)
        return std::nullopt;
    return p;
}
