// Every record of the protocol on arbitrary bytes. Byte 0 picks the record,
// the rest is its payload. Decoding must take anything; a decoded record
// must survive encode and decode unchanged (floats by their bits), and its
// encoding must carry exactly the bytes it was decoded from.
#include "fuzzcheck.h"

#include "analogcalibration.h"
#include "commandreport.h"
#include "deviceinforeport.h"
#include "livevalues.h"
#include "othersettings.h"
#include "protocolcodes.h"
#include "reportpayload.h"
#include "sessionpresenter.h"
#include "tenssettings.h"

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace
{

using Range = std::pair<int, int>; // [first, last) byte offsets

// The padded payload with only the bytes in `fields` kept and `code` first,
// as a 63-byte long command.
QByteArray keptBytes(const QByteArray &payload, quint8 code, std::initializer_list<Range> fields)
{
    // Every byte outside the listed ranges comes from longPayload(code), so an encoder that lets
    // unread payload bytes leak into its output fails the comparison. Byte 0 holds the code, not
    // the payload's first byte.
    const QByteArray padded = paddedPayload(payload);
    QByteArray expected = longPayload(code);
    // Ranges are half-open: {1, 49} copies bytes 1 to 48 from the padded payload.
    for (const Range &field : fields)
        for (int i = field.first; i < field.second; ++i)
            expected[i] = padded[i];
    return expected;
}

bool sameLive(const LiveValues &a, const LiveValues &b)
{
    // A NaN is never equal to itself under ==, and any payload can decode to one, so float fields
    // are compared with sameBits.
    return a.Inputs == b.Inputs && a.Outputs == b.Outputs && sameBits(a.Sum, b.Sum) &&
           sameBits(a.Min, b.Min) && sameBits(a.Max, b.Max) && sameBits(a.Input1, b.Input1) &&
           sameBits(a.Input2, b.Input2) && sameBits(a.Input3, b.Input3) &&
           sameBits(a.Input4, b.Input4) && sameBits(a.AnalogOut, b.AnalogOut);
}

bool sameTens(const TensSettings &a, const TensSettings &b)
{
    for (int k = 0; k < 4; ++k) {
        // Each of the four sensor blocks must come back field by field, sign and reserved byte
        // included.
        const SensorBlock &x = a.sensors[k], &y = b.sensors[k];
        if (x.reserved != y.reserved || x.ratedCapacityN != y.ratedCapacityN ||
            !sameBits(x.ratedOutputMvPerV, y.ratedOutputMvPerV) || x.sign != y.sign)
            return false;
    }
    return a.filterLevel == b.filterLevel && a.speed == b.speed && a.unitIndex == b.unitIndex &&
           a.activeInputsIndex == b.activeInputsIndex && sameBits(a.sumOffset, b.sumOffset);
}

bool sameRule(const OutputRule &a, const OutputRule &b)
{
    return a.combination == b.combination && a.comparison1 == b.comparison1 &&
           a.comparison2 == b.comparison2 && a.state == b.state && a.source == b.source &&
           sameBits(a.value1, b.value1) && sameBits(a.value2, b.value2);
}

// The fields both directions carry.
bool sameCommon(const OtherSettings &a, const OtherSettings &b)
{
    // The two calibration factors are left out, because only these fields are checked when
    // settings cross between report and command form.
    return a.analogMode == b.analogMode && a.analogSource == b.analogSource &&
           a.analogReversed == b.analogReversed && sameBits(a.analogMin, b.analogMin) &&
           sameBits(a.analogMax, b.analogMax) && sameRule(a.outputs[0], b.outputs[0]) &&
           sameRule(a.outputs[1], b.outputs[1]) && a.modbusBaud == b.modbusBaud &&
           a.modbusAddress == b.modbusAddress && a.parity == b.parity;
}

bool sameOther(const OtherSettings &a, const OtherSettings &b)
{
    return sameCommon(a, b) && sameBits(a.calibrationFactorVoltage, b.calibrationFactorVoltage) &&
           sameBits(a.calibrationFactorCurrent, b.calibrationFactorCurrent);
}

void liveValues(const QByteArray &p)
{
    const LiveValues x = LiveValues::decode(p);
    // Decode must keep these counts within 0..3 whatever byte 1 holds.
    FUZZ_CHECK(x.Inputs <= 3 && x.Outputs <= 3);
    const QByteArray bytes = x.encode();
    FUZZ_CHECK(sameLive(LiveValues::decode(bytes), x));
    // The encoding must keep bytes 1 to 33 and nothing else. Byte 1 is then masked, because only
    // its low four bits survive the round trip.
    QByteArray expected = keptBytes(p, Code::Poll, {{1, 2}, {2, 34}});
    expected[1] = char(quint8(expected[1]) & 0x0F); // the upper four bits carry nothing
    FUZZ_CHECK(bytes == expected);
    // input(k) counts from 1: input(1) must return Input1's bits, and input(4) must return
    // Input4's.
    for (int k = 1; k <= 4; ++k) {
        const float fields[] = {x.Input1, x.Input2, x.Input3, x.Input4};
        FUZZ_CHECK(sameBits(x.input(k), fields[k - 1]));
    }
}

void deviceInfo(const QByteArray &p)
{
    const DeviceInfoReport x = DeviceInfoReport::decode(p);
    const int room = DeviceInfoReport::IdentificationEnd - DeviceInfoReport::IdentificationOffset;
    // Whatever the payload holds, the decoded identification must fit in the bytes between the two
    // offsets and contain no NUL.
    FUZZ_CHECK(x.identification.size() <= room && !x.identification.contains('\0'));
    const QByteArray bytes = x.encode();
    // The encoding is always a full long payload with the DeviceInfo code first, whatever length p
    // had.
    FUZZ_CHECK(bytes.size() == LongPayloadSize && quint8(bytes[0]) == Code::DeviceInfo);
    const DeviceInfoReport y = DeviceInfoReport::decode(bytes);
    FUZZ_CHECK(sameBits(y.version, x.version));
    FUZZ_CHECK(y.identification == x.identification);
    FUZZ_CHECK(y.AnalogOutVariant == x.AnalogOutVariant);
    const QByteArray padded = paddedPayload(p);
    // Byte 1 and the variant byte must pass through unchanged. The version float is only required
    // to match by bits after decoding.
    FUZZ_CHECK(bytes[1] == padded[1]);
    FUZZ_CHECK(bytes[DeviceInfoReport::AnalogOutVariantOffset] ==
               padded[DeviceInfoReport::AnalogOutVariantOffset]);
    (void)SessionPresenter::identityText(x); // the connection field words any identity
}

void tensSettings(const QByteArray &p)
{
    const TensSettings x = TensSettings::decode(p);
    // The same settings are encoded under both codes. The two encodings may differ only in byte 0,
    // and each must keep exactly bytes 1 to 60.
    for (quint8 code : {Code::ReadSensorSettings, Code::WriteSensorSettings}) {
        const QByteArray bytes = x.encode(code);
        FUZZ_CHECK(sameTens(TensSettings::decode(bytes), x));
        FUZZ_CHECK(bytes == keptBytes(p, code, {{1, 61}}));
    }
}

void otherSettings(const QByteArray &p)
{
    // From the module: everything comes back, and written back to it the
    // settings keep every field the command carries.
    const OtherSettings reported = OtherSettings::decodeReport(p);
    const QByteArray report = reported.encodeReport();
    FUZZ_CHECK(sameOther(OtherSettings::decodeReport(report), reported));
    FUZZ_CHECK(report == keptBytes(p, Code::ReadIoSettings, {{1, 49}}));
    // Settings read from a report and written as a command must keep their common fields. The
    // calibration factors are not compared here.
    const OtherSettings written = OtherSettings::decodeCommand(reported.encodeCommand());
    FUZZ_CHECK(sameCommon(written, reported));

    // To the module.
    const OtherSettings command = OtherSettings::decodeCommand(p);
    const QByteArray bytes = command.encodeCommand();
    FUZZ_CHECK(sameOther(OtherSettings::decodeCommand(bytes), command));
    FUZZ_CHECK(bytes == keptBytes(p, Code::WriteIoSettings, {{1, 41}}));
    // A command turned into a report and read back must keep its common fields.
    FUZZ_CHECK(sameCommon(OtherSettings::decodeReport(command.encodeReport()), command));
}

void calibration(const QByteArray &p)
{
    const AnalogCalibrationStart start = AnalogCalibrationStart::decode(p);
    const QByteArray startBytes = start.encode();
    const AnalogCalibrationStart startBack = AnalogCalibrationStart::decode(startBytes);
    FUZZ_CHECK(startBack.output == start.output && startBack.test == start.test &&
               sameBits(startBack.forcedValue, start.forcedValue));
    // The start command keeps bytes 1 to 6, and the store command keeps bytes 1 to 5.
    FUZZ_CHECK(startBytes == keptBytes(p, Code::AnalogCalibrationStart, {{1, 7}}));

    const AnalogCalibrationStore store = AnalogCalibrationStore::decode(p);
    const QByteArray storeBytes = store.encode();
    const AnalogCalibrationStore storeBack = AnalogCalibrationStore::decode(storeBytes);
    FUZZ_CHECK(storeBack.output == store.output && sameBits(storeBack.measured, store.measured));
    FUZZ_CHECK(storeBytes == keptBytes(p, Code::AnalogCalibrationStore, {{1, 6}}));
}

// Bytes 0..1 of the payload pick the output report length, which may be
// anything a descriptor gives and more; the rest is the command.
void commandReport(const QByteArray &p)
{
    // The length is a signed 16-bit value read little-endian. For example, bytes 0x40 0x00 give
    // 64, and 0xFF 0xFF give -1. Inputs shorter than 2 bytes use their own size, 0 or 1.
    const int length = p.size() >= 2 ? qint16(quint8(p[0]) | quint8(p[1]) << 8) : int(p.size());
    const QByteArray payload = p.mid(2);
    const QByteArray report = buildCommandReport(payload, length);
    // Below 2 there is no room for the ID byte plus one byte of command, so nothing may be built.
    if (length < 2) {
        FUZZ_CHECK(report.isEmpty());
        return;
    }
    FUZZ_CHECK(report.size() == length);
    FUZZ_CHECK(quint8(report[0]) == ModuleReportId);
    // The command is cut to fit or padded with zeros. With length 64, a 100-byte command carries
    // 63 bytes. A 10-byte command carries 10 bytes and leaves bytes 11 to 63 zero.
    const int carried = std::min<int>(int(payload.size()), length - 1);
    FUZZ_CHECK(report.mid(1, carried) == payload.left(carried));
    for (int i = 1 + carried; i < length; ++i)
        FUZZ_CHECK(report[i] == '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An empty input has no selector byte, so it tests nothing.
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // The selector is taken modulo 6, so selector bytes 6 and 12 also pick live values.
    switch (data[0] % 6) {
    case 0:
        liveValues(payload);
        break;
    case 1:
        deviceInfo(payload);
        break;
    case 2:
        tensSettings(payload);
        break;
    case 3:
        otherSettings(payload);
        break;
    case 4:
        calibration(payload);
        break;
    case 5:
        commandReport(payload);
        break;
    }
    return 0;
}
