#pragma once

#include "chartplot.h"
#include "reviewreader.h"

#include <array>
#include <optional>

class QCPItemStraightLine;

// The review's chart: the live chart's lines, legend and box zoom (drag
// down and right with the left button; the other way back), panning with
// the right button, the wheel zooming the time axis about the pointer, and
// two cursors: a click places the nearer one (the first click A, the next
// B), a press on a cursor drags it. The time axis shows the clock or the
// seconds from the start. GUI thread only.
class ReviewPlot : public ChartPlot
{
    Q_OBJECT
public:
    explicit ReviewPlot(QWidget *parent = nullptr);

    // The file's clock for the time axis; `clock` false shows seconds.
    void setTimeAxis(const ReviewInfo &info, bool clock);
    // The whole file in x, the visible lines' extremes in y.
    void showWhole();
    // The visible lines' extremes over [from, to], with a margin; nothing
    // when no visible line has a value there.
    std::optional<AxisRange> valueExtent(double from, double to) const;

    std::optional<double> cursor(int which) const { return m_cursorX[std::size_t(which)]; }
    void setCursor(int which, std::optional<double> x);

signals:
    // A cursor was placed or dropped after a drag (not during it).
    void cursorsChanged();
    void cursorMoving();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int cursorNear(double pixelX) const;

    std::array<QCPItemStraightLine *, 2> m_cursorLines{};
    std::array<std::optional<double>, 2> m_cursorX{};
    int m_dragging = -1;
    QPoint m_pressedAt;
    bool m_pressedOnPlot = false;
};
