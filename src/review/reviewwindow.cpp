/*
 * Shows one recording file in a ReviewPlot and keeps a statistics table in step with the plot's
 * two cursors. The constructor wires the buttons and plot signals, then starts the first read.
 * startReading hands m_reader to m_load, showProgress scales the load's progress onto the bar, and
 * readingEnded takes the reader back, either replaces the chart's samples or appends to them, and
 * refreshes the status and the table. updateTable recomputes each shown line's cursor values and
 * statistics over span(), and tableText, copyTable and printTo reuse that table. m_info changes
 * only when a read ends, so between reads every view is drawn from the same file state.
 */
#include "reviewwindow.h"

#include "chartline.h"
#include "chartoutput.h"
#include "dialogs.h"
#include "messageids.h"
#include "messagetable.h"
#include "reviewexport.h"
#include "reviewplot.h"
#include "reviewtime.h"
#include "samplestore.h"
#include "translationstore.h"
#include "ui_reviewwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace
{

// Gives "-" for NaN, which stands for no value, and otherwise up to seven significant digits with
// the locale's decimal sign and no grouping, e.g. "1234,5" rather than "1 234,5" under a
// comma-decimal locale.
QString valueText(double v)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator); // a table to copy, as the file writes
    return std::isnan(v) ? QStringLiteral("-") : locale.toString(v, 'g', 7); // floats' digits
}

// The progress bar's full range: showProgress maps done/total onto 0..1000, so a quarter of the
// file read shows 250.
constexpr int ProgressSteps = 1000;

} // namespace

ReviewWindow::ReviewWindow(const QString &path, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::ReviewWindow>()), m_path(path),
      m_reader(std::make_unique<ReviewReader>(path))
{
    // The widget is deleted once a close is accepted, which is why closeEvent cancels the read
    // before accepting.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    m_ui->Progress_Review->setRange(0, ProgressSteps);
    m_ui->Table_Review->verticalHeader()->setVisible(false);
    m_ui->Table_Review->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->Splitter_Review->setStretchFactor(0, 3);
    m_ui->Splitter_Review->setStretchFactor(1, 1);
    m_ui->Edit_ReviewLevel->setMaximumWidth(100);
    // Fills the combo box and table headers; m_info.records is still 0 here, so it leaves the
    // chart alone.
    retranslate();

    ReviewPlot *chart = m_ui->Chart_Review;
    // Every line starts hidden; readingEnded shows those the file turns out to hold.
    for (int k = 0; k < ChartLineCount; ++k)
        chart->setLineVisible(k, false);
    connect(m_ui->Btn_ReviewReload, &QPushButton::clicked, this, &ReviewWindow::reload);
    connect(m_ui->Btn_ReviewCancel, &QPushButton::clicked, this, &ReviewWindow::cancelReading);
    connect(m_ui->Btn_ReviewWhole, &QPushButton::clicked, this, [this] {
        m_ui->Chart_Review->showWhole();
        m_ui->Chart_Review->replot(QCustomPlot::rpQueuedReplot);
        updateTable();
    });
    // Index 0 is the clock axis and 1 the seconds axis, in the order retranslate adds them.
    connect(m_ui->Cb_ReviewTimeAxis, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_ui->Chart_Review->setTimeAxis(m_info, index == 0);
        m_ui->Chart_Review->replot(QCustomPlot::rpQueuedReplot);
        updateCursorLine();
    });
    // A finished cursor change recomputes the whole table, while cursorMoving only refreshes the
    // cursor label.
    connect(chart, &ReviewPlot::cursorsChanged, this, &ReviewWindow::updateTable);
    connect(chart, &ReviewPlot::cursorMoving, this, &ReviewWindow::updateCursorLine);
    connect(chart, &ChartPlot::lineVisibilityChanged, this, &ReviewWindow::updateTable);
    connect(m_ui->Edit_ReviewLevel, &QLineEdit::editingFinished, this,
            [this] { setLevel(m_ui->Edit_ReviewLevel->text()); });
    connect(m_ui->Btn_ReviewExportCsv, &QPushButton::clicked, this, &ReviewWindow::askExportCsv);
    connect(m_ui->Btn_ReviewSaveChart, &QPushButton::clicked, this, &ReviewWindow::askSaveChart);
    connect(m_ui->Btn_ReviewPrint, &QPushButton::clicked, this, &ReviewWindow::askPrint);
    connect(m_ui->Btn_ReviewCopy, &QPushButton::clicked, this, &ReviewWindow::copyTable);
    connect(&m_load, &ReviewLoad::progressed, this, &ReviewWindow::showProgress);
    connect(&m_load, &ReviewLoad::finished, this, &ReviewWindow::readingEnded);
    // true makes the first read replace the chart's samples and fit the view.
    startReading(true);
}

