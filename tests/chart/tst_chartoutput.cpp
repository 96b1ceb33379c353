// Chart output rules: the print rectangle, the picture name, the axis labels,
// printing into a PDF file, the picture files and the points file.
#include "chartoutput.h"
#include "chartplot.h"
#include "pointsfile.h"
#include "samplestore.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

// Registers the format enum with Qt's meta-type system, which QTest::addColumn and QFETCH need for
// every column of that type in the data functions below.
Q_DECLARE_METATYPE(ChartOutput::PictureFormat)

class TestChartOutput : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the default locale to US English, so output built with a default QLocale, such as the
    // points file written with QLocale() in the full-disk test, uses a full stop as the decimal
    // sign whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void printRect_data();
    void printRect();
    void pictureTarget_data();
    void pictureTarget();
    void axisLabel_data();
    void axisLabel();
    void drawnStretchedOntoTheRectangle();
    void printsIntoAPdf();
    void noPrinterIsAnError();
    void unwritableOutputIsAnError();
    void picturesWrittenAndReadBack_data();
    void picturesWrittenAndReadBack();
    void unwritablePictureIsAnError();
    void pointLines_data();
    void pointLines();
    void pointsWrittenAndReadBack();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

// Each expected rectangle has its edges at 10% and 90% of the width and at 15% and 85% of the
// height, each truncated, and its size is the difference. For 767 x 1097: left 76 (from 76.7) and
// right 690 (from 690.3), so the width is 614; top 164 (from 164.55) and bottom 932 (from 932.45),
// so the height is 768.
void TestChartOutput::printRect_data()
{
    QTest::addColumn<QSize>("printable");
    QTest::addColumn<QRect>("rect");

    QTest::newRow("A4 portrait at 96 dpi") << QSize(767, 1097) << QRect(76, 164, 614, 768);
    QTest::newRow("A4 landscape at 96 dpi") << QSize(1097, 767) << QRect(109, 115, 878, 536);
    // Nothing is truncated here: 100 + 800 = 900 and 300 + 1400 = 1700, which are 90% of 1000 and
    // 85% of 2000.
    QTest::newRow("round numbers") << QSize(1000, 2000) << QRect(100, 300, 800, 1400);
    // The bottom edge 5791.9 truncates to 5791, so the height is 5791 - 1022 = 4769. Rounding 70%
    // of 6814 would give 4770, so the size must come from the truncated edges and not from a
    // percentage of its own.
    QTest::newRow("A4 at 600 dpi") << QSize(4760, 6814) << QRect(476, 1022, 3808, 4769);
}

void TestChartOutput::printRect()
{
    QFETCH(QSize, printable);
    QFETCH(QRect, rect);
    QCOMPARE(ChartOutput::printRect(printable), rect);
}

