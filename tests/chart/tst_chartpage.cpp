// The chart page over the simulated module: sampling, the buttons and
// choices, the legend, the mouse, replotting, printing and saving.
#include "chartline.h"
#include "chartoutput.h"
#include "chartpage.h"
#include "chartplot.h"
#include "colours.h"
#include "dialogs.h"
#include "legendcheckitem.h"
#include "messagetable.h"
#include "simrig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace
{

// The simulated module is registered under this path, and unplug and plug below use the same path
// to remove it and bring it back.
const QString ModulePath = QStringLiteral("sim:klv57");

// The simulated module sends this fixed frame on every read, so every sample has known values. Sum
// is the four inputs added: 500 - 250 + 12.5 + 998 = 1260.5.
LiveValues knownFrame()
{
    LiveValues v;
    v.Input1 = 500.0f;
    v.Input2 = -250.0f;
    v.Input3 = 12.5f;
    v.Input4 = 998.0f;
    v.Sum = 1260.5f;
    return v;
}

// The same five values as doubles, in line order, for comparing stored samples with the frame.
const std::array<double, 5> KnownLines{500.0, -250.0, 12.5, 998.0, 1260.5};

} // namespace

// Lets AxisRange serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(AxisRange)

class TestChartPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void choiceListsMatchTheTables();
    void startsPausedAndIdle();
    void startUpAppliesTheChoices();
    void preferences_data();
    void preferences();
    void sampleTicks();
    void startAndPause();
    void resetWhilePausedEmpties();
    void disconnectionPauses();
    void startWithoutModulePausesAtTheNextTick();
    void samplingChangeKeepsPoints();
    void windowChangeEmpties();
    void sameWindowKeepsPoints();
    void windowChangeRefusedKeepsTheChoice();
    void emptyChartChangesWindowWithoutAsking();
    void timerThreadSamples();
    void legendBoxesShowAndHide();
    void mouseZoomsAndScrolls();
    void replotsAreCoalescedAndOnlyWhenShown();
    void replotOnlyWhenTheChartChanges();
    void tips();
    void printAfterConfirmation_data();
    void printAfterConfirmation();
    void printWithoutPrinterIsAnError();
    void printWithoutPrinterOffersAPdfFile();
    void printerSetupIsKeptForThisRun();
    void printerSetupPrintsNothing();
    void saveBitmap_data();
    void saveBitmap();
    void saveTheChosenType_data();
    void saveTheChosenType();
    void saveCancelled();
    void failedSaveWarns();
    void pointsSavedInTheActiveLanguage();

private:
    // Looks up a child of the page by object name. A missing widget stops the run at once with
    // qFatal, instead of failing later on a null pointer.
    template <typename T = QWidget> T *find(const QString &name)
    {
        T *widget = m_page->findChild<T *>(name);
        if (!widget)
            qFatal("no %s", qPrintable(name));
        return widget;
    }
    void connectModule();
    // With the timer disabled, samples come only from the test's own sampleTick calls, so point
    // counts and x values are exact.
    void stopTimer() { m_page->sampleTimer().setEnabled(false); }
    void choose(const QString &combo, int index);
    void showPage();
    int points() const { return int(m_page->plot()->sampleCount()); }
    const SampleStore &samples() const { return m_page->plot()->samples(); }

    std::unique_ptr<SimRig> m_rig;
    std::shared_ptr<SimulatedModule> m_module;
    std::unique_ptr<ChartPage> m_page;
    // Every message box the page asks for, in order, as recorded by the responder set in init.
    QList<Dialogs::Message> m_messages;
    // The button that every message box returns.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    // What the page's printer-presence check returns.
    bool m_hasPrinter = true;
    // Only pointers are kept, to check which printer object each dialog received.
    QList<QPrinter *> m_printDialogs; // the printer each print dialog had
    // Decides what the print dialog returns and may change the printer first; false stands for a
    // cancelled dialog.
    std::function<bool(QPrinter &)> m_printDialogAnswer;
    // Each filter string the file dialog was opened with.
    QStringList m_filters;
    // The file the file dialog returns; when left empty the dialog counts as cancelled, as
    // saveCancelled relies on.
    QString m_chosenFile;
    // Written into the selected-filter output whenever the page asks for one.
    QString m_chosenFilter;
};

