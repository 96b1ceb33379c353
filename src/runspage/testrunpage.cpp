/*
 * Runs the test-run page: it reads the trigger and file controls into a RunSettings and a
 * RunOutput, hands them to the RunSession it owns, and shows what that session reports. The
 * session answers through runFinished, stateChanged and failed. Each finished run becomes a table
 * row, and the verdict label and summary are rebuilt from the session's last result and tally.
 * m_failure holds the last error; while it is non-empty the state line shows that error in red
 * instead of the detector's state. Settings are read once at each switch-on, and the choice groups
 * stay disabled while runs are on.
 */
#include "testrunpage.h"

#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "ui_testrunpage.h"
#include "valueformat.h"

#include <QTableWidgetItem>

namespace
{

// Used by showVerdict for the big verdict label: green for a pass, red for a fail, and grey when
// there is no result yet or the run had no limits.
const QString PassStyle = QStringLiteral(
    "QLabel { background: #1e8c2a; color: white; font-size: 28pt; font-weight: bold; }");
const QString FailStyle = QStringLiteral(
    "QLabel { background: #c8141e; color: white; font-size: 28pt; font-weight: bold; }");
const QString NeutralStyle = QStringLiteral(
    "QLabel { background: #6e6e6e; color: white; font-size: 28pt; font-weight: bold; }");

// This is the column choice until setColumnsSource supplies the recording page's. Date, time,
// number, sum and all four sensors are on, and every other column stays false from the
// value-initialised array.
RecordColumns defaultColumns()
{
    RecordColumns c{};
    for (RecordColumn column : {RecordColumn::Date, RecordColumn::Time, RecordColumn::Number,
                                RecordColumn::Sum, RecordColumn::Sensor1, RecordColumn::Sensor2,
                                RecordColumn::Sensor3, RecordColumn::Sensor4})
        c[std::size_t(column)] = true;
    return c;
}

// Non-finite values such as NaN show as three dashes instead of a formatted number.
QString number(double value, int decimals)
{
    return std::isfinite(value) ? formatFixed(value, decimals) : QStringLiteral("---");
}

} // namespace

TestRunPage::TestRunPage(const ModuleSession &session, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TestRunPage>()), m_module(session),
      m_columns(defaultColumns)
{
    ui->setupUi(this);
    ui->Table_Runs->verticalHeader()->hide();
    feedRunsFrom(session, m_runs);
    connect(ui->Check_RunsOn, &QCheckBox::clicked, this, &TestRunPage::switchRuns);
    connect(&m_runs, &RunSession::runFinished, this, &TestRunPage::showResult);
    connect(&m_runs, &RunSession::stateChanged, this, &TestRunPage::showState);
    connect(&m_runs, &RunSession::failed, this, &TestRunPage::showFailure);
    // Whether the trigger waits for the value to pass back below the level
    // changes between the state changes.
    m_stateTimer.setInterval(250);
    // The timer polls the state while runs are on, because readiness can change without a
    // stateChanged; switchRuns starts it and the off branch and showFailure stop it.
    connect(&m_stateTimer, &QTimer::timeout, this, &TestRunPage::showState);
    // This fills the table header and the state, summary and verdict labels for the first time.
    retranslate();
}

// A run in progress still goes to its file, as stopped; the page shows nothing more.
TestRunPage::~TestRunPage()
{
    // The disconnect comes first, so nothing that switchOff emits reaches a page that is being
    // destroyed.
    m_runs.disconnect(this);
    m_runs.switchOff();
}

void TestRunPage::setColumnsSource(std::function<RecordColumns()> columns)
{
    m_columns = std::move(columns);
}

RunSettings TestRunPage::settings() const
{
    RunSettings s;
    s.channel = ui->Combo_RunsChannel->currentIndex();
    // Index 1 is Falling; any other index, including -1 for no selection, counts as Rising.
    s.edge = ui->Combo_RunsEdge->currentIndex() == 1 ? RunSettings::Edge::Falling
                                                     : RunSettings::Edge::Rising;
    s.level = ui->Spin_RunsLevel->value();
    s.hysteresis = ui->Spin_RunsHysteresis->value();
    s.preSeconds = ui->Spin_RunsPre->value();
    s.postSeconds = ui->Spin_RunsPost->value();
    // The clamp makes any index, for example -1, name one of the first three end kinds.
    s.end = RunSettings::End(std::clamp(ui->Combo_RunsEnd->currentIndex(), 0, 2));
    // One spin box serves both end kinds. As a drop it is capped at 100 percent, and as a time it
    // is used unchanged; for example, 150 gives a 100 percent drop or 150 seconds.
    s.dropPercent = std::min(100.0, ui->Spin_RunsEndValue->value());
    s.endSeconds = ui->Spin_RunsEndValue->value();
    s.minSeconds = ui->Spin_RunsMin->value();
    s.maxSeconds = ui->Spin_RunsMax->value();
    // An unchecked limit leaves that field at RunSettings' default.
    if (ui->Check_RunsLow->isChecked())
        s.lowLimit = ui->Spin_RunsLow->value();
    if (ui->Check_RunsHigh->isChecked())
        s.highLimit = ui->Spin_RunsHigh->value();
    return s;
}