// The rows set the naming rules. A final extension of bmp, png, svg, pdf or csv, in any letter
// case, picks the format, and the name is kept as typed. Any other extension gets ".bmp" appended.
// Only a name without an extension takes its format from the filter chosen in the dialog, and it
// falls back to a bitmap when the filter names none of the five.
void TestChartOutput::pictureTarget_data()
{
    using F = ChartOutput::PictureFormat;
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<F>("format");
    QTest::addColumn<QString>("filter"); // chosen in the dialog; none in the first rows

    QTest::newRow("no extension") << "/tmp/wykres"
                                  << "/tmp/wykres.bmp" << F::Bmp << QString();
    QTest::newRow(".bmp") << "/tmp/wykres.bmp"
                          << "/tmp/wykres.bmp" << F::Bmp << QString();
    QTest::newRow(".BMP kept") << "/tmp/wykres.BMP"
                               << "/tmp/wykres.BMP" << F::Bmp << QString();
    QTest::newRow(".Bmp kept") << "wykres.Bmp"
                               << "wykres.Bmp" << F::Bmp << QString();
    QTest::newRow(".png") << "/tmp/wykres.png"
                          << "/tmp/wykres.png" << F::Png << QString();
    QTest::newRow(".PNG") << "/tmp/wykres.PNG"
                          << "/tmp/wykres.PNG" << F::Png << QString();
    QTest::newRow(".svg") << "/tmp/wykres.svg"
                          << "/tmp/wykres.svg" << F::Svg << QString();
    QTest::newRow(".sVg") << "/tmp/wykres.sVg"
                          << "/tmp/wykres.sVg" << F::Svg << QString();
    QTest::newRow(".pdf") << "/tmp/wykres.pdf"
                          << "/tmp/wykres.pdf" << F::Pdf << QString();
    QTest::newRow(".Pdf") << "/tmp/wykres.Pdf"
                          << "/tmp/wykres.Pdf" << F::Pdf << QString();
    QTest::newRow(".csv") << "/tmp/punkty.csv"
                          << "/tmp/punkty.csv" << F::Csv << QString();
    QTest::newRow(".CSV") << "/tmp/punkty.CSV"
                          << "/tmp/punkty.CSV" << F::Csv << QString();
    // ".jpg" is not one of the five, so the whole name is kept and ".bmp" is added after it rather
    // than replacing it.
    QTest::newRow("other extension") << "/tmp/wykres.jpg"
                                     << "/tmp/wykres.jpg.bmp" << F::Bmp << QString();
    // Without a full stop, "png" is just part of the name and not an extension.
    QTest::newRow("png without full stop") << "/tmp/wykrespng"
                                           << "/tmp/wykrespng.bmp" << F::Bmp << QString();
    // Only the last path component is examined, so the full stop in the folder name does not make
    // an extension.
    QTest::newRow("full stop in a folder") << "/tmp/a.png/wykres"
                                           << "/tmp/a.png/wykres.bmp" << F::Bmp << QString();
    QTest::newRow("two extensions") << "/tmp/wykres.csv.txt"
                                    << "/tmp/wykres.csv.txt.bmp" << F::Bmp << QString();
    // Only the suffix after the last full stop decides, here ".pdf"; the earlier ".bmp" is treated
    // as part of the name.
    QTest::newRow("last extension counts") << "/tmp/wykres.bmp.pdf"
                                           << "/tmp/wykres.bmp.pdf" << F::Pdf << QString();
    // A name that is only ".svg" still counts as an SVG, whereas ".chart1" further down counts as
    // a name without an extension.
    QTest::newRow("only an extension") << "/tmp/.svg"
                                       << "/tmp/.svg" << F::Svg << QString();

    // From here on the filter column is filled in. Note that the bitmap filter reads "*bmp"
    // without a full stop, exactly as the chart page's save dialog lists it.
    const QString png = "PNG (*.png)";
    QTest::newRow("no extension, PNG") << "/tmp/chart1"
                                       << "/tmp/chart1.png" << F::Png << png;
    QTest::newRow("no extension, bitmap") << "/tmp/chart1"
                                          << "/tmp/chart1.bmp" << F::Bmp << "Bitmap (*bmp)";
    QTest::newRow("no extension, SVG") << "/tmp/chart1"
                                       << "/tmp/chart1.svg" << F::Svg << "SVG (*.svg)";
    QTest::newRow("no extension, PDF") << "/tmp/chart1"
                                       << "/tmp/chart1.pdf" << F::Pdf << "PDF (*.pdf)";
    QTest::newRow("no extension, points") << "/tmp/chart1"
                                          << "/tmp/chart1.csv" << F::Csv << "Points (CSV) (*.csv)";
    // A filter for a type the chart can't write is ignored, which leaves the bitmap default.
    QTest::newRow("no extension, unknown filter") << "/tmp/chart1"
                                                  << "/tmp/chart1.bmp" << F::Bmp << "JPEG (*.jpg)";
    QTest::newRow("hidden name, PNG") << "/tmp/.chart1"
                                      << "/tmp/.chart1.png" << F::Png << png;
    QTest::newRow("full stop in a folder, PNG") << "/tmp/a.d/chart1"
                                                << "/tmp/a.d/chart1.png" << F::Png << png;
    // An extension typed by the user overrides the filter chosen in the dialog.
    QTest::newRow("known extension wins") << "/tmp/chart1.svg"
                                          << "/tmp/chart1.svg" << F::Svg << png;
    // An unknown extension still counts as an extension, so the PNG filter is not consulted and
    // ".bmp" is appended.
    QTest::newRow("other extension stays a bitmap") << "/tmp/chart1.jpg"
                                                    << "/tmp/chart1.jpg.bmp" << F::Bmp << png;
}

