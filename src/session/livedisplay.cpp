/*
 * Turns one set of live values and the session's display state into the texts, enabled flags and
 * bar positions of one display tick. It also maps the chosen channel to its tare or zero command.
 * A disconnected module gets dashes in the sum, max, min and input texts and nothing else, so
 * every optional control keeps its last value.
 */
#include "livedisplay.h"

#include "channel.h"
#include "protocolcodes.h"
#include "valueformat.h"

#include <algorithm>
#include <cmath>

namespace
{

// The analog reading always uses 2 decimals, whatever decimal places are chosen.
constexpr int AnalogDecimals = 2; // V and mA, whatever Cb_Decp says

// |value| / scale x max, truncated toward zero and capped at max. The cap
// comes before the conversion, so no out-of-range double reaches int.
std::optional<int> scaledPosition(double value, double scale, int max)
{
    // For example, -250 with a scale of 1000 and a max of 500 gives 125. A value of 1200 gives
    // 600, which is held at 500, and a NaN or infinite result returns nullopt.
    const double p = std::fabs(value) / scale * max;
    if (!std::isfinite(p))
        return std::nullopt;
    return int(std::min(p, double(max)));
}

} // namespace

std::optional<int> inputBarPosition(float value, quint32 range)
{
    if (range == 0)
        return std::nullopt;
    return scaledPosition(value, range, LiveDisplay::InputBarMax);
}

std::optional<int> analogBarPosition(float value, float fullScale)
{
    // The negated comparison also rejects a NaN scale, along with 0 and negatives.
    if (!(fullScale > 0.0f))
        return std::nullopt;
    return scaledPosition(value, fullScale, LiveDisplay::AnalogBarMax);
}

LiveDisplay liveDisplay(const LiveValues &values, const DisplayState &state, bool connected,
                        DisplayChoice choice, int decimals, const QLocale &locale)
{
    LiveDisplay d;
    if (!connected) {
        d.sumText = DashesNoConnection;
        d.maxText = DashesNoConnection;
        d.minText = DashesNoConnection;
        d.inputTexts.fill(DashesNoConnection);
        return d;
    }

    auto withUnit = [&](float value) {
        return formatGrouped(value, decimals, locale) + state.UnitSuffix;
    };

    // With DisplayChoice::None, sumText stays empty and the big display keeps its text. A chosen
    // input that is inactive shows dashes instead.
    if (const std::optional<Channel> chosen = chosenChannel(choice)) {
        const bool shown =
            *chosen == Channel::Sum || inputActive(inputOf(*chosen), state.ActiveInputs);
        d.sumText = shown ? withUnit(channelValue(values, *chosen)) : DashesInactiveChoice;
    }
    d.maxText = formatGrouped(values.Max, decimals, locale);
    d.minText = formatGrouped(values.Min, decimals, locale);

    for (int k = 1; k <= 4; ++k) {
        const bool active = inputActive(k, state.ActiveInputs);
        d.inputEnabled[k - 1] = active;
        if (active) {
            d.inputTexts[k - 1] = withUnit(values.input(k));
            d.inputBars[k - 1] = inputBarPosition(values.input(k), state.SensorRange[k - 1]);
        } else {
            // An inactive input gets dashes but no bar value, so its bar stays where it was.
            d.inputTexts[k - 1] = DashesInactiveInput;
        }
    }

    d.analogText = formatGrouped(values.AnalogOut, AnalogDecimals, locale) + state.AnalogUnitSuffix;
    d.analogBar = analogBarPosition(values.AnalogOut, state.AnalogFullScale);
    d.ioStates = std::array<bool, 4>{bool(values.Inputs & 1), bool(values.Inputs & 2),
                                     bool(values.Outputs & 1), bool(values.Outputs & 2)};
    d.connected = true;
    return d;
}

LiveDisplay liveDisplay(const LiveValues &values, const DisplayState &state, bool connected,
                        const QLocale &locale)
{
    return liveDisplay(values, state, connected, state.chosen, state.decimalPlaces, locale);
}

std::optional<quint8> taraCommand(DisplayChoice choice)
{
    const std::optional<Channel> chosen = chosenChannel(choice);
    if (!chosen)
        return std::nullopt;
    // Input n, as inputOf numbers it, maps to ZeroInput1 + n - 1; for example, input 3 gives
    // ZeroInput1 + 2.
    return *chosen == Channel::Sum ? Code::TareSum
                                   : quint8(Code::ZeroInput1 + inputOf(*chosen) - 1);
}