void TestRunPage::switchRuns()
{
    // Unchecked: polling stops, the session is switched off and the choices are freed; the table
    // rows stay.
    if (!ui->Check_RunsOn->isChecked()) {
        m_stateTimer.stop();
        m_runs.switchOff();
        enableChoices(true);
        showState();
        return;
    }
    m_failure.clear();
    const RunSettings s = settings();
    // problem() returns empty text for usable settings; any text keeps runs off and becomes the
    // reason shown in red.
    m_failure = s.problem();
    m_runs.setSettings(s);
    m_runs.setLocale(QLocale());
    const bool ownFiles = ui->Radio_RunsOwnFiles->isChecked();
    // The columns and the module session's decimal places are read at this moment and passed as
    // values inside the RunOutput.
    m_runs.setOutput({ownFiles ? RunOutput::Target::FilePerRun : RunOutput::Target::RecordingFile,
                      ui->Edit_RunsFile->text(), m_columns(), m_module.display().decimalPlaces});
    m_runs.setResultsPath(ui->Edit_RunsResults->text().trimmed());
    // The session gets its settings before the check, either way. A problem or a failed switchOn
    // unticks the box and leaves the choices enabled.
    if (!m_failure.isEmpty() || !m_runs.switchOn()) {
        ui->Check_RunsOn->setChecked(false);
        showState();
        return;
    }
    // The choices are locked only after a successful start, matching the unlock in the off branch
    // and in showFailure.
    enableChoices(false);
    m_stateTimer.start();
    showState();
}

void TestRunPage::takeFrame(const LiveValues &values, qint64 msecsSinceEpoch)
{
    m_runs.frame(values, msecsSinceEpoch);
}

void TestRunPage::showResult(const RunResult &r)
{
    const int decimals = m_runs.output().decimals;
    // Each finished run appends one row; nothing here removes rows.
    const int row = ui->Table_Runs->rowCount();
    ui->Table_Runs->insertRow(row);
    const QString verdict =
        r.verdict == RunResult::Verdict::Pass   ? GetTextOrDefault(Msg::KLV_RunPass)
        : r.verdict == RunResult::Verdict::Fail ? GetTextOrDefault(Msg::KLV_RunFail)
                                                : QStringLiteral("---");
    // There are nine cells in this order: number, start time to milliseconds, duration, peak, time
    // to peak, valley, mean, end value and verdict. Times get 3 places, and values get the
    // output's decimals.
    const QStringList cells{QString::number(r.number),
                            r.start.toString(QStringLiteral("HH:mm:ss.zzz")),
                            number(r.durationS, 3),
                            number(double(r.peak), decimals),
                            number(r.timeToPeakS, 3),
                            number(double(r.valley), decimals),
                            number(r.mean, decimals),
                            number(double(r.endValue), decimals),
                            verdict};
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        // Only the verdict cell is coloured, and only for a judged run. retranslate reads back
        // this exact green to tell a pass from a fail, so the colours here and there must stay
        // identical.
        if (c == cells.size() - 1 && r.verdict != RunResult::Verdict::None)
            item->setForeground(r.verdict == RunResult::Verdict::Pass ? QColor(0x1e, 0x8c, 0x2a)
                                                                      : QColor(0xc8, 0x14, 0x1e));
        ui->Table_Runs->setItem(row, c, item);
    }
    ui->Table_Runs->scrollToBottom();
    // The big label and the summary are rebuilt from the session's state, not from r.
    showVerdict();
    showSummary();
}

