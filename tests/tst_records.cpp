/*
 * Unit tests for the module's fixed-size binary records and lookup tables. Each record test fills
 * a struct, encodes it and checks chosen byte offsets against literal hex, then decodes those
 * bytes and compares the fields. The tests cover command framing, device info, live values, sensor
 * settings and I/O settings, plus the unit, channel and active-input tables and how each one
 * treats an index out of range. init sets the default locale to US English before every test, and
 * cleanup calls SetActiveLanguage(1) after each one, so no test leaves locale or language state
 * for the next.
 */
#include "channel.h"
#include "commandreport.h"
#include "deviceinforeport.h"
#include "livevalues.h"
#include "measuringunit.h"
#include "messagetable.h"
#include "othersettings.h"
#include "tenssettings.h"

#include <QTest>

namespace
{
// Builds expected byte strings from hex text, so each literal below reads as the bytes in the
// order they are sent.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { SetActiveLanguage(1); }
    void commandReport_data();
    void commandReport();
    void deviceInfo();
    void deviceInfoTextLimits();
    void liveValues();
    void shortReportsReadAsZero();
    void sensorSettingsBytes();
    void ioSettingsDirectionsDiffer();
    void unitTable_data();
    void unitTable();
    void inputActive_data();
    void inputActive();
    void channelValues();
};

// Each row gives a payload, the report length, and the exact frame expected. The frame is always
// exactly length bytes: a leading 0x01, then the payload cut or zero-padded to length - 1. Length
// 9 with 63 payload bytes gives 0x01 plus the first 8.
void TestRecords::commandReport_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    // 65 is 1 leading byte plus 64, so the one-byte payload is followed by 63 zeros.
    QTest::newRow("one-byte command") << hex("93") << 65 << (hex("0193") + QByteArray(63, 0));
    QByteArray long63(63, '\x5A');
    QTest::newRow("63 bytes in 65") << long63 << 65 << (hex("01") + long63 + hex("00"));
    QTest::newRow("cut to length - 1") << long63 << 9 << (hex("01") + long63.left(8));
    QTest::newRow("exactly fits") << long63 << 64 << (hex("01") + long63);
    // Length 0 gives no frame at all, not even the leading byte.
    QTest::newRow("unknown length") << hex("01") << 0 << QByteArray();
    // Length 1 would hold only the leading byte with no payload, and that too yields an empty
    // frame.
    QTest::newRow("no room for a code") << hex("01") << 1 << QByteArray();
}

void TestRecords::commandReport()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QCOMPARE(buildCommandReport(payload, length), expected);
}

void TestRecords::deviceInfo()
{
    // Byte 1 holds the version in hundredths, so 110 reads as 1.10. The text starts at offset 2
    // and ends at the first zero byte, and byte 62 is the analog out variant.
    QByteArray payload(63, 0);
    payload[1] = char(110);
    payload.replace(2, 3, "ABC");
    payload[62] = 1;
    DeviceInfoReport info = DeviceInfoReport::decode(payload);
    QCOMPARE(info.version, 1.10f);
    QCOMPARE(info.identification, QByteArray("ABC"));
    QCOMPARE(info.AnalogOutVariant, quint8(1));
    // Encoding and decoding again must give back the same identification.
    QCOMPARE(DeviceInfoReport::decode(info.encode()).identification, QByteArray("ABC"));

    // 0xFF decodes as -0.01, so the version byte is read as signed (-1 hundredths).
    payload[1] = char(0xFF);
    QCOMPARE(DeviceInfoReport::decode(payload).version, -0.01f);
}

