#include "chartline.h"
#include "dayrecording.h"
#include "legendcheckitem.h"
#include "messagetable.h"
#include "reviewplot.h"
#include "reviewwindow.h"
#include "samplestore.h"

#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Opens a window on the file and waits for its first read.
std::unique_ptr<ReviewWindow> opened(const QString &path)
{
    auto window = std::make_unique<ReviewWindow>(path);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1000, 700);
    window->show();
    QSignalSpy done(window.get(), &ReviewWindow::readingFinished);
    if (!done.wait(60000))
        return nullptr;
    return window;
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Ten records a second apart: Canal 1 counts 0..9, the sum 10 times that.
const QByteArray TenRecords = "Date;Time;No.;Sum;Canal 1;\r\n"
                              "7-3-2024;9:0:0:0;0;0,0;0,0;\r\n"
                              "7-3-2024;9:0:1:0;1;10,0;1,0;\r\n"
                              "7-3-2024;9:0:2:0;2;20,0;2,0;\r\n"
                              "7-3-2024;9:0:3:0;3;30,0;3,0;\r\n"
                              "7-3-2024;9:0:4:0;4;40,0;4,0;\r\n"
                              "7-3-2024;9:0:5:0;5;50,0;5,0;\r\n"
                              "7-3-2024;9:0:6:0;6;60,0;6,0;\r\n"
                              "7-3-2024;9:0:7:0;7;70,0;7,0;\r\n"
                              "7-3-2024;9:0:8:0;8;80,0;8,0;\r\n"
                              "7-3-2024;9:0:9:0;9;90,0;9,0;\r\n";

} // namespace

class TestReviewWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneRecordSpikeShowsInItsPixelColumn();
    void cursorsGiveTheSpanStatistics();
    void exportsTheSpanInTheSourceForm();
    void printsToPdf();
    void reloadTakesWhatWasAdded();
    void reloadOfAFileThatHadOnlyItsHeader();
    void commandLineStatsAndPicture();
    void cancelThenReloadReadsEachRecordOnce();
    void closingMidReadIsClean();

private:
    QTemporaryDir m_dir;
    QString m_hour; // an hour at 80/s with one spike
};

// An hour at 80/s (288000 records, about 260 a pixel column of the whole
// view) with one record of Canal 4 far above the others. A day behaves the
// same (the bench reads one); an hour keeps the tests short.
constexpr qint64 HourRecords = 3600 * 80, HourSpike = 123457;

void TestReviewWindow::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Polish));
    SetActiveLanguage(2);
    m_hour = m_dir.filePath(QStringLiteral("hour.csv"));
    QVERIFY(writeDayRecording(m_hour, HourRecords, HourSpike));
}

// The whole-file view of the hour shows the spike in the column its time
// falls in.
void TestReviewWindow::oneRecordSpikeShowsInItsPixelColumn()
{
    constexpr qint64 Records = HourRecords, Spike = HourSpike;
    std::unique_ptr<ReviewWindow> window = opened(m_hour);
    QVERIFY(window);
    QCOMPARE(window->info().records, Records);
    ReviewPlot *plot = window->plot();
    for (int k = 0; k < 4; ++k)
        plot->setLineVisible(k, k == 3); // Canal 4 alone
    plot->setLineVisible(4, false);
    plot->showWhole();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QImage picture = plot->toPixmap().toImage();
    const double spikeX = plot->samples().x(Spike);
    const int column = int(std::lround(plot->xAxis->coordToPixel(spikeX)));
    const double spikeValue = double(plot->samples().value(3, Spike));
    QVERIFY(spikeValue > 5000);
    const int top = int(std::lround(plot->yAxis->coordToPixel(spikeValue)));
    const QColor colour = plot->line(3)->pen().color();
    auto lineAt = [&](int x, int y) {
        return picture.pixelColor(x, y).red() > 150 && picture.pixelColor(x, y).green() < 80 &&
               picture.pixelColor(x, y).blue() < 80;
    };
    QVERIFY(colour.red() > 150 && colour.green() < 80);
    bool found = false;
    for (int x = column - 1; x <= column + 1; ++x)
        for (int y = top - 2; y <= top + 2; ++y)
            found = found || lineAt(x, y);
    QVERIFY2(found, qPrintable(QStringLiteral("no line pixel at %1, %2").arg(column).arg(top)));
    // Far from the spike, nothing reaches that high.
    for (int y = top - 2; y <= top + 2; ++y)
        QVERIFY(!lineAt(column + 40, y) && !lineAt(column - 40, y));
}

