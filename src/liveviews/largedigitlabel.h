#pragma once

#include <QHash>
#include <QLabel>
#include <QPixmap>

#include <optional>

// A label for live values. A text wider than the label is drawn in the
// largest smaller font that fits it whole, for each value anew: a reading
// with a digit cut off would be a wrong reading. Beyond the raster
// engine's glyph cache (over 64 px) Qt fills every glyph's outline again at
// each paint, about a millisecond per label and tick; this label renders
// each character once in its font and colour and composes the text from
// those pictures. The layout of a text (its size and place) is worked out
// once and kept until the text, the room or the font changes, so a paint
// of a value seen before only composes pictures. Plain text on one line;
// alignment as QLabel's. GUI thread only.
class LargeDigitLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LargeDigitLabel(QWidget *parent = nullptr);

    // The pixel size the current text is drawn in: the font's own unless
    // the text would not fit.
    int shownPixelSize();
    // The width of the current text in that size, and the room it has.
    qreal shownTextWidth();
    qreal room() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Glyph {
        QPixmap picture; // the character, `overhang` px of room on each side
        qreal advance = 0;
        int overhang = 0;
    };
    // Where the current text goes: its pixel size, width and top left.
    struct Layout {
        QString text; // the key: text, room, alignment and margin
        QRect contents;
        Qt::Alignment alignment;
        int margin = 0;
        int pixelSize = 0;
        qreal width = 0;
        QPointF origin;
    };
    const Glyph &glyph(QChar c, int pixelSize);
    qreal textWidth(const QString &text, int pixelSize);
    int fittingPixelSize(const QString &text);
    const Layout &layout();
    void forgetGlyphs();

    // For the current font family, colour and scale; by pixel size, as a
    // value near the fitting limit may alternate between two sizes.
    QHash<QPair<int, QChar>, Glyph> m_glyphs;
    qreal m_ratio = 0; // device pixel ratio the glyphs were drawn for
    std::optional<Layout> m_layout;
};