void TestChartOutput::pictureTarget()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(ChartOutput::PictureFormat, format);
    QFETCH(QString, filter);
    const ChartOutput::PictureTarget target = ChartOutput::pictureTarget(chosen, filter);
    QCOMPARE(target.fileName, written);
    QCOMPARE(target.format, format);
}

// The rows set the axis label format: at most five decimals, rounded; trailing zeros dropped,
// along with the decimal sign when nothing follows it; no thousands separator; and the decimal
// sign of the locale passed in.
void TestChartOutput::axisLabel_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    QTest::newRow("zero") << en << 0.0 << "0";
    QTest::newRow("whole") << en << 10.0 << "10";
    QTest::newRow("no trailing zeros") << en << 2.5 << "2.5";
    QTest::newRow("five decimals") << en << 0.0125 << "0.0125";
    QTest::newRow("rounded to five") << en << 1.0000049 << "1";
    QTest::newRow("rounded up") << en << 0.123456 << "0.12346";
    // This is 0.1 + 0.2 in doubles; rounding to five places hides the binary error in the last
    // digit.
    QTest::newRow("sum of tenths") << en << 0.30000000000000004 << "0.3";
    QTest::newRow("negative") << en << -1.5 << "-1.5";
    // -0.000001 rounds to minus zero at five places, and it must show as "0", not "-0".
    QTest::newRow("tiny negative") << en << -0.000001 << "0";
    QTest::newRow("no thousands separator") << en << 3600.0 << "3600";
    // The Polish locale switches the decimal sign to a comma, and 3599 still gets no group
    // separator.
    QTest::newRow("Polish comma") << pl << 3599.9875 << "3599,9875";
}

void TestChartOutput::axisLabel()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ChartPlot::axisLabel(value, locale), text);
}

// Drawn onto an image: the chart fills exactly the rectangle, stretched
// unevenly, and nothing lands outside it.
void TestChartOutput::drawnStretchedOntoTheRectangle()
{
    // The plot is 652 x 348, far wider than tall, while the target on this image is taller than
    // wide.
    ChartPlot plot;
    plot.resize(652, 348);
    QImage image(1000, 1500, QImage::Format_RGB32);
    image.fill(Qt::white);
    // For 1000 x 1500 the rectangle is at 100, 225 with size 800 x 1050. The 652 x 348 chart must
    // therefore be stretched about 3.0 times vertically but only about 1.2 times horizontally.
    const QRect target = ChartOutput::printRect(image.size());
    QCPPainter painter(&image);
    ChartOutput::drawChart(plot, painter, target);
    // The painter is ended before the pixels are read, so all of its drawing is in the image.
    painter.end();

    // This builds the bounding box of every non-white pixel by uniting one-pixel rectangles.
    // Uniting with an empty QRect yields the other rectangle, so the first hit starts the box.
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                drawn |= QRect(x, y, 1, 1);
        }
    }
    // Equality checks both ways: the chart reaches every edge of the rectangle, and nothing is
    // drawn outside it.
    QCOMPARE(drawn, target);
}