void TestChartPage::initTestCase()
{
    // Registers the resource collection named pictures, so resource paths into it resolve in this
    // test program.
    Q_INIT_RESOURCE(pictures);
    // The US English default locale keeps number formats fixed, for example the full stops in the
    // points file saved by the last test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestChartPage::init()
{
    m_messages.clear();
    m_filters.clear();
    m_answer = QMessageBox::Ok;
    m_chosenFile.clear();
    // Message boxes never open: each is recorded and answered with m_answer. Tests can therefore
    // see what was asked and choose the answer.
    Dialogs::setMessageResponder([this](const Dialogs::Message &m) {
        m_messages << m;
        return m_answer;
    });
    m_chosenFilter.clear();
    // The file dialog likewise returns m_chosenFile and reports m_chosenFilter as the selected
    // filter.
    Dialogs::setFileResponder([this](const QString &filter, QString *selectedFilter) {
        m_filters << filter;
        if (selectedFilter)
            *selectedFilter = m_chosenFilter;
        return m_chosenFile;
    });
    // Language 1 gives the Polish texts most checks expect; tests switch to 2 for English.
    SetActiveLanguage(1);

    // Every test gets a new rig, module and page, so no samples, choices or printer settings carry
    // over between tests.
    m_rig = std::make_unique<SimRig>();
    m_module = std::make_shared<SimulatedModule>(ModulePath);
    m_module->setFixedFrame(knownFrame());
    m_rig->backend.add(m_module);
    m_rig->start();
    m_page = std::make_unique<ChartPage>(*m_rig->session);
    m_page->resize(665, 495);
    m_hasPrinter = true;
    m_printDialogs.clear();
    m_printDialogAnswer = [](QPrinter &) { return false; };
    // The printer check and the print dialog are replaced by the fixture's fields, so no real
    // printer or dialog is involved.
    m_page->setPrinterPresence([this] { return m_hasPrinter; });
    m_page->setPrintDialog([this](QPrinter &printer, QWidget *) {
        m_printDialogs << &printer;
        return m_printDialogAnswer(printer);
    });
}

void TestChartPage::cleanup()
{
    // The page is destroyed before the rig whose session it was constructed with.
    m_page.reset();
    m_rig.reset();
    m_module.reset();
    Dialogs::setMessageResponder(nullptr);
    Dialogs::setFileResponder(nullptr);
}

// Waits until the link is up and the protocol has read the known frame, recognised by its Sum.
// Before that, a tick could read missing or different values.
void TestChartPage::connectModule()
{
    QTRY_VERIFY(m_rig->link->isConnected());
    QTRY_COMPARE(m_rig->protocol->liveValues().Sum, 1260.5f);
}

// As a user's choice: the list's "activated", which code's selection never raises.
void TestChartPage::choose(const QString &combo, int index)
{
    auto *box = find<QComboBox>(combo);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void TestChartPage::showPage()
{
    m_page->show();
    // Waits until the window is actually on screen, since the mouse and replot checks need a
    // shown, laid-out widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->plot()->replot(); // lays the legend out for the mouse
}

void TestChartPage::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("text"); // null: not checked

    auto row = [](const char *name, const char *className, QRect geometry, const char *parent,
                  const QString &text = QString()) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className)
                            << geometry << QString::fromLatin1(parent) << text;
    };
    // Geometries are relative to each parent. ChartStatus and Btn_ChartTips are children of
    // Chart1, so they sit on top of the plot.
    row("GroupBox6", "QGroupBox", {2, 3, 658, 481}, "ChartPage");
    row("JvNavPanelHeader15", "QLabel", {3, 3, 653, 20}, "GroupBox6", "Wykres");
    row("Chart1", "ChartPlot", {3, 29, 652, 348}, "GroupBox6");
    row("ChartStatus", "QLineEdit", {7, 318, 87, 23}, "Chart1", "NIEAKTYWNY");
    row("Btn_ChartTips", "QAbstractButton", {570, 315, 65, 27}, "Chart1", "Pomoc");
    row("GroupBox16", "QGroupBox", {8, 383, 377, 90}, "GroupBox6");
    row("Btn_ChartStart", "QAbstractButton", {13, 11, 68, 76}, "GroupBox16", "Start");
    row("Btn_ChartPause", "QAbstractButton", {96, 11, 67, 35}, "GroupBox16", "Pauza");
    row("Btn_ChartReset", "QAbstractButton", {96, 52, 67, 35}, "GroupBox16", "Reset");
    row("Label9", "QLabel", {194, 25, 80, 16}, "GroupBox16", QString::fromUtf8("Próbkowanie:"));
    row("ComboB_ChartSampling", "QComboBox", {194, 44, 65, 21}, "GroupBox16");
    row("Label29", "QLabel", {282, 25, 80, 16}, "GroupBox16", "Czas okna");
    row("Cb_ChartTimeWindow", "QComboBox", {282, 44, 65, 21}, "GroupBox16");
    row("GroupBox17", "QGroupBox", {427, 383, 211, 90}, "GroupBox6");
    row("Btn_Print", "QAbstractButton", {18, 11, 67, 35}, "GroupBox17", "Drukuj");
    row("Btn_CharPrintSetting", "QAbstractButton", {91, 11, 102, 35}, "GroupBox17",
        "Opcje wydruku");
    row("Btn_SaveBmpChart", "QAbstractButton", {18, 52, 175, 35}, "GroupBox17",
        "Zapisz jako obrazek");
}

void TestChartPage::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, parentName);
    QFETCH(QString, text);

    QWidget *w = find(name);
    QVERIFY(w->inherits(qPrintable(className)));
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    if (!text.isNull())
        QCOMPARE(w->property("text").toString(), text);
    // Every button on the page must have an icon.
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        QVERIFY(!button->icon().isNull());
    if (name == "ChartStatus") {
        auto *field = static_cast<QLineEdit *>(w);
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->font().family(), QString("Calibri"));
        QCOMPARE(field->font().pixelSize(), 12);
    }
}

// The list counts are compared with ChartSampler's constants, so a list and its table can't differ
// in length unnoticed.
void TestChartPage::choiceListsMatchTheTables()
{
    auto *sampling = find<QComboBox>("ComboB_ChartSampling");
    const QStringList samplingTexts{"80/sek.", "10/sek.", "1/sek.", "1/min.", "10/min.", "10/h."};
    QCOMPARE(sampling->count(), ChartSampler::SamplingCount);
    for (int i = 0; i < sampling->count(); ++i)
        QCOMPARE(sampling->itemText(i), samplingTexts[i]);
    QCOMPARE(sampling->toolTip(),
             QString("Okresla czestotliwosc dodawania nowych pomiarow do wykresu"));

    auto *window = find<QComboBox>("Cb_ChartTimeWindow");
    const QStringList windowTexts{"1 sek.",  "10 sek.", "1 min.", "5 min.",
                                  "10 min.", "30 min.", "1 h."};
    QCOMPARE(window->count(), ChartSampler::WindowCount);
    for (int i = 0; i < window->count(); ++i)
        QCOMPARE(window->itemText(i), windowTexts[i]);
    QCOMPARE(window->toolTip(), QString("Okresla czas zapelnienia okna wykresu pomiarami. Po "
                                        "przekroczeniu czasu okno jest przesuwane."));
}

