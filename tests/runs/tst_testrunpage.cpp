// The test-run page in the program's windows: off at the start, a run's
// verdict large in green or red on the page and in the big display window,
// in both languages, the table and the tally, and the recording page left
// as it was.
#include "bigdisplaywindow.h"
#include "dialogs.h"
#include "messagetable.h"
#include "programwindows.h"
#include "simrig.h"
#include "testrunpage.h"
#include "textlines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

class TestTestRunPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void offAtTheStartAsItsOwnTab();
    void verdictsOnThePageAndInTheBigWindow();

private:
    template <typename T> T *control(const char *name)
    {
        // A missing name aborts the whole test process, so a renamed control fails at once instead
        // of dereferencing null later.
        T *found = m_windows->form1.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void choose(int entry);
    void feed(const QList<float> &sums);

    std::unique_ptr<SimRig> m_rig;
    std::unique_ptr<ProgramWindows> m_windows;
    QTemporaryDir m_dir;
    // feed advances this time by 12 ms per frame, and it keeps counting across calls within one
    // test.
    qint64 m_time = 1'700'000'000'000;
};

void TestTestRunPage::initTestCase()
{
    // An English default locale makes numbers such as 5.8 use a decimal point.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Every message box is answered with Ok at once, so no dialog blocks the test.
    Dialogs::setMessageResponder([](const Dialogs::Message &) { return QMessageBox::Ok; });
}

void TestTestRunPage::init()
{
    m_rig = std::make_unique<SimRig>(); // no module: the frames are the test's
    m_rig->start();
    m_windows = std::make_unique<ProgramWindows>(*m_rig->session, m_rig->settingsPath());
}

void TestTestRunPage::cleanup()
{
    m_windows.reset();
    m_rig.reset();
    // The active language is reset, so a test that switched languages does not leave the next one
    // starting in it.
    SetActiveLanguage(1);
}

void TestTestRunPage::choose(int entry)
{
    auto *selector = control<QComboBox>("siLangCombo1");
    selector->setCurrentIndex(entry);
    // setCurrentIndex does not emit activated, which only fires on user interaction. The signal is
    // emitted by hand so the language handler runs.
    emit selector->activated(entry);
}

void TestTestRunPage::feed(const QList<float> &sums)
{
    auto *page = control<TestRunPage>("TestRunPage");
    for (float sum : sums) {
        LiveValues v;
        v.Sum = sum;
        page->takeFrame(v, m_time += 12);
    }
}

void TestTestRunPage::offAtTheStartAsItsOwnTab()
{
    auto *tabs = control<QTabWidget>("PageControl1");
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->widget(4)->objectName(), QStringLiteral("TabSheetRuns"));
    QCOMPARE(tabs->tabText(4), QStringLiteral("Próby"));
    QVERIFY(!control<QCheckBox>("Check_RunsOn")->isChecked());
    QCOMPARE(control<QLabel>("Label_RunsState")->text(), QStringLiteral("Próby wyłączone"));
    choose(1);
    QCOMPARE(tabs->tabText(4), QStringLiteral("Test runs"));
    QCOMPARE(control<QLabel>("Label_RunsState")->text(), QStringLiteral("Test runs off"));
    QCOMPARE(control<QCheckBox>("Check_RunsOn")->text(), QStringLiteral("Test runs on"));
}

void TestTestRunPage::verdictsOnThePageAndInTheBigWindow()
{
    control<QDoubleSpinBox>("Spin_RunsLevel")->setValue(5);
    control<QDoubleSpinBox>("Spin_RunsPre")->setValue(0.025); // 2 frames
    control<QDoubleSpinBox>("Spin_RunsPost")->setValue(0.025);
    control<QCheckBox>("Check_RunsLow")->setChecked(true);
    control<QDoubleSpinBox>("Spin_RunsLow")->setValue(5);
    control<QCheckBox>("Check_RunsHigh")->setChecked(true);
    control<QDoubleSpinBox>("Spin_RunsHigh")->setValue(6);
    const QString file = m_dir.filePath("proby.csv");
    const QString results = m_dir.filePath("wyniki.csv");
    control<QLineEdit>("Edit_RunsFile")->setText(file);
    control<QLineEdit>("Edit_RunsResults")->setText(results);
    control<QCheckBox>("Check_RunsOn")->click();
    QVERIFY(control<QCheckBox>("Check_RunsOn")->isChecked());
    // While runs are on, the trigger settings are locked.
    QVERIFY(!control<QWidget>("Group_RunsTrigger")->isEnabled());

    auto *verdict = control<QLabel>("Label_RunsVerdict");
    BigDisplayWindow &big = m_windows->formBigDisplay;
    // 5.5 is the first value at or above the level of 5, so it starts run 1. The peak of 5.8 lies
    // within 5..6 and passes.
    feed({0, 0, 0, 5.5f, 5.8f, 0, 0, 0});
    QCOMPARE(verdict->text(), QStringLiteral("ZALICZONA"));
    QVERIFY(verdict->styleSheet().contains("#1e8c2a"));
    QCOMPARE(control<QLabel>("Label_RunsVerdictDetail")->text(),
             QStringLiteral("Próba 1: szczyt 5.8"));
    QCOMPARE(big.runVerdictText(), QStringLiteral("ZALICZONA\nPróba 1: szczyt 5.8"));

    choose(1); // the last verdict again, in English, on both
    QCOMPARE(verdict->text(), QStringLiteral("PASS"));
    QCOMPARE(big.runVerdictText(), QStringLiteral("PASS\nRun 1: peak 5.8"));

    // 7.2 is above the high limit of 6, so run 2 fails. The peaks 5.8 and 7.2 have a mean of 6.5.
    // Each differs from it by 0.7, so the sample variance is 0.98/1 and the deviation is 0.99,
    // shown as 1.0.
    feed({7, 7.2f, 0, 0, 0});
    QCOMPARE(verdict->text(), QStringLiteral("FAIL"));
    QVERIFY(verdict->styleSheet().contains("#c8141e"));
    QCOMPARE(big.runVerdictText(), QStringLiteral("FAIL\nRun 2: peak 7.2"));
    auto *table = control<QTableWidget>("Table_Runs");
    // Column 8 holds the verdict and column 3 the peak.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 8)->text(), QStringLiteral("PASS"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("7.2"));
    QCOMPARE(
        control<QLabel>("Label_RunsSummary")->text(),
        QStringLiteral("Runs: 2, passed: 1, failed: 1; peaks: mean 6.5, standard deviation 1.0"));
    // Switching back to Polish retranslates the rows already in the table, not only new ones.
    choose(0);
    QCOMPARE(table->item(0, 8)->text(), QStringLiteral("ZALICZONA"));
    QCOMPARE(table->item(1, 8)->text(), QStringLiteral("NIEZALICZONA"));

    control<QCheckBox>("Check_RunsOn")->click();
    QVERIFY(control<QWidget>("Group_RunsTrigger")->isEnabled());
    // The results file holds its header and the two runs.
    QCOMPARE(textLines(results).size(), 3);
    // Two blocks: 2 + 3 + 2 and 2 + 3 + 2 frames (the second's pre-trigger
    // frames are the first's last).
    QCOMPARE(textLines(file).size(), 2 + 7 + 7);
}

QTEST_MAIN(TestTestRunPage)
#include "tst_testrunpage.moc"