ReviewWindow::~ReviewWindow() = default;

ReviewPlot *ReviewWindow::plot() const
{
    return m_ui->Chart_Review;
}

void ReviewWindow::retranslate()
{
    setWindowTitle(QStringLiteral("%1 - %2").arg(GetTextOrDefault(Msg::KLV_ReviewTitle),
                                                 QFileInfo(m_path).fileName()));
    m_ui->Btn_ReviewReload->setText(GetTextOrDefault(Msg::KLV_ReviewReload));
    m_ui->Btn_ReviewWhole->setText(GetTextOrDefault(Msg::KLV_ReviewWhole));
    m_ui->Btn_ReviewExportCsv->setText(GetTextOrDefault(Msg::KLV_ReviewExportCsv));
    m_ui->Btn_ReviewSaveChart->setText(GetTextOrDefault(Msg::KLV_ReviewSaveChart));
    m_ui->Btn_ReviewPrint->setText(GetTextOrDefault(Msg::KLV_ReviewPrint));
    m_ui->Btn_ReviewCopy->setText(GetTextOrDefault(Msg::KLV_ReviewCopy));
    m_ui->Btn_ReviewCancel->setText(GetTextOrDefault(Msg::KLV_ReviewCancel));
    m_ui->Label_ReviewLevel->setText(GetTextOrDefault(Msg::KLV_ReviewLevel));
    // currentIndex is -1 while the box is still empty, as on the constructor's call, so this falls
    // back to 0, the clock.
    const int axis = std::max(0, m_ui->Cb_ReviewTimeAxis->currentIndex());
    // Without the blocker, clear and addItems would fire currentIndexChanged and rerun the axis
    // handler against a half-filled box.
    const QSignalBlocker blocker(m_ui->Cb_ReviewTimeAxis);
    m_ui->Cb_ReviewTimeAxis->clear();
    m_ui->Cb_ReviewTimeAxis->addItems(
        {GetTextOrDefault(Msg::KLV_ReviewAxisClock), GetTextOrDefault(Msg::KLV_ReviewAxisSeconds)});
    m_ui->Cb_ReviewTimeAxis->setCurrentIndex(axis);
    // The headers come as one translated comma-separated text; their count sets the columns, and
    // updateTable fills no more cells than that.
    const QStringList headers = splitCommaText(GetTextOrDefault(Msg::KLV_ReviewTableHeader));
    m_ui->Table_Review->setColumnCount(int(headers.size()));
    m_ui->Table_Review->setHorizontalHeaderLabels(headers);
    m_ui->Chart_Review->setLineTitles(ChartPlot::lineTitles(ActiveLanguage()));
    // While a read runs, m_info belongs to the previous read and the chart is about to change;
    // with no records there is nothing to redraw.
    if (!m_load.isRunning() && m_info.records > 0) {
        m_ui->Chart_Review->setTimeAxis(m_info, axis == 0);
        showStatus();
        updateTable();
        m_ui->Chart_Review->replot(QCustomPlot::rpQueuedReplot);
    }
}

void ReviewWindow::startReading(bool first)
{
    // m_reader is null while a read owns it, so a reload or a second start during a read does
    // nothing.
    if (m_load.isRunning() || !m_reader)
        return;
    // Until a read brings samples (a recording that has only its header yet)
    // a reload sets the chart up as the first read does.
    m_firstRead = first || m_info.samples == 0;
    m_error.clear();
    m_ui->Progress_Review->setValue(0);
    m_ui->Progress_Review->setVisible(true);
    m_ui->Btn_ReviewCancel->setVisible(true);
    m_ui->Btn_ReviewReload->setEnabled(false);
    m_ui->Label_ReviewStatus->setText(
        GetTextOrDefault(Msg::KLV_ReviewReading).arg(QFileInfo(m_path).fileName()));
    // The reader moves into the load; readingEnded gets it back through the result.
    m_load.start(std::move(m_reader));
}

void ReviewWindow::showProgress()
{
    // E.g. done 300 of total 1200 gives 300 * 1000 / 1200 = 250 on the bar; a total of 0 shows an
    // empty bar.
    const auto [done, total] = m_load.progress();
    // A file still being written may give more than it held when the read began.
    m_ui->Progress_Review->setValue(total > 0 ? int(std::min(done, total) * ProgressSteps / total)
                                              : 0);
}