void TestChartPage::startsPausedAndIdle()
{
    // Before startUp the timer already runs at 0.02 s, but the page is not sampling.
    QVERIFY(m_page->sampleTimer().isEnabled());
    QCOMPARE(m_page->sampleTimer().interval(), 0.02);
    QVERIFY(!m_page->state().ChartRunning);
    QCOMPARE(m_page->state().ChartWindow, 0u);

    auto *status = find<QLineEdit>("ChartStatus");
    QCOMPARE(status->text(), QString("NIEAKTYWNY"));
    // While inactive at first, the status field keeps the default palette's base colour, not
    // Colours::Inactive.
    QCOMPARE(status->palette().color(QPalette::Base),
             QApplication::palette(status).color(QPalette::Base));

    ChartPlot *chart = m_page->plot();
    QCOMPARE(chart->xAxis->label(), QString("Czas [s]"));
    QCOMPARE(chart->yAxis->label(), QString("Wartosc pomiaru"));
    QVERIFY(!chart->xAxis2->visible());
    QVERIFY(!chart->yAxis2->visible());
    QVERIFY(chart->legend->visible());
    const QStringList titles{"Czujnik 1", "Czujnik 2", "Czujnik 3", "Czujnik 4", "Suma"};
    const QList<QColor> colours{QColor("#E77018"), QColor("#0CAF18"), QColor("#04BBBB"),
                                QColor("#D20000"), QColor(Qt::black)};
    for (int k = 0; k < 5; ++k) {
        ChartLine *line = chart->line(k);
        QCOMPARE(line->objectName(), QStringLiteral("Series%1").arg(k + 1));
        QCOMPARE(line->name(), titles[k]);
        QCOMPARE(line->pen().color(), colours[k]);
        QCOMPARE(line->pen().widthF(), 2.0);
        // Each legend item is the same object the plot returns for that line, so clicks on the
        // legend reach that line's item.
        QCOMPARE(chart->legend->item(k), chart->legendItem(k));
    }
    // Only the first line is shown at first.
    QCOMPARE(chart->lineVisibility(), (LineFlags{true, false, false, false, false}));

    // Applying the current language again leaves the names unchanged; switching to 2 renames the
    // lines into English.
    m_page->applyLanguage();
    QCOMPARE(chart->line(4)->name(), QString("Suma"));
    SetActiveLanguage(2);
    m_page->applyLanguage();
    QCOMPARE(chart->line(0)->name(), QString("Sensor 1"));
    QCOMPARE(chart->line(4)->name(), QString("Sum"));
}

void TestChartPage::startUpAppliesTheChoices()
{
    m_page->startUp(); // the defaults: "1/sek.", "10 sek."
    QCOMPARE(m_page->sampleTimer().interval(), 1.0);
    QCOMPARE(m_page->state().ChartWindow, 10u);
    QCOMPARE(m_page->plot()->timeRange(), (AxisRange{0, 10}));
    // An empty chart shows -1 to 1 on the value axis.
    QCOMPARE(m_page->plot()->valueRange(), (AxisRange{-1, 1}));
    QVERIFY(!m_page->state().ChartRunning);
}

void TestChartPage::preferences_data()
{
    QTest::addColumn<int>("sampling");
    QTest::addColumn<int>("timeSize");
    QTest::addColumn<QList<bool>>("shown");
    QTest::addColumn<int>("keptSampling"); // as collected back
    QTest::addColumn<int>("keptTimeSize");
    QTest::addColumn<double>("interval"); // after start-up
    QTest::addColumn<int>("window");
    QTest::addColumn<AxisRange>("timeRange");

    // Sampling index to interval: 0 is 0.0125 s (80 a second), 1 is 0.1 s, 2 is 1 s, 3 is 60 s, 4
    // is 6 s, 5 is 360 s. Window index 0 to 6 maps to 1, 10, 60, 300, 600, 1800 and 3600 s.
    QTest::newRow("80/sek., 1 h., all shown") << 0 << 6 << QList<bool>{true, true, true, true, true}
                                              << 0 << 6 << 0.0125 << 3600 << AxisRange{0, 3600};
    QTest::newRow("1/min., 1 min., sum only")
        << 3 << 2 << QList<bool>{false, false, false, false, true} << 3 << 2 << 60.0 << 60
        << AxisRange{0, 60};
    QTest::newRow("10/min., none shown") << 4 << 0 << QList<bool>{false, false, false, false, false}
                                         << 4 << 0 << 6.0 << 1 << AxisRange{0, 1};
    // Index 9 lies beyond the seven windows. The list selects nothing and reports -1, the window
    // becomes 0, and the time axis keeps its starting range of 0 to 1.
    QTest::newRow("window index 9 selects nothing")
        << 5 << 9 << QList<bool>{true, false, true, false, false} << 5 << -1 << 360.0 << 0
        << AxisRange{0, 1};
    // Index -1 leaves the sampling list without a selection, so the timer keeps its starting 0.02
    // s.
    QTest::newRow("sampling index -1 selects nothing")
        << -1 << 1 << QList<bool>{true, false, false, false, false} << -1 << 1 << 0.02 << 10
        << AxisRange{0, 10};
}

void TestChartPage::preferences()
{
    QFETCH(int, sampling);
    QFETCH(int, timeSize);
    QFETCH(QList<bool>, shown);
    QFETCH(int, keptSampling);
    QFETCH(int, keptTimeSize);
    QFETCH(double, interval);
    QFETCH(int, window);
    QFETCH(AxisRange, timeRange);

    QCOMPARE(m_page->preferences(), ChartPreferences()); // the file's defaults until read

    ChartPreferences stored;
    stored.Sampling = sampling;
    stored.TimeSize = timeSize;
    // ChartSeries holds one visibility flag per line, copied here in line order.
    std::copy(shown.begin(), shown.end(), stored.ChartSeries.begin());
    m_page->applyPreferences(stored);

    // Selecting from code runs no handler.
    QCOMPARE(m_page->sampleTimer().interval(), 0.02);
    QCOMPARE(m_page->state().ChartWindow, 0u);
    for (int k = 0; k < 5; ++k)
        QCOMPARE(m_page->plot()->isLineVisible(k), shown[k]);

    m_page->startUp();
    QCOMPARE(m_page->sampleTimer().interval(), interval);
    QCOMPARE(int(m_page->state().ChartWindow), window);
    QCOMPARE(m_page->plot()->timeRange(), timeRange);

    // The returned preferences are read from the lists as they currently stand, so an out-of-range
    // index comes back as -1 while the line flags stay as stored.
    ChartPreferences kept = stored;
    kept.Sampling = keptSampling;
    kept.TimeSize = keptTimeSize;
    QCOMPARE(m_page->preferences(), kept);
}

