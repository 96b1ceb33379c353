/*
 * Sets up the windows for a benchmark from KLV57_BENCH_SCENE, a comma-separated list naming the
 * chart tab, chart sampling and the big display.
 */
#include "benchscene.h"

#include "chartpage.h"
#include "programwindows.h"

#include <QTabWidget>

void applyBenchScene(ProgramWindows &windows)
{
    // An unset variable splits into one empty entry, so nothing matches and the windows stay as
    // built.
    const QStringList scene = qEnvironmentVariable("KLV57_BENCH_SCENE").split(QLatin1Char(','));
    if (scene.contains(QStringLiteral("chart-page")))
        if (auto *pages = windows.form1.findChild<QTabWidget *>(QStringLiteral("PageControl1")))
            pages->setCurrentWidget(
                windows.form1.findChild<QWidget *>(QStringLiteral("TabSheet2")));
    if (scene.contains(QStringLiteral("chart-start")))
        if (auto *chart = windows.form1.findChild<ChartPage *>())
            chart->startSampling();
    if (scene.contains(QStringLiteral("big-window")))
        windows.formBigDisplay.showOrRaise();
}
