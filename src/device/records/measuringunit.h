#pragma once

#include <QString>

#include <optional>

// The unit of the live values as the sensor settings name it (their unit
// index, byte 55). The index is the value on the wire and in the settings
// file. Any thread.
enum class MeasuringUnit : quint8 { Newton, Kilonewton, Gram, Kilogram, Pound };
inline constexpr int MeasuringUnitCount = 5;

// The unit an index from the module or a file names; none outside the list.
std::optional<MeasuringUnit> measuringUnitOf(int unitIndex);

// "N", "kN", "g", "kg", "F": the name published and kept in the settings file.
QString unitName(MeasuringUnit unit);
// " N", " kN", ...: what follows a shown value.
QString unitSuffix(MeasuringUnit unit);

// The same by index; empty for an index that names no unit.
QString unitName(int unitIndex);
QString unitSuffix(int unitIndex);
