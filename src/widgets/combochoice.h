#pragma once

class QComboBox;

// Choosing a list item by an index that came from a file, the module or a
// stored preference, never trusted to name an item. GUI thread.

// Selects item `index`; an index that names no item leaves the box without a
// selection (which the pages' checks refuse).
void selectItemOrNone(QComboBox *box, int index);

// Selects item `index` when it names one; any other index keeps the item
// selected now.
void selectItemIfListed(QComboBox *box, int index);
