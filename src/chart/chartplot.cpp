/*
 * Builds Chart1 on QCustomPlot. Five ChartLine plottables read one shared SampleStore and draw on
 * a buffered layer of their own below "main". A legend of check items sits in a row beneath the
 * plot. Samples are appended or replaced in the store, and replotAppended then repaints only the
 * columns the lines report as new, or falls back to a full replot. Ranges set from code are kept
 * as home ranges, which undoZoom and a reversed drag restore. Right-button drags scroll the time
 * axis from the range captured at the press.
 */
#include "chartplot.h"

#include "chartline.h"
#include "colours.h"
#include "legendcheckitem.h"
#include "messageids.h"
#include "messagetable.h"
#include "translationstore.h"
#include "valueformat.h"

#include <memory>

namespace
{

// TColor values of Series1..Series5.
constexpr quint32 LineColours[ChartLineCount] = {1601767, 1617676, 12303108, 210, 0};
constexpr int LineWidth = 2;
constexpr int FontPx = 11;
constexpr int LabelDecimals = 5;
// Room in the legend row for ChartStatus on the left and Btn_ChartTips on the right.
constexpr int LegendRowHeight = 36;
constexpr int RoomLeftOfLegend = 96;
constexpr int RoomRightOfLegend = 84;

// Keeps QCPAxisTicker's tick placement but takes every label text from axisLabel, ignoring the
// format character and precision the axis passes.
class LabelTicker : public QCPAxisTicker
{
protected:
    QString getTickLabel(double tick, const QLocale &locale, QChar, int) override
    {
        return ChartPlot::axisLabel(tick, locale);
    }
};

QFont chartFont(bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    // Pixel size rather than point size, so the text keeps the same pixel height at any screen
    // scaling.
    font.setPixelSize(FontPx);
    font.setBold(bold);
    return font;
}

QBrush verticalGradient(const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(0, 0, 0, 1);
    // In bounding-box coordinates, (0,0)-(0,1) runs from the top to the bottom of whatever
    // rectangle is filled: the widget, the axis rect or the legend.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return QBrush(gradient);
}

void setUpAxis(QCPAxis *axis, const QString &title)
{
    axis->setLabel(title);
    axis->setLabelFont(chartFont(true));
    axis->setTickLabelFont(chartFont());
    axis->setTicker(QSharedPointer<LabelTicker>::create());
}

// QCPLayer keeps its paint buffer to itself; a member pointer taken
// through a subclass reads it without a cast.
struct LayerBuffer : QCPLayer {
    static QSharedPointer<QCPAbstractPaintBuffer> of(const QCPLayer *layer)
    {
        // The member pointer has type "pointer to QCPLayer member", so it applies to any layer.
        // toStrongRef gives null when the layer has no buffer, which replotAppended treats as a
        // reason for a whole replot.
        return (layer->*(&LayerBuffer::mPaintBuffer)).toStrongRef();
    }
};

} // namespace

ChartPlot::ChartPlot(QWidget *parent) : QCustomPlot(parent)
{
    setAutoAddPlottableToLegend(false);
    setNoAntialiasingOnDrag(true);
    // The background brush below fills the whole widget on every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_plotArea = axisRect();
    // Below "main", where the review's cursor lines are, in a buffer of
    // their own: new columns are drawn into it without the rest.
    addLayer(QStringLiteral("lines"), layer(QStringLiteral("main")), limBelow);
    m_lineLayer = layer(QStringLiteral("lines"));
    // Buffered mode gives the layer a paint buffer of its own, which LayerBuffer::of finds and
    // replotAppended paints into.
    m_lineLayer->setMode(QCPLayer::lmBuffered);

    setBackground(verticalGradient(QColor(0xF4, 0xF4, 0xF4), QColor(0xD6, 0xDA, 0xE0)));
    axisRect()->setBackground(verticalGradient(Qt::white, QColor(0xE4, 0xEA, 0xF2)));
    setUpAxis(xAxis, GetTextOrDefault(Msg::KLV_ChartTimeAxis));
    setUpAxis(yAxis, GetTextOrDefault(Msg::KLV_ChartValueAxis));
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);
    // Starts from the member defaults, {0, 1} for time and {-1, 1} for values.
    xAxis->setRange(m_homeTime);
    yAxis->setRange(m_homeValue);

    // lineTitles always returns ChartLineCount entries, so titles[k] is in range.
    const QStringList titles = lineTitles(ActiveLanguage());
    for (int k = 0; k < ChartLineCount; ++k) {
        // Every line gets the same store and its index k, and reads column k of each sample.
        auto *line = new ChartLine(xAxis, yAxis, &m_samples, k);
        line->setLayer(m_lineLayer);
        line->setObjectName(QStringLiteral("Series%1").arg(k + 1));
        line->setName(titles[k]);
        line->setPen(QPen(fromTColor(LineColours[k]), LineWidth));
        m_lines[k] = line;
    }

    // The legend in a row of its own below the plot, centred, as one row of entries.
    axisRect()->insetLayout()->take(legend);
    axisRect()->insetLayout()->simplify();
    auto *legendRow = new QCPLayoutGrid;
    plotLayout()->addElement(1, 0, legendRow);
    // Against row 0's stretch of 1, this row gets only its minimum height (LegendRowHeight), and
    // the plot takes the rest.
    plotLayout()->setRowStretchFactor(1, 0.001);
    auto *left = new QCPLayoutElement(this);
    left->setMinimumSize(RoomLeftOfLegend, LegendRowHeight);
    auto *right = new QCPLayoutElement(this);
    right->setMinimumSize(RoomRightOfLegend, LegendRowHeight);
    legendRow->addElement(0, 0, left);
    legendRow->addElement(0, 1, legend);
    legendRow->addElement(0, 2, right);
    // The side columns split the spare width equally, which centres the legend at its minimum
    // width.
    legendRow->setColumnStretchFactors({1, 0.001, 1});
    legendRow->setMargins(QMargins(0, 0, 0, 4));
    legend->setVisible(true);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    legend->setFont(chartFont());
    legend->setIconSize(14, 14);
    legend->setIconTextPadding(4);
    legend->setColumnSpacing(6);
    legend->setMargins(QMargins(5, 3, 5, 3));
    legend->setBrush(verticalGradient(Qt::white, QColor(0xE2, 0xE2, 0xE2)));
    // Clicks do not select entries, but legendClick still fires and reaches toggleLine.
    legend->setSelectableParts(QCPLegend::spNone);
    for (int k = 0; k < ChartLineCount; ++k) {
        // Item k belongs to line k, and toggleLine relies on this to map a clicked item back to
        // its line.
        m_legendItems[k] = new LegendCheckItem(legend, m_lines[k]);
        legend->addItem(m_legendItems[k]);
    }

    // A left drag draws a rectangle that ends in processRectZoom.
    setSelectionRectMode(QCP::srmZoom);
    connect(this, &QCustomPlot::legendClick, this,
            [this](QCPLegend *, QCPAbstractLegendItem *item, QMouseEvent *) { toggleLine(item); });
}

