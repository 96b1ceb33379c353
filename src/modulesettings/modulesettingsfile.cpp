/*
 * Converts the module's reported settings to and from a text file of "name = value" lines, using
 * one table of named fields per settings page. Each Field pairs a key with a Kind that picks how
 * its value is written (valueText), parsed and range-checked (parseField), and with a getter that
 * reads it from a ModuleSettings. Writing emits the identity lines, every field in table order,
 * then the three raw records in hexadecimal. Reading keeps the decoded raw records as the result
 * and accepts the file only when every named field parses, passes its check and agrees with the
 * value the getter reads from those records.
 */
#include "modulesettingsfile.h"

#include "measuringunit.h"
#include "protocolcodes.h"
#include "settingrules.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

using namespace SettingRules;

// read() compares the format value with this prefix. A value that starts with it but is not
// exactly FormatLine is reported as a newer format rather than as a foreign file.
const QByteArray FormatName = "KLV57 settings";
const QByteArray FormatLine = FormatName + " 1";
// Byte length of each raw record. A hex record that decodes to any other length is refused as
// unreadable.
constexpr int RecordSize = 63;

// How a field is written, read and checked.
enum class Kind {
    Capacity,    // whole newtons, the capacity rule
    RatedOutput, // mV/V, 4 decimals and its bounds
    Value,       // the chosen decimal places, +-ValueLimit
    Factor,      // reported only: any number
    Item,        // a name of `items`, or the item index
    Number,      // a whole number from `first`, `count` of them
};

// One row of a field table. `items` is used only by Kind::Item, where a value's index selects its
// name. `first` and `count` are used only by Kind::Number, which accepts `first` to `first + count
// - 1`.
struct Field {
    QString key;
    Kind kind;
    // Returns a double for every kind. Item indices and whole numbers are therefore compared with
    // the parsed text as doubles in read().
    std::function<double(const ModuleSettings &)> get; // as the page reads the record
    QStringList items = {};
    int first = 0;
    int count = 0;
};

const QStringList SourceItems{"inactive", "input1", "input2", "input3", "input4", "sum"};

QStringList unitNames()
{
    QStringList names;
    for (int unit = 0; unit < MeasuringUnitCount; ++unit)
        names << unitName(unit);
    return names;
}

QString keyOf(const char *prefix, int n, const char *name)
{
    return QString::fromLatin1(prefix) + QString::number(n) + QLatin1Char('.') +
           QLatin1String(name);
}

// The named fields, in file order.
const std::vector<Field> &sensorFields()
{
    // Built once on first use. The vector's order is both the order in which the lines are written
    // and the order of checking, so it decides which problem is named first.
    static const std::vector<Field> fields = [] {
        std::vector<Field> f;
        for (int k = 0; k < 4; ++k) {
            f.push_back({keyOf("sensor", k + 1, "rated_capacity_N"), Kind::Capacity,
                         [k](const ModuleSettings &s) {
                             return double(s.sensors.sensors[k].ratedCapacityN);
                         }});
            f.push_back({keyOf("sensor", k + 1, "rated_output_mV/V"), Kind::RatedOutput,
                         [k](const ModuleSettings &s) {
                             return double(s.sensors.sensors[k].ratedOutputMvPerV);
                         }});
            f.push_back({keyOf("sensor", k + 1, "sign"),
                         Kind::Item,
                         [k](const ModuleSettings &s) {
                             // Collapsed to 0 or 1 so that it matches the two-item list. A file
                             // saying "reversed" agrees with any record whose reversed() is true.
                             return s.sensors.sensors[k].reversed() ? 1.0 : 0.0;
                         },
                         {"normal", "reversed"}});
        }
        f.push_back({"active_inputs",
                     Kind::Item,
                     [](const ModuleSettings &s) { return double(s.sensors.activeInputsIndex); },
                     {"1", "1+2", "1+2+3", "1+2+3+4"}});
        f.push_back({"unit", Kind::Item,
                     [](const ModuleSettings &s) { return double(s.sensors.unitIndex); },
                     unitNames()});
        f.push_back({"sum_offset", Kind::Value,
                     [](const ModuleSettings &s) { return double(s.sensors.sumOffset); }});
        f.push_back({"speed",
                     Kind::Item,
                     [](const ModuleSettings &s) { return s.sensors.speed != 0 ? 1.0 : 0.0; },
                     {"slow", "fast"}});
        // Whole numbers 0 to FilterLevels - 1, since `first` is 0 and `count` is FilterLevels.
        f.push_back({"filter_level",
                     Kind::Number,
                     [](const ModuleSettings &s) { return double(s.sensors.filterLevel); },
                     {},
                     0,
                     FilterLevels});
        return f;
    }();
    return fields;
}

