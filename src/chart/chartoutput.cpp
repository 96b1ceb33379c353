/*
 * Puts the on-screen plot onto a printer or into a picture file. Printing works out a target
 * rectangle from the printable area and draws the plot stretched into it with a vectorized
 * painter. Saving takes its format from the chosen name or filter, renders into an in-memory
 * buffer through an image writer or a vector device, and only then replaces the file whole.
 * Printing reports failure by throwing std::runtime_error; saving returns a reason string instead.
 */
#include "chartoutput.h"

#include "wholefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include <stdexcept>

namespace ChartOutput
{

QRect printRect(const QSize &printable)
{
    const int w = printable.width();
    const int h = printable.height();
    // Integer percentages truncate: a printable area of 1000 × 800 gives left 100, right 900, top
    // 120 and bottom 680, so the rectangle is (100, 120, 800 × 560).
    const int left = w * 10 / 100, right = w * 90 / 100;
    const int top = h * 15 / 100, bottom = h * 85 / 100;
    return QRect(left, top, right - left, bottom - top);
}

void drawChart(QCustomPlot &plot, QCPPainter &painter, const QRect &target)
{
    painter.save();
    // The window is the plot's own pixel size and the viewport is the target, so the plot is
    // scaled onto the target on each axis separately; save/restore gives the caller back its
    // painter transform.
    painter.setWindow(0, 0, plot.width(), plot.height());
    painter.setViewport(target);
    plot.toPainter(&painter, plot.width(), plot.height());
    painter.restore();
}

QRect printChart(QCustomPlot &plot, QPrinter &printer)
{
    // Without a printer Qt falls back to PDF output with no file, and a
    // painter begun on that leaves the printer stuck in an active state.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        throw std::runtime_error("There is no printer to print on.");

    printer.setDocName(JobTitle);
    // The printable area is taken in device pixels at the printer's resolution, the unit printRect
    // works in.
    const QRect target =
        printRect(printer.pageLayout().paintRectPixels(printer.resolution()).size());

    QCPPainter painter;
    if (!painter.begin(&printer)) {
        const QString where =
            printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
        throw std::runtime_error(
            QStringLiteral("Printing on %1 could not start.").arg(where).toStdString());
    }
    painter.setMode(QCPPainter::pmVectorized);
    drawChart(plot, painter, target);
    // A painter that fails to end and a printer left in its error state both count as failure;
    // abort drops the job already started.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        printer.abort();
        throw std::runtime_error("Printing the chart failed.");
    }
    return target;
}

PictureTarget pictureTarget(const QString &chosen, const QString &chosenFilter)
{
    // In PictureFilter's order.
    static const std::pair<QString, PictureFormat> Extensions[] = {
        {QStringLiteral(".bmp"), PictureFormat::Bmp},
        {QStringLiteral(".png"), PictureFormat::Png},
        {QStringLiteral(".svg"), PictureFormat::Svg},
        {QStringLiteral(".pdf"), PictureFormat::Pdf},
        {QStringLiteral(".csv"), PictureFormat::Csv}};
    // Only the file-name part is matched, so a full stop in a directory name is ignored.
    const QString name = QFileInfo(chosen).fileName();
    for (const auto &[extension, format] : Extensions) {
        if (name.endsWith(extension, Qt::CaseInsensitive))
            return {chosen, format};
    }
    // A name with no full stop, or only a leading one such as ".chart", counts as having no
    // extension. "chart" with the SVG filter becomes "chart.svg"; "chart.v1" is not
    // extension-less, so it becomes "chart.v1.bmp".
    const bool noExtension = name.lastIndexOf(QLatin1Char('.')) <= 0;
    // This is the filter's position among PictureFilter's ";;"-separated entries, or -1 when it
    // matches none; this needs Extensions to keep the same order.
    const qsizetype filter = PictureFilter.split(QStringLiteral(";;")).indexOf(chosenFilter);
    const auto &[extension, format] =
        noExtension && filter >= 0 && filter < qsizetype(std::size(Extensions)) ? Extensions[filter]
                                                                                : Extensions[0];
    return {chosen + extension, format};
}

namespace
{

// Draws the chart with vector output's painter settings onto a begun device.
bool drawVectors(QCustomPlot &plot, QPaintDevice *device)
{
    QCPPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    // Painter modes are flags, so the second call adds pmNoCaching and keeps pmVectorized.
    painter.setMode(QCPPainter::pmNoCaching);
    plot.toPainter(&painter, plot.width(), plot.height());
    return painter.end();
}

bool writeRaster(QCustomPlot &plot, QIODevice *out, const char *format, QString *reason)
{
    // The plot is rendered at its device pixel ratio, then converted to RGB32, which has no alpha
    // channel.
    const QImage image = plot.toPixmap(plot.width(), plot.height(), plot.devicePixelRatioF())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QImageWriter writer(out, format);
    if (writer.write(image))
        return true;
    *reason = writer.errorString();
    return false;
}

bool writeSvg(QCustomPlot &plot, QIODevice *out)
{
    QSvgGenerator svg;
    svg.setOutputDevice(out);
    svg.setSize(plot.size());
    // A view box equal to the size makes one SVG unit one plot pixel.
    svg.setViewBox(QRect(QPoint(0, 0), plot.size()));
    svg.setTitle(JobTitle);
    return drawVectors(plot, &svg);
}

// One page of the chart's size, a pixel to a point.
bool writePdf(QCustomPlot &plot, QIODevice *out)
{
    QPdfWriter pdf(out);
    // At 72 dpi, with the page measured in points and no margins, each plot pixel becomes one
    // point.
    pdf.setResolution(72);
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(plot.size()), QPageSize::Point),
                                  QPageLayout::Portrait, QMarginsF()));
    pdf.setTitle(JobTitle);
    return drawVectors(plot, &pdf);
}

} // namespace

std::optional<QString> savePicture(QCustomPlot &plot, const QString &fileName, PictureFormat format)
{
    // Drawn into memory first, then written whole: the drawing devices
    // neither check every write nor say the system's reason.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QString reason;
    bool written = false;
    switch (format) {
    case PictureFormat::Bmp:
        written = writeRaster(plot, &drawn, "bmp", &reason);
        break;
    case PictureFormat::Png:
        written = writeRaster(plot, &drawn, "png", &reason);
        break;
    case PictureFormat::Svg:
        written = writeSvg(plot, &drawn);
        break;
    case PictureFormat::Pdf:
        written = writePdf(plot, &drawn);
        break;
    case PictureFormat::Csv:
        // CSV is not drawn here: written stays false, so the generic reason is returned.
        break;
    }
    drawn.close();
    if (!written) {
        if (reason.isEmpty())
            reason = QStringLiteral("The picture could not be drawn.");
        return reason;
    }
    // A writable file in a directory that isn't is written in place.
    if (!WholeFile::replace(fileName, drawn.data(), &reason, nullptr, true))
        return reason;
    return std::nullopt;
}

} // namespace ChartOutput