void TestRunPage::showVerdict()
{
    const std::optional<RunResult> &last = m_runs.lastResult();
    // With no result yet the labels show grey dashes and verdictShown is not emitted, so the big
    // window keeps what it had.
    if (!last) {
        ui->Label_RunsVerdict->setText(QStringLiteral("---"));
        ui->Label_RunsVerdict->setStyleSheet(NeutralStyle);
        ui->Label_RunsVerdictDetail->setText(QStringLiteral("---"));
        return;
    }
    const bool judged = last->verdict != RunResult::Verdict::None;
    const bool pass = last->verdict == RunResult::Verdict::Pass;
    // A run without limits is neither pass nor fail: it gets its own word and grey, and
    // verdictShown reports pass and judged both false.
    const QString verdict = !judged ? GetTextOrDefault(Msg::KLV_RunNoLimits)
                            : pass  ? GetTextOrDefault(Msg::KLV_RunPass)
                                    : GetTextOrDefault(Msg::KLV_RunFail);
    // KLV_RunPeak takes the run's number and its peak formatted with the output's decimals.
    const QString detail = GetTextOrDefault(Msg::KLV_RunPeak)
                               .arg(last->number)
                               .arg(number(double(last->peak), m_runs.output().decimals));
    ui->Label_RunsVerdict->setText(verdict);
    ui->Label_RunsVerdict->setStyleSheet(!judged ? NeutralStyle : pass ? PassStyle : FailStyle);
    ui->Label_RunsVerdictDetail->setText(detail);
    // This is emitted on every call with a result, including from retranslate, so the big window
    // follows a language change.
    emit verdictShown(verdict, detail, pass, judged);
}

void TestRunPage::showState()
{
    QString text;
    switch (m_runs.state()) {
    case RunDetector::State::Off:
        text = GetTextOrDefault(Msg::KLV_RunsOff);
        break;
    case RunDetector::State::Armed:
        // Armed splits in two: isReady false gives the waiting text, and the timer catches the
        // change to ready between state changes.
        text = m_runs.detector().isReady() ? GetTextOrDefault(Msg::KLV_RunsArmed)
                                           : GetTextOrDefault(Msg::KLV_RunsWaiting);
        break;
    case RunDetector::State::InRun:
        text = GetTextOrDefault(Msg::KLV_RunsInRun);
        break;
    }
    // A stored error overrides the detector's state text and turns the line red; an empty error
    // resets the style.
    if (!m_failure.isEmpty())
        text = GetTextOrDefault(Msg::KLV_RunsStopped).arg(m_failure);
    ui->Label_RunsState->setText(text);
    ui->Label_RunsState->setStyleSheet(m_failure.isEmpty() ? QString()
                                                           : QStringLiteral("color: #c8141e;"));
}

void TestRunPage::showSummary()
{
    const RunTally &t = m_runs.tally();
    const int decimals = m_runs.output().decimals;
    // The final two-string arg fills the next two remaining markers, mean peak first and then its
    // deviation.
    ui->Label_RunsSummary->setText(
        GetTextOrDefault(Msg::KLV_RunsSummary)
            .arg(t.count())
            .arg(t.passed())
            .arg(t.failed())
            .arg(number(t.meanPeak(), decimals), number(t.peakDeviation(), decimals)));
}

void TestRunPage::showFailure(const QString &errorString)
{
    // The error is kept for showState, the box is unticked and the choices are freed for another
    // try.
    m_failure = errorString;
    m_stateTimer.stop();
    ui->Check_RunsOn->setChecked(false);
    enableChoices(true);
    showState();
}

void TestRunPage::enableChoices(bool enabled)
{
    ui->Group_RunsTrigger->setEnabled(enabled);
    ui->Group_RunsFiles->setEnabled(enabled);
}

void TestRunPage::fillHeader()
{
    // The column names come from one translated, comma-separated message, so the number of names
    // there sets the table's column count.
    const QStringList header = GetTextOrDefault(Msg::KLV_RunsHeader).split(QLatin1Char(','));
    ui->Table_Runs->setColumnCount(int(header.size()));
    ui->Table_Runs->setHorizontalHeaderLabels(header);
}

void TestRunPage::retranslate()
{
    fillHeader();
    showState();
    showSummary();
    // The verdict of the last run, in the new language; told again to the big window too.
    showVerdict();
    // Existing verdict cells are reworded. Dashes stay as they are, and otherwise the cell's
    // colour picks the word: the pass green gives pass, anything else gives fail.
    for (int row = 0; row < ui->Table_Runs->rowCount(); ++row)
        if (QTableWidgetItem *item = ui->Table_Runs->item(row, ui->Table_Runs->columnCount() - 1))
            if (item->text() != QLatin1String("---"))
                item->setText(item->foreground().color() == QColor(0x1e, 0x8c, 0x2a)
                                  ? GetTextOrDefault(Msg::KLV_RunPass)
                                  : GetTextOrDefault(Msg::KLV_RunFail));
}