// Every line gets its point at each tick, x the sum of the intervals; the
// value axis follows the shown lines only.
void TestChartPage::sampleTicks()
{
    stopTimer();
    connectModule();
    // At "10/sek." each tick adds 0.1 s to the time.
    choose("ComboB_ChartSampling", 1); // "10/sek."
    m_page->startUp();
    m_page->startSampling();
    for (int i = 0; i < 12; ++i)
        m_page->sampleTick();

    ChartPlot *chart = m_page->plot();
    // x is summed the same way the page sums its intervals, so their floating-point errors match.
    // QCOMPARE on doubles also allows a small fuzz.
    double x = 0;
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(samples().x(i), x);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(double(samples().value(k, i)), KnownLines[k]); // hidden lines too
        x += 0.1;
    }
    QCOMPARE(m_page->state().ChartTime, x);
    // Only the first line (500) is shown, so the axis reaches 501 at the top and -1 at the bottom,
    // as for an empty chart.
    QCOMPARE(chart->valueRange(), (AxisRange{-1, 501})); // Series1 only
    // 1.2 s of data is far short of the 10 s window, so the time axis has not moved.
    QCOMPARE(chart->timeRange(), (AxisRange{0, 10}));    // not filled yet

    // Shown from now on: widens with its next value.
    chart->setLineVisible(1, true);
    // Making a line visible does not change the range by itself; only this tick does.
    m_page->sampleTick();
    // The second line's -250 extends the bottom of the axis to -251.
    QCOMPARE(chart->valueRange(), (AxisRange{-251, 501}));
    QCOMPARE(points(), 13);
}

void TestChartPage::startAndPause()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    auto *status = find<QLineEdit>("ChartStatus");

    find<QAbstractButton>("Btn_ChartStart")->click();
    QVERIFY(m_page->state().ChartRunning);
    QCOMPARE(status->text(), QString("AKTYWNY"));
    // Running turns the status field's base colour to Colours::Active; pausing turns it to
    // Colours::Inactive.
    QCOMPARE(status->palette().color(QPalette::Base), Colours::Active);
    m_page->sampleTick();
    m_page->sampleTick();
    QCOMPARE(points(), 2);

    find<QAbstractButton>("Btn_ChartPause")->click();
    QVERIFY(!m_page->state().ChartRunning);
    QCOMPARE(status->text(), QString("NIEKATYWNY"));
    QCOMPARE(status->palette().color(QPalette::Base), Colours::Inactive);
    // While paused, a tick adds no point and leaves the value axis unchanged.
    const AxisRange values = m_page->plot()->valueRange();
    m_page->sampleTick();
    QCOMPARE(points(), 2);
    QCOMPARE(m_page->plot()->valueRange(), values);

    SetActiveLanguage(2);
    find<QAbstractButton>("Btn_ChartStart")->click();
    QCOMPARE(status->text(), QString("ACTIVE"));
    m_page->sampleTick();
    QCOMPARE(points(), 3); // Start doesn't reset
    // After two ticks at 1 s the time is 2, so the first point after Start is at x = 2, with no
    // gap for the pause.
    QCOMPARE(samples().x(2), 2.0);
}

void TestChartPage::resetWhilePausedEmpties()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    for (int i = 0; i < 15; ++i)
        m_page->sampleTick();
    // 15 ticks at 1 s reach x = 14. The 10 s window then scrolls to keep the newest point at the
    // right edge: 14 - 10 = 4.
    QCOMPARE(m_page->plot()->timeRange(), (AxisRange{4, 14}));
    m_page->pauseSampling();

    find<QAbstractButton>("Btn_ChartReset")->click();
    QCOMPARE(points(), 0);
    QCOMPARE(m_page->plot()->timeRange(), (AxisRange{0, 10}));
    QCOMPARE(m_page->plot()->valueRange(), (AxisRange{-1, 1}));
    QCOMPARE(m_page->state().ChartTime, 0.0);
    // Reset frees the sample storage, not just the count.
    QCOMPARE(samples().allocatedBytes(), 0);
    QVERIFY(!m_page->state().ChartRunning);

    m_page->startSampling();
    m_page->sampleTick();
    QCOMPARE(points(), 1);
    // Time starts over from 0 after a reset.
    QCOMPARE(samples().x(0), 0.0);
}

void TestChartPage::disconnectionPauses()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    m_page->sampleTick();
    QCOMPARE(points(), 1);

    m_rig->backend.unplug(ModulePath);
    QTRY_VERIFY(!m_rig->link->isConnected());
    // The tick is where the page notices the lost link: it pauses, marks the status inactive, and
    // keeps the points taken so far.
    m_page->sampleTick();
    QVERIFY(!m_page->state().ChartRunning);
    QCOMPARE(points(), 1); // kept, and no more
    auto *status = find<QLineEdit>("ChartStatus");
    QCOMPARE(status->text(), QString("NIEKATYWNY"));
    QCOMPARE(status->palette().color(QPalette::Base), Colours::Inactive);

    m_rig->backend.plug(m_module);
    QTRY_VERIFY(m_rig->link->isConnected());
    m_page->sampleTick();
    QVERIFY(!m_page->state().ChartRunning); // until Start
    QCOMPARE(points(), 1);
}

void TestChartPage::startWithoutModulePausesAtTheNextTick()
{
    stopTimer();
    m_rig->backend.unplug(ModulePath); // before the first device search
    QVERIFY(!m_rig->link->isConnected());
    m_page->startUp();
    m_page->startSampling();
    // Start does not check the link itself; the status reads active until the first tick finds no
    // module.
    QCOMPARE(find<QLineEdit>("ChartStatus")->text(), QString("AKTYWNY"));
    m_page->sampleTick();
    QCOMPARE(find<QLineEdit>("ChartStatus")->text(), QString("NIEKATYWNY"));
    QCOMPARE(points(), 0);
}

void TestChartPage::samplingChangeKeepsPoints()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    for (int i = 0; i < 3; ++i)
        m_page->sampleTick(); // 0, 1, 2

    choose("ComboB_ChartSampling", 1);
    // The new interval applies at once, without pausing or emptying the chart.
    QCOMPARE(m_page->sampleTimer().interval(), 0.1);
    QCOMPARE(points(), 3);
    QVERIFY(m_page->state().ChartRunning);
    m_page->sampleTick();
    m_page->sampleTick();
    QCOMPARE(points(), 5);
    // A point's x is the time before the current interval is added. After three 1 s ticks the time
    // is 3, so the next point sits at 3.0, and only the one after it uses the new 0.1.
    QCOMPARE(samples().x(3), 3.0);
    QCOMPARE(samples().x(4), 3.1);

    choose("ComboB_ChartSampling", 3); // "1/min."
    QCOMPARE(m_page->sampleTimer().interval(), 60.0);
    choose("ComboB_ChartSampling", 4); // "10/min."
    QCOMPARE(m_page->sampleTimer().interval(), 6.0);
}