void TestChartOutput::printsIntoAPdf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.pdf");
    ChartPlot plot;
    plot.resize(652, 348);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);

    // printChart returns the rectangle it drew into, in the printer's pixels.
    const QRect used = ChartOutput::printChart(plot, printer);

    // The expected rectangle is recomputed from the printer's own paint rectangle in pixels at its
    // resolution, so the check holds for whatever page size and dpi the printer ends up with.
    QCOMPARE(used, ChartOutput::printRect(
                       printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    // printChart gives the print job this document name.
    QCOMPARE(printer.docName(), QString("Chart1"));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // The file must really be a PDF holding at least one page object, not just a file that was
    // created.
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.contains("/Type /Page"));
}

void TestChartOutput::noPrinterIsAnError()
{
    ChartPlot plot;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat); // what Qt falls back to without a printer
    printer.setOutputFileName(QString());
    // With PDF output and no file name there is nowhere to print. printChart reports this by
    // throwing std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ChartOutput::printChart(plot, printer));

    // The printer is still usable afterwards.
    QTemporaryDir dir;
    // The same printer, once given a file, must print normally afterwards. The failed call
    // therefore has to leave the printer able to start a new job.
    printer.setOutputFileName(dir.filePath("later.pdf"));
    ChartOutput::printChart(plot, printer);
    QVERIFY(QFile::exists(dir.filePath("later.pdf")));
}

void TestChartOutput::unwritableOutputIsAnError()
{
    QTemporaryDir dir;
    ChartPlot plot;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The "missing" folder is never created, so the PDF file can't be opened.
    printer.setOutputFileName(dir.filePath("missing/chart.pdf"));
    // QPainter::begin logs this warning when the output can't be opened. Declaring it keeps it
    // from counting as unexpected output, and the test also fails if the warning is not printed.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ChartOutput::printChart(plot, printer));
}

void TestChartOutput::picturesWrittenAndReadBack_data()
{
    using F = ChartOutput::PictureFormat;
    QTest::addColumn<F>("format");
    QTest::addColumn<QString>("name");
    // "contains" is the size 652 x 348 as written in SVG's viewBox and in PDF's MediaBox. It is
    // empty for BMP and PNG, whose size is checked by decoding instead; an empty array is
    // contained in any data.
    QTest::addColumn<QByteArray>("start");    // of the file
    QTest::addColumn<QByteArray>("contains"); // the size, in the format's words

    QTest::newRow("BMP") << F::Bmp << "w.bmp" << QByteArray("BM") << QByteArray();
    QTest::newRow("PNG") << F::Png << "w.png" << QByteArray("\x89PNG") << QByteArray();
    QTest::newRow("SVG") << F::Svg << "w.svg" << QByteArray("<?xml")
                         << QByteArray("viewBox=\"0 0 652 348\"");
    QTest::newRow("PDF") << F::Pdf << "w.pdf" << QByteArray("%PDF")
                         << QByteArray("/MediaBox [0 0 652");
}

// The chart at its on-screen size with the legend, in each format; a file
// of that name is replaced.
void TestChartOutput::picturesWrittenAndReadBack()
{
    QFETCH(ChartOutput::PictureFormat, format);
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, contains);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // A file already holding other bytes shows that savePicture replaces it rather than failing or
    // leaving the old contents.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    ChartPlot plot;
    plot.resize(652, 348);
    plot.setLineTitles({"Czujnik 1", "Czujnik 2", "Czujnik 3", "Czujnik 4", "Suma"});
    // 100 samples with x from 0 to 9.9 and a rising first line give the picture lines to draw, and
    // the titles give the legend its text.
    for (int i = 0; i < 100; ++i)
        plot.appendSample(i * 0.1, {double(i), 1, 2, 3, 4});
    plot.setTimeRange({0, 10});
    plot.setValueRange({-1, 101});

    // std::nullopt means success; on failure savePicture returns the reason as text instead.
    QCOMPARE(ChartOutput::savePicture(plot, path, format), std::nullopt);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(start));
    // On failure the first 600 bytes are printed, to show what was actually written.
    QVERIFY2(bytes.contains(contains), bytes.left(600).constData());
    if (format == ChartOutput::PictureFormat::Bmp || format == ChartOutput::PictureFormat::Png) {
        QImage image;
        QVERIFY(image.loadFromData(bytes));
        QCOMPARE(image.size(), QSize(652, 348));
    }
    if (format == ChartOutput::PictureFormat::Svg)
        QVERIFY(bytes.contains("Czujnik 1")); // the legend, as text
}

