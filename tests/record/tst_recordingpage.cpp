// The recording page over the simulated module: the switch, the file, the
// status fields and the file choice.
#include "colours.h"
#include "dialogs.h"
#include "displaystate.h"
#include "findcontrol.h"
#include "recordedfile.h"
#include "recordingpage.h"
#include "simrig.h"
#include "smalldisk.h"
#include "textlines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRecordingPage : public QObject
{
    Q_OBJECT
private slots:
    // The C locale makes the page write decimals with a point, as the regular expressions below
    // expect.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init();
    void cleanup();
    void recordsAfterAHeaderOnEverySwitchOn();
    void noFileBeforeTheFirstRecord();
    void storedSwitchRunsItsHandler();
    void unwritableFileSwitchesRecordingOff();
    void fullDiskIsToldInTheWindowsLanguage();
    void deletedFileIsToldOnce();
    void chosenFileName_data();
    void chosenFileName();
    void rateItemsAreTheRecordersOwn();

private:
    // Finds a child of the page by its object name.
    template <typename T = QWidget> T *control(const char *name)
    {
        return find<T>(m_page.get(), QString::fromLatin1(name));
    }
    void useFile(const QString &path);
    void clickSwitch() { control<QCheckBox>("Checkbox_Acquistion")->click(); }

    std::unique_ptr<SimRig> m_rig;
    std::unique_ptr<RecordingPage> m_page;
    QTemporaryDir m_dir;
    QString m_file;
    QList<Dialogs::Message> m_messages;
};

// Each test gets a fresh rig with one simulated module and a page over its session. Message boxes
// are answered Ok at once and kept in m_messages, so no dialog blocks a test.
void TestRecordingPage::init()
{
    m_rig = std::make_unique<SimRig>();
    m_rig->backend.add(std::make_shared<SimulatedModule>());
    m_rig->start();
    m_page = std::make_unique<RecordingPage>(*m_rig->session);
    m_file = m_dir.filePath(QStringLiteral("pomiary.csv"));
    QFile::remove(m_file);
    useFile(m_file);
    m_messages.clear();
    Dialogs::setMessageResponder([this](const Dialogs::Message &m) {
        m_messages << m;
        return QMessageBox::Ok;
    });
    QVERIFY(m_rig->waitForIdle());
}

// The page goes before the rig because it was built on the rig's session. The responders are
// cleared so later tests do not call into this test's lambdas.
void TestRecordingPage::cleanup()
{
    m_page.reset();
    m_rig.reset();
    Dialogs::setMessageResponder(nullptr);
    Dialogs::setFileResponder(nullptr);
}

// Changes only the file name, through the page's own preferences.
void TestRecordingPage::useFile(const QString &path)
{
    RecordingPreferences preferences = m_page->preferences();
    preferences.FileName = path;
    m_page->applyPreferences(preferences);
}

void TestRecordingPage::recordsAfterAHeaderOnEverySwitchOn()
{
    QSignalSpy shown(m_page.get(), &RecordingPage::recordingShown);
    clickSwitch();
    // The path cannot be changed while recording.
    QVERIFY(!control<QPushButton>("Button_SaveFilePath")->isEnabled());
    QTRY_VERIFY(textLines(m_file).size() > 5); // on disk within a second, without a switch-off
    QCOMPARE(textLines(m_file).value(0), QStringLiteral("Date;Time;No.;Canal 1;"));
    QVERIFY(textLines(m_file).value(1).contains(QRegularExpression(
        QStringLiteral("^\\d+-\\d+-\\d+;\\d+:\\d+:\\d+:\\d+;0;-?\\d+\\.\\d;$"))));
    auto *status = control<QLineEdit>("AcquisitionStatus");
    QCOMPARE(status->text(), QStringLiteral("AKTYWNA"));
    QCOMPARE(status->palette().color(QPalette::Base), Colours::Active);
    QVERIFY(shown.count() > 0 && shown.last().first().toBool());

    clickSwitch(); // off: the file closed with every line on disk
    QVERIFY(control<QPushButton>("Button_SaveFilePath")->isEnabled());
    const int before = textLines(m_file).size();
    control<QCheckBox>("Cb_SaveDataSummary")->click();
    clickSwitch();
    QTRY_VERIFY(textLines(m_file).size() > before + 3);
    clickSwitch();

    const QStringList recorded = textLines(m_file);
    // The summary checkbox adds a Sum column to the second header.
    QCOMPARE(recorded.value(before), QStringLiteral("Date;Time;No.;Sum;Canal 1;"));
    const QList<int> found = recordNumbers(recorded);
    for (int i = 1; i < found.size(); ++i)
        if (i != before)
            QCOMPARE(found[i], i < before ? i - 1 : i - before - 1);
    QTRY_COMPARE(status->text(), QStringLiteral("NIEAKTYWNA"));
}