void TestChartPage::windowChangeEmpties()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    for (int i = 0; i < 4; ++i)
        m_page->sampleTick();
    // Answering Yes to the question empties the chart.
    m_answer = QMessageBox::Yes;

    choose("Cb_ChartTimeWindow", 3); // "5 min."
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].icon, QMessageBox::Question);
    QCOMPARE(m_messages[0].caption, QString("Czas okna"));
    QCOMPARE(m_messages[0].text, GetTextOrDefault("KLV_ChartWindowQuestion"));
    QVERIFY(m_messages[0].text.contains("zostaną usunięte"));
    QCOMPARE(m_messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter does not delete the points.
    QCOMPARE(m_messages[0].defaultButton, QMessageBox::No);
    QCOMPARE(m_page->state().ChartWindow, 300u);
    QCOMPARE(points(), 0);
    QCOMPARE(m_page->state().ChartTime, 0.0);
    // The time axis takes the new 300 s window from 0, and the value axis the empty -1 to 1.
    QCOMPARE(m_page->plot()->timeRange(), (AxisRange{0, 300}));
    QCOMPARE(m_page->plot()->valueRange(), (AxisRange{-1, 1}));
    QVERIFY(m_page->state().ChartRunning); // goes on sampling from x = 0
    m_page->sampleTick();
    QCOMPARE(samples().x(0), 0.0);
}

// Choosing the window the chart has keeps every point, without a question.
void TestChartPage::sameWindowKeepsPoints()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    for (int i = 0; i < 4; ++i)
        m_page->sampleTick();
    const int item = find<QComboBox>("Cb_ChartTimeWindow")->currentIndex();
    const AxisRange time = m_page->plot()->timeRange();

    choose("Cb_ChartTimeWindow", item);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(points(), 4);
    QCOMPARE(m_page->state().ChartTime, 4.0);
    QCOMPARE(m_page->plot()->timeRange(), time);
    m_page->sampleTick();
    QCOMPARE(samples().x(4), 4.0);
}

// "No" keeps the points and selects the window the chart has again, which
// is what config.ini then keeps.
void TestChartPage::windowChangeRefusedKeepsTheChoice()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    for (int i = 0; i < 3; ++i)
        m_page->sampleTick();
    const int item = find<QComboBox>("Cb_ChartTimeWindow")->currentIndex();
    const quint32 window = m_page->state().ChartWindow;
    m_answer = QMessageBox::No;

    choose("Cb_ChartTimeWindow", item + 1);
    QCOMPARE(m_messages.size(), 1);
    // After No, the list shows the chart's window again, and the preferences report that index.
    QCOMPARE(find<QComboBox>("Cb_ChartTimeWindow")->currentIndex(), item);
    QCOMPARE(m_page->preferences().TimeSize, item);
    QCOMPARE(m_page->state().ChartWindow, window);
    QCOMPARE(points(), 3);

    // Asked again next time, and then the same item is still the chart's.
    choose("Cb_ChartTimeWindow", item);
    // Going back to the chart's own window asks nothing, so the message count stays at one.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(points(), 3);
}

// An empty chart takes another window without a question.
void TestChartPage::emptyChartChangesWindowWithoutAsking()
{
    stopTimer();
    m_page->startUp();
    choose("Cb_ChartTimeWindow", 6); // "1 godz."
    QVERIFY(m_messages.isEmpty());
    // With no samples there is nothing to lose, so no question is asked and the window changes at
    // once.
    QCOMPARE(m_page->state().ChartWindow, 3600u);
    QCOMPARE(m_page->preferences().TimeSize, 6);
}

// The sampling timer drives the ticks.
void TestChartPage::timerThreadSamples()
{
    connectModule();
    choose("ComboB_ChartSampling", 0); // "80/sek."
    m_page->startUp();
    m_page->startSampling();
    // The real timer at 80 a second must produce at least five points. It is stopped before the
    // checks so that no more points arrive while they are read.
    QTRY_VERIFY(points() >= 5);
    stopTimer();
    QCOMPARE(samples().x(0), 0.0);
    // The second point is one 80th of a second later.
    QCOMPARE(samples().x(1), 0.0125);
    QCOMPARE(samples().value(4, 1), 1260.5f);
}

void TestChartPage::legendBoxesShowAndHide()
{
    showPage();
    ChartPlot *chart = m_page->plot();
    QSignalSpy toggled(chart, &ChartPlot::lineVisibilityChanged);
    const QPoint second = chart->legendItem(1)->rect().center();
    // The legend lies below the axis rectangle, so a click on it can't be taken for a drag on the
    // plot.
    QVERIFY(second.y() > chart->axisRect()->rect().bottom()); // below the plot

    QTest::mouseClick(chart, Qt::LeftButton, {}, second);
    QVERIFY(chart->isLineVisible(1));
    // One click gives exactly one visibility signal.
    QCOMPARE(toggled.size(), 1);
    QVERIFY(chart->legendItem(1)->isChecked());
    // The preferences follow the legend immediately.
    QCOMPARE(m_page->preferences().ChartSeries,
             (std::array<bool, 5>{true, true, false, false, false}));

    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->legendItem(0)->rect().center());
    QVERIFY(!chart->isLineVisible(0));
    QCOMPARE(m_page->preferences().ChartSeries,
             (std::array<bool, 5>{false, true, false, false, false}));
    // Sampling never started, so the time axis still has its starting 0 to 1.
    QCOMPARE(chart->timeRange(), (AxisRange{0, 1})); // a click is no zoom
}

