/*
 * Declares the review mode's command-line options together, so that addTo registers them all with
 * the parser and --help shows them. misuse checks which combinations of options may go together.
 * pictureSize reads and range-checks the --size value, which misuse also relies on.
 */
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSize>

#include <optional>

// The --review options, in one place: --help lists them with the others.
struct ReviewOptions {
    // Takes a file name as its value; isSet tests only this option.
    QCommandLineOption review{
        QStringLiteral("review"),
        QStringLiteral("Open <file>, a recording or the chart's points file, in the review "
                       "window; with --stats or --export, without a window."),
        QStringLiteral("file")};
    QCommandLineOption stats{
        QStringLiteral("stats"),
        QStringLiteral("With --review: print each column's count, first and last time, minimum, "
                       "maximum, mean and standard deviation, and the lines skipped, and end.")};
    // Here --from and --to are kept as text; only their combination with other options is checked.
    QCommandLineOption from{
        QStringLiteral("from"),
        QStringLiteral("With --stats or --export: from <time>: seconds from the start, a clock "
                       "time (9:05:07) or a date and time (7-3-2024 9:05:07)."),
        QStringLiteral("time")};
    QCommandLineOption to{QStringLiteral("to"),
                          QStringLiteral("With --stats or --export: up to <time>, as --from."),
                          QStringLiteral("time")};
    QCommandLineOption exportTo{
        QStringLiteral("export"),
        QStringLiteral("With --review: write the whole file (or --from to --to) to <out> and end: "
                       "the chart as .png, .svg or .pdf, the records as .csv in the source's "
                       "form. Needs no display."),
        QStringLiteral("out")};
    // Has a default value, so value(size) returns "1200x700" even when the option is not given.
    QCommandLineOption size{
        QStringLiteral("size"),
        QStringLiteral("With --export: the picture's size in pixels, <WxH> (default 1200x700)."),
        QStringLiteral("WxH"), QStringLiteral("1200x700")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({review, stats, from, to, exportTo, size});
    }
    bool isSet(const QCommandLineParser &parser) const { return parser.isSet(review); }
    // Why the options given do not go together; nothing when they do.
    std::optional<QString> misuse(const QCommandLineParser &parser) const
    {
        // Each check returns the first conflict found, in this order.
        const bool any = parser.isSet(stats) || parser.isSet(from) || parser.isSet(to) ||
                         parser.isSet(exportTo) || parser.isSet(size);
        if (any && !parser.isSet(review))
            return QStringLiteral(
                "--stats, --export, --from, --to and --size go with --review FILE");
        if (parser.isSet(stats) && parser.isSet(exportTo))
            return QStringLiteral("--stats and --export do not go together");
        // A time span without --stats or --export would have no use.
        if ((parser.isSet(from) || parser.isSet(to)) && !parser.isSet(stats) &&
            !parser.isSet(exportTo))
            return QStringLiteral("--from and --to go with --stats or --export");
        // The check runs only when --size is given; the default always passes.
        if (parser.isSet(size) && !pictureSize(parser))
            return QStringLiteral("--size takes WxH, from 100x100 to 10000x10000");
        return std::nullopt;
    }
    // Splits on lower-case 'x' only, so "1200X700" and "1200x700x3" fail. A missing part reads as
    // empty and fails toInt. "80x600" fails the 100-pixel minimum.
    std::optional<QSize> pictureSize(const QCommandLineParser &parser) const
    {
        const QStringList parts = parser.value(size).split(u'x');
        bool w = false, h = false;
        const QSize s(parts.value(0).toInt(&w), parts.value(1).toInt(&h));
        if (parts.size() != 2 || !w || !h || s.width() < 100 || s.height() < 100 ||
            s.width() > 10000 || s.height() > 10000)
            return std::nullopt;
        return s;
    }
};
