/*
 * Both setters check the index against the box's current count and differ only in how an
 * out-of-range index is handled.
 */
#include "combochoice.h"

#include <QComboBox>

namespace
{
bool names(const QComboBox *box, int index)
{
    return index >= 0 && index < box->count();
}
} // namespace

void selectItemOrNone(QComboBox *box, int index)
{
    box->setCurrentIndex(names(box, index) ? index : -1);
}

void selectItemIfListed(QComboBox *box, int index)
{
    if (names(box, index))
        box->setCurrentIndex(index);
}
