// The module settings file: saved from the simulated module, loaded back
// into both pages without a write, and refused whole when it does not fit.
#include "configrig.h"
#include "modulesettingsfile.h"
#include "reportedsettings.h"
#include "settingsfilebar.h"
#include "smalldisk.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>

// Each case builds its own FileRig; with the Polish locale, decimals on the pages use a comma, as
// in the typed 12,5 of refusedWhole.
class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    // The responder captures a FileRig that is destroyed at the end of each case, so it is cleared
    // before the next case can call it.
    void cleanup() { Dialogs::setFileResponder(nullptr); }
    void savedFileLoadsBackToTheSameRecords();
    void loadFillsThePagesAndWritesNothing();
    void refusedWhole_data();
    void refusedWhole();
    void nothingToSaveBeforeTheModuleAnswered();
    void unwritableFileIsNamed();
    void fullDiskKeepsTheEarlierFile();
};

namespace
{

// A rig with the bar over both pages and a file the dialogs answer with.
struct FileRig : ConfigRig {
    explicit FileRig(quint8 variant = 0) : ConfigRig(variant)
    {
        // The responder reads path on every call, not at construction, so a case can point the
        // save elsewhere afterwards, as unwritableFileIsNamed does.
        Dialogs::setFileResponder([this](const QString &, QString *) { return path; });
        // Only a successful load fills the pages; refusedWhole expects the pages unchanged, so a
        // refused file must not emit loaded.
        QObject::connect(&bar, &SettingsFileBar::loaded, [this](const ModuleSettings &settings) {
            sensor->showLoaded(settings.sensors);
            io->showLoaded(settings.io);
        });
    }
    QTemporaryDir dir;
    // Initialised from dir, which works because members are built in declaration order and dir is
    // declared first.
    QString path = dir.filePath("module.klv57");
    // Both are built on the simulator session of the ConfigRig base, which is constructed before
    // any member.
    ReportedSettings reported{*sim.session};
    SettingsFileBar bar{*sim.session};