void TestReviewWindow::cursorsGiveTheSpanStatistics()
{
    const QString path = m_dir.filePath(QStringLiteral("ten.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TenRecords);
    file.close();
    std::unique_ptr<ReviewWindow> window = opened(path);
    QVERIFY(window);
    window->plot()->setCursor(0, 2.0);
    window->plot()->setCursor(1, 6.0);
    window->setLevel(QStringLiteral("3,5"));
    const QStringList lines = window->tableText().split(u'\n');
    QVERIFY2(lines.size() >= 4, qPrintable(window->tableText()));
    QVERIFY2(lines[0].contains(QLatin1String("09:00:02.000")) &&
                 lines[0].contains(QLatin1String("09:00:06.000")) &&
                 lines[0].contains(QLatin1String("4.000 s")),
             qPrintable(lines[0]));
    // Sensor 1, then the sum: A, B, B - A, count, min, max, mean,
    // deviation (of 2..6: sqrt 2), peak to peak, time above 3.5 (from 4 to B).
    const QStringList sensor = lines[2].split(u'\t');
    QCOMPARE(sensor.mid(0, 8), (QStringList{"Sensor 1", "2", "6", "4", "5", "2", "6", "4"}));
    QCOMPARE(sensor[8].left(6), QStringLiteral("1,4142"));
    QCOMPARE(sensor[9], QStringLiteral("4"));
    QCOMPARE(sensor[10], QStringLiteral("2"));
    const QStringList sum = lines[3].split(u'\t');
    QCOMPARE(sum.mid(0, 7), (QStringList{"Sum", "20", "60", "40", "5", "20", "60"}));
}

void TestReviewWindow::exportsTheSpanInTheSourceForm()
{
    const QString path = m_dir.filePath(QStringLiteral("blocks.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TenRecords);
    file.write("7-3-2024;9:0:9:500;broken\r\n");
    file.write("Time;Canal 1;\r\n9:0:10:0;11,5;\r\n9:0:11:0;12,5;\r\n");
    file.close();
    std::unique_ptr<ReviewWindow> window = opened(path);
    QVERIFY(window);
    QCOMPARE(window->info().records, 12);
    window->plot()->setCursor(1, 8.0);
    window->plot()->setCursor(0, 10.5);
    const QString out = m_dir.filePath(QStringLiteral("span.csv"));
    QCOMPARE(window->exportCsv(out), std::nullopt);
    QCOMPARE(fileText(out), QByteArray("Date;Time;No.;Sum;Canal 1;\r\n"
                                       "7-3-2024;9:0:8:0;8;80,0;8,0;\r\n"
                                       "7-3-2024;9:0:9:0;9;90,0;9,0;\r\n"
                                       "Time;Canal 1;\r\n9:0:10:0;11,5;\r\n"));
    // A directory that is not there: the reason, and nothing written.
    const std::optional<QString> failure =
        window->exportCsv(m_dir.filePath(QStringLiteral("none/span.csv")));
    QVERIFY(failure && failure->contains(QLatin1String("No such file or directory")));
    QCOMPARE(window->saveChart(m_dir.filePath(QStringLiteral("chart.svg"))), std::nullopt);
    QVERIFY(fileText(m_dir.filePath(QStringLiteral("chart.svg"))).contains("<svg"));
}

void TestReviewWindow::printsToPdf()
{
    const QString path = m_dir.filePath(QStringLiteral("print.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TenRecords);
    file.close();
    std::unique_ptr<ReviewWindow> window = opened(path);
    QVERIFY(window);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath(QStringLiteral("print.pdf"));
    printer.setOutputFileName(pdf);
    window->printTo(printer);
    QVERIFY(fileText(pdf).startsWith("%PDF"));
    QVERIFY(QFileInfo(pdf).size() > 2000);
}

void TestReviewWindow::reloadTakesWhatWasAdded()
{
    const QString path = m_dir.filePath(QStringLiteral("growing.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Time;Sum;\r\n9:0:0:0;1;\r\n9:0:0:100;2;\r\n9:0:0:2");
    file.flush();
    std::unique_ptr<ReviewWindow> window = opened(path);
    QVERIFY(window);
    QCOMPARE(window->info().records, 2);
    QCOMPARE(window->plot()->samples().size(), 2);
    file.write("00;3;\r\n9:0:0:300;4;\r\n");
    file.close();
    QSignalSpy done(window.get(), &ReviewWindow::readingFinished);
    window->reload();
    QVERIFY(done.wait(10000));
    QCOMPARE(window->info().records, 4);
    QCOMPARE(window->plot()->samples().size(), 4);
    QCOMPARE(window->plot()->samples().value(4, 3), 4.0f);
}

// A recording that had no record yet when opened: the reload that brings
// the first ones shows them as a window opened on them would.
void TestReviewWindow::reloadOfAFileThatHadOnlyItsHeader()
{
    const QString path = m_dir.filePath(QStringLiteral("started.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Date;Time;Sum;\r\n");
    file.flush();
    std::unique_ptr<ReviewWindow> window = opened(path);
    QVERIFY(window);
    QCOMPARE(window->info().records, 0);
    file.write("7-3-2024;9:0:0:0;1;\r\n7-3-2024;9:0:0:100;2;\r\n");
    file.close();
    QSignalSpy done(window.get(), &ReviewWindow::readingFinished);
    window->reload();
    QVERIFY(done.wait(10000));
    QCOMPARE(window->info().records, 2);
    std::unique_ptr<ReviewWindow> fresh = opened(path);
    QVERIFY(fresh);
    const ReviewPlot *plot = window->plot();
    QCOMPARE(plot->xAxis->label(), fresh->plot()->xAxis->label());
    QCOMPARE(plot->xAxis->range(), fresh->plot()->xAxis->range());
    for (int k = 0; k < ChartLineCount; ++k)
        QCOMPARE(plot->isLineVisible(k), fresh->plot()->isLineVisible(k));
}

void TestReviewWindow::commandLineStatsAndPicture()
{
    const QString path = m_dir.filePath(QStringLiteral("cli.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TenRecords);
    file.close();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the export finds its own way without a display
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KLV57_BINARY),
                  {QStringLiteral("--review"), path, QStringLiteral("--stats"),
                   QStringLiteral("--from"), QStringLiteral("9:00:05")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    const QString stats = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(stats.contains(QRegularExpression(QStringLiteral("Canal 1 +5 "))), qPrintable(stats));

    const QString png = m_dir.filePath(QStringLiteral("cli.png"));
    program.start(QStringLiteral(KLV57_BINARY),
                  {QStringLiteral("--review"), path, QStringLiteral("--export"), png,
                   QStringLiteral("--size"), QStringLiteral("640x400")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QImage(png).size(), QSize(640, 400));

    program.start(QStringLiteral(KLV57_BINARY),
                  {QStringLiteral("--review"), path, QStringLiteral("--export"), png,
                   QStringLiteral("--size"), QStringLiteral("big")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 2);
}

// A cancel keeps what was read and shows it; Reload goes on from there, so
// the two reads together hold every record once, at its own time.
void TestReviewWindow::cancelThenReloadReadsEachRecordOnce()
{
    auto window = std::make_unique<ReviewWindow>(m_hour);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy done(window.get(), &ReviewWindow::readingFinished);
    QVERIFY(window->isReading());
    // Cancelled at the first progress: after a chunk, before the end.
    const auto *bar = window->findChild<QProgressBar *>(QStringLiteral("Progress_Review"));
    QVERIFY(bar);
    const QMetaObject::Connection cancelling =
        connect(bar, &QProgressBar::valueChanged, window.get(), &ReviewWindow::cancelReading);
    QVERIFY(done.wait(60000));
    disconnect(cancelling);
    QVERIFY(!window->isReading());
    const ReviewInfo cut = window->info();
    QVERIFY(cut.records > 0);
    QCOMPARE(window->plot()->samples().size(), cut.samples);
    const auto *status = window->findChild<QLabel *>(QStringLiteral("Label_ReviewStatus"));
    QVERIFY(status);
    // Unless the worker read the whole file before this thread saw its
    // first progress, the cancel cut it short.
    if (cut.bytesRead < cut.fileSize) {
        QVERIFY2(status->text().startsWith(QLatin1String("Reading cancelled")),
                 qPrintable(status->text()));
        QVERIFY2(!status->text().contains(QLatin1String("not whole")), qPrintable(status->text()));
    }

    window->reload();
    QVERIFY(window->isReading());
    QVERIFY(done.wait(60000));
    QCOMPARE(window->info().records, HourRecords);
    QCOMPARE(window->info().bytesRead, window->info().fileSize);
    const SampleStore &samples = window->plot()->samples();
    QCOMPARE(samples.size(), HourRecords);
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double x = double(i * 25 / 2) / 1000; // the file's milliseconds
        if (std::abs(samples.x(i) - x) > 1e-6)
            QFAIL(qPrintable(
                QStringLiteral("sample %1 at %2 s, not %3 s").arg(i).arg(samples.x(i)).arg(x)));
    }
    QVERIFY(samples.value(3, HourSpike) > 5000);
    QVERIFY2(!status->text().contains(QLatin1String("cancelled")), qPrintable(status->text()));
}

// Closing the window mid-read cancels the read and joins the worker before
// the window's members go; so does deleting it while a wake-up from the
// worker may still be queued. The sanitizer builds check what this cannot.
void TestReviewWindow::closingMidReadIsClean()
{
    auto *window = new ReviewWindow(m_hour); // deletes itself when closed
    const QPointer<ReviewWindow> alive(window);
    QSignalSpy closing(window, &ReviewWindow::closing);
    window->show();
    QVERIFY(window->isReading());
    window->close();
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(closing.count(), 1);

    auto second = std::make_unique<ReviewWindow>(m_hour);
    second->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto *bar = second->findChild<QProgressBar *>(QStringLiteral("Progress_Review"));
    QVERIFY(bar);
    QSignalSpy progressed(bar, &QProgressBar::valueChanged);
    QSignalSpy secondFinished(second.get(), &ReviewWindow::readingFinished);
    QTRY_VERIFY_WITH_TIMEOUT(progressed.count() > 0 || secondFinished.count() > 0, 60000);
    second.reset();
    QCoreApplication::processEvents(); // nothing the worker queued reaches the gone window
}

QTEST_MAIN(TestReviewWindow)
#include "tst_reviewwindow.moc"
