#pragma once

#include "runsettings.h"

#include <QString>

#include <optional>

// What the command line gives the test runs; an option left out is empty
// and keeps RunSettings' default.
struct RunArguments {
    QString trigger; // CHANNEL:rising|falling:LEVEL, the channel sum or sensor1..sensor4
    std::optional<QString> hysteresis;
    std::optional<QString> pre;  // seconds
    std::optional<QString> post; // seconds
    std::optional<QString> end;  // level | drop:PCT | time:SECONDS
    std::optional<QString> minLength;
    std::optional<QString> maxLength;
    std::optional<QString> limits; // LOW:HIGH, either side may be empty
};

struct ParsedRunArguments {
    RunSettings settings;
    QString problem; // English, for the command line; empty when valid
};

// Numbers in the C locale ("12.5"), any letter case for words.
ParsedRunArguments parseRunArguments(const RunArguments &arguments);