void ReviewWindow::readingEnded()
{
    // The result carries the reader back together with the outcome and the samples of this read.
    ReviewLoad::Result result = m_load.take();
    m_reader = std::move(result.reader);
    // Presence as it was before m_info is overwritten, so lines that first appear in this read can
    // be found below.
    const std::array<bool, ReviewLine::LineCount> presentBefore = m_info.linesPresent;
    m_info = m_reader->info();
    m_outcome = result.outcome;
    // The error text is taken only on failure; startReading already cleared the previous one.
    if (result.outcome == ReviewReader::Outcome::Failed)
        m_error = m_reader->errorString();
    ReviewPlot *chart = m_ui->Chart_Review;
    if (m_firstRead) {
        // A first read replaces the samples, shows exactly the lines the file holds, sets the axis
        // and fits the whole recording.
        chart->replaceSamples(std::move(*result.samples));
        for (int k = 0; k < ChartLineCount; ++k)
            chart->setLineVisible(k, m_info.linesPresent[std::size_t(k)]);
        chart->setTimeAxis(m_info, m_ui->Cb_ReviewTimeAxis->currentIndex() == 0);
        chart->showWhole();
    } else {
        // A reload appends each record of this read's store to the chart's samples instead of
        // replacing them, converting each stored value to double.
        const SampleStore &added = *result.samples;
        std::array<double, ChartLineCount> values;
        for (qsizetype i = 0; i < added.size(); ++i) {
            for (int k = 0; k < ChartLineCount; ++k)
                values[std::size_t(k)] = double(added.value(k, i));
            chart->appendSample(added.x(i), values);
        }
        // A column the new lines brought is shown; the user's choice stays for the others.
        for (int k = 0; k < ChartLineCount; ++k) {
            chart->line(k)->forgetPicture();
            if (m_info.linesPresent[std::size_t(k)] && !presentBefore[std::size_t(k)])
                chart->setLineVisible(k, true);
        }
    }
    // The bar and cancel button go away whatever the outcome, and reloading becomes possible
    // again.
    m_ui->Progress_Review->setVisible(false);
    m_ui->Btn_ReviewCancel->setVisible(false);
    m_ui->Btn_ReviewReload->setEnabled(true);
    showStatus();
    chart->replot(QCustomPlot::rpQueuedReplot);
    updateTable();
    // Emitted only after the status, chart and table are up to date, so a listener sees the final
    // state.
    emit readingFinished();
}

void ReviewWindow::showStatus()
{
    // The status is built from pieces joined by "; ": cancelled, the error, the summary, skipped
    // lines, and the torn note.
    QStringList parts;
    if (m_outcome == ReviewReader::Outcome::Cancelled)
        parts << GetTextOrDefault(Msg::KLV_ReviewCancelled);
    if (!m_error.isEmpty())
        parts << GetTextOrDefault(Msg::KLV_ReviewNotRead) + u' ' + m_error;
    parts << GetTextOrDefault(Msg::KLV_ReviewSummary)
                 .arg(m_info.records)
                 .arg(qint64(m_info.blocks.size()));
    if (m_info.skippedLines > 0)
        parts << GetTextOrDefault(Msg::KLV_ReviewSkipped)
                     .arg(m_info.skippedLines)
                     .arg(m_info.firstSkippedLine);
    // A cancelled read left the rest unread, not torn.
    if (m_info.fileSize > m_info.bytesRead && m_outcome != ReviewReader::Outcome::Cancelled)
        parts << GetTextOrDefault(Msg::KLV_ReviewTorn);
    m_ui->Label_ReviewStatus->setText(parts.join(QStringLiteral("; ")));
}

void ReviewWindow::reload()
{
    startReading(false);
}

void ReviewWindow::cancelReading()
{
    m_load.cancel();
}

void ReviewWindow::closeEvent(QCloseEvent *event)
{
    m_load.cancel(); // the join in the destructor then waits for a chunk at most
    // The opener gets the size before the window is deleted.
    emit closing(size());
    event->accept();
}

std::pair<double, double> ReviewWindow::span() const
{
    const ReviewPlot *chart = m_ui->Chart_Review;
    // Both cursors are needed; their order is normalised, so cursors at 5 and 2 give the span
    // 2..5.
    const std::optional<double> a = chart->cursor(0), b = chart->cursor(1);
    if (a && b)
        return {std::min(*a, *b), std::max(*a, *b)};
    // With a cursor missing, the visible range of the time axis is the span.
    const AxisRange view = chart->timeRange();
    return {view.lower, view.upper};
}