const std::vector<Field> &ioFields()
{
    static const std::vector<Field> fields = [] {
        std::vector<Field> f;
        f.push_back({"analog.mode",
                     Kind::Item,
                     [](const ModuleSettings &s) { return double(s.io.analogMode); },
                     {"0-10V", "0-20mA", "4-20mA"}});
        f.push_back({"analog.source", Kind::Item,
                     [](const ModuleSettings &s) { return double(s.io.analogSource); },
                     SourceItems});
        f.push_back({"analog.reversed",
                     Kind::Item,
                     [](const ModuleSettings &s) { return s.io.analogReversed != 0 ? 1.0 : 0.0; },
                     {"no", "yes"}});
        f.push_back({"analog.value_for_lowest_output", Kind::Value,
                     [](const ModuleSettings &s) { return double(s.io.analogMin); }});
        f.push_back({"analog.value_for_highest_output", Kind::Value,
                     [](const ModuleSettings &s) { return double(s.io.analogMax); }});
        for (int n = 0; n < 2; ++n) {
            // Returns a reference to the n-th output rule. Each getter below captures this lambda
            // by value, so the getters stay valid after the loop ends.
            auto rule = [n](const ModuleSettings &s) -> const OutputRule & {
                return s.io.outputs[n];
            };
            f.push_back({keyOf("out", n + 1, "source"), Kind::Item,
                         [rule](const ModuleSettings &s) { return double(rule(s).source); },
                         SourceItems});
            f.push_back({keyOf("out", n + 1, "condition1"),
                         Kind::Item,
                         [rule](const ModuleSettings &s) { return double(rule(s).comparison1); },
                         {"<", ">"}});
            f.push_back({keyOf("out", n + 1, "value1"), Kind::Value,
                         [rule](const ModuleSettings &s) { return double(rule(s).value1); }});
            f.push_back({keyOf("out", n + 1, "combination"),
                         Kind::Item,
                         [rule](const ModuleSettings &s) { return double(rule(s).combination); },
                         {"---", "and", "or"}});
            f.push_back({keyOf("out", n + 1, "condition2"),
                         Kind::Item,
                         [rule](const ModuleSettings &s) { return double(rule(s).comparison2); },
                         {"<", ">"}});
            f.push_back({keyOf("out", n + 1, "value2"), Kind::Value,
                         [rule](const ModuleSettings &s) { return double(rule(s).value2); }});
            f.push_back({keyOf("out", n + 1, "state"),
                         Kind::Item,
                         [rule](const ModuleSettings &s) { return double(rule(s).state); },
                         {"inactive", "active"}});
        }
        f.push_back({"modbus.baud_rate",
                     Kind::Item,
                     [](const ModuleSettings &s) { return double(s.io.modbusBaud); },
                     {"9600", "19200", "38400", "57600", "115200"}});
        f.push_back({"modbus.parity",
                     Kind::Item,
                     [](const ModuleSettings &s) { return double(s.io.parity); },
                     {"none", "even", "odd"}});
        // Accepts 1 to ModbusAddresses, since `first` is 1 and `count` is ModbusAddresses.
        f.push_back({"modbus.address",
                     Kind::Number,
                     [](const ModuleSettings &s) { return double(s.io.modbusAddress); },
                     {},
                     1,
                     ModbusAddresses});
        // Kind::Factor is not range-checked. It only has to parse as a float and agree with the
        // raw record.
        f.push_back({"analog_calibration.factor_0-10V", Kind::Factor, [](const ModuleSettings &s) {
                         return double(s.io.calibrationFactorVoltage);
                     }});
        f.push_back(
            {"analog_calibration.factor_current", Kind::Factor,
             [](const ModuleSettings &s) { return double(s.io.calibrationFactorCurrent); }});
        return f;
    }();
    return fields;
}

const QString IdentificationKey = QStringLiteral("identification");
const QString VersionKey = QStringLiteral("firmware_version");
const QString OutputKey = QStringLiteral("analog_output");
const QStringList OutputItems{"voltage", "current"};
const QString FormatKey = QStringLiteral("format");

