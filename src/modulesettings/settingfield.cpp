/*
 * Checks a line edit or combo box and paints it accordingly. Each helper first resets the widget's
 * colours; when its check fails, it paints the widget Colours::Inactive and returns false, and
 * otherwise it stores the value and returns true.
 */
#include "settingfield.h"

#include "colours.h"
#include "settingfieldcheck.h"
#include "statusfield.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

bool CheckFloatEdit(QLineEdit *edit, int decimals, float min, float max, float &value)
{
    resetFieldColour(edit);
    const FloatFieldCheck check = checkFloatText(edit->text(), decimals, min, max);
    // A converted text is rewritten in the check's own form, even when the range check then fails.
    if (check.converted && edit->text() != check.text)
        edit->setText(check.text);
    if (!check.ok) {
        setFieldColour(edit, Colours::Inactive);
        return false;
    }
    // value is written only on success, so callers keep their own default when the check fails.
    value = check.value;
    return true;
}

bool CheckIntEdit(QLineEdit *edit, float min, float max, qint32 &value)
{
    resetFieldColour(edit);
    const IntFieldCheck check = checkIntText(edit->text(), min, max);
    if (!check.ok) {
        setFieldColour(edit, Colours::Inactive);
        return false;
    }
    value = check.value;
    return true;
}

bool CheckListBox(QComboBox *box, int items, quint8 &code, int first)
{
    // A default palette brings back the inherited colours before the check.
    box->setPalette(QPalette()); // the inherited colours again
    const int index = box->currentIndex();
    if (index < 0 || index >= items) {
        QPalette painted = box->palette();
        painted.setColor(QPalette::Button, Colours::Inactive);
        painted.setColor(QPalette::Base, Colours::Inactive);
        box->setPalette(painted);
        return false;
    }
    // first offsets the code: index 2 with first set to 1 gives code 3.
    code = quint8(index + first);
    return true;
}