void ReviewWindow::setLevel(const QString &text)
{
    // A text that parseNumber rejects leaves the level NaN, and the table then shows "-" for the
    // time above the level.
    const QByteArray bytes = text.trimmed().toLatin1();
    double level;
    m_level = ReviewLine::parseNumber(
                  std::string_view(bytes.constData(), std::size_t(bytes.size())), &level)
                  ? level
                  : std::numeric_limits<double>::quiet_NaN();
    // Rewrites the field only when the text differs, so the editingFinished path leaves it as
    // typed, while a call from elsewhere makes the field show the level given.
    if (m_ui->Edit_ReviewLevel->text() != text)
        m_ui->Edit_ReviewLevel->setText(text);
    updateTable();
}

void ReviewWindow::updateCursorLine()
{
    const ReviewPlot *chart = m_ui->Chart_Review;
    // Clock text needs both the clock axis chosen and a file with a clock; otherwise seconds are
    // shown.
    const bool clock = m_ui->Cb_ReviewTimeAxis->currentIndex() == 0 &&
                       m_info.timeAxis == ReviewInfo::TimeAxis::Clock;
    auto timeText = [&](std::optional<double> x) {
        if (!x)
            return QStringLiteral("-");
        return clock ? ReviewTime::clockText(*x, m_info) : ReviewTime::secondsText(*x);
    };
    const std::optional<double> a = chart->cursor(0), b = chart->cursor(1);
    // The third field is always seconds, cursor 1 minus cursor 0, so it is negative when cursor 1
    // lies left of cursor 0.
    m_ui->Label_ReviewCursors->setText(
        GetTextOrDefault(Msg::KLV_ReviewCursors)
            .arg(timeText(a), timeText(b),
                 a && b ? ReviewTime::secondsText(*b - *a) : QStringLiteral("-")));
}

