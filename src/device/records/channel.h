#pragma once

#include "livevalues.h"

#include <array>
#include <optional>

// The measured channels, in the one order the program keeps them in (the
// chart's lines, the points file, the display's choice): inputs 1 to 4, then
// the sum. A file, a setting or the wire with another order maps to and from
// this one where it is kept: the recording file (recordline.h), the display's
// tare (taraCommand), the test runs' trigger (triggerChannel), the I/O
// settings' sources (sourceChannel, below). Any thread.
enum class Channel : quint8 { Input1, Input2, Input3, Input4, Sum };
inline constexpr int ChannelCount = 5;
inline constexpr std::array<Channel, ChannelCount> Channels{
    Channel::Input1, Channel::Input2, Channel::Input3, Channel::Input4, Channel::Sum};

// Input 1..4's channel; none for any other number.
constexpr std::optional<Channel> inputChannel(int input)
{
    if (input < 1 || input > 4)
        return std::nullopt;
    return Channel(input - 1);
}

// The input number 1..4 of an input's channel; 0 for the sum.
constexpr int inputOf(Channel channel)
{
    return channel == Channel::Sum ? 0 : int(channel) + 1;
}

// The channel of an I/O settings source (the analog output's, a switching
// output's): 0 inactive, 1..4 an input, 5 the sum. None for inactive or an
// index past the list.
constexpr std::optional<Channel> sourceChannel(int source)
{
    return source == 5 ? std::optional(Channel::Sum) : inputChannel(source);
}

// The channel's value in a measurement frame.
inline float channelValue(const LiveValues &values, Channel channel)
{
    return channel == Channel::Sum ? values.Sum : values.input(inputOf(channel));
}

// The items of the active inputs index: input 1 only .. all four.
inline constexpr int ActiveInputChoices = 4;

// Whether input 1..4 is measured at the sensor settings' active inputs index
// (0: input 1 only .. 3: all four). Input 1 always is; a number outside 1..4
// never is. The sum counts the active inputs only.
constexpr bool inputActive(int input, int activeInputs)
{
    return input == 1 || (input >= 2 && input <= 4 && activeInputs >= input - 1);
}
