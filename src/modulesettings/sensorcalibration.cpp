/*
 * Turns a sensor's reading under a known load into a proposed rated output, and builds the
 * settings record that writes it. proposeRatedOutput refuses inactive inputs, missing or
 * non-finite values and a sign mismatch before it scales anything, then range-checks the result
 * the way the field would. withRatedOutput rounds the value through the field's text check and
 * changes only that one sensor's value.
 */
#include "sensorcalibration.h"

#include "channel.h"
#include "settingfieldcheck.h"
#include "settingrules.h"
#include "valueformat.h"

#include <cmath>

RatedOutputProposal proposeRatedOutput(int input, int activeInputsIndex, float ratedOutputNow,
                                       float reading, float knownLoad)
{
    using Problem = RatedOutputProposal::Problem;
    if (!inputActive(input, activeInputsIndex))
        return {Problem::InactiveSensor};
    if (!std::isfinite(knownLoad) || knownLoad == 0.0f)
        return {Problem::NoKnownLoad};
    if (!std::isfinite(reading) || reading == 0.0f)
        return {Problem::NoReading};
    // A reading and a load of different sign would give a negative rated output.
    if ((reading < 0.0f) != (knownLoad < 0.0f))
        return {Problem::OppositeSign};
    // The scaling is done in double and rounded to float only once. For example, 2.0 mV/V now, a
    // reading of 102 and a load of 100 give 2.04 mV/V.
    const double proposed = double(ratedOutputNow) * double(reading) / double(knownLoad);
    const float value = float(proposed);
    if (!std::isfinite(proposed) ||
        !SettingRules::checkShownValue(value, SettingRules::RatedOutputDecimals,
                                       SettingRules::MinRatedOutput, SettingRules::MaxRatedOutput)
             .ok)
        return {Problem::OutOfRange, value};
    return {Problem::None, value};
}

std::optional<TensSettings> withRatedOutput(const TensSettings &reported, int input,
                                            float ratedOutput)
{
    if (input < 1 || input > 4)
        return std::nullopt;
    using namespace SettingRules;
    // Formatting to the field's decimals and then checking that text gives the value the field
    // would show, so the written value matches the one the user confirmed.
    const FloatFieldCheck check =
        checkFloatText(formatFixed(ratedOutput, RatedOutputDecimals), RatedOutputDecimals,
                       MinRatedOutput, MaxRatedOutput);
    if (!check.ok)
        return std::nullopt;
    // Only this field changes: the others go out exactly as reported,
    // whatever the chosen decimal places would round them to.
    TensSettings written = reported.asWritten();
    // input is 1-based, but sensors is indexed from 0.
    written.sensors[input - 1].ratedOutputMvPerV = check.value;
    return written;
}