    // Saves through the responder to path and returns what reached the disk, or empty bytes if the
    // file cannot be opened.
    QByteArray saved()
    {
        bar.saveSettingsFile();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &text)
    {
        QFile file(path);
        // QVERIFY returns from this helper only; the failure is recorded but the calling case goes
        // on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

// What both pages show: every edit box, list and check.
QStringList shown(const QList<QWidget *> &pages)
{
    QStringList texts;
    for (QWidget *page : pages) {
        for (auto *edit : page->findChildren<QLineEdit *>())
            texts << edit->objectName() + "=" + edit->text();
        for (auto *box : page->findChildren<QComboBox *>())
            texts << box->objectName() + "=" + QString::number(box->currentIndex());
        for (auto *button : page->findChildren<QAbstractButton *>())
            texts << button->objectName() + "=" + QString::number(button->isChecked());
    }
    return texts;
}

// Takes text by value so the caller's bytes stay as they were; QByteArray::replace changes every
// occurrence.
QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    return text.replace(from, to);
}

} // namespace

void TestSettingsFile::savedFileLoadsBackToTheSameRecords()
{
    FileRig rig;
    QVERIFY(rig.waitForStartUp());
    const QByteArray text = rig.saved();
    // Each expected line ends in a newline, so a value is matched whole, and 1000 cannot match the
    // start of 10000.
    for (const char *line : {"identification = KLV57 simulator\n", "analog_output = voltage\n",
                             "sensor1.rated_capacity_N = 1000\n", "sensor1.rated_output_mV/V = 2\n",
                             "unit = N\n", "active_inputs = 1+2+3+4\n", "out1.source = sum\n",
                             "out2.value2 = 360\n", "modbus.baud_rate = 38400\n"})
        QVERIFY2(text.contains(line), line);

    const ModuleSettingsFile::ReadResult read =
        ModuleSettingsFile::read(text, rig.state().decimalPlaces);
    QVERIFY2(read.settings, qPrintable(read.problem.values.join(", ")));
    // Comparing encoded records checks the parsed values to the bit, not just as printed text.
    QCOMPARE(read.settings->sensors.encode(Code::ReadSensorSettings),
             rig.module->sensorSettings().encode(Code::ReadSensorSettings));
    QCOMPARE(read.settings->io.encodeReport(), rig.module->ioSettings().encodeReport());
    QCOMPARE(read.settings->info.encode(), rig.sim.protocol->deviceInfo().encode());

    // Values no decimal text holds exactly, and a name with a line break.
    ModuleSettings odd = *read.settings;
    // Writes these awkward values with write and reads them straight back, without the rig, using
    // 4 decimal places.
    odd.sensors.sensors[2].ratedOutputMvPerV = 2.0213f;
    odd.sensors.sumOffset = -0.1f;
    odd.io.outputs[1].value1 = 1e-7f;
    odd.info.identification = "KLV57\nline two \\ ";
    const ModuleSettingsFile::ReadResult again =
        ModuleSettingsFile::read(ModuleSettingsFile::write(odd, QDateTime::currentDateTime()), 4);
    QVERIFY2(again.settings, qPrintable(again.problem.values.join(", ")));
    QCOMPARE(again.settings->sensors.encode(2), odd.sensors.encode(2));
    QCOMPARE(again.settings->io.encodeReport(), odd.io.encodeReport());
    QCOMPARE(again.settings->info.encode(), odd.info.encode());
}

// Loading replaces typed edits on both pages, paints nothing red, sends
// nothing; Save then writes exactly what the module had.
void TestSettingsFile::loadFillsThePagesAndWritesNothing()
{
    FileRig rig;
    QVERIFY(rig.waitForStartUp());
    // Saves first, so the file holds the module's records for the load below.
    rig.saved();
    const QStringList fromModule = shown({rig.sensor.get(), rig.io.get()});
    // Three kinds of typed change: a number, a text that is not a number, and a combo box index.
    rig.find<QLineEdit>(rig.sensor.get(), "Edit_TRange2")->setText("77");
    rig.find<QLineEdit>(rig.io.get(), "Out1_Number1")->setText("abc");
    rig.find<QComboBox>(rig.io.get(), "Cb_ModbusBaud")->setCurrentIndex(0);
    rig.io->collect(); // Out1_Number1 red

    rig.bar.loadSettingsFile();
    // A successful load raises no message box.
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(shown({rig.sensor.get(), rig.io.get()}), fromModule);
    const QColor normal = QApplication::palette().color(QPalette::Base);
    QCOMPARE(rig.find<QLineEdit>(rig.io.get(), "Out1_Number1")->palette().color(QPalette::Base),
             normal);
    QVERIFY(rig.commands().isEmpty());

    // What Save would now send is compared with the module's own records, the sensor record in its
    // asWritten form.
    QCOMPARE(rig.sensor->collect()->encode(Code::WriteSensorSettings),
             rig.module->sensorSettings().asWritten().encode(Code::WriteSensorSettings));
    QCOMPARE(rig.io->collect()->encodeCommand(), rig.module->ioSettings().encodeCommand());
}

// Each refusal: one message naming the problem, the pages as they were,
// nothing sent.
void TestSettingsFile::refusedWhole_data()
{
    using Edit = std::function<QByteArray(const QByteArray &saved, ModuleSettings settings)>;
    // Each edit gets the saved text and the module's reported records, and it returns the bytes to
    // put in the file.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("problem");
    // Ignores the saved text and writes a changed copy of the records afresh, so the file is well
    // formed and only the one value breaks a rule.
    auto rewritten = [](std::function<void(ModuleSettings &)> change) {
        return Edit([change](const QByteArray &, ModuleSettings s) {
            change(s);
            return ModuleSettingsFile::write(s, QDateTime::currentDateTime());
        });
    };
    QTest::newRow("not a settings file") << Edit([](const QByteArray &, ModuleSettings) {
        return QByteArray("Date;Time;No.;\r\n10-12-2026;9:5:7:45;0;\r\n");
    }) << "not a KLV57 settings file";
    QTest::newRow("newer format") << Edit([](const QByteArray &t, ModuleSettings) {
        // Raises the format version in the header; the message names the version found.
        return replaced(t, "KLV57 settings 1", "KLV57 settings 2");
    }) << "newer program's format (KLV57 settings 2)";
    QTest::newRow("field missing")
        << Edit([](const QByteArray &t, ModuleSettings) { return replaced(t, "unit = N\n", ""); })
        << "damaged: unit is missing";
    QTest::newRow("cut short") << Edit([](const QByteArray &t, ModuleSettings) {
        // Cuts the file 40 bytes after the start of raw.io_settings, in the middle of that record.
        return t.left(t.indexOf("raw.io_settings") + 40);
    }) << "damaged: the record raw.io_settings cannot be read";
    QTest::newRow("not a number") << Edit([](const QByteArray &t, ModuleSettings) {
        // A comma decimal is refused even under the Polish locale: numbers in the file must use a
        // full stop.
        return replaced(t, "sensor2.rated_output_mV/V = 2\n", "sensor2.rated_output_mV/V = 2,5\n");
    }) << "sensor2.rated_output_mV/V: \"2,5\" is not a number";
    QTest::newRow("named field changed") << Edit([](const QByteArray &t, ModuleSettings) {
        // Only the readable line changes, so it no longer agrees with the raw record it must
        // match.
        return replaced(t, "out1.value1 = 900\n", "out1.value1 = 901\n");
    }) << "damaged: out1.value1 disagrees with the raw record";
    QTest::newRow("unknown field")
        << Edit([](const QByteArray &t, ModuleSettings) { return t + "colour = blue\n"; })
        << "damaged: unknown field colour";
    QTest::newRow("rated capacity 0")
        << rewritten([](ModuleSettings &s) { s.sensors.sensors[3].ratedCapacityN = 0; })
        << "sensor4.rated_capacity_N: 0 is outside the accepted range 1 to 100000000";
    QTest::newRow("rated output 0.05")
        << rewritten([](ModuleSettings &s) { s.sensors.sensors[0].ratedOutputMvPerV = 0.05f; })
        << "sensor1.rated_output_mV/V: 0.05 is outside the accepted range 0.1 to 100000000";
    QTest::newRow("threshold 1e9")
        << rewritten([](ModuleSettings &s) { s.io.outputs[0].value2 = 1e9f; })
        << "out1.value2: 1e+09 is outside the accepted range -100000000 to 100000000";
    // The expected text stops at the colon, so the list of allowed items that follows is not
    // compared.
    QTest::newRow("source names no item")
        << rewritten([](ModuleSettings &s) { s.io.analogSource = 9; })
        << "analog.source: \"9\" is none of:";
    QTest::newRow("address 0") << rewritten([](ModuleSettings &s) { s.io.modbusAddress = 0; })
                               << "modbus.address: 0 is outside the accepted range 1 to 247";
    // The rig is built with variant 0; a file whose info says 1 is named as coming from a module
    // with a current output.
    QTest::newRow("current output module")
        << rewritten([](ModuleSettings &s) { s.info.AnalogOutVariant = 1; })
        << "the file comes from a module with a current output";
}

void TestSettingsFile::refusedWhole()
{
    QFETCH(std::function<QByteArray(const QByteArray &, ModuleSettings)>, edit);
    QFETCH(QString, problem);
    // Set before the rig is built, so the English messages expected by the rows apply.
    SetActiveLanguage(2);
    FileRig rig;
    QVERIFY(rig.waitForStartUp());
    const QByteArray saved = rig.saved();
    // The edit receives the records the module reported, taken through ReportedSettings.
    rig.writeFile(edit(saved, *rig.reported.all()));
    rig.find<QLineEdit>(rig.sensor.get(), "Edit_SumOffset")->setText("12,5"); // a typed edit stays
    const QStringList before = shown({rig.sensor.get(), rig.io.get()});

    rig.bar.loadSettingsFile();
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages[0].icon, QMessageBox::Warning);
    QVERIFY2(rig.messages[0].text.contains(problem), qPrintable(rig.messages[0].text));
    // Every refusal ends with the same sentence, whatever the problem.
    QVERIFY(rig.messages[0].text.endsWith("Nothing was changed."));
    QCOMPARE(shown({rig.sensor.get(), rig.io.get()}), before);
    QVERIFY(rig.commands().isEmpty());
}

