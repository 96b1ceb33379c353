/*
 * Runs the chart tab, linking its buttons and combo boxes to sampling, reset, printing and saving.
 * A sample timer sends live values through the sampler into the plot. Replots are spaced out by a
 * single-shot timer and gated by a replot decision that records what was last drawn; they run only
 * while the page is visible, and showEvent schedules again. The printer is created on first use,
 * and when the system lists no printer the job goes to a PDF file.
 */
#include "chartpage.h"

#include "ui_chartpage.h"

#include "chartline.h"
#include "chartoutput.h"
#include "chartplot.h"
#include "combochoice.h"
#include "dialogs.h"
#include "displaystate.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "pointsfile.h"
#include "statusfield.h"

#include <QDir>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace
{

constexpr int StatusFontPx = 12;

// Not a print dialog, whose "Print" button would seem to print.
bool showPrinterSetup(QPrinter &printer, QWidget *parent)
{
    return ChartPage::printerSetupDialog(printer, parent)->exec() == QDialog::Accepted;
}

// The row is one line: its line break is written "\n", and "\ N" in the
// English text.
QString withLineBreaks(const QString &text)
{
    static const QRegularExpression breakMark(QStringLiteral("[ \\t]*\\\\ ?[nN][ \\t]*"));
    return QString(text).replace(breakMark, QStringLiteral("\n"));
}

QtMessageHandler forwardedMessages = nullptr;

// Qt's page set-up works on a PDF printer, the one there is without a
// printer, yet its constructor warns that it cannot.
void withoutNonNativeWarning(QtMsgType type, const QMessageLogContext &context,
                             const QString &message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("QPageSetupDialog: Cannot be used on non-native printers"))
        return;
    forwardedMessages(type, context, message);
}

bool showPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool anyPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString saveFailedText(const QString &fileName, const QString &reason)
{
    // The message text carries %1 for the file name, and the reason is appended on a new line as
    // %2.
    return (GetTextOrDefault(Msg::KLV_ChartNotSaved) + QStringLiteral("\n%2"))
        .arg(fileName, reason);
}

} // namespace

std::unique_ptr<QDialog> ChartPage::printerSetupDialog(QPrinter &printer, QWidget *parent)
{
    // The handler is swapped only while the dialog is constructed, which is when the warning
    // comes, then restored so other messages pass as before.
    forwardedMessages = qInstallMessageHandler(withoutNonNativeWarning);
    auto dialog = std::make_unique<QPageSetupDialog>(&printer, parent);
    qInstallMessageHandler(forwardedMessages);
    return dialog;
}

// The printer setup, print dialog and printer check are held as callables, and printChart and
// setUpPrinter reach them only through these members.
ChartPage::ChartPage(const ModuleSession &session, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ChartPage>()), m_session(session),
      m_printerSetup(showPrinterSetup), m_printDialog(showPrintDialog), m_hasPrinter(anyPrinter),
      m_sampleTimer(InitialInterval, [this] { sampleTick(); })
{
    ui->setupUi(this);

    // Pixel sizes: a .ui font only knows points.
    QFont statusFont(QStringLiteral("Calibri"));
    statusFont.setPixelSize(StatusFontPx);
    ui->ChartStatus->setFont(statusFont);

    // Preferences are applied before the combo boxes are connected, and activated fires only on a
    // user's choice, so the interval and window are left to startUp.
    applyPreferences(ChartPreferences());

    connect(ui->Btn_ChartStart, &QAbstractButton::clicked, this, &ChartPage::startSampling);
    connect(ui->Btn_ChartPause, &QAbstractButton::clicked, this, &ChartPage::pauseSampling);
    connect(ui->Btn_ChartReset, &QAbstractButton::clicked, this, &ChartPage::resetChart);
    connect(ui->Btn_ChartTips, &QAbstractButton::clicked, this, &ChartPage::showTips);
    connect(ui->Btn_Print, &QAbstractButton::clicked, this, &ChartPage::printChart);
    connect(ui->Btn_CharPrintSetting, &QAbstractButton::clicked, this, &ChartPage::setUpPrinter);
    connect(ui->Btn_SaveBmpChart, &QAbstractButton::clicked, this, &ChartPage::savePicture);
    connect(ui->Btn_ChartReview, &QAbstractButton::clicked, this, &ChartPage::reviewRequested);
    // Only the user's choice runs them; start-up calls them itself.
    connect(ui->ComboB_ChartSampling, &QComboBox::activated, this, &ChartPage::applySampling);
    connect(ui->Cb_ChartTimeWindow, &QComboBox::activated, this, &ChartPage::applyWindow);
    // Every replot counts as drawn, the mouse's and the resize's too.
    connect(ui->Chart1, &QCustomPlot::afterReplot, this, [this] {
        ++m_replotCount;
        // The decision records the view just drawn so that later checks compare against what is on
        // screen.
        m_replotDecision.drawn(ui->Chart1->view());
    });

    // Single-shot: scheduleReplot starts it only when it is idle, so at most one replot is
    // pending.
    m_replotTimer.setSingleShot(true);
    connect(&m_replotTimer, &QTimer::timeout, this, &ChartPage::replotIfShown);

    // Sampling is enabled from construction on; the destructor turns it off before the members go.
    m_sampleTimer.setEnabled(true);
}