void TestRecords::deviceInfoTextLimits()
{
    // No terminator: the text ends at offset 61, byte 62 is the variant.
    QByteArray payload(64, 'x');
    // Byte 1 stays 'x' and is read as the version; the identification fills offsets 2..61, which
    // is 60 bytes.
    payload[0] = 0;
    payload[62] = 7;
    DeviceInfoReport info = DeviceInfoReport::decode(payload);
    QCOMPARE(info.identification, QByteArray(60, 'x'));
    QCOMPARE(info.AnalogOutVariant, quint8(7));
    // Encoding keeps a text that fills the field, and cuts a longer one there.
    QCOMPARE(DeviceInfoReport::decode(info.encode()).identification, QByteArray(60, 'x'));
    // 61 bytes is one past the field, so encode keeps the first 60 and byte 62 still carries the
    // variant, as the last check shows.
    info.identification = QByteArray(61, 'y');
    QCOMPARE(DeviceInfoReport::decode(info.encode()).identification, QByteArray(60, 'y'));
    QCOMPARE(quint8(info.encode()[62]), quint8(7));
}

void TestRecords::liveValues()
{
    LiveValues v;
    v.Inputs = 1;
    v.Outputs = 1;
    v.Sum = 1234.5f;
    v.Min = -2.0f;
    v.Max = 3000.0f;
    v.Input1 = 1.0f;
    v.Input2 = -250.0f;
    v.Input3 = 3.0f;
    v.Input4 = 4.0f;
    v.AnalogOut = 4.0f;
    QByteArray bytes = v.encode();
    QCOMPARE(bytes.size(), 63);
    QCOMPARE(quint8(bytes[0]), quint8(0x01));
    QCOMPARE(quint8(bytes[1]), quint8(0x05));
    QCOMPARE(bytes.mid(18, 4), hex("00007ac3")); // -250.0f
    LiveValues back = LiveValues::decode(bytes);
    QCOMPARE(back.Inputs, quint8(1));
    QCOMPARE(back.Outputs, quint8(1));
    QCOMPARE(back.Sum, 1234.5f);
    QCOMPARE(back.Input2, -250.0f);
    QCOMPARE(back.AnalogOut, 4.0f);
    // 0xFF yields Outputs 3, so only the two bits at 2..3 are taken for it.
    QCOMPARE(LiveValues::decode(hex("01ff")).Outputs, quint8(3)); // bits 4..7 ignored
}

void TestRecords::shortReportsReadAsZero()
{
    // A report shorter than its layout is no error: every field past the end reads as zero. Here
    // 0x0F gives Inputs 3, and Sum and AnalogOut get nothing.
    LiveValues v = LiveValues::decode(hex("010f0000"));
    QCOMPARE(v.Inputs, quint8(3));
    QCOMPARE(v.Sum, 0.0f);
    QCOMPARE(v.AnalogOut, 0.0f);
    QCOMPARE(DeviceInfoReport::decode(QByteArray()).identification, QByteArray());
    // A single code byte carries no fields, so every setting decodes as zero.
    QCOMPARE(TensSettings::decode(hex("02")).sumOffset, 0.0f);
    QCOMPARE(OtherSettings::decodeReport(hex("03")).parity, quint8(0));
}

// The settings frame is 63 bytes. The code given to encode is byte 0, then four 13-byte sensor
// blocks start at offset 1: a 4-byte reserved word, a 4-byte rated capacity, a 4-byte float and
// one signed sign byte. Sensor 3 therefore starts at 40 and its capacity at 44. Integers are
// little-endian, so 0x11223344 is written 44 33 22 11.
void TestRecords::sensorSettingsBytes()
{
    TensSettings s;
    s.sensors[0] = {0x11223344, 1000, 2.0f, 1};
    s.sensors[1] = {0, 500, 0.1f, -1};
    s.sensors[3].ratedCapacityN = 100000000;
    s.filterLevel = 99;
    s.speed = 0;
    s.unitIndex = 4;
    s.activeInputsIndex = 3;
    s.sumOffset = -5.0f;
    QByteArray bytes = s.encode(0x8A);
    QCOMPARE(bytes.size(), 63);
    QCOMPARE(bytes.left(14), hex("8a"
                                 "44332211"
                                 "e8030000"
                                 "00000040"
                                 "01"));
    QCOMPARE(bytes.mid(14, 13), hex("00000000"
                                    "f4010000"
                                    "cdcccc3d"
                                    "ff"));
    QCOMPARE(bytes.mid(44, 4), hex("00e1f505"));
    // After the four blocks, from offset 53 (1 + 4 * 13), come filter level, speed, unit index,
    // active inputs index, the 4-byte sum offset and two zero bytes to reach 63.
    QCOMPARE(bytes.mid(53, 10), hex("63"
                                    "00"
                                    "04"
                                    "03"
                                    "0000a0c0"
                                    "0000"));

    TensSettings back = TensSettings::decode(bytes);
    QCOMPARE(back.sensors[0].reserved, 0x11223344);
    QCOMPARE(back.sensors[1].sign, qint8(-1));
    // A sign of -1 marks a sensor as reversed, and a sign of 1 does not.
    QVERIFY(back.sensors[1].reversed());
    QVERIFY(!back.sensors[0].reversed());
    QCOMPARE(back.sensors[3].ratedCapacityN, 100000000);
    QCOMPARE(back.sumOffset, -5.0f);
    QCOMPARE(back.activeInputsIndex, quint8(3));
}

