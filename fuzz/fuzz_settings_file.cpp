// Module settings files. An input is byte 0, the decimal places (mod 5),
// then the file: a file accepted, written and read again is accepted with
// the same settings, and written again gives the same bytes. The seed, the
// file the simulated module's factory settings give, is written into the
// corpus directory at start (a file is easier made than kept in step with
// the format by hand).
#include "fuzzcheck.h"

#include "modulesettingsfile.h"
#include "protocolcodes.h"
#include "simulatedmodule.h"

#include <QFile>
#include <QFileInfo>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cstdint>

namespace
{
const QDateTime SavedAt(QDate(2026, 12, 13), QTime(9, 30), QTimeZone::utc());
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ModuleSettings factory;
    factory.info.version = 1.10f;
    factory.info.identification = "KLV57 simulator";
    factory.sensors = SimulatedModule::factorySensorSettings();
    factory.io = SimulatedModule::factoryIoSettings();
    // As a module reports them: the file holds the records' bytes.
    factory.info = DeviceInfoReport::decode(factory.info.encode());
    factory.sensors = TensSettings::decode(factory.sensors.encode(Code::ReadSensorSettings));
    factory.io = OtherSettings::decodeReport(factory.io.encodeReport());
    const QByteArray seed = "\x01" + ModuleSettingsFile::write(factory, SavedAt);
    for (int i = 1; i < *argc; ++i) {
        const QString corpus = QString::fromLocal8Bit((*argv)[i]);
        if (corpus.startsWith(u'-') || !QFileInfo(corpus).isDir())
            continue;
        QFile file(corpus + QStringLiteral("/factory-settings.bin"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(seed);
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int decimals = data[0] % 5;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const ModuleSettingsFile::ReadResult first = ModuleSettingsFile::read(text, decimals);
    FUZZ_CHECK(first.settings.has_value() != bool(first.problem));
    if (!first.settings)
        return 0;

    const QDateTime &savedAt = SavedAt;
    const QByteArray written = ModuleSettingsFile::write(*first.settings, savedAt);
    FuzzContext context([&] { std::fprintf(stderr, "written:\n%s\n", written.constData()); });
    const ModuleSettingsFile::ReadResult again = ModuleSettingsFile::read(written, decimals);
    FUZZ_CHECK(again.settings.has_value());
    FUZZ_CHECK(ModuleSettingsFile::write(*again.settings, savedAt) == written);
    FUZZ_CHECK(again.settings->info.identification == first.settings->info.identification);
    FUZZ_CHECK(sameBits(again.settings->info.version, first.settings->info.version));
    FUZZ_CHECK(again.settings->info.AnalogOutVariant == first.settings->info.AnalogOutVariant);
    return 0;
}
