#pragma once

#include "recordline.h"
#include "runsession.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui
{
class TestRunPage;
}
class ModuleSession;

// The test-run page (TabSheetRuns): the trigger's and the files' choices,
// the switch (off at every start), the state, the last run's verdict in
// large green or red, the runs since the start with their counts and the
// mean and standard deviation of the peaks. The runs themselves are a
// RunSession, the one `--record --trigger` runs too. Recording on the
// recording page goes on beside it, untouched. GUI thread only.
class TestRunPage : public QWidget
{
    Q_OBJECT
public:
    explicit TestRunPage(const ModuleSession &session, QWidget *parent = nullptr);
    ~TestRunPage() override;

    // The columns the runs' files get: the recording page's choice.
    void setColumnsSource(std::function<RecordColumns()> columns);

    RunSettings settings() const; // from the controls
    void switchRuns();            // Check_RunsOn clicked
    // The texts the page words at run time, again in the active language.
    void retranslate();

    const RunSession &runs() const { return m_runs; }
    // For tests: a frame as the module session hands it.
    void takeFrame(const LiveValues &values, qint64 msecsSinceEpoch);

signals:
    // A run ended: its verdict word ("PASS") and a line ("Run 3: peak
    // 612.4"); pass is false for a fail, and for a run without limits.
    void verdictShown(const QString &verdict, const QString &detail, bool pass, bool judged);

private:
    void showResult(const RunResult &result);
    void showVerdict();
    void showState();
    void showSummary();
    void showFailure(const QString &errorString);
    void enableChoices(bool enabled);
    void fillHeader();

    std::unique_ptr<Ui::TestRunPage> ui;
    const ModuleSession &m_module;
    std::function<RecordColumns()> m_columns;
    RunSession m_runs;
    QString m_failure;
    QTimer m_stateTimer; // while on
};