void TestChartPage::mouseZoomsAndScrolls()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    for (int i = 0; i < 5; ++i)
        m_page->sampleTick();
    m_page->pauseSampling();
    showPage();

    ChartPlot *chart = m_page->plot();
    const QRect area = chart->axisRect()->rect();
    const AxisRange time = chart->timeRange();    // [0, 10]
    const AxisRange values = chart->valueRange(); // [-1, 501]
    // A drag passes through its midpoint on the way to the end, so the plot sees mouse moves
    // between press and release.
    auto drag = [chart](Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(chart, button, {}, from);
        QTest::mouseMove(chart, (from + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, button, {}, to);
    };

    // Upper left to lower right: into the rectangle, on both axes.
    const QPoint from = area.topLeft() + QPoint(area.width() / 4, area.height() / 4);
    // Both corners lie a quarter of the way in from opposite corners of the axis rectangle.
    const QPoint to = area.topLeft() + QPoint(area.width() * 3 / 4, area.height() * 3 / 4);
    const double left = chart->xAxis->pixelToCoord(from.x());
    const double right = chart->xAxis->pixelToCoord(to.x());
    // left and right are the times under those pixels before the zoom, and the new time range must
    // match them within 1e-9.
    drag(Qt::LeftButton, from, to);
    const AxisRange zoomed = chart->timeRange();
    QVERIFY(std::abs(zoomed.lower - left) < 1e-9 && std::abs(zoomed.upper - right) < 1e-9);
    AxisRange zoomedValues = chart->valueRange();
    // The value axis narrows from both ends as well.
    QVERIFY(zoomedValues.upper < values.upper && zoomedValues.lower > values.lower);

    // Any other way: back to the ranges before the zoom.
    drag(Qt::LeftButton, to, from);
    QCOMPARE(chart->timeRange(), time);
    QCOMPARE(chart->valueRange(), values);
    drag(Qt::LeftButton, from, to);
    // Upper right to lower left.
    drag(Qt::LeftButton, QPoint(to.x(), from.y()), QPoint(from.x(), to.y()));
    // This drag goes right to left, so it also undoes the zoom.
    QCOMPARE(chart->timeRange(), time);

    // Right button: the time axis scrolls with the mouse; the value axis stays.
    const double perPixel = (time.upper - time.lower) / area.width();
    // perPixel is the time per pixel of the axis rectangle: 10 s divided by its width. Moving the
    // mouse 100 pixels left moves both ends of the range 100 * perPixel later; the 40-pixel
    // vertical part of the move has no effect.
    drag(Qt::RightButton, area.center(), area.center() - QPoint(100, 40));
    QVERIFY(std::abs(chart->timeRange().lower - (time.lower + 100 * perPixel)) < 1e-9);
    QVERIFY(std::abs(chart->timeRange().upper - (time.upper + 100 * perPixel)) < 1e-9);
    QCOMPARE(chart->valueRange(), values);

    // Paused, the view stays; the next sampling tick sets the value axis again.
    drag(Qt::LeftButton, from, to);
    zoomedValues = chart->valueRange();
    QVERIFY(zoomedValues.upper < values.upper);
    m_page->startSampling();
    m_page->sampleTick();
    // This tick sets the value axis from the samples again, undoing the zoomed range.
    QCOMPARE(chart->valueRange(), values);
}

void TestChartPage::replotsAreCoalescedAndOnlyWhenShown()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    showPage();
    // A replot may still be queued from showing and starting, so the test waits it out before
    // counting.
    QTRY_VERIFY(!m_page->replotPending());

    // Many samples, one replot, never one per sample.
    int before = m_page->replotCount();
    for (int i = 0; i < 200; ++i)
        m_page->sampleTick();
    // sampleTick never replots directly; it only marks a replot as pending.
    QCOMPARE(m_page->replotCount(), before);
    QVERIFY(m_page->replotPending());
    QTRY_VERIFY(!m_page->replotPending());
    // All 200 ticks are drawn by a single replot once the event loop runs.
    QCOMPARE(m_page->replotCount(), before + 1);

    // Hidden, as on another tab: the points come, no replot.
    m_page->hide();
    before = m_page->replotCount();
    for (int i = 0; i < 50; ++i)
        m_page->sampleTick();
    // While hidden, ticks do not even schedule a replot, and processing events draws nothing. The
    // samples are still stored: 200 + 50 = 250.
    QVERIFY(!m_page->replotPending());
    QCoreApplication::processEvents();
    QCOMPARE(m_page->replotCount(), before);
    QCOMPARE(points(), 250);

    // Shown again: brought up to date.
    m_page->show();
    // Showing the page schedules the replot that brings the chart up to date.
    QTRY_VERIFY(m_page->replotCount() > before);
    QTRY_VERIFY(!m_page->replotPending());
}

// In the 1 h window a pixel column holds about 400 samples at 80/s: a
// sample with the same values there changes nothing drawn.
void TestChartPage::replotOnlyWhenTheChartChanges()
{
    stopTimer();
    connectModule();
    ChartPreferences hour;
    hour.Sampling = 0;
    hour.TimeSize = 6;
    // Sampling index 0 with window index 6 means 80 a second in a 3600 s window: 288,000 samples
    // across a plot less than 652 pixels wide.
    m_page->applyPreferences(hour);
    m_page->startUp();
    m_page->startSampling();
    showPage();
    // One tick first, with its replot drained, so the count is taken after the first point.
    m_page->sampleTick();
    QTRY_VERIFY(!m_page->replotPending());
    const int before = m_page->replotCount();

    m_page->sampleTick();
    QVERIFY(!m_page->replotPending());
    // A second point with the same values changes no extreme and lands in the same pixel column,
    // so nothing is scheduled.
    QCOMPARE(m_page->replotCount(), before);

    LiveValues higher = knownFrame();
    higher.Input1 = 600.0f; // a new highest value of the shown line
    m_module->setFixedFrame(higher);
    // Waits until the protocol reports the new frame; otherwise the tick would read the old
    // values.
    QTRY_COMPARE(m_rig->protocol->liveValues().Input1, 600.0f);
    m_page->sampleTick();
    // 600 raises the top of the value axis, which changes the drawing, so a replot is scheduled.
    QVERIFY(m_page->replotPending());
    QTRY_COMPARE(m_page->replotCount(), before + 1);
}

void TestChartPage::tips()
{
    find<QAbstractButton>("Btn_ChartTips")->click();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].icon, QMessageBox::Information);
    QCOMPARE(m_messages[0].caption, QString("Porady dla wykresu"));
    // The row's "\n" (Polish) and "\ N" (English) are line breaks.
    const QStringList lines = m_messages[0].text.split('\n');
    // The text must break into exactly two lines.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("Lewy przycisk myszy:") && lines[0].endsWith("pomniejszyć."));
    QVERIFY(lines[1].startsWith("Prawy przycisk myszy:"));
    // No backslash may remain from the stored line-break escapes.
    QVERIFY(!m_messages[0].text.contains('\\'));
    QCOMPARE(m_messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    SetActiveLanguage(2);
    find<QAbstractButton>("Btn_ChartTips")->click();
    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages[1].text, QString("Left mouse button: press and drag from the upper left to "
                                         "the lower right corner to enlarge selected text, or vice "
                                         "versa to zoom out.\nRight mouse button: press and move "
                                         "the chart to the left or right."));
}