ChartPage::~ChartPage()
{
    m_sampleTimer.setEnabled(false);
}

ChartPlot *ChartPage::plot() const
{
    return ui->Chart1;
}

void ChartPage::startUp()
{
    applySampling();
    // This resets the chart for the current window item, even one equal to m_windowItem.
    setWindowItem(ui->Cb_ChartTimeWindow->currentIndex());
}

void ChartPage::applyPreferences(const ChartPreferences &p)
{
    selectItemOrNone(ui->ComboB_ChartSampling, p.Sampling);
    selectItemOrNone(ui->Cb_ChartTimeWindow, p.TimeSize);
    for (int k = 0; k < ChartLineCount; ++k)
        ui->Chart1->setLineVisible(k, p.ChartSeries[k]);
    markChanged();
}

ChartPreferences ChartPage::preferences() const
{
    ChartPreferences p;
    p.Sampling = ui->ComboB_ChartSampling->currentIndex();
    p.TimeSize = ui->Cb_ChartTimeWindow->currentIndex();
    const LineFlags shown = ui->Chart1->lineVisibility();
    std::copy(shown.begin(), shown.end(), p.ChartSeries.begin());
    return p;
}

void ChartPage::applyLanguage()
{
    ui->Chart1->setLineTitles(ChartPlot::lineTitles(ActiveLanguage()));
    ui->Chart1->setAxisTitles(GetTextOrDefault(Msg::KLV_ChartTimeAxis),
                              GetTextOrDefault(Msg::KLV_ChartValueAxis));
    markChanged();
    if (m_statusShown) // the switch wrote the idle text, whatever the state
        showRunning(m_sampler.state().ChartRunning);
}

void ChartPage::showRunning(bool running)
{
    m_statusShown = true;
    setStatusField(ui->ChartStatus, running, GetTextOrDefault(Msg::IDS_101),
                   GetTextOrDefault(Msg::IDS_102));
}

void ChartPage::startSampling()
{
    m_sampler.start();
    showRunning(true);
}

void ChartPage::pauseSampling()
{
    m_sampler.pause();
    showRunning(false);
}

void ChartPage::resetChart()
{
    const ChartReset reset = m_sampler.reset();
    ui->Chart1->setTimeRange(reset.timeRange);
    ui->Chart1->setValueRange(reset.valueRange);
    ui->Chart1->clearPoints();
    markChanged();
}

void ChartPage::applySampling()
{
    if (const std::optional<double> interval =
            ChartSampler::samplingInterval(ui->ComboB_ChartSampling->currentIndex()))
        m_sampleTimer.setInterval(*interval);
}

void ChartPage::applyWindow()
{
    QComboBox *box = ui->Cb_ChartTimeWindow;
    const int chosen = box->currentIndex();
    if (chosen == m_windowItem)
        return; // the window it has: the points stay
    // The question is asked only when there are samples to lose; any answer but Yes puts the combo
    // back on the window in use.
    if (ui->Chart1->sampleCount() > 0) {
        const QMessageBox::StandardButton answer = Dialogs::show(
            this, {QMessageBox::Question, GetTextOrDefault(Msg::KLV_ChartWindowCaption),
                   GetTextOrDefault(Msg::KLV_ChartWindowQuestion),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No}); // Enter keeps the points
        if (answer != QMessageBox::Yes) {
            box->setCurrentIndex(m_windowItem);
            return;
        }
    }
    setWindowItem(chosen);
}

void ChartPage::setWindowItem(int item)
{
    const std::optional<quint32> window = ChartSampler::windowSeconds(item);
    // An item with no window length leaves everything unchanged, m_windowItem included.
    if (!window)
        return;
    m_windowItem = item;
    m_sampler.setWindow(*window);
    resetChart();
}

void ChartPage::sampleTick()
{
    ChartPlot *chart = ui->Chart1;
    const ChartTick tick =
        m_sampler.tick(ChartSampler::lineValues(m_session.liveValues()), m_session.isConnected(),
                       chart->lineVisibility(), m_sampleTimer.interval());
    // Idle leaves the page as it is, and Paused only updates the status; Sampled appends first,
    // sets the ranges, then tells the decision, so the check in scheduleReplot sees the new view.
    switch (tick.outcome) {
    case ChartTick::Outcome::Idle:
        return;
    case ChartTick::Outcome::Paused:
        showRunning(false);
        return;
    case ChartTick::Outcome::Sampled:
        chart->appendSample(tick.x, tick.y);
        // The time range is sent only when this tick moved it.
        if (tick.timeRange)
            chart->setTimeRange(*tick.timeRange);
        chart->setValueRange(tick.valueRange);
        m_replotDecision.sampleAdded(tick.x, tick.y, chart->view());
        scheduleReplot();
        return;
    }
}