// The key a raw record is stored under, and the code its first byte must hold for read() to accept
// it.
struct RawRecord {
    QString key;
    quint8 code;
};
const RawRecord RawDeviceInfo{QStringLiteral("raw.device_info"), Code::DeviceInfo};
const RawRecord RawSensors{QStringLiteral("raw.sensor_settings"), Code::ReadSensorSettings};
const RawRecord RawIo{QStringLiteral("raw.io_settings"), Code::ReadIoSettings};

// The shortest text that reads back to the same single-precision value.
QByteArray floatText(float value)
{
    char buffer[32];
    // std::to_chars without a format gives the shortest text that parses back to the same float.
    // It never uses locale separators. For example, 0.1f becomes "0.1" and 2.0f becomes "2".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(result.ptr - buffer));
}

std::optional<float> parseFloat(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    float value = 0.0f;
    const char *end = bytes.constData() + bytes.size();
    const auto result = std::from_chars(bytes.constData(), end, value);
    // Refuses empty text and any trailing characters, so "1.5x" fails even though it starts with a
    // number. from_chars also refuses a leading '+'.
    if (bytes.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// Control characters, the backslash and blanks at either end as \xNN, so
// that one line stays one and keeps its ends.
QByteArray escapeIdentification(const QByteArray &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = quint8(c);
        // Only the very first and very last characters count as end blanks. Each is escaped
        // because read() trims every line, which would drop them. For example, "A B " is written
        // "A B\x20", while the space inside is kept.
        const bool endBlank = c == ' ' && (i == 0 || i == text.size() - 1);
        if (byte < 0x20 || byte == 0x7F || c == '\\' || endBlank)
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// The module's identity as the file names it, in file order. Reading
// compares these texts with the raw device information.
QList<std::pair<QString, QString>> identityLines(const DeviceInfoReport &info)
{
    // read() rebuilds these lines from the raw device record and requires the file's text to match
    // them exactly. The version is written with two decimals, so 1.5 becomes "1.50". Any nonzero
    // variant is written "current".
    return {{IdentificationKey, QString::fromLatin1(escapeIdentification(info.identification))},
            {VersionKey, QString::number(double(info.version), 'f', 2)},
            {OutputKey, OutputItems[info.AnalogOutVariant == 0 ? 0 : 1]}};
}

QByteArray valueText(const Field &field, double value)
{
    switch (field.kind) {
    case Kind::Capacity:
    case Kind::Number:
        // Converted to qint64, so any fractional part is dropped.
        return QByteArray::number(qint64(value));
    case Kind::RatedOutput:
    case Kind::Value:
    case Kind::Factor:
        return floatText(float(value));
    case Kind::Item: {
        const int index = int(value);
        // An index beyond the item names is written as its number.
        return index < field.items.size() ? field.items[index].toUtf8() : QByteArray::number(index);
    }
    }
    // Reached only for a Kind value outside the enumerators, since every case returns.
    return {};
}

using ModuleSettingsFile::Problem;
using Why = ModuleSettingsFile::Problem::Code;

Problem outsideRange(const QString &key, const QString &text, const QString &min,
                     const QString &max)
{
    return {Why::OutsideRange, {key, text, min, max}};
}

QString boundText(float bound)
{
    char buffer[64];
    // Fixed notation with the shortest round-trip digits, so bounds show without an exponent, for
    // example "1000000" rather than "1e+06". Any float fits in 64 characters.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, bound, std::chars_format::fixed);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Reads one named field's text, checked by its page's rule. The value, or
// the problem.
struct FieldValue {
    double value = 0.0;
    Problem problem;
};

FieldValue parseField(const Field &field, const QString &text, int decimals)
{
    switch (field.kind) {
    case Kind::Capacity:
    case Kind::Number: {
        bool ok = false;
        // toLongLong fails on fractions and on empty text, so "12.0" is NotAWholeNumber.
        const qint64 number = text.toLongLong(&ok);
        if (!ok)
            return {0, {Why::NotAWholeNumber, {field.key, text}}};
        // Capacity uses the capacity rule's limits; Number uses the field's own run of values.
        const double min = field.kind == Kind::Capacity ? MinCapacityN : field.first;
        const double max =
            field.kind == Kind::Capacity ? MaxCapacityN : field.first + field.count - 1;
        if (number < min || number > max)
            return {0, outsideRange(field.key, text, QString::number(qint64(min)),
                                    QString::number(qint64(max)))};
        return {double(number), {}};
    }
    case Kind::RatedOutput:
    case Kind::Value:
    case Kind::Factor: {
        const std::optional<float> value = parseFloat(text);
        if (!value)
            return {0, {Why::NotANumber, {field.key, text}}};
        if (field.kind == Kind::Factor)
            return {double(*value), {}};
        const bool rated = field.kind == Kind::RatedOutput;
        // Rated output is checked with its fixed decimal places. Other values are checked with the
        // caller's `decimals`, so one file can pass with one choice of decimal places and fail
        // with another.
        const int shownDecimals = rated ? RatedOutputDecimals : decimals;
        const float min = rated ? MinRatedOutput : -ValueLimit;
        const float max = rated ? MaxRatedOutput : ValueLimit;
        if (!checkShownValue(*value, shownDecimals, min, max).ok)
            return {0, outsideRange(field.key, text, boundText(min), boundText(max))};
        return {double(*value), {}};
    }
    case Kind::Item: {
        for (int i = 0; i < field.items.size(); ++i)
            if (text.compare(field.items[i], Qt::CaseInsensitive) == 0)
                return {double(i), {}};
        return {0, {Why::NoneOf, {field.key, text, field.items.join(QStringLiteral(", "))}}};
    }
    }
    // Reached only for a Kind value outside the enumerators.
    return {};
}

// The same value both ways; not-a-number agrees with itself.
bool agrees(double a, double b)
{
    // Without the NaN case, a not-a-number read back from a file (from_chars accepts "nan") would
    // never equal the record's own not-a-number, since NaN compares unequal to itself.
    return a == b || (std::isnan(a) && std::isnan(b));
}

Problem missing(const QString &key)
{
    return {Why::FieldMissing, {key}};
}

Problem disagrees(const QString &key)
{
    return {Why::FieldDisagrees, {key}};
}

} // namespace

namespace ModuleSettingsFile
{

// Lines are appended in a fixed order: comment header, format line, identity, sensor fields, I/O
// fields, raw records. Every value comes from `s`, so the named fields and raw records describe
// the same settings.
QByteArray write(const ModuleSettings &s, const QDateTime &savedAt)
{
    QByteArray out;
    auto line = [&out](const QString &key, const QByteArray &value) {
        out += key.toUtf8() + " = " + value + "\n";
    };
    auto fields = [&](const std::vector<Field> &list) {
        for (const Field &field : list)
            line(field.key, valueText(field, field.get(s)));
    };
    // The C locale keeps the date's digits and separators the same on every system.
    out += "# KLV57 module settings, read from the module on " +
           QLocale::c().toString(savedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
           ".\n"
           "# Loading fills the settings pages; nothing goes to the module until a\n"
           "# page's Save is pressed. The raw records must agree with the named fields.\n";
    line(FormatKey, FormatLine);

    out += "\n[module]\n";
    for (const auto &[key, text] : identityLines(s.info))
        line(key, text.toUtf8());

    out += "\n[sensor inputs]\n"
           "# sum_offset is in the unit above.\n";
    fields(sensorFields());

    out += "\n[outputs, RS485]\n"
           "# Output values are in the unit of the sensor inputs. The calibration\n"
           "# factors are the module's own and are not loaded.\n";
    fields(ioFields());

    out += "\n[raw records as reported, hexadecimal]\n";
    // toHex(' ') writes lowercase byte pairs separated by single spaces. read() requires exactly
    // this form back.
    line(RawDeviceInfo.key, s.info.encode().toHex(' '));
    line(RawSensors.key, s.sensors.encode(Code::ReadSensorSettings).toHex(' '));
    line(RawIo.key, s.io.encodeReport().toHex(' '));
    return out;
}

// Checks run in a fixed order: line syntax, then the format, then the raw records, identity lines,
// named fields and unknown names. Only the first problem found is returned. On success the result
// is the decoded raw records, not the values parsed from the named lines.
ReadResult read(const QByteArray &bytes, int decimals)
{
    // name -> value. A line that is none is told after the format: a file
    // of another kind is named as such, not as damaged.
    QHash<QString, QString> values;
    Problem lineProblem;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // trimmed() also removes a carriage return, so files with CRLF line ends read the same.
        const QString text = QString::fromUtf8(lines[i]).trimmed();
        if (text.isEmpty() || text.startsWith(u'#') ||
            (text.startsWith(u'[') && text.endsWith(u']')))
            continue;
        const int equals = text.indexOf(u'=');
        const QString key = text.left(equals).trimmed();
        // `equals` is -1 when there is no '=' and 0 when the key is empty; both are bad lines. A
        // repeated key keeps its first value and is reported as FieldTwice.
        if (equals <= 0 || values.contains(key)) {
            if (!lineProblem)
                lineProblem = equals <= 0 ? Problem{Why::BadLine, {QString::number(i + 1)}}
                                          : Problem{Why::FieldTwice, {key}};
            continue;
        }
        values.insert(key, text.mid(equals + 1).trimmed());
    }

    const QString format = values.value(FormatKey);
    // A missing format key gives an empty value, which fails this test, so any text without the
    // format line is "not a settings file".
    if (!format.startsWith(QString::fromLatin1(FormatName)))
        return {std::nullopt, {Why::NotSettingsFile, {}}};
    if (format != QString::fromLatin1(FormatLine))
        return {std::nullopt, {Why::NewerFormat, {format}}};
    // Line problems are reported only after the format check passes.
    if (lineProblem)
        return {std::nullopt, lineProblem};

    // The raw records first: the named fields are checked against them.
    auto rawRecord = [&values](const RawRecord &raw, Problem &problem) -> QByteArray {
        const QByteArray hex = values.value(raw.key).toLatin1();
        // fromHex skips characters that are not hex digits. Re-encoding and comparing with the
        // lowercased text therefore refuses stray characters and any spacing other than single
        // spaces. "02 0a" passes, but "020a" or "02  0a" fails.
        const QByteArray record = QByteArray::fromHex(hex);
        const bool wellFormed = record.size() == RecordSize && quint8(record[0]) == raw.code &&
                                record.toHex(' ') == hex.toLower();
        // A missing key yields an empty record, which fails the size test. It is named as missing
        // rather than unreadable.
        if (!wellFormed && !problem)
            problem = values.contains(raw.key) ? Problem{Why::RecordUnreadable, {raw.key}}
                                               : missing(raw.key);
        return record;
    };
    Problem problem;
    ModuleSettings raw;
    raw.info = DeviceInfoReport::decode(rawRecord(RawDeviceInfo, problem));
    raw.sensors = TensSettings::decode(rawRecord(RawSensors, problem));
    // All three records are decoded even after a problem, so the checks below still have values to
    // run against. The problem set here is still the one returned.
    raw.io = OtherSettings::decodeReport(rawRecord(RawIo, problem));

    QStringList known{FormatKey, RawDeviceInfo.key, RawSensors.key, RawIo.key};
    // The named fields in file order: the first problem is the one named.
    for (const auto &[key, text] : identityLines(raw.info)) {
        known << key;
        // Identity texts are compared exactly, without parsing. A version written "1.5" instead of
        // "1.50" disagrees.
        if (!problem && !values.contains(key))
            problem = missing(key);
        else if (!problem && values.value(key) != text)
            problem = disagrees(key);
    }
    for (const std::vector<Field> *list : {&sensorFields(), &ioFields()}) {
        for (const Field &field : *list) {
            // Keys are still collected after a problem, although the unknown-name check runs only
            // when none was found.
            known << field.key;
            if (problem)
                continue;
            if (!values.contains(field.key)) {
                problem = missing(field.key);
                continue;
            }
            const FieldValue parsed = parseField(field, values.value(field.key), decimals);
            if (parsed.problem)
                problem = parsed.problem;
            else if (!agrees(parsed.value, field.get(raw)))
                problem = disagrees(field.key);
        }
    }
    if (!problem) {
        // QHash order is unspecified, so when several names are unknown, which one is reported is
        // not fixed.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (!known.contains(it.key()))
                return {std::nullopt, {Why::UnknownField, {it.key()}}};
    }
    if (problem)
        return {std::nullopt, problem};
    return {raw, {}};
}

Problem variantProblem(const DeviceInfoReport &file, quint8 moduleVariant)
{
    // Compares only whether each side is variant 0 (voltage). Two different nonzero variants count
    // as fitting. For example, a file with variant 0 loaded on a module reporting 1 gives
    // FromVoltageModule.
    const bool fileVoltage = file.AnalogOutVariant == 0;
    if (fileVoltage == (moduleVariant == 0))
        return {};
    return {fileVoltage ? Why::FromVoltageModule : Why::FromCurrentModule, {}};
}

bool Problem::isDamage() const
{
    // The six codes below mean the file's structure is broken. The rest mean a foreign or newer
    // file, a value a page refuses, or a variant mismatch.
    switch (code) {
    case Code::BadLine:
    case Code::FieldTwice:
    case Code::FieldMissing:
    case Code::RecordUnreadable:
    case Code::FieldDisagrees:
    case Code::UnknownField:
        return true;
    default:
        return false;
    }
}

} // namespace ModuleSettingsFile
