#pragma once

#include <qcustomplot.h>

#include <optional>

class SampleStore;

// One of the five chart lines, drawn from the shared sample store. Where
// the window holds more samples than the plot has pixel columns, each
// column is drawn as the span from its lowest to its highest value, which
// looks the same as every sample drawn. The spans come from the store's
// group summaries, so a replot reads a few values per column at any fill.
class ChartLine : public QCPAbstractPlottable
{
    Q_OBJECT
public:
    ChartLine(QCPAxis *keyAxis, QCPAxis *valueAxis, const SampleStore *samples, int line);

    // The pixel points drawn for the current axis ranges; a NaN point is a
    // gap in the line. A dense window's pixel columns are counted from x = 0,
    // so that a window sliding by less than a column draws the same picture.
    QVector<QPointF> linePoints() const;
    // Drops the kept picture; the next replot draws the line afresh.
    void forgetPicture()
    {
        m_picture = QImage();
        m_shown.valid = false;
    }
    // Where the plot changes when samples were only appended since the line
    // was last drawn on screen: from its newest column (or point) then to
    // the newest now, the plot area's height; empty when hidden or nothing
    // was appended. None when a replot would draw the line otherwise than by
    // adding to it (other ranges, area, pen, grid or samples).
    std::optional<QRect> appendedRect() const;
    // Draws the line as its layer does, within the painter's clip.
    void drawClipped(QCPPainter *painter);

    double selectTest(const QPointF &pos, bool onlySelectable,
                      QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    // Dense windows only: the pixel column grid of the current ranges.
    struct Grid {
        double width = 0;  // s per pixel column
        qint64 origin = 0; // the absolute column drawn at the plot's left edge
        int left = 0;      // that edge, pixels
        bool operator==(const Grid &o) const;
    };
    // The visible samples [begin, end), one beyond each edge included.
    bool visibleRange(qsizetype *begin, qsizetype *end) const;
    // The grid when the window is denser than the pixel columns; moves
    // `begin` back to the start of its column.
    std::optional<Grid> denseGrid(qsizetype *begin, qsizetype end) const;
    // Points of the samples [begin, end), one each.
    QVector<QPointF> sparsePoints(qsizetype begin, qsizetype end) const;
    void clipRange(const QRectF &clip, qsizetype *begin, qsizetype *end) const;
    // Points of the samples [from, end), a span per pixel column.
    QVector<QPointF> densePoints(qsizetype from, qsizetype end, const Grid &grid) const;
    qint64 columnOf(double x, const Grid &grid) const;
    // The pixel column of the newest of the samples [begin, end).
    int newestPixel(qsizetype end, const std::optional<Grid> &grid) const;
    void drawPoints(QCPPainter *painter, const QVector<QPointF> &points, bool exporting) const;
    void drawPicture(QCPPainter *painter, qsizetype begin, qsizetype end, const Grid &grid);

    const SampleStore *m_samples;
    int m_line;
    // On screen, a dense window's line is kept as a picture: when only
    // samples were added since, just the newest columns are drawn again.
    QImage m_picture;
    struct PictureKey {
        QRect area;
        QCPRange values;
        Grid grid;
        QPen pen;
        quint64 generation = 0;
        bool operator==(const PictureKey &o) const;
    } m_pictureKey;
    qsizetype m_pictureEnd = 0;     // samples drawn into it
    qint64 m_pictureLastColumn = 0; // the newest column drawn

    // What the last on-screen draw showed, for appendedRect().
    struct Shown {
        bool valid = false;
        QRect area;
        QCPRange keys; // sparse windows only: a dense one's picture follows its grid
        QCPRange values;
        std::optional<Grid> grid;
        QPen pen;
        quint64 generation = 0;
        qsizetype begin = 0;
        qsizetype end = 0;
        int newestPixel = 0;
    } m_shown;
};
