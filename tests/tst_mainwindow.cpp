/*
 * Drives a MainWindow built on a simulated rig through the Qt Test event loop. It checks the
 * start-up frame, the connection field, polling that depends on the current tab, the status line,
 * settings file handling and error dialogs. Each test gets a fresh SimRig with a keyboard and a
 * simulated module, started before the window is made on its session and settings path. Cleanup
 * destroys the window before the rig, drops any message responder and returns to language 1, so no
 * test leaves state for the next. Searches and reports arrive from the event loop, so the checks
 * wait with QTRY_* or waitForIdle.
 */
#include "application.h"
#include "dialogs.h"
#include "findcontrol.h"
#include "foreignlock.h"
#include "mainwindow.h"
#include "messagetable.h"
#include "profilefile.h"
#include "programsettings.h"
#include "simrig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// Each private slot is a test case run by QTest::qExec, and init and cleanup run around every one
// of them.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frameAndStartUp();
    void firstSearchAfterStartUp();
    void windowMadeLaterShowsTheConnection();
    void pageChangeEnablesPolling();
    void acknowledgementInStatusLine();
    void handlerErrorsAreShownAndTheProgramGoesOn();
    void windowGoesOnWhileAWriteStalls();
    void defaultsWithoutASettingsFile();
    void storedSettingsReadAndWrittenBack();
    void unwritableSettingsOfferAWayOut_data();
    void unwritableSettingsOfferAWayOut();
    void noPermissionIsExplainedOnTheConnectionField();
    void moduleInUseNamesTheOtherProgram();

private:
    // Looks up a child of the fixture's window by object name through the free ::find. Tests that
    // build a window of their own call ::find directly.
    template <typename T> T *find(const char *name)
    {
        return ::find<T>(m_window.get(), QString::fromLatin1(name));
    }

    // Declared before m_window, so on destruction the window goes first. Cleanup also resets the
    // two in that order.
    std::unique_ptr<SimRig> m_rig;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::init()
{
    // The C locale keeps the number formatting in the checked labels independent of the host's
    // locale.
    QLocale::setDefault(QLocale::c());
    m_rig = std::make_unique<SimRig>();
    m_rig->backend.add(SimulatedBackend::keyboard());
    m_rig->backend.add(std::make_shared<SimulatedModule>());
    // Started before the window is made, so the window is built on the session the rig has
    // running.
    m_rig->start();
    m_window = std::make_unique<MainWindow>(*m_rig->session, m_rig->settingsPath());
}

void TestMainWindow::cleanup()
{
    // The window is released before the rig because it was built on the rig's session.
    m_window.reset();
    m_rig.reset();
    // A responder installed by a test captures that test's locals by reference, so it must not
    // outlive the test.
    Dialogs::setMessageResponder(nullptr);
    // Some tests switch to language 2, and restoring 1 keeps the Polish expectations valid for the
    // next test.
    SetActiveLanguage(1);
}

void TestMainWindow::frameAndStartUp()
{
    QCOMPARE(m_window->windowTitle(), QString("KLV57  ver.: 1.10"));
    QCOMPARE(m_window->size(), QSize(675, 619));
    QCOMPARE(m_window->objectName(), QString("Form1"));
    QCOMPARE(find<QLineEdit>("ConnectionStatus")->text(), QString::fromUtf8("Brak połączenia"));
    QCOMPARE(find<QLabel>("Label_Status")->text(), QString("..."));
    QCOMPARE(find<QLineEdit>("StatusBarAcquisition")->text(), QString("NIEAKTYWNA"));
    auto *pages = find<QTabWidget>("PageControl1");
    QCOMPARE(pages->count(), 5); // the test runs' tab last
    // Index 3 is the settings page, where the polling test expects answers to be awaited.
    QCOMPARE(pages->currentIndex(), 3);
    QCOMPARE(pages->tabText(0), QString("Pomiary"));
    QVERIFY(!pages->tabIcon(0).isNull());
    auto *settings = find<QTabWidget>("PageControl2");
    QCOMPARE(settings->currentIndex(), 1);
    QVERIFY(!settings->isTabVisible(2)); // the memory card page never shows
    QVERIFY(settings->isTabVisible(0));
    QVERIFY(m_window->settingsFilePath().endsWith("/config.ini"));
    // There is no polling before the first search, which runs only once the event loop turns.
    QVERIFY(!m_rig->protocol->isPolling());
}