QString ChartPlot::axisLabel(double value, const QLocale &locale)
{
    return formatShortest(value, LabelDecimals, locale);
}

QStringList ChartPlot::lineTitles(int language)
{
    // A line's legend title where the store has one, its title otherwise;
    // a language without the text takes the Polish one.
    QHash<QString, QString> texts;
    for (const TranslationStore::Row &row :
         TranslationStore::program().section(QStringLiteral("stOtherStrings")))
        texts.insert(row.id, row.text(language).isEmpty() ? row.text(1) : row.text(language));
    QStringList titles;
    for (int k = 1; k <= ChartLineCount; ++k) {
        // For k = 1 this looks up "Series1.LegendTitle" and then "Series1.Title". A line with
        // neither row gets an empty title.
        const QString legendTitle = texts.value(QStringLiteral("Series%1.LegendTitle").arg(k));
        titles << (legendTitle.isEmpty() ? texts.value(QStringLiteral("Series%1.Title").arg(k))
                                         : legendTitle);
    }
    return titles;
}

void ChartPlot::setLineTitles(const QStringList &titles)
{
    // A shorter list renames only the first lines, and extra entries are ignored.
    for (int k = 0; k < ChartLineCount && k < titles.size(); ++k)
        m_lines[k]->setName(titles[k]);
}

void ChartPlot::setAxisTitles(const QString &time, const QString &value)
{
    xAxis->setLabel(time);
    yAxis->setLabel(value);
}

void ChartPlot::appendSample(double x, const std::array<double, ChartLineCount> &y)
{
    m_samples.append(x, y);
}

void ChartPlot::clearPoints()
{
    m_samples.clear();
}

void ChartPlot::replaceSamples(SampleStore &&samples)
{
    // The lines keep a pointer to m_samples, which stays valid: only the contents are moved in,
    // not the member.
    m_samples = std::move(samples);
    for (ChartLine *line : m_lines)
        line->forgetPicture(); // the new store may share the old one's generation
}

void ChartPlot::setLineVisible(int line, bool visible)
{
    // line must be in 0..ChartLineCount-1, because std::array's [] does no check.
    m_lines[line]->setVisible(visible);
}

bool ChartPlot::isLineVisible(int line) const
{
    return m_lines[line]->visible();
}

LineFlags ChartPlot::lineVisibility() const
{
    LineFlags flags{};
    for (int k = 0; k < ChartLineCount; ++k)
        flags[k] = m_lines[k]->visible();
    return flags;
}

void ChartPlot::setTimeRange(const AxisRange &range)
{
    // The home range is updated along with the axis, so undoZoom returns here.
    m_homeTime = QCPRange(range.lower, range.upper);
    xAxis->setRange(m_homeTime);
}

void ChartPlot::setValueRange(const AxisRange &range)
{
    m_homeValue = QCPRange(range.lower, range.upper);
    yAxis->setRange(m_homeValue);
}

AxisRange ChartPlot::timeRange() const
{
    // The current range, which may be zoomed or scrolled.
    return {xAxis->range().lower, xAxis->range().upper};
}

