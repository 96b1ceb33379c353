#pragma once

#include "chartpreferences.h"
#include "chartsampler.h"
#include "replotdecision.h"
#include "samplingtimer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui
{
class ChartPage;
}
class ChartPlot;
class ModuleSession;
class QDialog;
class QPrinter;

// The chart page (TabSheet2): five lines sampled from the live values by a
// timer of its own, at the chosen rate, in a time window that slides once
// filled; Start, Pause and Reset; printing and saving as a bitmap. The
// sampling rules live in ChartSampler; this class applies their results to
// Chart1. GUI thread only, except where noted.
class ChartPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr double InitialInterval = 0.02; // s, until start-up applies the choice
    static constexpr int ReplotIntervalMs = 40;     // at most 25 replots a second

    // Answers the printer set-up instead of a dialog; true when confirmed.
    using PrinterSetup = std::function<bool(QPrinter &printer, QWidget *parent)>;
    // Answers the print dialog instead of showing it; true when the user
    // chose to print.
    using PrintDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;
    // Whether the computer has a printer (QPrinterInfo's list, unless set).
    using PrinterPresence = std::function<bool()>;

    // The printer set-up shown when no other is set: paper and orientation
    // (and the printer where the platform allows), confirmed with OK; on the
    // PDF printer of a computer without a printer too.
    static std::unique_ptr<QDialog> printerSetupDialog(QPrinter &printer, QWidget *parent);

    explicit ChartPage(const ModuleSession &session, QWidget *parent = nullptr);
    ~ChartPage() override;

    // Start-up, after the preferences are applied: the sampling interval and
    // the time window of the chosen items, and a chart reset.
    void startUp();
    // Selects the stored items (without running their handlers; an index
    // outside a list selects nothing) and shows or hides the lines.
    void applyPreferences(const ChartPreferences &preferences);
    ChartPreferences preferences() const;
    // Legend texts in the active language, and ChartStatus's current state
    // in it once Start, Pause or a disconnection has written the field; the
    // controls' texts are the language switch's, which runs first.
    void applyLanguage();

    // Handlers.
    void startSampling();
    void pauseSampling();
    void resetChart();
    void applySampling(); // ComboB_ChartSampling chosen
    // Cb_ChartTimeWindow chosen: the item it has does nothing; another one
    // empties the chart, after a question while the chart holds points
    // ("No" selects the item it has again).
    void applyWindow();
    void sampleTick();
    void showTips();
    // "Drukuj": with a printer, after the question, on the printer of this
    // run; without one, the print dialog offers a PDF file (Chart1.pdf in
    // the working directory the first time). Throws std::runtime_error when
    // printing fails.
    void printChart();
    void setUpPrinter();
    void savePicture(); // Btn_SaveBmpChart: BMP, PNG, SVG, PDF or the points as CSV

    const ChartState &state() const { return m_sampler.state(); }
    ChartPlot *plot() const;
    SamplingTimer &sampleTimer() { return m_sampleTimer; }
    // The printer settings of this run, made on first use.
    QPrinter &printer();
    void setPrinterSetup(PrinterSetup setup) { m_printerSetup = std::move(setup); }
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }
    void setPrinterPresence(PrinterPresence presence) { m_hasPrinter = std::move(presence); }
    int replotCount() const { return m_replotCount; }
    bool replotPending() const { return m_replotTimer.isActive(); }
    // Something visible changed since the last replot.
    bool replotDue() const;

signals:
    // "Otwórz zapis...": the user wants to review a recording.
    void reviewRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRunning(bool running);
    void setWindowItem(int item); // the window of this item, and a reset
    void markChanged();           // something visible changed; replot when shown
    void scheduleReplot();
    void startReplotTimer();
    void replotIfShown();

    std::unique_ptr<Ui::ChartPage> ui;
    const ModuleSession &m_session;
    ChartSampler m_sampler;
    bool m_statusShown = false; // until then ChartStatus keeps its initial text
    int m_windowItem = -1;      // the time window item applied
    std::unique_ptr<QPrinter> m_printer;
    PrinterSetup m_printerSetup;
    PrintDialog m_printDialog;
    PrinterPresence m_hasPrinter;

    QTimer m_replotTimer;
    QElapsedTimer m_sinceReplot;
    ReplotDecision m_replotDecision;
    int m_replotCount = 0;

    SamplingTimer m_sampleTimer;
};
