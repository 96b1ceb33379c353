/*
 * Reads the header and record lines of a recording CSV and of the chart's points file, without Qt.
 * parseHeader turns a header line into a Layout: a recording's named columns in their fixed order,
 * or a points file's time followed by up to five lines taken by position. parseRecord then walks
 * one record line by that Layout, so each header must be parsed before the records under it. It
 * fills the Record's values through lineOf and builds its time from the Time, Date or seconds
 * field. The field parsers at the end are also callable on their own.
 */
#include "reviewline.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ReviewLine
{

namespace
{

// A quiet NaN marks a value the line does not hold.
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

// Compares two texts, folding only ASCII A to Z, so "SUMA" matches "Suma". Any other byte must be
// identical.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Spaces and tabs go from both ends, but '\r' only from the end, so a header that still has its
// CRLF ending matches.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The file's header names first, then the page's captions in both languages.
struct Name {
    Column column;
    const char *text;
};
// Several texts map to one column. columnNamed takes the first text that matches and searches the
// table linearly.
constexpr Name Names[] = {
    {Column::Date, "Date"},         {Column::Date, "Data"},         {Column::Time, "Time"},
    {Column::Time, "Godzina"},      {Column::Number, "No."},        {Column::Number, "No"},
    {Column::Number, "Lp."},        {Column::Number, "Lp"},         {Column::Sum, "Sum"},
    {Column::Sum, "Suma"},          {Column::Sensor1, "Canal 1"},   {Column::Sensor2, "Canal 2"},
    {Column::Sensor3, "Canal 3"},   {Column::Sensor4, "Canal 4"},   {Column::Sensor1, "Czujnik 1"},
    {Column::Sensor2, "Czujnik 2"}, {Column::Sensor3, "Czujnik 3"}, {Column::Sensor4, "Czujnik 4"},
    {Column::Sensor1, "Sensor 1"},  {Column::Sensor2, "Sensor 2"},  {Column::Sensor3, "Sensor 3"},
    {Column::Sensor4, "Sensor 4"},
};

// Writes `*column` only when it returns true.
bool columnNamed(std::string_view text, Column *column)
{
    for (const Name &n : Names) {
        if (sameText(text, n.text)) {
            *column = n.column;
            return true;
        }
    }
    return false;
}

// Digits only, at most `maxDigits`, at least one.
bool parseUnsigned(std::string_view s, int maxDigits, std::int64_t *out)
{
    // The digit limit keeps `v` in range. With 10 digits the largest value is 9999999999, which an
    // int64 holds. Leading zeros count towards the limit, so "007" is three digits.
    if (s.empty() || int(s.size()) > maxDigits)
        return false;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// Indexed by the count of decimals, which the fast path in parseNumber keeps at 18 or fewer.
constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                            1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// The value fields: "---" is a value not made.
bool parseValueField(std::string_view field, float *value)
{
    // Only the exact text "---" is the missing value. " ---" or "--" goes to parseNumber, which
    // rejects it.
    if (field.size() == 3 && field[0] == '-' && field[1] == '-' && field[2] == '-') {
        *value = NaNf;
        return true;
    }
    double v;
    if (!parseNumber(field, &v))
        return false;
    *value = float(v);
    return true;
}

} // namespace

int lineOf(Column column)
{
    switch (column) {
    case Column::Sensor1:
    case Column::Sensor2:
    case Column::Sensor3:
    case Column::Sensor4:
        return int(column) - int(Column::Sensor1);
    case Column::Sum:
        return 4;
    default:
        return -1;
    }
}

bool Layout::has(Column c) const
{
    // A Points layout leaves `columns` zero-filled, which is Column::Date. Without this check,
    // has(Date) would be true for every points file.
    if (kind != Kind::Recording)
        return false;
    for (int i = 0; i < fieldCount; ++i) {
        if (columns[std::size_t(i)] == c)
            return true;
    }
    return false;
}

// For example, "Date;Time;Sum;Canal 1" gives Date, Time, Sum, Sensor1 with fieldCount 4.
// "Time;Date" fails the order check.
Layout parseHeader(std::string_view line)
{
    line = trimmed(line);
    Layout layout;
    std::string_view rest = line;
    int index = 0;
    bool points = false;
    while (!rest.empty()) {
        // A trailing ';' leaves `rest` empty and ends the loop, so "Date;" is one field.
        // "Date;;Time" yields an empty field, which no column name matches.
        const std::size_t end = rest.find(';');
        const std::string_view field =
            trimmed(end == std::string_view::npos ? rest : rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Only field 0 can make this a points header. After it, at most LineCount names may
        // follow, so a seventh field returns None.
        if (index == 0 && (sameText(field, "Time [s]") || sameText(field, "Czas [s]"))) {
            points = true;
        } else if (points) {
            // The points file names its lines as the chart's legend did, in
            // any language: they are taken by position.
            if (index > LineCount)
                return Layout();
        } else {
            // Column order must rise strictly. This also rejects a column named twice under two
            // captions, such as "Sensor 1;Canal 1".
            Column c;
            if (!columnNamed(field, &c))
                return Layout();
            // Columns come in their fixed order, each once.
            if (index > 0 && int(c) <= int(layout.columns[std::size_t(index - 1)]))
                return Layout();
            layout.columns[std::size_t(index)] = c;
        }
        ++index;
        layout.fieldCount = std::uint8_t(index);
        // A ninth field fails. Every failure returns a default Layout, whose kind is None.
        if (index > ColumnCount)
            return Layout();
    }
    // An empty or blank line has no fields and is None.
    if (index == 0)
        return Layout();
    layout.kind = points ? Layout::Kind::Points : Layout::Kind::Recording;
    return layout;
}

bool parseRecord(std::string_view line, const Layout &layout, Record *record)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Values start as NaN, so a column the layout lacks stays "not in the line".
    record->values.fill(NaNf);
    record->timeKind = Record::TimeKind::None;
    record->time = 0;
    const char *p = line.data();
    const char *const end = p + line.size();
    std::int64_t days = 0;
    bool haveDate = false;
    bool ended = false; // the last field had no ";" after it
    // A missing ';' is accepted only on the last field. If a further field is still expected,
    // `ended` rejects the line as too short.
    for (int i = 0; i < layout.fieldCount; ++i) {
        if (ended)
            return false;
        const char *semi = static_cast<const char *>(std::memchr(p, ';', std::size_t(end - p)));
        const char *fieldEnd = semi ? semi : end;
        const std::string_view field(p, std::size_t(fieldEnd - p));
        p = semi ? semi + 1 : end;
        ended = !semi;
        // In a points record, field 0 must be a number of seconds. An empty value field is allowed
        // and leaves that line NaN.
        if (layout.kind == Layout::Kind::Points) {
            if (i == 0) {
                double t;
                if (!parseNumber(field, &t))
                    return false;
                record->time = t;
                record->timeKind = Record::TimeKind::Seconds;
            } else if (!field.empty() &&
                       !parseValueField(field, &record->values[std::size_t(i - 1)])) {
                return false;
            }
            continue;
        }
        switch (const Column c = layout.columns[std::size_t(i)]) {
        case Column::Date: {
            // Whole blocks share a date: the last one's text is kept per thread.
            thread_local char lastText[16];
            // The cache is thread_local so that readers on several threads do not share it. It is
            // compared by raw text, and only texts of up to 16 bytes are stored. A failed parse
            // leaves it unchanged.
            thread_local std::size_t lastSize = 0;
            thread_local std::int64_t lastDays = 0;
            if (lastSize > 0 && field.size() == lastSize &&
                std::memcmp(field.data(), lastText, lastSize) == 0) {
                days = lastDays;
            } else {
                if (!parseDate(field, &days))
                    return false;
                if (field.size() <= sizeof lastText) {
                    std::memcpy(lastText, field.data(), field.size());
                    lastSize = field.size();
                    lastDays = days;
                }
            }
            haveDate = true;
            break;
        }
        case Column::Time: {
            double t;
            if (!parseTime(field, &t))
                return false;
            record->time = t;
            record->timeKind = Record::TimeKind::TimeOfDay;
            break;
        }
        // The record number is only checked (1 to 10 digits); its value is dropped.
        case Column::Number: {
            std::int64_t n;
            if (!parseUnsigned(field, 10, &n))
                return false;
            break;
        }
        default:
            // Here `c` is Sum or a sensor column, so lineOf gives 0 to 4.
            if (!parseValueField(field, &record->values[std::size_t(lineOf(c))]))
                return false;
            break;
        }
    }
    // Nothing after the last field's ";" (a line may lack that last ";").
    if (p != end || layout.fieldCount == 0)
        return false;
    // A date alone, without a Time column, leaves the time unset. For example, "7-3-2024" is day
    // 19789; with "9:05:07:45" this gives 19789 × 86400 + 32707.045 = 1709802307.045.
    if (haveDate && record->timeKind == Record::TimeKind::TimeOfDay) {
        record->time += double(days) * 86400.0;
        record->timeKind = Record::TimeKind::DateAndTime;
    }
    return true;
}

// Counts years from 1 March, so a leap day falls at the end of the year. Each 400-year era has
// 146097 days, and 719468 is the number of days from 0000-03-01 to 1970-01-01. For example,
// 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 × 146097 + 135080 −
// 719468 = 0.
std::int64_t daysFromCivil(int year, int month, int day)
{
    const int y = year - (month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // The day of a March-based year: March is month 0 and February month 11.
    const unsigned doy = unsigned((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + std::int64_t(doe) - 719468;
}

// The inverse of daysFromCivil: shifts to 0000-03-01, splits off the 400-year era, then the year
// and the March-based day.
void civilFromDays(std::int64_t z, int *year, int *month, int *day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Removes the leap days of each 4, 100 and 400 years before dividing by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(std::int64_t(yoe) + era * 400 + (*month <= 2));
}

// Reads day-month-year: day and month of one or two digits, year of up to four. Year 0 is
// rejected, and 29 February is allowed only in leap years, so "29-2-2023" fails. Extra text such
// as "1-2-20-24" fails in the year's digit check.
bool parseDate(std::string_view field, std::int64_t *days)
{
    const std::size_t a = field.find('-');
    const std::size_t b = a == std::string_view::npos ? a : field.find('-', a + 1);
    if (b == std::string_view::npos)
        return false;
    std::int64_t d, m, y;
    if (!parseUnsigned(field.substr(0, a), 2, &d) ||
        !parseUnsigned(field.substr(a + 1, b - a - 1), 2, &m) ||
        !parseUnsigned(field.substr(b + 1), 4, &y))
        return false;
    if (m < 1 || m > 12 || d < 1 || y < 1)
        return false;
    static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > MonthDays[m - 1] || (m == 2 && d == 29 && !leap))
        return false;
    *days = daysFromCivil(int(y), int(m), int(d));
    return true;
}

bool parseTime(std::string_view field, double *seconds)
{
    // One pass: hour, minute, second and millisecond, ":" between them.
    int parts[4] = {0, 0, 0, 0};
    // A second of 60 is allowed.
    constexpr int Limits[4] = {23, 59, 60, 999};
    constexpr int Digits[4] = {2, 2, 2, 3};
    const char *p = field.data();
    const char *const end = p + field.size();
    for (int i = 0; i < 4; ++i) {
        int digits = 0, v = 0;
        // Reads one digit past the limit, so an overlong part such as hour "123" is rejected
        // instead of being split.
        while (p < end && *p >= '0' && *p <= '9' && digits <= Digits[i]) {
            v = v * 10 + (*p - '0');
            ++digits;
            ++p;
        }
        if (digits == 0 || digits > Digits[i] || v > Limits[i])
            return false;
        // The millisecond is taken as an integer, so "45" means 45 ms, not 450.
        parts[i] = v;
        if (i < 3) {
            if (p == end || *p != ':')
                return false;
            ++p;
        }
    }
    // Trailing text after the millisecond fails.
    if (p != end)
        return false;
    *seconds = double(parts[0] * 3600 + parts[1] * 60 + parts[2]) + double(parts[3]) / 1000.0;
    return true;
}

// The fast path takes an optional sign, digits and at most one '.' or ','. For example, "-12,5"
// gives mantissa 125 and one decimal, so −12.5. ".5" and "5." are also accepted.
bool parseNumber(std::string_view field, double *value)
{
    const char *p = field.data();
    const char *const end = p + field.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // The usual form, digits with at most 18 of them in all and a separator,
    // is exact as an integer over a power of ten.
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool separator = false;
    const char *q = p;
    for (; q < end; ++q) {
        const char c = *q;
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
            ++digits;
            decimals += separator;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    // With 18 digits or fewer the mantissa is below 10^18, which is exact in uint64. With more
    // digits the mantissa may wrap, but it is not used.
    if (q == end && digits <= 18) {
        const double v = double(mantissa) / Pow10[decimals];
        *value = negative ? -v : v;
        return true;
    }
    // An exponent or a long number: the library reads it, with a full stop.
    if (q < end && *q != 'e' && *q != 'E')
        return false;
    char buffer[64];
    // Fields of 64 bytes or more fail. The copy turns ',' into '.', so "1,5e3" reads as 1500.
    if (field.size() >= sizeof buffer)
        return false;
    std::size_t n = 0;
    for (char c : field)
        buffer[n++] = c == ',' ? '.' : c;
    // from_chars does not accept a leading '+', so it is skipped.
    const char *first = buffer + (buffer[0] == '+');
    double v;
    const auto [ptr, ec] = std::from_chars(first, buffer + n, v);
    // A value out of range, such as "1e999", returns an error code; trailing text and non-finite
    // results fail too.
    if (ec != std::errc() || ptr != buffer + n || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace ReviewLine
