/*
 * Updates edit-box colours and the texts of fields and labels, comparing with what is shown first,
 * so that repeated ticks in an unchanged state cause no repaint.
 */
#include "statusfield.h"

#include "colours.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

void setFieldColour(QLineEdit *field, const QColor &colour)
{
    QPalette palette = field->palette();
    // Base is the edit box's background role; an equal colour returns before setPalette, which
    // would repaint.
    if (palette.color(QPalette::Base) == colour)
        return;
    palette.setColor(QPalette::Base, colour);
    field->setPalette(palette);
}

void resetFieldColour(QLineEdit *field)
{
    // The application's palette for this widget gives the normal colour, not the field's own
    // changed palette.
    setFieldColour(field, QApplication::palette(field).color(QPalette::Base));
}

void setStatusField(QLineEdit *field, bool active, const QString &activeText,
                    const QString &inactiveText)
{
    const QString &text = active ? activeText : inactiveText;
    if (field->text() != text)
        field->setText(text);
    setFieldColour(field, active ? Colours::Active : Colours::Inactive);
}

void setLabelText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}
