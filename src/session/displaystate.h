#pragma once

#include "channel.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Decimal places of shown and checked values when none is chosen yet: the
// program's stored default.
constexpr int DefaultDecimalPlaces = 1;

// Cb_Decp's item index as decimal places: no selection counts as the default.
constexpr int decimalPlacesOf(int itemIndex)
{
    return itemIndex >= 0 ? itemIndex : DefaultDecimalPlaces;
}

// The value chosen by the radio buttons of the Measurements page: the one
// shown large and the one that "Tara" tares. A channel, or none.
enum class DisplayChoice : quint8 {
    Input1 = quint8(Channel::Input1),
    Input2 = quint8(Channel::Input2),
    Input3 = quint8(Channel::Input3),
    Input4 = quint8(Channel::Input4),
    Sum = quint8(Channel::Sum),
    None = ChannelCount,
};

// The chosen channel; none for DisplayChoice::None.
constexpr std::optional<Channel> chosenChannel(DisplayChoice choice)
{
    if (choice == DisplayChoice::None)
        return std::nullopt;
    return Channel(choice);
}

// The module session's display settings, read by every display tick. The
// session takes the ranges, active inputs and unit from the module's sensor
// settings; the pages change the rest through the session's setters.
// Fields the module's documents name keep their spelling; ours are camelCase.
struct DisplayState {
    int ActiveInputs = 0;                     // 0: input 1 only .. 3: all four
    quint32 SensorRange[4] = {0, 0, 0, 0};    // rated capacity of each input
    QString UnitSuffix;                       // " N", " kN", ...; empty until the first report
    QString AnalogUnitSuffix;                 // " V" or " mA"
    float AnalogFullScale = 0.0f;             // 10 or 20
    int decimalPlaces = DefaultDecimalPlaces; // Cb_Decp's item index, 0..4
    DisplayChoice chosen = DisplayChoice::Sum;
};