void TestChartOutput::unwritablePictureIsAnError()
{
    QTemporaryDir dir;
    ChartPlot plot;
    plot.resize(652, 348);
    // For each format the target folder is missing, so opening the file fails and the system's
    // reason text must come back.
    for (auto format : {ChartOutput::PictureFormat::Png, ChartOutput::PictureFormat::Svg,
                        ChartOutput::PictureFormat::Pdf}) {
        const std::optional<QString> reason =
            ChartOutput::savePicture(plot, dir.filePath("missing/w"), format);
        QVERIFY(reason);
        QVERIFY2(reason->contains("No such file or directory"), qPrintable(*reason));
    }
    // The temporary folder stays empty, so a failed save leaves no partial file behind.
    QVERIFY(QDir(dir.path()).isEmpty());
}

// Each line is x followed by the five values, joined by semicolons. x is written without a fixed
// number of places; the values get exactly the given number of decimals. Both use the locale's
// decimal sign and no group separators.
void TestChartOutput::pointLines_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("x");
    QTest::addColumn<float>("first");
    QTest::addColumn<QString>("line");

    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1234.56f at one place rounds to 1234.6, while x keeps all four of its decimals even though
    // the values get only one.
    QTest::newRow("English, one place")
        << en << 1 << 0.0125 << 1234.56f << "0.0125;1234.6;-2.0;0.3;1000.0;0.0";
    // The Polish locale gives commas, and 1000 stays "1000,00" with no group separator.
    QTest::newRow("Polish comma, no group separator")
        << pl << 2 << 3599.9875 << 1234.56f << "3599,9875;1234,56;-2,00;0,30;1000,00;0,00";
    // With zero places no decimal sign is written at all: 7.4 becomes 7 and 0.3 becomes 0.
    QTest::newRow("no places") << pl << 0 << 10.0 << 7.4f << "10;7;-2;0;1000;0";
    QTest::newRow("four places") << en << 4 << 0.1 << 0.5f
                                 << "0.1;0.5000;-2.0000;0.3000;1000.0000;0.0000";
    // NaN becomes an empty field between two semicolons, so the line still has six fields.
    QTest::newRow("a value that can't be drawn")
        << en << 1 << 1.0 << nan << "1;;-2.0;0.3;1000.0;0.0";
}

void TestChartOutput::pointLines()
{
    QFETCH(QLocale, locale);
    QFETCH(int, decimals);
    QFETCH(double, x);
    QFETCH(float, first);
    QFETCH(QString, line);
    // The last four values are the same in every row, so each row also checks a negative, a
    // fraction, a value that would show a group separator, and a zero.
    QCOMPARE(PointsFile::line(x, {first, -2.0f, 0.3f, 1000.0f, 0.0f}, decimals, locale), line);
}