void TestMainWindow::firstSearchAfterStartUp()
{
    auto *status = find<QLineEdit>("ConnectionStatus");
    // QTRY_COMPARE spins the event loop until the first search has connected or the timeout
    // expires.
    QTRY_COMPARE(status->text(), QString::fromUtf8("Połączono z KLV57 ver.: 1.10 KLV57 simulator"));
    QCOMPARE(status->palette().color(QPalette::Base), QColor(0xAF, 0xD8, 0x87));
}

// A window made on a session whose module has spoken shows where it stands,
// not "no connection".
void TestMainWindow::windowMadeLaterShowsTheConnection()
{
    // Lets the fixture's window finish its search, so the second window starts on a session that
    // is already connected.
    QVERIFY(m_rig->waitForIdle());
    MainWindow later(*m_rig->session, m_rig->settingsPath());
    auto *status = ::find<QLineEdit>(&later, "ConnectionStatus");
    // The text is compared at once, with no QTRY, so it must be set by the constructor.
    QCOMPARE(status->text(), QString::fromUtf8("Połączono z KLV57 ver.: 1.10 KLV57 simulator"));
    QCOMPARE(status->palette().color(QPalette::Base), QColor(0xAF, 0xD8, 0x87));
}

void TestMainWindow::pageChangeEnablesPolling()
{
    auto *pages = find<QTabWidget>("PageControl1");
    QVERIFY(m_rig->waitForIdle());
    QVERIFY(m_rig->protocol->isPolling());
    // The module is reached by its simulated node name to use its test controls.
    auto module = std::dynamic_pointer_cast<SimulatedModule>(m_rig->backend.device("sim:klv57"));
    module->withholdAnswersTo(Code::ZeroInput1);    // no answer comes
    m_rig->protocol->sendCommand(Code::ZeroInput1); // polling stops until the answer
    QVERIFY(!m_rig->protocol->isPolling());
    pages->setCurrentIndex(1); // outside the settings page the wait is given up
    // The page change alone makes the session idle again and resumes polling, although no answer
    // arrived.
    QVERIFY(m_rig->session->isIdle());
    QVERIFY(m_rig->protocol->isPolling());
    m_rig->protocol->sendCommand(Code::ZeroInput1);
    pages->setCurrentIndex(3); // on it, the answer is still awaited
    QVERIFY(!m_rig->session->isIdle());
    // Leaving the settings page again gives up the second wait, and polling resumes.
    pages->setCurrentIndex(2);
    QVERIFY(m_rig->protocol->isPolling());
}

void TestMainWindow::acknowledgementInStatusLine()
{
    QVERIFY(m_rig->waitForIdle());
    // Language 2 gives the English acknowledgement text.
    SetActiveLanguage(2);
    m_rig->protocol->sendCommand(Code::ResetMinMax);
    QTRY_COMPARE(find<QLabel>("Label_Status")->text(), QString("Min/max values reset"));
}

void TestMainWindow::handlerErrorsAreShownAndTheProgramGoesOn()
{
    QList<Dialogs::Message> shown;
    // Records each message and answers Ok, so no modal box blocks the test.
    Dialogs::setMessageResponder([&](const Dialogs::Message &m) {
        shown << m;
        return QMessageBox::Ok;
    });
    // The exception is thrown from an event the window receives. The test expects it to be
    // reported as one Critical message while the program keeps running.
    QTimer::singleShot(0, m_window.get(), [] { throw std::runtime_error("Access violation"); });
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("Access violation"));
    QCOMPARE(shown[0].icon, QMessageBox::Critical);
    QVERIFY(m_rig->waitForIdle()); // still running
    QVERIFY(m_rig->protocol->isPolling());
}