// I/O settings have two layouts that share bytes 1..39. The command, coded 0x8B, has baud, address
// and parity at 38..40, no calibration factors, and zeros up to 63. The report, coded 0x03, puts
// the two calibration floats at 40 and 44 and parity at 48. Each decoder reads only its own
// layout, yet both return parity 2.
void TestRecords::ioSettingsDirectionsDiffer()
{
    OtherSettings s;
    s.analogMode = 2;
    s.analogSource = 5;
    s.analogReversed = 1;
    s.analogMin = 0.0f;
    s.analogMax = 1000.0f;
    s.outputs[0] = {1, 1, 0, 1, 5, 900.0f, 1000.0f};
    s.outputs[1] = {2, 0, 1, 0, 3, -1.0f, 2.0f};
    s.modbusBaud = 4;
    s.modbusAddress = 200;
    s.parity = 2;
    s.calibrationFactorVoltage = 1.5f;
    s.calibrationFactorCurrent = 0.5f;

    QByteArray command = s.encodeCommand();
    QCOMPARE(command.size(), 63);
    // The header runs to offset 12: code, analog mode, source, reversed flag, then analogMin and
    // analogMax as floats.
    QCOMPARE(command.left(12), hex("8b"
                                   "02"
                                   "05"
                                   "01"
                                   "00000000"
                                   "00007a44"));
    // Each output block is 13 bytes, five single bytes and then two floats. Output 0 starts at 12
    // and output 1 at 25.
    QCOMPARE(command.mid(12, 13), hex("01"
                                      "01"
                                      "00"
                                      "01"
                                      "05"
                                      "00006144"
                                      "00007a44"));
    QCOMPARE(command.mid(25, 13), hex("02"
                                      "00"
                                      "01"
                                      "00"
                                      "03"
                                      "000080bf"
                                      "00000040"));
    QCOMPARE(command.mid(38, 3), hex("04"
                                     "c8"
                                     "02"));
    QCOMPARE(command.mid(41), QByteArray(22, 0));

    QByteArray report = s.encodeReport();
    QCOMPARE(quint8(report[0]), quint8(0x03));
    QCOMPARE(report.mid(1, 39), command.mid(1, 39));
    QCOMPARE(report.mid(40, 9), hex("0000c03f"
                                    "0000003f"
                                    "02"));

    OtherSettings fromReport = OtherSettings::decodeReport(report);
    QCOMPARE(fromReport.parity, quint8(2));
    QCOMPARE(fromReport.calibrationFactorVoltage, 1.5f);
    QCOMPARE(fromReport.outputs[1].value1, -1.0f);
    OtherSettings fromCommand = OtherSettings::decodeCommand(command);
    QCOMPARE(fromCommand.parity, quint8(2));
    QCOMPARE(fromCommand.modbusAddress, quint8(200));
}

