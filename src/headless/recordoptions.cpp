/*
 * Turns --record's text arguments into RecordOptions on top of the stored recording choices: the
 * file name, the rate by index or by its label, the column list and the duration. Arguments that
 * are absent keep the stored choices. Checking stops at the first problem, which is returned as a
 * code with the text that caused it.
 */
#include "recordoptions.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace
{

// "~ 10 / min." -> "10/min"
QString bareRate(const QString &text)
{
    // Lower case as well, so labels match whatever the case of the letters.
    QString bare = text.toLower();
    bare.remove(QLatin1Char(' ')).remove(QLatin1Char('~'));
    if (bare.endsWith(QLatin1Char('.')))
        bare.chop(1);
    return bare;
}

// A number is taken only as an index into RecordRateItems, so "2" selects item 2 and an
// out-of-range number fails without trying the labels; any other text must match a label after
// both sides are made bare.
std::optional<int> parseRate(const QString &text)
{
    bool isNumber = false;
    const int item = text.trimmed().toInt(&isNumber);
    if (isNumber)
        return item >= 0 && item < int(RecordRateItems.size()) ? std::optional<int>(item)
                                                               : std::nullopt;
    for (std::size_t i = 0; i < RecordRateItems.size(); ++i)
        if (bareRate(text) == bareRate(QString::fromUtf8(RecordRateItems[i])))
            return int(i);
    return std::nullopt;
}

// Names are trimmed and matched without regard to case; a repeated name only sets its column
// again. An empty piece, as in "a,,b" or an empty text, reports EmptyColumnName with the whole
// text; an unknown name reports just that name.
std::optional<RecordColumns> parseColumns(const QString &text, RecordOptionsProblem *problem)
{
    RecordColumns columns{};
    for (const QString &given : text.split(QLatin1Char(','))) {
        const QString name = given.trimmed().toLower();
        std::size_t c = 0;
        while (c < RecordColumnNames.size() && name != QLatin1String(RecordColumnNames[c]))
            ++c;
        if (c == RecordColumnNames.size()) {
            *problem = name.isEmpty()
                           ? RecordOptionsProblem{RecordOptionsProblem::Code::EmptyColumnName, text}
                           : RecordOptionsProblem{RecordOptionsProblem::Code::UnknownColumn,
                                                  given.trimmed()};
            return std::nullopt;
        }
        columns[c] = true;
    }
    return columns;
}

std::optional<std::chrono::milliseconds> parseDuration(const QString &text)
{
    bool isNumber = false;
    // The C locale makes "1.5" mean 1500 ms whatever the system's locale; zero, negative, infinite
    // and values above MaxRecordSeconds are refused.
    const double seconds = QLocale::c().toDouble(text.trimmed(), &isNumber);
    if (!isNumber || !std::isfinite(seconds) || seconds <= 0 || seconds > MaxRecordSeconds)
        return std::nullopt;
    const auto ms = std::chrono::milliseconds(std::llround(seconds * 1000));
    // A positive duration below half a millisecond, such as 0.0004, rounds to 0 ms and is refused.
    return ms.count() > 0 ? std::optional(ms) : std::nullopt;
}

} // namespace

QString rateItemList()
{
    QStringList items;
    for (std::size_t i = 0; i < RecordRateItems.size(); ++i)
        items << QStringLiteral("%1 \"%2\"").arg(i).arg(QString::fromUtf8(RecordRateItems[i]));
    return items.join(QStringLiteral(", "));
}

QString columnNameList()
{
    QStringList names;
    for (const char *name : RecordColumnNames)
        names << QString::fromLatin1(name);
    return names.join(QStringLiteral(", "));
}

ParsedRecordOptions parseRecordOptions(const RecordArguments &arguments,
                                       const RecordingChoices &stored)
{
    ParsedRecordOptions parsed;
    parsed.options.choices = stored;
    using Code = RecordOptionsProblem::Code;
    // Records the problem and returns the options filled in so far, so each check below can end
    // parsing in one line.
    auto invalid = [&](Code code, const QString &given = QString()) {
        parsed.problem = {code, given};
        return parsed;
    };

    // An empty name is accepted only with withoutFile; the name is stored untrimmed.
    if (arguments.file.trimmed().isEmpty() && !arguments.withoutFile)
        return invalid(Code::NoFileName);
    parsed.options.choices.path = arguments.file;

    if (arguments.rate) {
        const std::optional<int> item = parseRate(*arguments.rate);
        if (!item)
            return invalid(Code::UnknownRate, *arguments.rate);
        parsed.options.choices.rateItem = *item;
    }

    if (arguments.columns) {
        RecordOptionsProblem problem;
        const std::optional<RecordColumns> columns = parseColumns(*arguments.columns, &problem);
        if (!columns) {
            parsed.problem = problem;
            return parsed;
        }
        parsed.options.choices.columns = *columns;
    }
    // The check covers the stored columns too, so a stored choice with no column ticked fails even
    // when --columns was not given.
    if (std::none_of(parsed.options.choices.columns.begin(), parsed.options.choices.columns.end(),
                     [](bool ticked) { return ticked; }))
        return invalid(Code::NoColumn);

    if (arguments.duration) {
        parsed.options.duration = parseDuration(*arguments.duration);
        if (!parsed.options.duration)
            return invalid(Code::BadDuration, *arguments.duration);
    }
    return parsed;
}
