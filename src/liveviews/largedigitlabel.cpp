/*
 * Draws the label's text from cached per-character pictures, at the largest pixel size up to the
 * font's own at which the whole text fits the contents width. paintEvent asks layout() for the
 * pixel size and origin; layout() gets them from fittingPixelSize and textWidth, which fill the
 * glyph cache through glyph(). The cache is keyed by pixel size and character and is dropped with
 * the kept layout by forgetGlyphs whenever the font, palette, style, enabled state or device pixel
 * ratio changes.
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

// Each of these changes how a glyph picture looks (face, size, colour, disabled colour), so
// pictures and layout are dropped here and rebuilt at the next paint.
void LargeDigitLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        forgetGlyphs();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

// The layout goes with the glyphs because its pixel size and width were measured from their
// advances; keeping it would place text by metrics of a font no longer set.
void LargeDigitLabel::forgetGlyphs()
{
    m_glyphs.clear();
    m_layout.reset();
}

namespace
{
QFont withPixelSize(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

// On a miss the character is rendered once into a transparent pixmap at m_ratio. The overhang, a
// quarter of the line height rounded up, leaves room on both sides for strokes beyond the advance:
// a height of 77 gives 20 px each side. The extra pixel covers rounding of the scaled size. The
// reference is used by callers before the next glyph() call, since an insert may move entries.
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

// Plain sum of advances, the same steps paintEvent moves x by, so the measured width is the drawn
// width; measuring also renders any glyph not yet cached.
qreal LargeDigitLabel::textWidth(const QString &text, int pixelSize)
{
    qreal width = 0;
    for (QChar c : text)
        width += glyph(c, pixelSize).advance;
    return width;
}

// A font set in points reports pixelSize() -1, so the resolved size is used. Example: full 100,
// room 300, width 400 gives a first guess of 75, then the loop steps down while still too wide. An
// empty text measures 0 and keeps the full size.
int LargeDigitLabel::fittingPixelSize(const QString &shown)
{
    const int full = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    const qreal space = room();
    int size = full;
    qreal width = textWidth(shown, size);
    // Proportional first, then a pixel at a time: advances do not scale exactly.
    if (width > space && width > 0)
        size = std::max(1, int(size * space / width));
    while (size > 1 && textWidth(shown, size) > space)
        --size;
    return size;
}

const LargeDigitLabel::Layout &LargeDigitLabel::layout()
{
    // m_ratio starts at 0, so the first layout always takes the current ratio.
    if (devicePixelRatioF() != m_ratio) { // moved to a screen of another scale
        forgetGlyphs();
        m_ratio = devicePixelRatioF();
    }
    const QString shown = text();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // The kept layout is reused only if every input it was built from is unchanged; font and ratio
    // changes are covered by forgetGlyphs resetting it.
    if (m_layout && m_layout->text == shown && m_layout->contents == contentsRect() &&
        m_layout->alignment == align && m_layout->margin == margin())
        return *m_layout;

    Layout l;
    l.text = shown;
    l.contents = contentsRect();
    l.alignment = align;
    l.margin = margin();
    l.pixelSize = fittingPixelSize(shown);
    l.width = textWidth(shown, l.pixelSize);
    // The area is the contents less the margin on each side, the same room that room() measures.
    const QRectF area = QRectF(l.contents).adjusted(margin(), margin(), -margin(), -margin());
    qreal x = area.left();
    // A QRect's right() is left + width - 1, hence the +1: an area 0..299 and a text 250 wide give
    // x = 50, so the last pixel lands on 299.
    if (align & Qt::AlignRight)
        x = area.right() + 1 - l.width;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - l.width) / 2;
    // The height is that of the fitted size, so a shrunk text is centred or bottom-aligned by its
    // own line height.
    const qreal height = QFontMetricsF(withPixelSize(font(), l.pixelSize)).height();
    qreal y = area.top();
    if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - height;
    else if (align & Qt::AlignVCenter)
        y = area.top() + (area.height() - height) / 2;
    l.origin = QPointF(x, y);
    m_layout = std::move(l);
    return *m_layout;
}

// Reading this before any paint also builds and keeps the layout.
int LargeDigitLabel::shownPixelSize()
{
    return layout().pixelSize;
}

qreal LargeDigitLabel::shownTextWidth()
{
    return layout().width;
}

// Negative when the margins exceed the contents width; fittingPixelSize then returns 1.
qreal LargeDigitLabel::room() const
{
    return contentsRect().width() - 2 * margin();
}

void LargeDigitLabel::paintEvent(QPaintEvent *)
{
    // The style sheet's background is painted before this, as for any widget.
    QPainter painter(this);
    drawFrame(&painter);
    if (text().isEmpty())
        return;

    const Layout &l = layout();
    // The clip keeps overhangs, and a text too wide even at 1 px, inside the contents.
    painter.setClipRect(contentsRect());
    qreal x = l.origin.x();
    // x accumulates unrounded and is rounded per glyph, so rounding does not add up along the
    // text; each picture lands on a whole pixel, shifted left by its overhang.
    const qreal y = std::round(l.origin.y());
    for (QChar c : l.text) {
        const Glyph &g = glyph(c, l.pixelSize);
        painter.drawPixmap(QPointF(std::round(x) - g.overhang, y), g.picture);
        x += g.advance;
    }
}