void TestRecordingPage::noFileBeforeTheFirstRecord()
{
    control<QComboBox>("ComboBox_AcquistionTime")->setCurrentIndex(4); // "~ 1 / min"
    clickSwitch();
    // Waits until the module sends values, so frames really arrive while no record is due yet.
    QTRY_VERIFY(m_rig->protocol->liveValues().Sum != 0.0f);
    QTest::qWait(200); // frames arrive, none is due yet
    clickSwitch();
    QVERIFY(!QFile::exists(m_file));
}

void TestRecordingPage::storedSwitchRunsItsHandler()
{
    RecordingPreferences preferences = m_page->preferences();
    preferences.Checkbox_DataAcquistion = true;
    preferences.DataAcquistionSpeed = 1; // "~ 10 / s."
    m_page->applyPreferences(preferences);
    QVERIFY(!control<QPushButton>("Button_SaveFilePath")->isEnabled());
    QTRY_VERIFY(textLines(m_file).size() > 2);
    // A header first, then records numbered from 0.
    QCOMPARE(recordNumbers(textLines(m_file)).mid(0, 3), (QList<int>{-1, 0, 1}));
    QCOMPARE(m_page->preferences().DataAcquistionSpeed, 1);
}

// A file that cannot be opened: one warning naming it and the reason,
// recording off, the path button back.
void TestRecordingPage::unwritableFileSwitchesRecordingOff()
{
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-directory")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path under a regular file cannot be created, even by root.
    const QString unwritable = blocker.fileName() + QStringLiteral("/pomiary.csv");
    useFile(unwritable);
    clickSwitch();
    QTRY_COMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].icon, QMessageBox::Warning);
    QVERIFY2(m_messages[0].text.contains(unwritable), qPrintable(m_messages[0].text));
    QVERIFY(!control<QCheckBox>("Checkbox_Acquistion")->isChecked());
    QVERIFY(control<QPushButton>("Button_SaveFilePath")->isEnabled());
    QTRY_COMPARE(control<QLineEdit>("AcquisitionStatus")->text(), QStringLiteral("NIEAKTYWNA"));
    // Frames keep arriving for 100 ms; a second message here would mean one report per frame.
    QTest::qWait(100);
    QCOMPARE(m_messages.size(), 1); // once, not per frame
}

// A full disk: the box names the file and the reason in the window's
// language, the file holds whole lines, recording is off.
void TestRecordingPage::fullDiskIsToldInTheWindowsLanguage()
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    const QString file = disk.filePath(QStringLiteral("pomiary.csv"));
    // 8 KiB written before the fill and freed after it leave just that room, so the recording
    // writes over 1000 bytes before the disk is full.
    QFile room(disk.filePath(QStringLiteral("room")));
    QVERIFY(room.open(QIODevice::WriteOnly));
    QVERIFY(room.write(QByteArray(8 * 1024, 'r')) == 8 * 1024);
    room.close();
    QVERIFY(disk.fill() > 0);
    QVERIFY(room.remove());
    useFile(file);
    clickSwitch();
    // Waits up to 30 s for the recording to use up the 8 KiB.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 30000);
    // The reason is checked in Polish while the default locale is C, so the box follows the
    // window's language.
    QVERIFY2(m_messages[0].text.contains(file + QString::fromUtf8(": Brak miejsca na urządzeniu")),
             qPrintable(m_messages[0].text));
    QVERIFY(!control<QCheckBox>("Checkbox_Acquistion")->isChecked());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY(bytes.size() > 1000);
    // Ends on a line end: no half line is left.
    QVERIFY(bytes.endsWith("\r\n"));
}

