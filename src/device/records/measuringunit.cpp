/*
 * Maps the sensor settings' unit index to a MeasuringUnit and its shown name. The int overloads
 * check the index first and give an empty string outside 0..4.
 */
#include "measuringunit.h"

namespace
{
// Indexed by the enum's value, so its order must match MeasuringUnit's.
const char *const UnitNames[MeasuringUnitCount] = {"N", "kN", "g", "kg", "F"};
} // namespace

std::optional<MeasuringUnit> measuringUnitOf(int unitIndex)
{
    if (unitIndex < 0 || unitIndex >= MeasuringUnitCount)
        return std::nullopt;
    return MeasuringUnit(unitIndex);
}

QString unitName(MeasuringUnit unit)
{
    return QString::fromLatin1(UnitNames[int(unit)]);
}

QString unitSuffix(MeasuringUnit unit)
{
    return QLatin1Char(' ') + unitName(unit);
}

QString unitName(int unitIndex)
{
    const std::optional<MeasuringUnit> unit = measuringUnitOf(unitIndex);
    return unit ? unitName(*unit) : QString();
}

QString unitSuffix(int unitIndex)
{
    const std::optional<MeasuringUnit> unit = measuringUnitOf(unitIndex);
    return unit ? unitSuffix(*unit) : QString();
}