void ChartPage::showTips()
{
    Dialogs::show(this, {QMessageBox::Information, GetTextOrDefault(Msg::IDS_158),
                         withLineBreaks(GetTextOrDefault(Msg::IDS_157)), QMessageBox::Ok});
}

QPrinter &ChartPage::printer()
{
    // Created on first use at screen resolution and kept, so page setup choices carry over to
    // later prints.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    return *m_printer;
}

void ChartPage::printChart()
{
    QPrinter &target = printer();
    if (m_hasPrinter()) {
        const QMessageBox::StandardButton answer = Dialogs::show(
            this, {QMessageBox::Question, GetTextOrDefault(Msg::IDS_98),
                   GetTextOrDefault(Msg::IDS_97), QMessageBox::Ok | QMessageBox::Cancel});
        if (answer != QMessageBox::Ok)
            return;
    } else {
        // As Linux programs do: the print dialog, whose Print asks nothing
        // more, with a PDF file for the printer.
        target.setOutputFormat(QPrinter::PdfFormat);
        target.setDocName(ChartOutput::JobTitle);
        // The default "Chart1.pdf" in the current directory is set only when no file has been
        // named, so a name chosen in the dialog stays for the next print.
        if (target.outputFileName().isEmpty())
            target.setOutputFileName(
                QDir::current().absoluteFilePath(ChartOutput::JobTitle + QStringLiteral(".pdf")));
        if (!m_printDialog(target, this))
            return;
    }
    ChartOutput::printChart(*ui->Chart1, target);
}

void ChartPage::setUpPrinter()
{
    m_printerSetup(printer(), this);
}

void ChartPage::savePicture()
{
    QString filter;
    const QString chosen = Dialogs::saveFileName(this, ChartOutput::PictureFilter, &filter);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    const ChartOutput::PictureTarget target = ChartOutput::pictureTarget(chosen, filter);
    std::optional<QString> reason;
    if (target.format == ChartOutput::PictureFormat::Csv) {
        const ChartPlot *chart = ui->Chart1;
        QStringList names;
        for (int k = 0; k < ChartLineCount; ++k)
            names << chart->line(k)->name();
        // CSV values are written with the display's number of decimal places and the current
        // locale.
        const int decimals = decimalPlacesOf(m_session.display().decimalPlaces);
        reason = PointsFile::write(target.fileName, chart->samples(), names, decimals, QLocale());
    } else {
        reason = ChartOutput::savePicture(*ui->Chart1, target.fileName, target.format);
    }
    // A returned reason means nothing was saved; the user sees the file name and the reason.
    if (reason)
        Dialogs::show(this, {QMessageBox::Warning, QStringLiteral("Warning"),
                             saveFailedText(target.fileName, *reason), QMessageBox::Ok});
}

bool ChartPage::replotDue() const
{
    return m_replotDecision.isDue(ui->Chart1->view());
}

void ChartPage::markChanged()
{
    m_replotDecision.markChanged();
    scheduleReplot();
}

void ChartPage::scheduleReplot()
{
    if (isVisible() && !m_replotTimer.isActive() && m_replotDecision.isDue(ui->Chart1->view()))
        startReplotTimer();
}

void ChartPage::startReplotTimer()
{
    // When the last replot was 30 ms ago, the timer waits ReplotIntervalMs − 30 ms. If there has
    // been no replot yet, or the last one was longer ago than the interval, it fires at once.
    const qint64 since = m_sinceReplot.isValid() ? m_sinceReplot.elapsed() : ReplotIntervalMs;
    m_replotTimer.start(int(std::max<qint64>(0, ReplotIntervalMs - since)));
}

void ChartPage::replotIfShown()
{
    if (!isVisible() || !m_replotDecision.isDue(ui->Chart1->view()))
        return; // showEvent() starts the timer again
    // The clock restarts before the replot, so the spacing is measured from start to start.
    m_sinceReplot.start();
    // When only samples were appended, replotAppended redraws just the new part; any other change
    // gets a queued full replot.
    if (m_replotDecision.onlySamplesAdded(ui->Chart1->view()))
        ui->Chart1->replotAppended();
    else
        ui->Chart1->replot(QCustomPlot::rpQueuedRefresh);
}

void ChartPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // scheduleReplot does nothing while the page is hidden, so showing it catches up on changes
    // made meanwhile.
    scheduleReplot();
}
