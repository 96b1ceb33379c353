/*
 * A chart for the review window, built on ChartPlot, with two dashed vertical cursors, A and B. A
 * click places a cursor and a press near one drags it, with signals sent while moving and when
 * done. The time axis shows either clock times aligned to the file's own clock or plain seconds.
 * The wheel zooms the time range about the mouse. The value range fits the visible lines over a
 * time span.
 */
#include "reviewplot.h"

#include "chartline.h"

#include "messageids.h"
#include "messagetable.h"
#include "reviewtime.h"

#include <cmath>

namespace
{

// GrabPixels is how close a press must be to grab a cursor. ClickPixels is how far the mouse may
// move, in Manhattan distance, between press and release for it to still count as a click.
constexpr int GrabPixels = 5; // a press this near a cursor drags it
constexpr int ClickPixels = 3;
// Index 0 is cursor A, index 1 cursor B.
const QColor CursorColours[2] = {QColor(0xC0, 0x20, 0x20), QColor(0x20, 0x60, 0xC0)};

// Ticks at round times of the file's clock; labels without the date
// unless the view spans days.
class ClockTicker : public QCPAxisTicker
{
public:
    explicit ClockTicker(const ReviewInfo &info) : m_info(info) {}

protected:
    // Picks the first round step at least as wide as the range divided by the tick count. For
    // example, 600 s over 5 ticks gives 120. Past a day it uses whole days, so 864000 s over 5
    // ticks gives 2 days.
    double getTickStep(const QCPRange &range) override
    {
        static constexpr double Steps[] = {
            0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,     2,     5,     10,   15,
            30,    60,    120,   300,  600,  900,  1800, 3600, 7200, 10800, 21600, 43200, 86400};
        const double wanted = range.size() / std::max(1, tickCount());
        for (double step : Steps)
            if (step >= wanted)
                return step;
        return std::ceil(wanted / 86400) * 86400;
    }
    QVector<double> createTickVector(double step, const QCPRange &range) override
    {
        QVector<double> ticks;
        // Ticks fall on multiples of the step in the file's clock, then shift back to x. For
        // example, with origin 32707 (9:05:07), lower 0 and step 60, the first tick is 32760 −
        // 32707 = 53, which is 9:06:00.
        const double first = std::ceil((m_info.origin + range.lower) / step) * step - m_info.origin;
        for (double t = first; t <= range.upper && ticks.size() < 1000; t += step)
            ticks.append(t);
        // Stored for getTickLabel, which labels the ticks this call has just made.
        m_step = step;
        m_spansDays = range.size() > 86400;
        return ticks;
    }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override
    {
        const QString text = ReviewTime::clockText(tick, m_info, m_spansDays);
        // "2024-03-07 09:05:07.045": drop the milliseconds at whole-second
        // steps, the seconds at whole-minute steps.
        const int cut = m_step >= 60 ? 7 : m_step >= 1 ? 4 : 0;
        return text.left(text.size() - cut);
    }

private:
    ReviewInfo m_info;
    double m_step = 1;
    bool m_spansDays = false;
};

// Places ticks as the base class does and labels them as ChartPlot's other time axes do.
class SecondsTicker : public QCPAxisTicker
{
protected:
    QString getTickLabel(double tick, const QLocale &locale, QChar, int) override
    {
        return ChartPlot::axisLabel(tick, locale);
    }
};

} // namespace

ReviewPlot::ReviewPlot(QWidget *parent) : ChartPlot(parent)
{
    setAxisTitles(GetTextOrDefault(Msg::KLV_ChartTimeAxis),
                  GetTextOrDefault(Msg::KLV_ReviewValueAxis));
    // Both cursor lines are created hidden and belong to the plot. setCursor shows them.
    for (int c = 0; c < 2; ++c) {
        auto *line = new QCPItemStraightLine(this);
        line->setPen(QPen(CursorColours[c], 1.5, Qt::DashLine));
        line->setVisible(false);
        line->setSelectable(false);
        m_cursorLines[std::size_t(c)] = line;
    }
}

void ReviewPlot::setTimeAxis(const ReviewInfo &info, bool clock)
{
    // The clock ticker is used only when asked for and when the file has a clock. With no time at
    // all, the axis counts records.
    if (clock && info.timeAxis == ReviewInfo::TimeAxis::Clock) {
        xAxis->setTicker(QSharedPointer<ClockTicker>::create(info));
        // The day the file starts on, when it says.
        const QString start = ReviewTime::clockText(0, info);
        xAxis->setLabel(
            GetTextOrDefault(Msg::KLV_ReviewTimeAxis) +
            (info.datesKnown ? QStringLiteral(" (%1 ...)").arg(start.left(10)) : QString()));
    } else {
        xAxis->setTicker(QSharedPointer<SecondsTicker>::create());
        xAxis->setLabel(GetTextOrDefault(info.timeAxis == ReviewInfo::TimeAxis::None
                                             ? Msg::KLV_ReviewRecordAxis
                                             : Msg::KLV_ChartTimeAxis));
    }
    for (int k = 0; k < ChartLineCount; ++k)
        line(k)->forgetPicture();
}

