/*
 * Table-driven Qt tests for the text checks behind the settings pages' number fields.
 * checkFloatText and checkIntText each receive typed text and bounds; the float check also takes a
 * decimal count, with the locale set as the default first. Each row states whether the text
 * converted, whether it lies within the bounds, the value held and the text the field should then
 * show. editBoxes drives CheckFloatEdit and CheckIntEdit on a real QLineEdit, so that the verdict
 * is seen to reach the box's text and its Base palette colour.
 */
#include "colours.h"
#include "settingfield.h"
#include "settingfieldcheck.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <limits>

namespace
{
const QLocale Polish(QLocale::Polish, QLocale::Poland);
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Swedish(QLocale::Swedish, QLocale::Sweden); // − and ×10^
// Shared upper bound, and negated the lower bound of most rows; 1e8 is exactly a float, so rows at
// the bound compare exactly.
constexpr float Max = 100000000.0f;
} // namespace

class TestSettingFields : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every data row, so a locale set by one floatText row is undone
    // before the next.
    void init() { QLocale::setDefault(English); }
    void floatText_data();
    void floatText();
    void intText_data();
    void intText();
    void editBoxes_data();
    void editBoxes();
};

void TestSettingFields::floatText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown");

    // A non-breaking space, so the Polish grouped row uses a blank that is not an ordinary space.
    const QString nbsp = QString(QChar(0xA0));
    // Appends one row in the column order above; value is only compared when converted is true, so
    // rows that do not convert pass 0, which is never checked.
    auto row = [](const char *name, const QLocale &locale, const QString &text, int decimals,
                  float min, float max, bool converted, bool ok, float value,
                  const QString &shown) {
        QTest::newRow(name) << locale << text << decimals << min << max << converted << ok << value
                            << shown;
    };
    // Both separators, whatever the locale.
    row("pl full stop", Polish, "12.5", 4, 0.1f, Max, true, true, 12.5f, "12,5000");
    row("pl comma", Polish, "12,5", 4, 0.1f, Max, true, true, 12.5f, "12,5000");
    // The value is shown with the locale's separator and padded to the row's decimals, e.g. 12.5
    // with 4 decimals shows as 12.5000.
    row("en full stop", English, "12.5", 4, 0.1f, Max, true, true, 12.5f, "12.5000");
    row("en comma", English, "12,5", 4, 0.1f, Max, true, true, 12.5f, "12.5000");
    // A thousands separator makes the text invalid; it stays as typed.
    row("pl grouped", Polish, "1.234,5", 4, -Max, Max, false, false, 0, "1.234,5");
    // Either separator is taken as the decimal point, so 1,234.5 holds two of them and is refused
    // like 1.2.3 rather than read as 1234.5.
    row("en grouped", English, "1,234.5", 4, -Max, Max, false, false, 0, "1,234.5");
    row("pl blank group", Polish, "1" + nbsp + "000", 2, -Max, Max, false, false, 0,
        "1" + nbsp + "000");
    // Exponents.
    row("pl exponent", Polish, "1e3", 2, -Max, Max, true, true, 1000.0f, "1000,00");
    // Either e or E is accepted in any locale, and the result is shown in plain notation with the
    // row's decimals.
    row("en exponent", English, "1E3", 2, -Max, Max, true, true, 1000.0f, "1000.00");
    row("negative exponent", English, "2.5e-1", 2, -Max, Max, true, true, 0.25f, "0.25");
    row("signed exponent", English, "1e+2", 0, -Max, Max, true, true, 100.0f, "100");
    // An e needs digits both before and after it, as this row and the next show.
    row("exponent without digits", English, "1e", 2, -Max, Max, false, false, 0, "1e");
    row("exponent alone", English, "e3", 2, -Max, Max, false, false, 0, "e3");
    // Blanks, signs, bare separators.
    row("empty", English, "", 2, -Max, Max, false, false, 0, "");
    row("blanks only", English, "   ", 2, -Max, Max, false, false, 0, "   ");
    // Blanks around the number are dropped both for conversion and from the rewritten text.
    row("blanks around", English, " 7.5 ", 4, 0.1f, Max, true, true, 7.5f, "7.5000");
    row("plus sign", English, "+3", 1, -Max, Max, true, true, 3.0f, "3.0");
    row("sign alone", English, "-", 1, -Max, Max, false, false, 0, "-");
    row("leading separator", Polish, ",5", 1, -Max, Max, true, true, 0.5f, "0,5");
    row("trailing separator", English, "5.", 1, -Max, Max, true, true, 5.0f, "5.0");
    row("two separators", English, "1.2.3", 1, -Max, Max, false, false, 0, "1.2.3");
    row("letters", English, "abc", 1, -Max, Max, false, false, 0, "abc");
    // A hex prefix and the names nan and inf are all refused, so none of these spellings puts a
    // non-finite value in a field.
    row("hex", English, "0x10", 1, -Max, Max, false, false, 0, "0x10");
    row("nan", English, "nan", 1, -Max, Max, false, false, 0, "nan");
    row("inf", English, "inf", 1, -Max, Max, false, false, 0, "inf");
    // Single precision: held as the nearest float, 8 significant digits.
    row("en 8 digits", English, "123456.789", 4, 0.1f, Max, true, true, 123456.789f, "123456.7900");
    row("pl 8 digits", Polish, "123456.789", 4, 0.1f, Max, true, true, 123456.789f, "123456,7900");
    // The nearest float to 100000001 is 1e8 itself, so it passes the inclusive bound; at this
    // magnitude the shown text takes exponent form with 8 significant digits, whatever the
    // decimals column says.
    row("rounds to the bound", English, "100000001", 4, 0.1f, Max, true, true, Max,
        "1.0000000E+08");
    // 1e39 is beyond the largest float, so it does not convert at all, while 1e9 further down
    // converts and only fails the bound.
    row("beyond single precision", English, "1e39", 1, -Max, Max, false, false, 0, "1e39");
    row("beyond double", English, "1e400", 1, -Max, Max, false, false, 0, "1e400");
    // Ranges: bounds inclusive, out of range rewritten all the same.
    row("sum offset -5", English, "-5", 1, -Max, Max, true, true, -5.0f, "-5.0");
    // The same text against a 0.1 lower bound converts but is not ok, and it is still rewritten to
    // 4 decimals.
    row("rated output -5", English, "-5", 4, 0.1f, Max, true, false, -5.0f, "-5.0000");
    row("rated output at its minimum", English, "0.1", 4, 0.1f, Max, true, true, 0.1f, "0.1000");
    // The held 0.09999f is compared before any rounding, so it fails the bound even though its
    // 4-decimal text reads 0.1000.
    row("just below, shown as the minimum", English, "0.09999", 4, 0.1f, Max, true, false, 0.09999f,
        "0.1000");
    row("lowest", English, "-100000000", 0, -Max, Max, true, true, -Max, "-1.0000000E+08");
    row("too high", English, "1e9", 1, -Max, Max, true, false, 1e9f, "1.0000000E+09");
    row("pl voltage reading", Polish, "8.95", 3, 1.0f, 15.0f, true, true, 8.95f, "8,950");
    row("voltage too low", Polish, "0,5", 3, 1.0f, 15.0f, true, false, 0.5f, "0,500");
    row("voltage too high", English, "16", 3, 1.0f, 15.0f, true, false, 16.0f, "16.000");
    // The locale's own minus sign and exponent, as the settings pages show a
    // value the module reported.
    const QString minus = QString(QChar(0x2212));
    row("sv minus sign", Swedish, minus + "5,00", 2, -Max, Max, true, true, -5.0f, minus + "5,00");
    // The Swedish ×10^ form is read back and rewritten with 8 significant digits and a two-digit
    // exponent; the lower bound is widened to -1e10 so that -2.5e9 is within range.
    row("sv exponent", Swedish, minus + "2,5" + QChar(0xD7) + "10^+9", 1, -1e10f, Max, true, true,
        -2.5e9f, minus + "2,5000000" + QChar(0xD7) + "10^+09");
    // An ASCII hyphen is still a sign, and it is rewritten with the locale's own minus.
    row("sv hyphen still a sign", Swedish, "-5", 1, -Max, Max, true, true, -5.0f, minus + "5,0");
}

