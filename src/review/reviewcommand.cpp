/*
 * Runs the review command: either it writes a recording file's view without a window, or it opens
 * a ReviewWindow and runs the event loop. The export reads the whole file into a SampleStore and
 * turns the optional from and to texts into seconds with ReviewTime. It then writes either a CSV
 * of the records in that span or a picture of the chart over it.
 */
#include "reviewcommand.h"

#include "chartoutput.h"
#include "reviewexport.h"
#include "reviewplot.h"
#include "reviewtime.h"
#include "reviewwindow.h"
#include "samplestore.h"
#include "storesink.h"

#include <QApplication>

namespace ReviewCommand
{

namespace
{

} // namespace

int exportView(const QString &path, const QString &out, const QString &fromText,
               const QString &toText, const QSize &size, std::FILE *err)
{
    ReviewReader reader(path);
    SampleStore store;
    StoreSink sink(store);
    // Only a failed read stops the export; any other outcome goes on with whatever the store
    // received.
    if (reader.readMore(sink) == ReviewReader::Outcome::Failed) {
        std::fprintf(err, "klv57-pc: %s\n", qUtf8Printable(reader.errorString()));
        return 1;
    }
    const ReviewInfo &info = reader.info();
    // An empty store gives a span of 0 to 0.
    const double first = store.size() > 0 ? store.x(0) : 0;
    const double last = store.size() > 0 ? store.x(store.size() - 1) : 0;
    double from = first, to = last;
    // Each pair holds a text and the variable it sets; an empty text keeps the file's first or
    // last x.
    for (auto [text, value] : {std::pair{fromText, &from}, std::pair{toText, &to}}) {
        if (text.isEmpty())
            continue;
        const std::optional<double> x = ReviewTime::parse(text, info);
        if (!x) {
            std::fprintf(err,
                         "klv57-pc: %s is not a time of this file: seconds from the start, a "
                         "clock time (9:05:07) or a date and time (7-3-2024 9:05:07)\n",
                         qUtf8Printable(text));
            return 2;
        }
        *value = *x;
    }
    const ChartOutput::PictureTarget target = ChartOutput::pictureTarget(out);
    std::optional<QString> failure;
    if (target.format == ChartOutput::PictureFormat::Csv) {
        // The CSV branch reads the source again by its path and leaves the store unused.
        failure = ReviewExport::writeCsv(path, from, to, target.fileName);
    } else {
        ReviewPlot plot;
        plot.resize(size);
        plot.replaceSamples(std::move(store));
        for (int k = 0; k < ChartLineCount; ++k)
            plot.setLineVisible(k, info.linesPresent[std::size_t(k)]);
        plot.setTimeAxis(info, true);
        plot.showWhole();
        // An empty or reversed span is widened to one second so the axis has width: from 5 and to
        // 5 gives 5 to 6.
        if (to <= from)
            to = from + 1;
        plot.setTimeRange({from, to});
        // The values are fitted to the lines over the span; with nothing there, -1 to 1.
        plot.setValueRange(plot.valueExtent(from, to).value_or(AxisRange{-1, 1}));
        failure = ChartOutput::savePicture(plot, target.fileName, target.format);
    }
    if (failure) {
        std::fprintf(err, "klv57-pc: cannot write %s: %s\n", qUtf8Printable(target.fileName),
                     qUtf8Printable(*failure));
        return 1;
    }
    return 0;
}

int run(const QCommandLineParser &parser, const ReviewOptions &options,
        const std::function<void(ReviewWindow *)> &prepare)
{
    const QString path = parser.value(options.review);
    if (parser.isSet(options.exportTo))
        return exportView(path, parser.value(options.exportTo), parser.value(options.from),
                          parser.value(options.to),
                          options.pictureSize(parser).value_or(QSize(1200, 700)), stderr);
    QApplication::setQuitOnLastWindowClosed(true);
    auto *window = new ReviewWindow(path);
    if (prepare)
        prepare(window);
    window->show();
    // Returns once the last window is closed, because quitOnLastWindowClosed is set above.
    return QApplication::exec();
}

} // namespace ReviewCommand
