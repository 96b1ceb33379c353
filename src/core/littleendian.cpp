/*
 * Encodes and decodes byte by byte, so the results don't depend on the host's byte order: PutLE32
 * of 0x12345678 writes 78 56 34 12.
 */
#include "littleendian.h"

#include <cstring>

namespace
{
bool fits(const QByteArray &buffer, int offset, int width)
{
    // Checks that the whole field fits, not only its first byte.
    return offset >= 0 && offset + width <= buffer.size();
}
} // namespace

void PutLE32(QByteArray &buffer, int offset, quint32 value)
{
    if (!fits(buffer, offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = char((value >> (8 * i)) & 0xFF);
}

void PutLE32(QByteArray &buffer, int offset, qint32 value)
{
    // The signed value's two's-complement bits are written.
    PutLE32(buffer, offset, quint32(value));
}

void PutLE32(QByteArray &buffer, int offset, float value)
{
    quint32 bits;
    // memcpy copies the bit pattern without aliasing the float.
    std::memcpy(&bits, &value, sizeof bits);
    PutLE32(buffer, offset, bits);
}

qint32 GetLE32(const QByteArray &buffer, int offset)
{
    if (!fits(buffer, offset, 4))
        return 0;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(buffer[offset + i])) << (8 * i);
    return qint32(value);
}

float GetLEFloat(const QByteArray &buffer, int offset)
{
    quint32 bits = quint32(GetLE32(buffer, offset));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint8 GetU8(const QByteArray &buffer, int offset)
{
    return fits(buffer, offset, 1) ? quint8(buffer[offset]) : 0;
}

void PutU8(QByteArray &buffer, int offset, quint8 value)
{
    if (fits(buffer, offset, 1))
        buffer[offset] = char(value);
}