void TestSettingFields::floatText()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(float, min);
    QFETCH(float, max);
    // checkFloatText takes no locale argument, so the row's locale must be made the default before
    // the call.
    QLocale::setDefault(locale);
    const FloatFieldCheck check = checkFloatText(text, decimals, min, max);
    QTEST(check.converted, "converted");
    QTEST(check.ok, "ok");
    QTEST(check.text, "shown");
    // Rows that fail to convert carry no meaningful value, so value is compared only after a
    // conversion.
    if (check.converted)
        QTEST(check.value, "value"); // exact: the single-precision value itself
}

void TestSettingFields::intText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "1000" << 1.0f << Max << true << 1000;
    QTest::newRow("leading blanks") << "  42" << 1.0f << Max << true << 42;
    // Unlike the float check, only leading blanks are allowed: a trailing blank makes the text
    // invalid.
    QTest::newRow("trailing blank") << "42 " << 1.0f << Max << false << 0;
    QTest::newRow("plus") << "+7" << 1.0f << Max << true << 7;
    QTest::newRow("minus") << "-3" << -10.0f << 10.0f << true << -3;
    // A decimal point and an exponent are both refused, even where the whole value would be an
    // integer.
    QTest::newRow("decimal") << "12.5" << 1.0f << Max << false << 0;
    QTest::newRow("exponent") << "1e3" << 1.0f << Max << false << 0;
    QTest::newRow("empty") << "" << 1.0f << Max << false << 0;
    QTest::newRow("sign alone") << "-" << -10.0f << 10.0f << false << 0;
    QTest::newRow("letters after") << "12a" << 1.0f << Max << false << 0;
    QTest::newRow("other digits") << QString(QChar(0x0663)) << 1.0f << Max << false << 0;
    QTest::newRow("zero below 1") << "0" << 1.0f << Max << false << 0;
    QTest::newRow("at the maximum") << "100000000" << 1.0f << Max << true << 100000000;
    // Compared exactly, not after rounding to the float bound.
    QTest::newRow("one above") << "100000001" << 1.0f << Max << false << 0;
    // With bounds out at ±3e9 only the 32-bit int limits decide, so 2147483647 passes while
    // 2147483648 just above fails.
    QTest::newRow("int32 max") << "2147483647" << 1.0f << 3e9f << true
                               << std::numeric_limits<int>::max();
    QTest::newRow("int32 min") << "-2147483648" << -3e9f << 1.0f << true
                               << std::numeric_limits<int>::min();
    QTest::newRow("above int32") << "2147483648" << 1.0f << 3e9f << false << 0;
    // Twenty digits, beyond the 64-bit range as well.
    QTest::newRow("far above") << "99999999999999999999" << 1.0f << 3e9f << false << 0;
}

