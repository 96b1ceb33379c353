/*
 * Builds the JSON of the values and status messages by hand into a QByteArray, with its own string
 * escaping, and tags result messages so they can share the record queue. appendString escapes
 * quotes, backslashes and control bytes and copies every other byte, so UTF-8 passes through
 * unchanged. appendValue writes a number with the record's decimals in the C locale, or null.
 * resultQueueEntry and resultFromQueueEntry undo each other over the same tag.
 */
#include "recordmessage.h"

#include "valueformat.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace
{

void appendString(QByteArray &json, const QByteArray &utf8)
{
    json += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            json += "\\u00";
            json += "0123456789abcdef"[u >> 4];
            json += "0123456789abcdef"[u & 0xf];
        } else {
            json += c;
        }
    }
    json += '"';
}

void appendValue(QByteArray &json, float value, int decimals)
{
    // NaN and the infinities have no JSON form, so they are written as null.
    if (!std::isfinite(value)) {
        json += "null";
        return;
    }
    // The file's fixed format may switch to exponent notation for huge
    // values; that is valid JSON as well.
    json += formatFixed(double(value), decimals, QLocale::c()).toLatin1();
}

} // namespace

QByteArray recordMessage(const MadeRecord &record, const QString &unit)
{
    QByteArray json;
    json.reserve(160);
    json += "{\"number\":";
    json += QByteArray::number(record.number);
    json += ",\"time\":";
    // The time is sent in UTC with milliseconds and a trailing Z; an invalid time gives null.
    if (record.time.isValid())
        appendString(json, record.time.toUTC().toString(Qt::ISODateWithMs).toLatin1());
    else
        json += "null";
    json += ",\"unit\":";
    if (unit.isEmpty())
        json += "null";
    else
        appendString(json, unit.toUtf8());
    // Only columns from Sum onward are written as values, in their enum order, and unticked ones
    // are skipped. channelOf is dereferenced without a check, so every column from Sum on must map
    // to a channel.
    for (int c = int(RecordColumn::Sum); c < RecordColumnCount; ++c) {
        if (!record.columns[std::size_t(c)])
            continue;
        json += ",\"";
        json += RecordColumnNames[std::size_t(c)];
        json += "\":";
        appendValue(json, channelValue(record.values, *channelOf(RecordColumn(c))),
                    record.decimals);
    }
    json += '}';
    return json;
}

QByteArray statusMessage(const PublisherStatus &status)
{
    QByteArray json = "{\"state\":";
    json += status.online ? "\"online\"" : "\"offline\"";
    json += ",\"module\":";
    json += status.moduleConnected ? "\"connected\"" : "\"disconnected\"";
    json += ",\"identification\":";
    // The 8-bit identification is read as Latin-1 and encoded again as UTF-8, so a byte above 0x7F
    // becomes a two-byte sequence and the JSON stays valid UTF-8.
    if (status.identification.isEmpty())
        json += "null";
    else
        appendString(json, QString::fromLatin1(status.identification).toUtf8());
    json += ",\"firmware\":";
    // A version of 0 or below counts as unknown. A known version is sent as a string with two
    // decimals, so 1.5 gives "1.50".
    if (status.firmwareVersion > 0.0f)
        appendString(json, QByteArray::number(double(status.firmwareVersion), 'f', 2));
    else
        json += "null";
    json += '}';
    return json;
}

namespace
{
// A record's JSON starts with "{", so a record entry can never begin with this tag.
const QByteArray ResultTag = QByteArrayLiteral("results\n");
} // namespace

QByteArray resultQueueEntry(const QByteArray &message)
{
    return ResultTag + message;
}

std::optional<QByteArray> resultFromQueueEntry(const QByteArray &entry)
{
    if (!entry.startsWith(ResultTag))
        return std::nullopt;
    // Strips exactly the tag and returns the rest as it was stored.
    return entry.mid(ResultTag.size());
}