void TestSettingsFile::nothingToSaveBeforeTheModuleAnswered()
{
    FileRig rig;
    // The module never answers, so there is no report to save: one message appears and no file is
    // made.
    rig.module->setSilent(true);
    rig.bar.saveSettingsFile();
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(!QFile::exists(rig.path));
}

// A file that cannot be written is named, and an earlier one stays whole.
void TestSettingsFile::unwritableFileIsNamed()
{
    FileRig rig;
    QVERIFY(rig.waitForStartUp());
    // Its parent directories do not exist, so the file cannot be opened for writing.
    rig.path = rig.dir.filePath("missing/dir/module.klv57");
    rig.bar.saveSettingsFile();
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages[0].text.contains(rig.path));
    QVERIFY(!QFile::exists(rig.path));
}

// On a full disk an earlier file of that name keeps what it held, and the
// box gives the reason in the window's language.
void TestSettingsFile::fullDiskKeepsTheEarlierFile()
{
    // A small mounted filesystem; where none can be mounted, the case is skipped with the reason.
    SmallDisk disk(128 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    FileRig rig;
    QVERIFY(rig.waitForStartUp());
    rig.path = disk.filePath("module.klv57");
    rig.writeFile("earlier");
    // fill must write something for the disk to count as full before the save.
    QVERIFY(disk.fill() > 0);
    rig.bar.saveSettingsFile();
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages[0].text.contains(rig.path));
    QVERIFY2(rig.messages[0].text.endsWith(QString::fromUtf8("Brak miejsca na urządzeniu")),
             qPrintable(rig.messages[0].text));
    QFile file(rig.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The failed save neither truncated nor replaced what the earlier file held.
    QCOMPARE(file.readAll(), QByteArray("earlier"));
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
