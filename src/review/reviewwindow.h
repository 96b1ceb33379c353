#pragma once

#include "reviewload.h"
#include "reviewreader.h"
#include "reviewstats.h"

#include <QWidget>

#include <memory>
#include <optional>

class QPrinter;
class ReviewPlot;
namespace Ui
{
class ReviewWindow;
}

// "Przegląd zapisu" / "Review recording": one recording file in a chart,
// with two cursors and a table of each visible line's values and
// statistics. The file is read on a worker thread behind a progress bar
// that cancels; the window answers throughout. It never touches a module,
// a recording or the program's settings. GUI thread only; deletes itself
// when closed.
class ReviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewWindow(const QString &path, QWidget *parent = nullptr);
    ~ReviewWindow() override;

    QString path() const { return m_path; }
    const ReviewInfo &info() const { return m_info; }
    bool isReading() const { return m_load.isRunning(); }
    ReviewPlot *plot() const;

    // The statistics table as text: a tab between fields, a line a row,
    // the cursors' times first.
    QString tableText() const;
    // The chart on the upper part of the page, the table below it.
    void printTo(QPrinter &printer);
    // The records between the cursors (or of the whole view) in the
    // source's form; the chart as PNG, SVG or PDF by the name's extension.
    // The file and the system's reason on failure.
    std::optional<QString> exportCsv(const QString &fileName);
    std::optional<QString> saveChart(const QString &fileName);
    // The span the exports and statistics take: between the cursors when
    // both are placed, else the view.
    std::pair<double, double> span() const;
    void setLevel(const QString &text);

    // Every text in the active language (the main window's switch calls it).
    void retranslate();

public slots:
    void reload();
    void cancelReading();

signals:
    // A read ended (done, cancelled or failed) and its samples are shown.
    void readingFinished();
    // The window is closing at this size (the opener may keep it).
    void closing(const QSize &size);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void startReading(bool first);
    void showProgress();
    void readingEnded();
    void showStatus();
    void updateTable();
    void updateCursorLine();
    void askExportCsv();
    void askSaveChart();
    void askPrint();
    void copyTable();

    std::unique_ptr<Ui::ReviewWindow> m_ui;
    QString m_path;
    // The GUI thread's while no read runs; the read's while one does.
    std::unique_ptr<ReviewReader> m_reader;
    ReviewInfo m_info; // as the last read ended
    ReviewReader::Outcome m_outcome = ReviewReader::Outcome::Done;
    bool m_firstRead = true;
    QString m_error;
    double m_level = std::numeric_limits<double>::quiet_NaN();
    // Last, so that it goes first: a read under way is cancelled and its
    // thread joined before any other member goes.
    ReviewLoad m_load;
};