void TestChartPage::printAfterConfirmation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("printed");

    QTest::newRow("OK") << int(QMessageBox::Ok) << true;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
}

void TestChartPage::printAfterConfirmation()
{
    QFETCH(int, answer);
    QFETCH(bool, printed);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("chart.pdf");
    QPrinter &printer = m_page->printer();
    // Printing into a PDF file lets the test see whether anything was printed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    m_answer = QMessageBox::StandardButton(answer);

    find<QAbstractButton>("Btn_Print")->click();

    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].icon, QMessageBox::Question);
    QCOMPARE(m_messages[0].caption, QString("Drukowanie"));
    QCOMPARE(m_messages[0].text, QString("Wydrukowac wykres?"));
    QCOMPARE(m_messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Only OK prints; Cancel leaves no file.
    QCOMPARE(QFile::exists(pdf), printed);
    if (printed)
        QCOMPARE(printer.docName(), QString("Chart1"));
}

// A printer of this run without a device or file (Qt's fallback while
// there was no printer) is an error, not a stuck print job.
void TestChartPage::printWithoutPrinterIsAnError()
{
    m_page->printer().setOutputFormat(QPrinter::PdfFormat);
    m_page->printer().setOutputFileName(QString());
    // The exception propagates out of printChart, after the confirmation has been answered with
    // the default Ok.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_page->printChart());
    QCOMPARE(m_messages.size(), 1); // the confirmation; the error box is the application's
}

// As Linux programs do: the print dialog, its printer a PDF file, first
// Chart1.pdf in the working directory, then the file chosen last; no
// question before it, and nothing printed when it is cancelled.
void TestChartPage::printWithoutPrinterOffersAPdfFile()
{
    m_hasPrinter = false;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("wykres.pdf");
    QString offered;
    // The dialog answer records the file offered, points the printer at the temporary folder, and
    // accepts.
    m_printDialogAnswer = [&](QPrinter &printer) {
        offered = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                : QString("<not a PDF file>");
        printer.setOutputFileName(pdf);
        return true;
    };

    find<QAbstractButton>("Btn_Print")->click();
    QCOMPARE(m_printDialogs.size(), 1);
    // The dialog gets the page's own printer, which therefore keeps the last file between prints.
    QCOMPARE(m_printDialogs[0], &m_page->printer());
    QCOMPARE(offered, QDir::current().absoluteFilePath("Chart1.pdf"));
    // No confirmation question is asked when the print dialog is shown instead.
    QVERIFY(m_messages.isEmpty());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("%PDF"));
    QCOMPARE(m_page->printer().docName(), QString("Chart1"));
    file.close();
    // The file is removed so that printing nothing after the later cancel can be checked by its
    // absence.
    QVERIFY(QFile::remove(pdf));

    m_printDialogAnswer = [&](QPrinter &printer) {
        offered = printer.outputFileName();
        return false;
    };
    find<QAbstractButton>("Btn_Print")->click();
    QCOMPARE(m_printDialogs.size(), 2);
    // The second time, the file offered is the one chosen last.
    QCOMPARE(offered, pdf);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(m_messages.isEmpty());
}

void TestChartPage::printerSetupIsKeptForThisRun()
{
    QList<QPrinter *> asked;
    // The set-up function receives the page's printer and turns it to landscape.
    m_page->setPrinterSetup([&asked](QPrinter &printer, QWidget *) {
        asked << &printer;
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    QTemporaryDir dir;
    m_page->printer().setOutputFormat(QPrinter::PdfFormat);
    m_page->printer().setOutputFileName(dir.filePath("landscape.pdf"));

    find<QAbstractButton>("Btn_CharPrintSetting")->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0], &m_page->printer());
    m_page->printChart();

    QCOMPARE(m_page->printer().pageLayout().orientation(), QPageLayout::Landscape);
    const QPrinter &printer = m_page->printer();
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    QVERIFY(printable.width() > printable.height());
    QFile pdf(dir.filePath("landscape.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // 842 x 595 points is A4 in landscape, in PDF units.
    QVERIFY(pdf.readAll().contains("/MediaBox [0 0 842.000000 595.000000]"));

    // A second set-up works on the same printer.
    find<QAbstractButton>("Btn_CharPrintSetting")->click();
    QCOMPARE(asked.size(), 2);
    // Both set-ups receive the same printer object.
    QCOMPARE(asked[1], asked[0]);
}

// A set-up dialog confirmed with OK, not a print dialog: accepting it
// prints nothing. Without a printer (the PDF printer Qt falls back to) it
// sets the paper and orientation all the same, without a warning.
void TestChartPage::printerSetupPrintsNothing()
{
    // Any warning mentioning QPageSetupDialog fails the test.
    QTest::failOnWarning(QRegularExpression("QPageSetupDialog"));
    QTemporaryDir dir;
    QPrinter &printer = m_page->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("never.pdf"));
    const std::unique_ptr<QDialog> dialog = ChartPage::printerSetupDialog(printer, m_page.get());
    // The paper list and the landscape button are found by the object names Qt's dialog gives
    // them.
    auto *paper = dialog->findChild<QComboBox *>("pageSizeCombo");
    QVERIFY(paper);
    QVERIFY(paper->findText("A5") >= 0);
    paper->setCurrentIndex(paper->findText("A5"));
    auto *landscape = dialog->findChild<QAbstractButton *>("landscape");
    QVERIFY(landscape);
    landscape->click();
    QVERIFY(qobject_cast<QPageSetupDialog *>(dialog.get()));
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QVERIFY(buttons->button(QDialogButtonBox::Ok));
    for (QAbstractButton *button : buttons->buttons())
        QVERIFY2(!button->text().contains("Print"), qPrintable(button->text()));
    // The dialog takes its choices over when its exec() ends with OK.
    QTimer::singleShot(0, dialog.get(), &QDialog::accept);
    // The zero-delay timer accepts the dialog once exec's event loop runs, so the call returns
    // without a user.
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    // Accepting sets up the printer but prints no file.
    QVERIFY(!QFile::exists(dir.filePath("never.pdf")));
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

void TestChartPage::saveBitmap_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("exists"); // a file of that name is there already

    QTest::newRow("name without extension") << "wykres"
                                            << "wykres.bmp" << false;
    QTest::newRow(".BMP kept, replaced") << "wykres.BMP"
                                         << "wykres.BMP" << true;
    QTest::newRow(".bmp replaced") << "wykres.bmp"
                                   << "wykres.bmp" << true;
}

// The chart as on screen, at its pixel size, without the status field and
// the help button that sit on it.
void TestChartPage::saveBitmap()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    // The existing file's bytes are not a bitmap, so reading back "BM" shows that it was replaced.
    if (exists) {
        QFile old(dir.filePath(written));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a bitmap");
    }
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling(); // the status field turns green
    m_page->sampleTick();
    showPage();
    m_chosenFile = dir.filePath(chosen);

    find<QAbstractButton>("Btn_SaveBmpChart")->click();

    // Five types are offered, bitmap first; the bitmap filter reads "*bmp" without a full stop.
    QCOMPARE(m_filters, QStringList{"Bitmap (*bmp);;PNG (*.png);;SVG (*.svg);;PDF (*.pdf);;"
                                    "Points (CSV) (*.csv)"});
    QVERIFY(m_messages.isEmpty());
    QFile file(dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("BM"));
    QImage image;
    QVERIFY(image.loadFromData(bytes, "BMP"));
    QCOMPARE(image.size(), QSize(652, 348));
    // Exactly one file is in the folder, so no temporary file is left beside the saved one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // A point 5 by 4 pixels inside the status field. The field's geometry is relative to the plot,
    // so the same point addresses the plot's own image.
    const QPoint onStatus = find("ChartStatus")->geometry().topLeft() + QPoint(5, 4);
    QVERIFY(find<QLineEdit>("ChartStatus")->palette().color(QPalette::Base) == Colours::Active);
    // The saved image is not green there, while a grab of the plot on screen is, so the saved file
    // leaves out the widgets sitting on the plot.
    QVERIFY(image.pixelColor(onStatus) != Colours::Active);
    const QImage screen = m_page->plot()->grab().toImage();
    QCOMPARE(screen.pixelColor(onStatus), Colours::Active);
}