void TestMainWindow::windowGoesOnWhileAWriteStalls()
{
    auto module = std::dynamic_pointer_cast<SimulatedModule>(m_rig->backend.device("sim:klv57"));
    QVERIFY(m_rig->waitForIdle());
    // On page 0 the DisplaySum label is checked.
    find<QTabWidget>("PageControl1")->setCurrentIndex(0);

    // A poll hangs on the endpoint. Reports still come in: the handler
    // stores them and the display tick paints them; tabs still switch.
    module->setWriteStall(SimDevice::HoldWrites);
    // Waits until the held poll is the single stalled write.
    QTRY_COMPARE(module->stalledWrites(), 1);
    LiveValues frame;
    frame.Sum = 4321.0f;
    // An input report is the report id byte followed by the encoded frame.
    module->queueInputReport(QByteArray(1, char(ModuleReportId)) + frame.encode());
    // 4321.0 is shown as 4,321.0, with a group separator, one decimal and the unit appended.
    QTRY_COMPARE(find<QLabel>("DisplaySum")->text(), QString("4,321.0 N"));
    find<QTabWidget>("PageControl1")->setCurrentIndex(3);
    m_rig->protocol->sendCommand(Code::ResetMinMax);
    // sendCommand returns and the tab stays put, although writes are held.
    QCOMPARE(find<QTabWidget>("PageControl1")->currentIndex(), 3);
    // The command waits behind the held write instead of adding a second stalled one.
    QCOMPARE(module->stalledWrites(), 1);

    // A zero stall releases the held writes. The queued ResetMinMax then gets its acknowledgement,
    // in Polish because language 1 is active.
    module->setWriteStall(std::chrono::milliseconds(0));
    QTRY_COMPARE(find<QLabel>("Label_Status")->text(), QString("Wartosc Min/Max zresetowana"));
}

void TestMainWindow::defaultsWithoutASettingsFile()
{
    QCOMPARE(find<QComboBox>("ComboB_ChartSampling")->currentIndex(), 2);
    QCOMPARE(find<QComboBox>("Cb_ChartTimeWindow")->currentIndex(), 1);
    QCOMPARE(find<QComboBox>("Cb_Decp")->currentIndex(), 1);
    QCOMPARE(find<QComboBox>("siLangCombo1")->currentIndex(), 0);
    QCOMPARE(find<QComboBox>("ComboBox_AcquistionTime")->currentIndex(), 0);
    QCOMPARE(find<QLineEdit>("Edit_FileName")->text(), QString("pomiary.csv"));
    QVERIFY(!find<QCheckBox>("Checkbox_Acquistion")->isChecked());
    QVERIFY(find<QCheckBox>("Checkbox_SaveDate")->isChecked());
    QVERIFY(!find<QCheckBox>("Cb_SaveDataSummary")->isChecked());

    // A save with the defaults succeeds and leaves FileName absent.
    QVERIFY(m_window->savePreferences());
    QCOMPARE(ProfileFile(m_rig->settingsPath()).readString(OptionsSection, "FileName", "absent"),
             QString("absent")); // written only when a file is chosen
    // Sampling 2 comes back the same through readPreferences.
    QCOMPARE(readPreferences(m_rig->settingsPath()).chart.Sampling, 2);
}