// The file deleted while recording: a new one at the path, and one status
// message saying so.
void TestRecordingPage::deletedFileIsToldOnce()
{
    QSignalSpy told(m_page.get(), &RecordingPage::statusMessage);
    clickSwitch();
    QTRY_VERIFY(textLines(m_file).size() > 2);
    QVERIFY(QFile::remove(m_file));
    // Waits for the new file to grow past its header.
    QTRY_VERIFY(textLines(m_file).size() > 2);
    // Only one message about the deletion, though frames keep coming.
    QCOMPARE(told.size(), 1);
    QVERIFY2(
        told[0][0].toString().startsWith(QString::fromUtf8("Plik %1 został usunięty").arg(m_file)),
        qPrintable(told[0][0].toString()));
    QCOMPARE(recordNumbers(textLines(m_file)).value(0), -1); // a header first
    QVERIFY(recordNumbers(textLines(m_file)).value(1) > 0);  // the numbering goes on
}

void TestRecordingPage::chosenFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("shown");
    QTest::newRow("csv kept") << "dane.csv"
                              << "CSV (*.csv)"
                              << "dane.csv";
    QTest::newRow("txt kept") << "wyniki.txt"
                              << "TXT (*.txt)"
                              << "wyniki.txt";
    // A known extension is kept in any case, even under the other filter. "log" is not one, so the
    // filter's extension is added after it.
    QTest::newRow("upper case kept") << "DATA.CSV"
                                     << "TXT (*.txt)"
                                     << "DATA.CSV";
    QTest::newRow("bare name, CSV") << "data"
                                    << "CSV (*.csv)"
                                    << "data.csv";
    QTest::newRow("other extension, TXT") << "data.log"
                                          << "TXT (*.txt)"
                                          << "data.log.txt";
    QTest::newRow("cancelled") << ""
                               << ""
                               << "pomiary.csv";
}

void TestRecordingPage::chosenFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, shown);
    // A bare name, which the cancelled row expects back unchanged.
    useFile(QStringLiteral("pomiary.csv"));
    QSignalSpy kept(m_page.get(), &RecordingPage::fileNameChosen);
    Dialogs::setFileResponder(
        [&](const QString &filters, QFileDialog::Options options, QString *selected) {
            // QCOMPARE and QVERIFY return from the enclosing function on failure. Inside void
            // lambdas they can run in a responder that has to return a QString.
            [&] { QCOMPARE(filters, QStringLiteral("CSV (*.csv);;TXT (*.txt)")); }();
            // Recording appends: an existing file is no question of replacing it.
            [&] { QVERIFY(options.testFlag(QFileDialog::DontConfirmOverwrite)); }();
            *selected = filter;
            return chosen;
        });
    control<QPushButton>("Button_SaveFilePath")->click();
    QCOMPARE(control<QLineEdit>("Edit_FileName")->text(), shown);
    // Cancelling keeps the old name and emits nothing.
    QCOMPARE(kept.count(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(kept.first().first().toString(), shown);
}

// `--record` and its help name the rates by these texts.
void TestRecordingPage::rateItemsAreTheRecordersOwn()
{
    auto *rates = control<QComboBox>("ComboBox_AcquistionTime");
    QStringList expected;
    // Compared by text and order, so an index in the combo is the same index in RecordRateItems.
    for (const char *item : RecordRateItems)
        expected << QString::fromUtf8(item);
    QStringList shown;
    for (int i = 0; i < rates->count(); ++i)
        shown << rates->itemText(i);
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestRecordingPage)
#include "tst_recordingpage.moc"