AxisRange ChartPlot::valueRange() const
{
    return {yAxis->range().lower, yAxis->range().upper};
}

ChartView ChartPlot::view() const
{
    return {timeRange(), valueRange(), m_plotArea->width(), m_plotArea->height(), lineVisibility()};
}

void ChartPlot::replotAppended()
{
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = LayerBuffer::of(m_lineLayer);
    QRect changed;
    // Falls back to a whole replot when there is no buffer yet, when any buffer was invalidated
    // (for example by a resize), or when the layer holds anything other than exactly the five
    // lines. The loop below redraws only the lines.
    bool whole =
        !buffer || hasInvalidatedPaintBuffers() || m_lineLayer->children().size() != ChartLineCount;
    for (const ChartLine *line : m_lines) {
        if (whole)
            break;
        // One line that can't bound its new part forces a whole replot; otherwise the rectangles
        // are united.
        const std::optional<QRect> rect = line->appendedRect();
        whole = !rect;
        if (rect)
            changed |= *rect;
    }
    if (whole) {
        replot(rpQueuedRefresh);
        return;
    }
    if (!changed.isEmpty()) {
        const std::unique_ptr<QCPPainter> painter(buffer->startPainting());
        painter->setClipRect(changed);
        // Source mode with transparent clears the rectangle's pixels outright. SourceOver would
        // leave the old pixels unchanged.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(changed, Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (ChartLine *line : m_lines)
            if (line->realVisibility())
                line->drawClipped(painter.get());
        painter->end();
        buffer->donePainting();
        // Repaints only the changed rectangle of the widget. Nothing is painted when changed is
        // empty, but afterReplot is still emitted.
        update(changed);
    }
    emit afterReplot();
}

void ChartPlot::undoZoom()
{
    // Sets the ranges without replotting; the caller replots.
    xAxis->setRange(m_homeTime);
    yAxis->setRange(m_homeValue);
}

void ChartPlot::toggleLine(QCPAbstractLegendItem *item)
{
    for (int k = 0; k < ChartLineCount; ++k) {
        // A clicked item that is not one of the line check items matches nothing, and the click is
        // ignored.
        if (item == m_legendItems[k]) {
            const bool visible = !m_lines[k]->visible();
            m_lines[k]->setVisible(visible);
            emit lineVisibilityChanged(k, visible);
            // A queued replot runs on the next event loop pass and merges with other queued
            // requests.
            replot(rpQueuedReplot);
            return;
        }
    }
}

void ChartPlot::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Only the axis rect counts as the plot, so the legend row and the margins are off it.
    const bool onPlot = axisRect()->rect().contains(pos);
    if (event->button() == Qt::RightButton) {
        // Scrolling starts only on the plot. A right press elsewhere is still accepted, so
        // QCustomPlot never sees it.
        if (onPlot) {
            m_scrolling = true;
            m_scrollFromX = pos.x();
            m_scrollRange = xAxis->range();
        }
        event->accept();
        return;
    }
    // Other buttons are dropped here, so QCustomPlot's own handling never runs for them.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Recorded on every left press; processRectZoom uses it as the rectangle's first corner.
    m_zoomFrom = pos;
    if (onPlot) {
        QCustomPlot::mousePressEvent(event);
        return;
    }
    // Off the plot area a press is a click (on the legend), not a zoom rectangle.
    setSelectionRectMode(QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
    // The mode comes back at once, so the next press on the plot zooms again.
    setSelectionRectMode(QCP::srmZoom);
}

void ChartPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_scrolling) {
        QCustomPlot::mouseMoveEvent(event);
        return;
    }
    // For example, 0..10 s over 500 px gives 0.02 s per pixel. Dragging from x 300 to 250 shifts
    // by +1 s, to 1..11. std::max guards a zero width.
    const double perPixel = m_scrollRange.size() / std::max(1, axisRect()->width());
    // Measured from the press point and the range saved at the press, so rounding does not add up
    // over many moves.
    const double shift = (m_scrollFromX - event->position().x()) * perPixel;
    xAxis->setRange(m_scrollRange.lower + shift, m_scrollRange.upper + shift);
    replot(rpQueuedReplot);
    event->accept();
}

void ChartPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right release ends scrolling whether or not it began on the plot.
        m_scrolling = false;
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // QCustomPlot finishes the selection rectangle here and calls processRectZoom.
    QCustomPlot::mouseReleaseEvent(event);
}

void ChartPlot::processRectZoom(QRect, QMouseEvent *event)
{
    const QPointF to = event->position();
    // Press (100,50) and release (200,120) zooms in. A release at (80,120), or a click without a
    // drag, restores the home ranges.
    if (to.x() > m_zoomFrom.x() && to.y() > m_zoomFrom.y()) {
        // From the pixels pressed and released: QRectF(QRect) reaches one pixel further.
        axisRect()->zoom(QRectF(QPointF(m_zoomFrom), to), {xAxis, yAxis});
    } else {
        undoZoom();
    }
    replot(rpQueuedReplot);
}