void ReviewWindow::updateTable()
{
    updateCursorLine();
    const ReviewPlot *chart = m_ui->Chart_Review;
    const SampleStore &store = chart->samples();
    const auto [from, to] = span();
    // begin and end are record indices into the store bounding the span's records, as forEach
    // takes them.
    const qsizetype begin = store.lowerBound(from);
    const qsizetype end = store.upperBound(to);
    const std::optional<double> cursors[2] = {chart->cursor(0), chart->cursor(1)};
    // The value of the record nearest a cursor; none in a break.
    auto valueAt = [&](int line, std::optional<double> x) {
        if (!x || store.size() == 0)
            return std::numeric_limits<double>::quiet_NaN();
        // Takes the first record at or after x and steps back one when x lies past the last record
        // or the previous record is strictly closer: with records at 1.0 and 2.0, x = 1.4 picks
        // 1.0 (0.4 < 0.6), while x = 1.5 keeps 2.0.
        qsizetype i = store.lowerBound(*x);
        if (i >= store.size() || (i > 0 && *x - store.x(i - 1) < store.x(i) - *x))
            i = i > 0 ? i - 1 : i;
        // min keeps the index inside the store.
        return double(store.value(line, std::min(i, store.size() - 1)));
    };
    QTableWidget *table = m_ui->Table_Review;
    const QStringList titles = ChartPlot::lineTitles(ActiveLanguage());
    // The table is rebuilt from scratch on every call.
    table->setRowCount(0);
    for (int k = 0; k < ChartLineCount; ++k) {
        // Only lines that are shown and that the file holds get a row.
        if (!chart->isLineVisible(k) || !m_info.linesPresent[std::size_t(k)])
            continue;
        ColumnStats s;
        s.level = m_level;
        store.forEach(k, begin, end, [&s](double x, float v) { s.add(x, double(v)); });
        // The last value holds until the next record or the span's end.
        if (s.count > 0 && !std::isnan(m_level))
            s.add(end < store.size() ? std::min(to, store.x(end)) : store.x(end - 1),
                  std::numeric_limits<double>::quiet_NaN());
        // An unset cursor gives NaN, which shows as "-"; the difference is then NaN too and shows
        // as "-".
        const double a = valueAt(k, cursors[0]), b = valueAt(k, cursors[1]);
        // The cells must follow the translated header's column order; time above the level is
        // rounded to milliseconds, so 1.23456 shows as 1.235.
        const QStringList cells{titles.value(k),
                                valueText(a),
                                valueText(b),
                                valueText(double(float(b) - float(a))), // the floats' difference
                                QString::number(s.count),
                                valueText(s.min),
                                valueText(s.max),
                                valueText(s.mean),
                                valueText(s.standardDeviation()),
                                valueText(s.count > 0 ? s.peakToPeak() : std::nan("")),
                                std::isnan(m_level)
                                    ? QStringLiteral("-")
                                    : valueText(std::round(s.timeAbove * 1000) / 1000)};
        const int row = table->rowCount();
        table->insertRow(row);
        for (int c = 0; c < cells.size() && c < table->columnCount(); ++c)
            table->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

QString ReviewWindow::tableText() const
{
    // The cursor label comes first as a line of its own, then the header row and one row per table
    // row, fields separated by tabs.
    QString text = m_ui->Label_ReviewCursors->text() + u'\n';
    const QTableWidget *table = m_ui->Table_Review;
    QStringList header;
    for (int c = 0; c < table->columnCount(); ++c)
        header << table->horizontalHeaderItem(c)->text();
    text += header.join(u'\t') + u'\n';
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

void ReviewWindow::copyTable()
{
    QApplication::clipboard()->setText(tableText());
}

void ReviewWindow::printTo(QPrinter &printer)
{
    QCPPainter painter(&printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The chart takes the top three fifths of the page and the text starts a fortieth below it: a
    // page 5000 pixels high gives a 3000-pixel chart, a 125-pixel gap and 1875 pixels of text.
    const QRect chartArea(0, 0, page.width(), page.height() * 3 / 5);
    ChartOutput::drawChart(*m_ui->Chart_Review, painter, chartArea);
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    const QRect textArea(0, chartArea.bottom() + page.height() / 40, page.width(),
                         page.height() - chartArea.height() - page.height() / 40);
    // Columns at fixed stops: tabs are not drawn as such.
    const QStringList lines = tableText().split(u'\n');
    const int lineHeight = painter.fontMetrics().height();
    // At least one column, so the stop width never divides by zero; each cell is clipped 4 pixels
    // short of the next stop.
    const int columns = std::max(1, m_ui->Table_Review->columnCount());
    const int stop = textArea.width() / columns;
    int y = textArea.top() + lineHeight;
    for (int i = 0; i < lines.size(); ++i) {
        // The first line is the cursor label, which has no tabs and is drawn in one piece.
        if (i == 0) {
            painter.drawText(textArea.left(), y, lines[i]);
        } else {
            const QStringList cells = lines[i].split(u'\t');
            for (int c = 0; c < cells.size(); ++c)
                painter.drawText(
                    QRect(textArea.left() + c * stop, y - lineHeight, stop - 4, lineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, cells[c]);
        }
        y += lineHeight;
    }
}

std::optional<QString> ReviewWindow::exportCsv(const QString &fileName)
{
    const auto [from, to] = span();
    // The export runs synchronously on the GUI thread, so a wait cursor is shown and then restored
    // whatever writeCsv returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The CSV is written from the file at m_path over the span, not from the chart's samples.
    const std::optional<QString> failure = ReviewExport::writeCsv(m_path, from, to, fileName);
    QApplication::restoreOverrideCursor();
    return failure;
}

std::optional<QString> ReviewWindow::saveChart(const QString &fileName)
{
    // A CSV name chosen through saveChart goes to the CSV export instead of a picture.
    const ChartOutput::PictureTarget target = ChartOutput::pictureTarget(fileName);
    if (target.format == ChartOutput::PictureFormat::Csv)
        return exportCsv(target.fileName);
    return ChartOutput::savePicture(*m_ui->Chart_Review, target.fileName, target.format);
}

void ReviewWindow::askExportCsv()
{
    const QString name = Dialogs::saveFileName(this, QStringLiteral("CSV (*.csv)"));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    if (const std::optional<QString> failure = exportCsv(name))
        Dialogs::show(this,
                      {QMessageBox::Warning, windowTitle(),
                       GetTextOrDefault(Msg::KLV_ReviewNotSaved).arg(name) + u'\n' + *failure});
}

void ReviewWindow::askSaveChart()
{
    const QString name =
        Dialogs::saveFileName(this, QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"));
    if (name.isEmpty())
        return;
    if (const std::optional<QString> failure = saveChart(name))
        Dialogs::show(this,
                      {QMessageBox::Warning, windowTitle(),
                       GetTextOrDefault(Msg::KLV_ReviewNotSaved).arg(name) + u'\n' + *failure});
}

void ReviewWindow::askPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}