// Every kept sample, across blocks, after the header; CR LF line ends.
void TestChartOutput::pointsWrittenAndReadBack()
{
    SampleStore store;
    // Five more samples than one block holds, so writing must continue across a block boundary.
    // Each sample's x is half its index.
    const qsizetype count = SampleStore::BlockSize + 5;
    for (qsizetype i = 0; i < count; ++i)
        store.append(double(i) * 0.5, {double(i), -1.25, 2, 3, 4});
    const QStringList english{"Sensor 1", "Sensor 2", "Sensor 3", "Sensor 4", "Sum"};
    QTemporaryDir dir;
    const QString path = dir.filePath("points.csv");

    // The Polish locale supplies the decimal comma, while the names are passed in separately, so
    // the header here is English.
    QCOMPARE(PointsFile::write(path, store, english, 2, QLocale(QLocale::Polish)), std::nullopt);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // count sample lines plus the header make count + 1 lines; splitting on '\n' leaves one more,
    // empty piece after the final CR LF.
    QCOMPARE(lines.size(), int(count) + 2); // and the empty piece after the last line end
    QCOMPARE(lines.first(), QByteArray("Time [s];Sensor 1;Sensor 2;Sensor 3;Sensor 4;Sum\r"));
    // x is written as "0" and "0,5", without trailing zeros, while the values always have the two
    // places asked for.
    QCOMPARE(lines[1], QByteArray("0;0,00;-1,25;2,00;3,00;4,00\r"));
    QCOMPARE(lines[2], QByteArray("0,5;1,00;-1,25;2,00;3,00;4,00\r"));
    // The last sample has index count - 1, so its x is (count - 1) * 0.5. The expected 4098 and
    // 8196,00 hold for a count of 8197.
    QCOMPARE(lines[int(count)], QByteArray("4098;8196,00;-1,25;2,00;3,00;4,00\r"));
    QVERIFY(lines.last().isEmpty());

    // The first column's title "Time [s]" stays the same whatever names are passed in.
    QCOMPARE(PointsFile::header({"Czujnik 1", "Czujnik 2", "Czujnik 3", "Czujnik 4", "Suma"}),
             QString("Time [s];Czujnik 1;Czujnik 2;Czujnik 3;Czujnik 4;Suma"));
    // A missing folder yields a reason, which makes the returned optional true.
    QVERIFY(PointsFile::write(dir.filePath("missing/points.csv"), store, english, 2, QLocale()));
}

void TestChartOutput::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<ChartOutput::PictureFormat>("format");
    QTest::newRow("bmp") << ChartOutput::PictureFormat::Bmp;
    QTest::newRow("png") << ChartOutput::PictureFormat::Png;
    QTest::newRow("svg") << ChartOutput::PictureFormat::Svg;
    QTest::newRow("pdf") << ChartOutput::PictureFormat::Pdf;
    QTest::newRow("points") << ChartOutput::PictureFormat::Csv;
}

// A picture or the points on a full disk: the file of that name keeps what
// it held, and the reason is the system's.
void TestChartOutput::fullDiskKeepsTheOldFile()
{
    QFETCH(ChartOutput::PictureFormat, format);
    // A small 256 KiB file system, so it can be filled quickly. Where it can't be set up on this
    // machine, the test is skipped and the stated reason is reported.
    SmallDisk disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    const QString path = disk.filePath("chart");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // fill() must have taken some space, so the disk has no room before the save starts.
    QVERIFY(disk.fill() > 0);
    ChartPlot plot;
    plot.resize(652, 348);
    SampleStore store;
    // 5000 samples give every format far more to write than a full disk can take.
    for (int i = 0; i < 5000; ++i) {
        plot.appendSample(i * 0.1, {double(i), 1, 2, 3, 4});
        store.append(i * 0.1, {double(i), 1, 2, 3, 4});
    }
    // The points file goes through PointsFile::write and every picture format through savePicture,
    // so both paths are held to the same rule.
    const std::optional<QString> reason =
        format == ChartOutput::PictureFormat::Csv
            ? PointsFile::write(path, store, {"1", "2", "3", "4", "S"}, 2, QLocale())
            : ChartOutput::savePicture(plot, path, format);
    // The reason must be exactly the system's text for a full disk, with nothing added.
    QCOMPARE(reason, std::optional<QString>(QStringLiteral("No space left on device")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The file of that name still holds its old bytes, so a failed save must neither truncate nor
    // partly overwrite it.
    QCOMPARE(old.readAll(), QByteArray("old contents"));
}

QTEST_MAIN(TestChartOutput)
#include "tst_chartoutput.moc"