// The type chosen in the dialog names a file chosen without an extension;
// a known extension wins over it.
void TestChartPage::saveTheChosenType_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("PNG") << "chart1"
                         << "PNG (*.png)"
                         << "chart1.png" << QByteArray("\x89PNG");
    QTest::newRow("SVG") << "chart1"
                         << "SVG (*.svg)"
                         << "chart1.svg" << QByteArray("<?xml");
    QTest::newRow("PDF") << "chart1"
                         << "PDF (*.pdf)"
                         << "chart1.pdf" << QByteArray("%PDF");
    QTest::newRow("points") << "chart1"
                            << "Points (CSV) (*.csv)"
                            << "chart1.csv" << QByteArray("Time [s];");
    QTest::newRow("bitmap") << "chart1"
                            << "Bitmap (*bmp)"
                            << "chart1.bmp" << QByteArray("BM");
    QTest::newRow("extension wins") << "chart1.pdf"
                                    << "PNG (*.png)"
                                    << "chart1.pdf" << QByteArray("%PDF");
    QTest::newRow("other extension: a bitmap") << "chart1.v2"
                                               << "PNG (*.png)"
                                               << "chart1.v2.bmp" << QByteArray("BM");
}

void TestChartPage::saveTheChosenType()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);

    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    m_page->sampleTick();
    QTemporaryDir dir;
    m_chosenFile = dir.filePath(chosen);
    m_chosenFilter = filter;

    find<QAbstractButton>("Btn_SaveBmpChart")->click();

    QVERIFY(m_messages.isEmpty());
    // Exactly one file is written, under the expected name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QFile file(dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll().startsWith(start), qPrintable(written));
}

void TestChartPage::saveCancelled()
{
    m_chosenFile.clear();
    find<QAbstractButton>("Btn_SaveBmpChart")->click();
    // The dialog opened once, and a cancel produces no message.
    QCOMPARE(m_filters.size(), 1);
    QVERIFY(m_messages.isEmpty());
}

void TestChartPage::failedSaveWarns()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    m_page->sampleTick();
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/wykres.bmp");
    // The name is chosen without an extension, so the warning must name the full path with ".bmp"
    // appended, together with the system's reason.
    m_chosenFile = dir.filePath("missing/wykres");

    m_page->savePicture();

    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].icon, QMessageBox::Warning);
    QVERIFY2(m_messages[0].text.contains(path), qPrintable(m_messages[0].text));
    QVERIFY2(m_messages[0].text.contains("No such file or directory"),
             qPrintable(m_messages[0].text));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(points(), 1);
    // A failed save neither stops sampling nor drops points.
    QVERIFY(m_page->state().ChartRunning);
}

// Every kept point, with the legend's names and Cb_Decp's decimal places.
void TestChartPage::pointsSavedInTheActiveLanguage()
{
    stopTimer();
    connectModule();
    m_page->startUp();
    m_page->startSampling();
    m_page->sampleTick();
    m_page->sampleTick();
    // The decimal places come from the session, 3 here.
    m_rig->session->setDecimalPlaces(3);
    SetActiveLanguage(2);
    m_page->applyLanguage();
    QTemporaryDir dir;
    // ".CSV" in upper case still selects the points file.
    m_chosenFile = dir.filePath("points.CSV");

    find<QAbstractButton>("Btn_SaveBmpChart")->click();

    QVERIFY(m_messages.isEmpty());
    QFile file(m_chosenFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The default English locale gives full stops, the active language gives English names, and x
    // is 0 and 1 after two ticks at 1 s.
    QCOMPARE(file.readAll(), QByteArray("Time [s];Sensor 1;Sensor 2;Sensor 3;Sensor 4;Sum\r\n"
                                        "0;500.000;-250.000;12.500;998.000;1260.500\r\n"
                                        "1;500.000;-250.000;12.500;998.000;1260.500\r\n"));
}

QTEST_MAIN(TestChartPage)
#include "tst_chartpage.moc"
