/*
 * Encodes and checks the two on-disk layouts the header describes: queue records framed with a
 * length and a CRC, and the twelve-byte head file. The CRC-32 lookup table is built at compile
 * time, and crc32Of runs the table algorithm over it one byte per lookup. Every encode writes a
 * CRC, and every decode refuses bytes whose CRC disagrees. wholeFrameAt does the bounds and CRC
 * checks without copying, and decode is built on it, so the two accept exactly the same frames.
 */
#include "queueframe.h"

#include "littleendian.h"

#include <array>

namespace
{

// Each entry is the CRC register after one byte value has been shifted through eight rounds of the
// reflected polynomial, so crc32Of needs one table lookup per byte.
constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> CrcTable = makeCrcTable();

// Reads the little-endian word at offset; every caller checks first that four bytes are there.
quint32 getU32(const QByteArray &bytes, qsizetype offset)
{
    return quint32(GetLE32(bytes, int(offset)));
}

} // namespace

quint32 crc32Of(const char *data, qsizetype size)
{
    // The register starts at all ones and is inverted at the end, so leading zero bytes change the
    // result; an empty input gives 0.
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = CrcTable[(c ^ quint8(data[i])) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray QueueFrame::encode() const
{
    QByteArray bytes(HeaderSize, '\0');
    PutLE32(bytes, 0, quint32(payload.size()));
    PutLE32(bytes, 4, crc32Of(payload));
    return bytes + payload;
}

std::optional<quint32> QueueFrame::payloadLength(const QByteArray &header)
{
    if (header.size() < HeaderSize)
        return std::nullopt;
    const quint32 length = getU32(header, 0);
    // A length of zero is refused, so a run of zeros at a file's end never reads as a frame.
    return length > 0 && length <= MaxPayload ? std::optional(length) : std::nullopt;
}

std::optional<qsizetype> QueueFrame::wholeFrameAt(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || bytes.size() - offset < HeaderSize)
        return std::nullopt;
    const quint32 length = getU32(bytes, offset);
    // Compares the bytes left after the header with the length, instead of adding offset and
    // length, so no sum can overflow.
    if (length == 0 || length > MaxPayload ||
        bytes.size() - offset - HeaderSize < qsizetype(length))
        return std::nullopt;
    if (crc32Of(bytes.constData() + offset + HeaderSize, qsizetype(length)) !=
        getU32(bytes, offset + 4))
        return std::nullopt;
    return HeaderSize + qsizetype(length);
}

std::optional<QueueFrame> QueueFrame::decode(const QByteArray &bytes, qsizetype offset)
{
    const std::optional<qsizetype> size = wholeFrameAt(bytes, offset);
    if (!size)
        return std::nullopt;
    return QueueFrame{bytes.mid(offset + HeaderSize, *size - HeaderSize)};
}

QByteArray QueueHead::encode() const
{
    QByteArray bytes(Size, '\0');
    // The 64-bit number is split into two little-endian words, and the CRC covers only these first
    // eight bytes.
    PutLE32(bytes, 0, quint32(firstUnacknowledged & 0xFFFFFFFFu));
    PutLE32(bytes, 4, quint32(firstUnacknowledged >> 32));
    PutLE32(bytes, 8, crc32Of(bytes.constData(), 8));
    return bytes;
}

std::optional<QueueHead> QueueHead::decode(const QByteArray &bytes)
{
    // Exactly Size bytes are required, so a head file with bytes missing or added is refused as a
    // whole.
    if (bytes.size() != Size || crc32Of(bytes.constData(), 8) != getU32(bytes, 8))
        return std::nullopt;
    return QueueHead{quint64(getU32(bytes, 0)) | (quint64(getU32(bytes, 4)) << 32)};
}
