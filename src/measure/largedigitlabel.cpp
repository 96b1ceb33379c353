/*
 * Draws the label's text from cached per-character pictures, at the largest pixel size up to the
 * font's own at which the whole text fits. paintEvent asks shownPixelSize for the size, which also
 * clears the cache when the device pixel ratio changed, then places the text by its alignment and
 * composes the glyph pictures. glyph() and textWidth fill the cache keyed by pixel size and
 * character. Size and placement are worked out anew at each paint; only the pictures are kept.
 */
#include "largedigitlabel.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

LargeDigitLabel::LargeDigitLabel(QWidget *parent) : QLabel(parent) {}

// Each of these changes how a glyph picture looks (face, size, colour, disabled colour), so the
// cache is emptied and refilled at the next paint.
void LargeDigitLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        m_glyphs.clear();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

namespace
{
QFont withPixelSize(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

// On a miss the character is rendered once at m_ratio into a transparent pixmap with an overhang
// of a quarter line height rounded up on each side: height 77 gives 20 px. The extra pixel covers
// rounding of the scaled size.
const LargeDigitLabel::Glyph &LargeDigitLabel::glyph(QChar c, int pixelSize)
{
    auto found = m_glyphs.constFind({pixelSize, c});
    if (found != m_glyphs.constEnd())
        return *found;

    const QFont sized = withPixelSize(font(), pixelSize);
    const QFontMetricsF metrics(sized);
    Glyph g;
    g.overhang = int(std::ceil(metrics.height() / 4));
    g.advance = metrics.horizontalAdvance(c);
    const QSizeF size(g.advance + 2 * g.overhang, metrics.height());
    g.picture = QPixmap((size * m_ratio).toSize() + QSize(1, 1));
    g.picture.setDevicePixelRatio(m_ratio);
    g.picture.fill(Qt::transparent);
    QPainter painter(&g.picture);
    painter.setFont(sized);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(QPointF(g.overhang, metrics.ascent()), QString(c));
    return *m_glyphs.insert({pixelSize, c}, g);
}

// The same sum of advances that paintEvent steps x by, so the measured width is the drawn width.
qreal LargeDigitLabel::textWidth(const QString &text, int pixelSize)
{
    qreal width = 0;
    for (QChar c : text)
        width += glyph(c, pixelSize).advance;
    return width;
}

int LargeDigitLabel::shownPixelSize()
{
    // Must run before any glyph is made for this paint, as glyph() renders at m_ratio; with
    // m_ratio starting at 0 the first call always clears.
    if (devicePixelRatioF() != m_ratio) { // moved to a screen of another scale
        m_glyphs.clear();
        m_ratio = devicePixelRatioF();
    }
    // A font set in points reports pixelSize() -1, hence the resolved size.
    const int full = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    const qreal space = room();
    const QString shown = text();
    int size = full;
    qreal width = textWidth(shown, size);
    // Proportional first, then a pixel at a time: advances do not scale exactly.
    if (width > space && width > 0)
        size = std::max(1, int(size * space / width));
    while (size > 1 && textWidth(shown, size) > space)
        --size;
    return size;
}

qreal LargeDigitLabel::shownTextWidth()
{
    return textWidth(text(), shownPixelSize());
}

qreal LargeDigitLabel::room() const
{
    // Negative when the margins exceed the contents width; the size then drops to 1.
    return contentsRect().width() - 2 * margin();
}

void LargeDigitLabel::paintEvent(QPaintEvent *)
{
    // The style sheet's background is painted before this, as for any widget.
    QPainter painter(this);
    drawFrame(&painter);
    const QString shown = text();
    if (shown.isEmpty())
        return;

    const int pixelSize = shownPixelSize();
    const qreal width = textWidth(shown, pixelSize);
    const QRectF area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    // A QRect's right() is left + width - 1, hence the +1: area 0..299 and text 250 wide give x =
    // 50.
    if (align & Qt::AlignRight)
        x = area.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    const qreal height = QFontMetricsF(withPixelSize(font(), pixelSize)).height();
    qreal y = area.top();
    if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - height;
    else if (align & Qt::AlignVCenter)
        y = area.top() + (area.height() - height) / 2;

    // The clip keeps overhangs, and a text too wide even at 1 px, inside the contents.
    painter.setClipRect(contentsRect());
    for (QChar c : shown) {
        const Glyph &g = glyph(c, pixelSize);
        // x is accumulated unrounded and rounded per glyph, so errors do not add up; each picture
        // is shifted left by its overhang.
        painter.drawPixmap(QPointF(std::round(x) - g.overhang, std::round(y)), g.picture);
        x += g.advance;
    }
}
