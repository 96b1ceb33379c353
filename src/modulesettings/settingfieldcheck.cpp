#include "settingfieldcheck.h"

#include "valueformat.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace
{

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Both separators are accepted whatever the locale: the one that is not the
// locale's becomes the locale's.
QString normaliseSeparator(const QString &text, const QString &decimalPoint)
{
    QString result = text;
    // With a '.' locale, "2,5" becomes "2.5"; with a ',' locale, "2.5" becomes "2,5", so the later
    // pattern only has to know the locale's separator.
    if (decimalPoint == QLatin1String("."))
        result.replace(u',', u'.');
    else
        result.replace(QStringLiteral("."), decimalPoint);
    return result;
}

// The locale's own signs and exponent, as formatFixed() writes them (sv_SE:
// "−2,5×10^+29"), become the plain ones.
QString plainSymbols(const QString &text, const QLocale &locale)
{
    QString result = text;
    // The exponent is replaced first, so its own signs are still matched by the two replacements
    // after it.
    result.replace(locale.exponential(), QStringLiteral("e"));
    result.replace(locale.negativeSign(), QStringLiteral("-"));
    result.replace(locale.positiveSign(), QStringLiteral("+"));
    return result;
}

// Blanks around, a sign, digits with at most one separator, an exponent.
bool parseLocaleNumber(const QString &text, const QString &decimalPoint, double &value)
{
    static const QString pattern =
        QStringLiteral("^[ \\t]*([+-]?)([0-9]*)(?:%1([0-9]*))?(?:[eE]([+-]?[0-9]+))?[ \\t]*$");
    const QRegularExpression re(pattern.arg(QRegularExpression::escape(decimalPoint)));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString integerDigits = m.captured(2);
    const QString fraction = m.captured(3);
    // A text with no digits on either side of the separator, such as "-" or ",", is refused here,
    // since every group of the pattern is optional.
    if (integerDigits.isEmpty() && fraction.isEmpty())
        return false;
    // A missing integer part becomes "0", so ",5" is rebuilt as "0.5" in the C locale's form.
    QString plain = m.captured(1) + (integerDigits.isEmpty() ? QStringLiteral("0") : integerDigits);
    if (!fraction.isEmpty())
        plain += u'.' + fraction;
    if (m.capturedLength(4) > 0)
        plain += u'e' + m.captured(4);
    bool ok = false;
    value = QLocale::c().toDouble(plain, &ok);
    // Besides a failed conversion, a result that is not finite is refused.
    return ok && std::isfinite(value);
}

} // namespace

FloatFieldCheck checkFloatText(const QString &text, int decimals, float min, float max,
                               const QLocale &locale)
{
    FloatFieldCheck result;
    result.text = text;
    const QString decimalPoint = locale.decimalPoint();
    double number = 0.0;
    if (!parseLocaleNumber(normaliseSeparator(plainSymbols(text, locale), decimalPoint),
                           decimalPoint, number))
        return result;
    // A number beyond single precision cannot be held, so it is no number here.
    if (std::fabs(number) > double(std::numeric_limits<float>::max()))
        return result;
    // From here the text is a number, so the field is rewritten even when the bounds fail below.
    // With 4 decimals and min 0.1, "0,05" becomes "0.0500" (in the locale's form), and ok stays
    // false.
    result.converted = true;
    result.value = float(number);
    result.text = formatFixed(double(result.value), decimals, locale);
    // The bounds are compared against the float after rounding, not against the parsed double.
    result.ok = !std::isnan(result.value) && result.value >= min && result.value <= max;
    return result;
}

IntFieldCheck checkIntText(const QString &text, float min, float max)
{
    IntFieldCheck result;
    int i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text, only blanks, or a lone sign is refused.
    if (i == text.size())
        return result;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        // A trailing blank or any other character after the digits is refused, since only digits
        // may follow the sign.
        if (!isAsciiDigit(text[i]))
            return result;
        magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        // The limit is one above INT32_MAX, so "-2147483648" can pass; "2147483648" without a
        // minus is refused by the range check below.
        if (magnitude > qint64(std::numeric_limits<qint32>::max()) + 1)
            return result;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return result;
    // Both sides are widened to double, so a value such as 16777217 is compared exactly rather
    // than after rounding to float.
    if (double(value) < double(min) || double(value) > double(max))
        return result;
    result.ok = true;
    result.value = qint32(value);
    return result;
}