std::optional<AxisRange> ReviewPlot::valueExtent(double from, double to) const
{
    const SampleStore &store = samples();
    const qsizetype begin = store.lowerBound(from);
    const qsizetype end = store.upperBound(to);
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (int k = 0; k < ChartLineCount; ++k) {
        if (!isLineVisible(k) || begin >= end)
            continue;
        const SampleStore::Span s = store.span(k, begin, end);
        low = std::min(low, s.low);
        high = std::max(high, s.high);
    }
    if (!(low <= high))
        return std::nullopt;
    const double margin =
        high > low ? (double(high) - low) * 0.05 : std::max(1.0, std::abs(double(low)) * 0.05);
    return AxisRange{double(low) - margin, double(high) + margin};
}

void ReviewPlot::showWhole()
{
    const SampleStore &store = samples();
    const double first = store.size() > 0 ? store.x(0) : 0;
    // An empty store shows 0 to 1, and a single sample one second from it.
    double last = store.size() > 0 ? store.x(store.size() - 1) : 1;
    if (last <= first)
        last = first + 1;
    setTimeRange({first, last});
    setValueRange(valueExtent(first, last).value_or(AxisRange{-1, 1}));
}

// `which` is 0 or 1, and nullopt hides the cursor. The two points share x, so the line is
// vertical.
void ReviewPlot::setCursor(int which, std::optional<double> x)
{
    m_cursorX[std::size_t(which)] = x;
    QCPItemStraightLine *line = m_cursorLines[std::size_t(which)];
    line->setVisible(x.has_value());
    if (x) {
        line->point1->setCoords(*x, 0);
        line->point2->setCoords(*x, 1);
    }
    replot(rpQueuedReplot);
}

int ReviewPlot::cursorNear(double pixelX) const
{
    int best = -1;
    // Starts just past the grab distance, so only cursors within it count. The strict comparison
    // gives a tie to A.
    double distance = GrabPixels + 1;
    for (int c = 0; c < 2; ++c) {
        if (!m_cursorX[std::size_t(c)])
            continue;
        const double d = std::abs(xAxis->coordToPixel(*m_cursorX[std::size_t(c)]) - pixelX);
        if (d < distance) {
            distance = d;
            best = c;
        }
    }
    return distance <= GrabPixels ? best : -1;
}

void ReviewPlot::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Kept for the release, which uses them to tell a click from a drag.
    m_pressedAt = pos;
    m_pressedOnPlot = axisRect()->rect().contains(pos);
    // A left press near a cursor starts a drag and does not reach ChartPlot, so the view does not
    // pan.
    if (event->button() == Qt::LeftButton && m_pressedOnPlot) {
        m_dragging = cursorNear(pos.x());
        if (m_dragging >= 0) {
            event->accept();
            return;
        }
    }
    ChartPlot::mousePressEvent(event);
}

void ReviewPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging >= 0) {
        // The cursor follows the mouse on each move; cursorsChanged waits for the release.
        setCursor(m_dragging, xAxis->pixelToCoord(event->position().x()));
        emit cursorMoving();
        event->accept();
        return;
    }
    ChartPlot::mouseMoveEvent(event);
}

void ReviewPlot::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragging >= 0 && event->button() == Qt::LeftButton) {
        m_dragging = -1;
        emit cursorsChanged();
        event->accept();
        return;
    }
    // Measured before the base class handles the release, but acted on after it.
    const bool click = (pos - m_pressedAt).manhattanLength() <= ClickPixels;
    ChartPlot::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && click && m_pressedOnPlot) {
        const double x = xAxis->pixelToCoord(pos.x());
        // The first click places A, the next B, then the nearer one moves.
        int which = !m_cursorX[0] ? 0 : !m_cursorX[1] ? 1 : -1;
        if (which < 0)
            which = std::abs(*m_cursorX[0] - x) <= std::abs(*m_cursorX[1] - x) ? 0 : 1;
        setCursor(which, x);
        emit cursorsChanged();
    }
}

void ReviewPlot::wheelEvent(QWheelEvent *event)
{
    // One wheel notch is 120 units. A purely horizontal wheel, or one outside the axis rectangle,
    // is ignored and passed on.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0 || !axisRect()->rect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    // Each notch scales the range by 0.8 about the time under the mouse: one notch up shows 80%,
    // one notch down 125%.
    const double factor = std::pow(0.8, steps);
    xAxis->scaleRange(factor, xAxis->pixelToCoord(event->position().x()));
    replot(rpQueuedReplot);
    event->accept();
}