void TestMainWindow::storedSettingsReadAndWrittenBack()
{
    // Destroyed so that the next window reads, at construction, the file written below.
    m_window.reset();
    QFile file(m_rig->settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Besides the values, the file holds a comment line and a foreign [Other] section, which
    // saving must keep.
    file.write("; kept\r\n[Other]\r\nx=1\r\n[Options]\r\nTimeSize=9\r\nSampling=0\r\n"
               "DecimalPoint=3\r\nLanguage=1\r\nSaveDate=yes\r\nSaveDataSummary=2\r\n"
               "DataAcquistionSpeed=0x2\r\nChartSeries5=1\r\n");
    file.close();
    m_window = std::make_unique<MainWindow>(*m_rig->session, m_rig->settingsPath());

    // TimeSize 9 matches no entry in the combo, so no index is selected.
    QCOMPARE(find<QComboBox>("Cb_ChartTimeWindow")->currentIndex(), -1);
    QCOMPARE(find<QComboBox>("ComboB_ChartSampling")->currentIndex(), 0);
    QCOMPARE(find<QComboBox>("Cb_Decp")->currentIndex(), 3);
    // The stored Language is zero-based: Language=1 makes ActiveLanguage() 2, and it is written
    // back as 1.
    QCOMPARE(ActiveLanguage(), 2);
    // Label texts follow the language read from the file, English here.
    QCOMPARE(find<QLabel>("Label26")->text(), QString("Acquisition to file:"));
    QVERIFY(find<QCheckBox>("Checkbox_SaveDate")->isChecked());
    // SaveDataSummary=2 counts as checked and is written back as 1.
    QVERIFY(find<QCheckBox>("Cb_SaveDataSummary")->isChecked());
    // DataAcquistionSpeed=0x2 is read as index 2.
    QCOMPARE(find<QComboBox>("ComboBox_AcquistionTime")->currentIndex(), 2);

    QVERIFY(m_window->savePreferences());
    const ProfileFile written(m_rig->settingsPath());
    // The unmatched time window is saved as its index, -1.
    QCOMPARE(written.readString(OptionsSection, "TimeSize"), QString("-1"));
    QCOMPARE(written.readString(OptionsSection, "SaveDataSummary"), QString("1"));
    QCOMPARE(written.readString(OptionsSection, "Language"), QString("1"));
    // ChartSeries5 and the [Other] section survive the rewrite.
    QCOMPARE(written.readString(OptionsSection, "ChartSeries5"), QString("1"));
    QCOMPARE(written.readString("Other", "x"), QString("1"));
}

void TestMainWindow::unwritableSettingsOfferAWayOut_data()
{
    QTest::addColumn<QList<int>>("answers"); // the buttons pressed, box by box
    QTest::addColumn<bool>("closes");
    // Each row lists the buttons pressed box by box. Closes is what savePreferences must return.
    QTest::newRow("cancel: the window stays") << QList<int>{QMessageBox::Cancel} << false;
    QTest::newRow("close without saving") << QList<int>{QMessageBox::Close} << true;
    QTest::newRow("retry, then close")
        << QList<int>{QMessageBox::Retry, QMessageBox::Close} << true;
}

void TestMainWindow::unwritableSettingsOfferAWayOut()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, closes);
    QList<Dialogs::Message> shown;
    Dialogs::setMessageResponder([&](const Dialogs::Message &m) {
        shown << m;
        // Answers by position, and any box beyond the list gets Cancel.
        return QMessageBox::StandardButton(answers.value(shown.size() - 1, QMessageBox::Cancel));
    });
    // A plain file used as a directory makes writing below it fail with ENOTDIR.
    QFile blocker(m_rig->settingsDir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = blocker.fileName() + "/config.ini";
    MainWindow window(*m_rig->session, unwritable);
    // Shown so that the window's visibility after a refused close can be checked.
    window.show();
    // Close ends the program from the window's close; asked directly here.
    QCOMPARE(window.savePreferences(), closes);
    // One box per answer: Retry shows the box again, while Close or Cancel ends the prompt.
    QCOMPARE(shown.size(), answers.size());
    for (const Dialogs::Message &m : shown) {
        QCOMPARE(m.icon, QMessageBox::Critical);
        QCOMPARE(m.buttons, QMessageBox::Retry | QMessageBox::Close | QMessageBox::Cancel);
        // The path, the system's reason, and what the buttons do.
        QVERIFY2(m.text.startsWith(QString("Unable to write to %1:\n%2\n")
                                       .arg(QDir::toNativeSeparators(unwritable),
                                            QString::fromLocal8Bit(std::strerror(ENOTDIR)))),
                 qPrintable(m.text));
        // The text ends with the explanation of the buttons taken from the message table.
        QVERIFY(m.text.endsWith(GetTextOrDefault("KLV_SettingsCloseWithoutSaving")));
    }
    // After Cancel, closing the window asks again and the close is refused.
    if (!closes) {
        shown.clear();
        // Shown is cleared, so the responder answers answers.value(0), which is Cancel again, and
        // close() returns false.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(shown.size(), 1);
    }
}