void TestSettingFields::intText()
{
    QFETCH(QString, text);
    QFETCH(float, min);
    QFETCH(float, max);
    const IntFieldCheck check = checkIntText(text, min, max);
    QTEST(check.ok, "ok");
    if (check.ok)
        QTEST(check.value, "value");
}

// The edit box side: normal colour first, the inactive colour on failure,
// rewritten only when converted.
void TestSettingFields::editBoxes_data()
{
    // Every row runs against fixed bounds: floats with 4 decimals from 0.1 to Max, integers from 1
    // to Max, in the English locale set by init.
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("shown");

    // 12,5 is read through the comma and rewritten with the English full stop.
    QTest::newRow("float passes") << false << "12,5" << true << "12.5000";
    // Converted but out of range: the text is rewritten, yet the box is painted inactive.
    QTest::newRow("float out of range") << false << "-5" << false << "-5.0000";
    QTest::newRow("float not a number") << false << "x1" << false << "x1";
    QTest::newRow("float empty") << false << "" << false << "";
    // An integer that passes keeps its text as typed, leading blank included, whereas a float is
    // rewritten.
    QTest::newRow("int passes") << true << " 100" << true << " 100";
    QTest::newRow("int with decimals") << true << "12.5" << false << "12.5";
    QTest::newRow("int too big") << true << "100000001" << false << "100000001";
}

void TestSettingFields::editBoxes()
{
    QFETCH(bool, integer);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, shown);

    QLineEdit edit;
    // Base colour of a fresh edit under the application palette; a passing check must restore it.
    const QColor normal = QApplication::palette(&edit).color(QPalette::Base);
    // A failed check before; the next check starts from the normal colour.
    edit.setText(QStringLiteral("bad"));
    // Receive the converted values; only the return value, text and colour are checked.
    float f = 0;
    qint32 i = 0;
    // With the box already inactive, a pass below must actively reset the colour; merely leaving
    // it alone would fail.
    QVERIFY(!CheckFloatEdit(&edit, 4, 0.1f, Max, f));
    QCOMPARE(edit.palette().color(QPalette::Base), Colours::Inactive);

    edit.setText(text);
    const bool passed =
        integer ? CheckIntEdit(&edit, 1.0f, Max, i) : CheckFloatEdit(&edit, 4, 0.1f, Max, f);
    QCOMPARE(passed, ok);
    QCOMPARE(edit.text(), shown);
    // A failure, including a float that converts but is out of range, leaves Colours::Inactive.
    QCOMPARE(edit.palette().color(QPalette::Base), ok ? normal : Colours::Inactive);
}

// QTEST_MAIN creates the QApplication that the QLineEdit needs.
QTEST_MAIN(TestSettingFields)
#include "tst_settingfields.moc"