// Every index the module may report, and those it must not: an index out
// of range names no unit, so the display keeps the one before.
void TestRecords::unitTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    // The suffix is the unit name with one leading blank, ready to append to a number.
    QTest::newRow("0 newtons") << 0 << "N"
                               << " N";
    QTest::newRow("1 kilonewtons") << 1 << "kN"
                                   << " kN";
    QTest::newRow("2 grams") << 2 << "g"
                             << " g";
    QTest::newRow("3 kilograms") << 3 << "kg"
                                 << " kg";
    QTest::newRow("4 pounds") << 4 << "F"
                              << " F";
    // Indexes 5, 255 and -1 give an empty name, an empty suffix and no MeasuringUnit.
    QTest::newRow("5 past the list") << 5 << QString() << QString();
    QTest::newRow("255 from a garbled report") << 255 << QString() << QString();
    QTest::newRow("-1") << -1 << QString() << QString();
}

void TestRecords::unitTable()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QCOMPARE(unitName(index), name);
    QCOMPARE(unitSuffix(index), suffix);
    // measuringUnitOf gives a value exactly when the name is non-empty. That unit converts back to
    // the same index and gives the same texts as the int overloads.
    const std::optional<MeasuringUnit> unit = measuringUnitOf(index);
    QCOMPARE(unit.has_value(), !name.isEmpty());
    if (unit) {
        QCOMPARE(int(*unit), index);
        QCOMPARE(unitName(*unit), name);
        QCOMPARE(unitSuffix(*unit), suffix);
    }
}

// The active inputs index: 0 input 1 only .. 3 all four; a reported index
// past the list leaves every input active, as the module sums them.
void TestRecords::inputActive_data()
{
    QTest::addColumn<int>("activeInputs");
    QTest::addColumn<QString>("active"); // inputs 1..4
    QTest::newRow("0") << 0 << "1000";
    QTest::newRow("1") << 1 << "1100";
    QTest::newRow("2") << 2 << "1110";
    QTest::newRow("3") << 3 << "1111";
    QTest::newRow("200 past the list") << 200 << "1111";
    // Unlike an index past the end, -1 falls back to input 1 alone.
    QTest::newRow("-1 no selection") << -1 << "1000";
}

void TestRecords::inputActive()
{
    QFETCH(int, activeInputs);
    QFETCH(QString, active);
    QString made;
    for (int input = 1; input <= 4; ++input)
        made += ::inputActive(input, activeInputs) ? '1' : '0';
    QCOMPARE(made, active);
    // Inputs 0 and 5 are never active, whatever the index.
    QVERIFY(!::inputActive(0, activeInputs));
    QVERIFY(!::inputActive(5, activeInputs));
}

// Channels holds the five channels in enum order, inputs 1..4 then the sum, and channelValue picks
// the matching live value. inputChannel maps input n to channel n - 1 and gives nothing outside
// 1..4, while inputOf maps back and gives 0 for the sum.
void TestRecords::channelValues()
{
    LiveValues v;
    v.Sum = 5.0f;
    v.Input1 = 1.0f;
    v.Input2 = 2.0f;
    v.Input3 = 3.0f;
    v.Input4 = 4.0f;
    const float expected[ChannelCount] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    for (int k = 0; k < ChannelCount; ++k) {
        QCOMPARE(int(Channels[std::size_t(k)]), k);
        QCOMPARE(channelValue(v, Channels[std::size_t(k)]), expected[k]);
    }
    for (int input = 1; input <= 4; ++input) {
        QCOMPARE(inputChannel(input), std::optional(Channel(input - 1)));
        QCOMPARE(inputOf(*inputChannel(input)), input);
    }
    QCOMPARE(inputChannel(0), std::optional<Channel>());
    QCOMPARE(inputChannel(5), std::optional<Channel>());
    QCOMPARE(inputOf(Channel::Sum), 0);
    // The I/O settings' sources: inactive, inputs 1..4, the sum.
    QCOMPARE(sourceChannel(0), std::optional<Channel>());
    QCOMPARE(sourceChannel(1), std::optional(Channel::Input1));
    QCOMPARE(sourceChannel(4), std::optional(Channel::Input4));
    QCOMPARE(sourceChannel(5), std::optional(Channel::Sum));
    // Source 6 lies past the sum, so it names no channel.
    QCOMPARE(sourceChannel(6), std::optional<Channel>());
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