void TestMainWindow::noPermissionIsExplainedOnTheConnectionField()
{
    // Denied before the first search, which runs from the event loop.
    m_rig->backend.device("sim:klv57")->setPermissionDenied(true);
    auto *status = find<QLineEdit>("ConnectionStatus");
    // The tooltip fills in asynchronously once the first search meets the denied node.
    QTRY_VERIFY(!status->toolTip().isEmpty());
    // The field's text keeps the no-connection wording; the reason is in the tooltip.
    QCOMPARE(status->text(), QString::fromUtf8("Brak połączenia"));
    QVERIFY(status->toolTip().contains(QString::fromUtf8("brak uprawnień")));
    QVERIFY(status->toolTip().contains("sim:klv57"));
    QVERIFY(status->toolTip().contains("70-klv57.rules"));

    find<QComboBox>("siLangCombo1")->setCurrentIndex(1);
    // Index 1 of the combo is English, and applyChosenLanguage rewrites the tooltip in it.
    m_window->applyChosenLanguage();
    QVERIFY(status->toolTip().startsWith("A KLV57 module is plugged in, but there is no permission"
                                         "\nto read and write its device file sim:klv57."));
    QVERIFY(status->toolTip().contains("sim:klv57"));
    QVERIFY(status->toolTip().contains("unplug the module and plug it in again"));

    // Plugged in again with the rule in place.
    m_rig->backend.unplug("sim:klv57");
    // A fresh module without the denial is plugged in, and the same window reconnects without
    // being rebuilt.
    m_rig->backend.plug(std::make_shared<SimulatedModule>());
    // The English text has no space after "ver.:", matching the English IDS_53 row.
    QTRY_COMPARE(status->text(), QString("Connected to KLV57 ver.:1.10 KLV57 simulator"));
    QCOMPARE(status->toolTip(), QString());
}

void TestMainWindow::moduleInUseNamesTheOtherProgram()
{
    // Held before the first search, which runs from the event loop.
    auto other = std::make_unique<ForeignLock>("sim:klv57", "4242 klv57-pc\n");
    // The lock's contents supply the PID and the program name shown below.
    QVERIFY(other->isHeld());
    auto *status = find<QLineEdit>("ConnectionStatus");
    QTRY_COMPARE(status->text(), QString::fromUtf8("Moduł w użyciu (PID 4242)"));
    QCOMPARE(
        status->toolTip(),
        QString::fromUtf8("Moduł KLV57 sim:klv57 jest używany przez program klv57-pc (PID 4242).\n"
                          "Gdy tamten program się zakończy, ten połączy się z modułem."));

    find<QComboBox>("siLangCombo1")->setCurrentIndex(1);
    m_window->applyChosenLanguage();
    QCOMPARE(status->text(), QString("Module in use (PID 4242)"));
    QCOMPARE(status->toolTip(),
             QString("The KLV57 module sim:klv57 is in use by the program klv57-pc "
                     "(PID 4242).\nWhen that program ends, this one connects to "
                     "the module."));
    // Nothing is written to the module while the other program holds it.
    QVERIFY(m_rig->backend.device("sim:klv57")->written().empty());

    // The other program ends: this one connects.
    other.reset();
    // Releasing the lock lets this window connect without a restart, and the tooltip clears.
    QTRY_COMPARE(status->text(), QString("Connected to KLV57 ver.:1.10 KLV57 simulator"));
    QCOMPARE(status->toolTip(), QString());
}

int main(int argc, char *argv[])
{
    // The program's Application object is made before any window.
    Application app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
