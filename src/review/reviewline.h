#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The lines of a recording file and of the chart's points file, read
// without Qt: what a header names, and the fields of one record. Any
// thread.
namespace ReviewLine
{

// The columns of a recording file in their fixed order.
enum class Column : std::uint8_t { Date, Time, Number, Sum, Sensor1, Sensor2, Sensor3, Sensor4 };
inline constexpr int ColumnCount = 8;
// The value lines, in the chart's order: sensors 1 to 4, then the sum.
inline constexpr int LineCount = 5;
// The chart line of a value column; -1 for date, time and number.
int lineOf(Column column);

// What a header line says about the lines below it.
struct Layout {
    enum class Kind : std::uint8_t { None, Recording, Points };
    Kind kind = Kind::None;
    std::uint8_t fieldCount = 0;
    // Recording: the column of each field. Points: field 0 is the time,
    // fields 1.. the lines in the chart's order.
    std::array<Column, ColumnCount> columns{};
    bool operator==(const Layout &o) const
    {
        return kind == o.kind && fieldCount == o.fieldCount && columns == o.columns;
    }
    bool operator!=(const Layout &o) const { return !(*this == o); }
    bool has(Column c) const;
};

// A header line (without its line end): the recording's header names, in
// English or Polish, as file data or captions, in the columns' order; or
// "Time [s]" and up to five line names. None for any other line.
Layout parseHeader(std::string_view line);

// One record's fields.
struct Record {
    double time;                         // see `timeKind`
    std::array<float, LineCount> values; // NaN: not in the line, or "---"
    enum class TimeKind : std::uint8_t { None, TimeOfDay, DateAndTime, Seconds };
    TimeKind timeKind;
};
// A record line of `layout` (without its line end); false when a field is
// not what its column holds, or the count of fields is wrong. Times: seconds
// of the day, or days since 1970-01-01 times 86400 plus them, or the points
// file's seconds.
bool parseRecord(std::string_view line, const Layout &layout, Record *record);

// Fields of their own, for the command line and tests.
// "7-3-2024": days since 1970-01-01.
bool parseDate(std::string_view field, std::int64_t *days);
// "9:5:7:45" (hour, minute, second, millisecond): seconds of the day.
bool parseTime(std::string_view field, double *seconds);
// A number with a decimal comma or full stop and an optional exponent.
bool parseNumber(std::string_view field, double *value);
// Days since 1970-01-01 of a civil date; the other way round.
std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int *year, int *month, int *day);

} // namespace ReviewLine
