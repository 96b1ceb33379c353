/*
 * Hosts the program's pages in the main window's tabs and wires them, the module session's
 * presenter and the secondary windows together. The constructor builds the pages, connects the
 * presenter's signals to the connection field, status line, title and module chooser, starts the
 * session's display tick and then runs startUp, which applies the stored module choice,
 * preferences and language. The secondary windows arrive later through setWindows, which connects
 * them to the tick and the pages and gives them the current language. A language change runs from
 * the selector through applyChosenLanguage to the pages and windows; closing writes config.ini
 * first, offering a retry box, and then ends the program.
 */
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "aboutdialog.h"
#include "analogcalibrationdialog.h"
#include "application.h"
#include "bigdisplaywindow.h"
#include "chartpage.h"
#include "colours.h"
#include "dialogs.h"
#include "iosettingspage.h"
#include "languagecombo.h"
#include "languagefiles.h"
#include "measurementspage.h"
#include "messageids.h"
#include "messagetable.h"
#include "modulesession.h"
#include "programinfo.h"
#include "programsettings.h"
#include "reasontext.h"
#include "recordingpage.h"
#include "reviewwindow.h"
#include "sensorcalibrationwindow.h"
#include "sensorsettingspage.h"
#include "settingsfilebar.h"
#include "statusfield.h"
#include "testrunpage.h"
#include "translationstore.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace
{
// Index in PageControl1: switching to any page but this one resumes the session's polling in
// onPageChanged.
constexpr int SettingsPageIndex = 3;
// Index in PageControl2 of the page that startUp hides.
constexpr int MemoryCardPageIndex = 2;

// The module chooser's item role of what the closed box shows.
constexpr int ClosedTextRole = Qt::UserRole + 1;

// The closed module chooser is narrow: it shows an entry's closed text
// (what tells modules apart first), the open list the whole entries.
class ClosedChooserPainter : public QObject
{
public:
    // Parented to the chooser, so Qt deletes the filter along with it.
    explicit ClosedChooserPainter(QComboBox *chooser) : QObject(chooser), m_chooser(chooser) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every other object and every other event passes on untouched.
        if (watched != m_chooser || event->type() != QEvent::Paint)
            return false;
        QStylePainter painter(m_chooser);
        QStyleOptionComboBox option;
        option.initFrom(m_chooser);
        option.editable = false;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        const QString closed = m_chooser->currentData(ClosedTextRole).toString();
        // An entry with no closed text, such as one whose closedTexts list was shorter in
        // showModules, shows its full text instead.
        option.currentText = closed.isEmpty() ? m_chooser->currentText() : closed;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        // Returning true stops the combo box's own paint, which would otherwise draw the full text
        // over this one.
        return true;
    }

private:
    QComboBox *m_chooser;
};

// Each page is a form of its own, filling its tab.
void hostPage(QWidget *tab, QWidget *page)
{
    // The layout makes the page a child of the tab; zero margins let it fill the whole tab.
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}
} // namespace

MainWindow::MainWindow(ModuleSession &session, const QString &settingsPath, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::MainWindow>()), m_session(session), m_presenter(session),
      m_settingsFilePath(settingsPath),
      m_languageSwitch(*this, QStringLiteral("TForm1"), TranslationStore::program())
{
    Q_INIT_RESOURCE(pictures); // the pictures live in a static library
    ui->setupUi(this);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    // The window flags leave out a maximize button, in keeping with the fixed size.
    setFixedSize(675, 619);
    move(0, 0);

    setUpLanguageSelector(ui->siLangCombo1);

    createPages();

    // Connected before startUp calls present(), so the first presentation already reaches these
    // widgets.
    connect(&m_presenter, &SessionPresenter::connectionShown, this,
            &MainWindow::showConnectionStatus);
    connect(&m_presenter, &SessionPresenter::identityShown, this, &MainWindow::showConnectionText);
    connect(&m_presenter, &SessionPresenter::hintShown, ui->ConnectionStatus,
            &QLineEdit::setToolTip);
    connect(&m_presenter, &SessionPresenter::statusShown, ui->Label_Status, &QLabel::setText);
    connect(&m_presenter, &SessionPresenter::modulesShown, this, &MainWindow::showModules);
    connect(&m_presenter, &SessionPresenter::moduleShown, this, &MainWindow::showModuleInTitle);
    connect(&m_presenter, &SessionPresenter::chooserHintShown, ui->ModuleChooser,
            &QComboBox::setToolTip);
    // activated fires only on a user's choice, so refilling the chooser in showModules never calls
    // chooseModule.
    connect(ui->ModuleChooser, &QComboBox::activated, this, &MainWindow::chooseModule);
    ui->ModuleChooser->installEventFilter(new ClosedChooserPainter(ui->ModuleChooser));
    m_session.nameEveryModule();
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &MainWindow::showAbout);
    connect(ui->siLangCombo1, &QComboBox::activated, this, &MainWindow::applyChosenLanguage);

    // Started before startUp; at this point only the three pages connected in createPages listen,
    // and the secondary windows join in setWindows.
    m_session.displayTick().start();

    // An error during start-up is shown; the window is still created and shown.
    try {
        startUp();
    } catch (const std::exception &e) {
        Application::showError(QString::fromLocal8Bit(e.what()));
    }
}

void MainWindow::createPages()
{
    // Pages are created without a parent; hostPage's layout makes each one a child of its tab.
    m_measurementsPage = new MeasurementsPage(m_session);
    hostPage(ui->TabSheet1, m_measurementsPage);
    m_sensorSettingsPage = new SensorSettingsPage(m_session);
    hostPage(ui->TabSheet6, m_sensorSettingsPage);
    m_ioSettingsPage = new IoSettingsPage(m_session);
    hostPage(ui->TabSheet7, m_ioSettingsPage);
    // Beside the tabs, so that both pages keep their layout.
    m_settingsFileBar = new SettingsFileBar(m_session);
    // One file read fills both settings pages, each with its own part of it.
    connect(m_settingsFileBar, &SettingsFileBar::loaded, this, [this](const ModuleSettings &read) {
        m_sensorSettingsPage->showLoaded(read.sensors);
        m_ioSettingsPage->showLoaded(read.io);
    });
    ui->PageControl2->setCornerWidget(m_settingsFileBar, Qt::TopRightCorner);
    connect(m_settingsFileBar, &SettingsFileBar::statusMessage, ui->Label_Status, &QLabel::setText);
    m_chartPage = new ChartPage(m_session);
    hostPage(ui->TabSheet2, m_chartPage);
    m_recordingPage = new RecordingPage(m_session);
    hostPage(ui->TabSheet3, m_recordingPage);
    connect(m_recordingPage, &RecordingPage::statusMessage, ui->Label_Status, &QLabel::setText);
    // Test runs: a tab of its own after the others, so the pages' indexes stay.
    m_testRunPage = new TestRunPage(m_session);
    auto *runsTab = new QWidget;
    runsTab->setObjectName(QStringLiteral("TabSheetRuns"));
    hostPage(runsTab, m_testRunPage);
    ui->PageControl1->addTab(runsTab, QStringLiteral("Próby"));
    // The lambda reads the recording page's preferences on every call, so the test run page gets
    // the current columns rather than those in effect here.
    m_testRunPage->setColumnsSource([this] { return m_recordingPage->preferences().columns; });

    connect(m_recordingPage, &RecordingPage::recordingShown, this, [this](bool active) {
        setStatusField(ui->StatusBarAcquisition, active, GetTextOrDefault(Msg::IDS_111),
                       GetTextOrDefault(Msg::IDS_112));
    });
    // Both pages' review requests lead to the same file dialog.
    connect(m_recordingPage, &RecordingPage::reviewRequested, this, &MainWindow::chooseReviewFile);
    connect(m_chartPage, &ChartPage::reviewRequested, this, &MainWindow::chooseReviewFile);
    // Without this, dragEnterEvent and dropEvent are never called.
    setAcceptDrops(true);
    // Kept at once; a name that cannot be written is used all the same.
    connect(m_recordingPage, &RecordingPage::fileNameChosen, this,
            [this](const QString &name) { writeFileName(m_settingsFilePath, name); });

    // Every view of the live values; a new one connects here.
    const LiveDisplayTick *tick = &m_session.displayTick();
    connect(tick, &LiveDisplayTick::shown, m_measurementsPage, &MeasurementsPage::showLive);
    connect(tick, &LiveDisplayTick::shown, m_sensorSettingsPage, &SensorSettingsPage::showLive);
    connect(tick, &LiveDisplayTick::shown, m_ioSettingsPage, &IoSettingsPage::showLive);
}

void MainWindow::openReview(const QString &path)
{
    // Parented to this window, which is how applyLanguageToWindows finds it later among the direct
    // children.
    auto *window = new ReviewWindow(path, this);
    // Read at every opening, so a second review window opens at the size the last closed one
    // wrote.
    const QSize kept = readReviewWindowSize(m_settingsFilePath);
    if (kept.isValid())
        window->resize(kept);
    connect(window, &ReviewWindow::closing, this,
            [this](const QSize &size) { writeReviewWindowSize(m_settingsFilePath, size); });
    window->show();
}

void MainWindow::chooseReviewFile()
{
    const QString path = Dialogs::openFileName(this, GetTextOrDefault(Msg::KLV_ReviewOpenFilter));
    // An empty path means the dialog was cancelled, and nothing opens.
    if (!path.isEmpty())
        openReview(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // One local file among the URLs is enough to accept the drag; dropEvent then skips the others.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // Each local file gets a window of its own: dropping three recordings opens three review
    // windows.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            openReview(url.toLocalFile());
    }
    event->acceptProposedAction();
}

void MainWindow::setWindows(AboutDialog *about, AnalogCalibrationDialog *analogCalibration,
                            BigDisplayWindow *bigDisplay,
                            SensorCalibrationWindow *sensorCalibration)
{
    // The constructor's startUp ran before these windows existed, so their live feed and their
    // language are set up only here.
    const LiveDisplayTick *tick = &m_session.displayTick();
    connect(tick, &LiveDisplayTick::shown, sensorCalibration, &SensorCalibrationWindow::showLive);
    connect(m_sensorSettingsPage, &SensorSettingsPage::sensorCalibrationRequested,
            sensorCalibration, &SensorCalibrationWindow::showOrRaise);
    m_aboutDialog = about;
    // The about dialog is kept out of this list: showAbout opens it, but it is not retranslated.
    m_translatedWindows = {analogCalibration, bigDisplay, sensorCalibration};
    // Gives these windows the language already chosen during startUp, when this list was still
    // empty.
    applyLanguageToWindows();
    connect(tick, &LiveDisplayTick::shown, bigDisplay, &BigDisplayWindow::showLive);
    connect(m_testRunPage, &TestRunPage::verdictShown, bigDisplay,
            &BigDisplayWindow::showRunVerdict);
    connect(m_measurementsPage, &MeasurementsPage::bigWindowRequested, bigDisplay,
            &BigDisplayWindow::showOrRaise);
    connect(m_ioSettingsPage, &IoSettingsPage::analogCalibrationRequested, analogCalibration,
            [analogCalibration] { analogCalibration->exec(); });
}

// Defined here, where Ui::MainWindow is complete, because the unique_ptr's deleter needs the full
// type.
MainWindow::~MainWindow() = default;

void MainWindow::startUp()
{
    // A module named on the command line goes before the one remembered.
    const QString remembered = readChosenModule(m_settingsFilePath);
    // A non-empty wanted module came from the command line and wins; the remembered one is only a
    // fallback.
    if (!remembered.isEmpty() && m_session.choice().wanted.isEmpty())
        m_session.chooseModule({remembered, false});
    // The title starts without a module, until the presenter's moduleShown names one.
    showModuleInTitle(QString());
    m_presenter.present();
    // This sets only the selector's index; setting it from code does not emit activated, hence the
    // explicit applyChosenLanguage call next.
    applyPreferences(readPreferences(m_settingsFilePath));
    // A stored language that names none was replaced by a valid one; the
    // user is told once, since close writes the valid one.
    applyChosenLanguage();
    if (m_languageFellBack)
        Dialogs::show(this, {QMessageBox::Warning, GetTextOrDefault(Msg::IDS_68),
                             languageFallbackText(TranslationStore::program(),
                                                  ui->siLangCombo1->currentIndex()),
                             QMessageBox::Ok});
    m_sensorSettingsPage->fillFilterLevels();
    m_ioSettingsPage->fillModbusAddresses();
    m_sensorSettingsPage->refreshFrequency();
    ui->PageControl2->setTabVisible(MemoryCardPageIndex, false);
    m_chartPage->startUp();
}

// In the order of the settings file's keys; each page applies its own.
void MainWindow::applyPreferences(const ProgramPreferences &p)
{
    m_recordingPage->applyPreferences(p.recording);
    m_chartPage->applyPreferences(p.chart);
    m_sensorSettingsPage->setDecimalPlaces(p.general.DecimalPoint);
    const StartLanguage language = chooseStartLanguage(p.general.Language, p.general.LanguageName,
                                                       TranslationStore::program());
    ui->siLangCombo1->setCurrentIndex(language.index);
    m_languageFellBack = language.fellBack;
}

ProgramPreferences MainWindow::preferences() const
{
    // Stored as the selector's zero-based index; the program entry adds 1 when it reads it back,
    // as applyChosenLanguage does.
    const int language = ui->siLangCombo1->currentIndex();
    return {m_recordingPage->preferences(),
            m_chartPage->preferences(),
            {m_sensorSettingsPage->decimalPlacesIndex(), language,
             languageNameToKeep(language, TranslationStore::program())}};
}

bool MainWindow::savePreferences()
{
    // Loops until the file is written or the box is answered: Retry writes again, Close returns
    // true without saving, and Cancel or any other answer returns false.
    for (;;) {
        QString reason;
        int reasonCode = 0;
        if (writePreferencesAtClose(m_settingsFilePath, preferences(), nullptr, &reason,
                                    &reasonCode))
            return true;
        // The way out is always offered: a disk that stays full or a file
        // that stays read-only must not keep the window from closing.
        const QString text = unableToWriteText(m_settingsFilePath) + QStringLiteral(":\n") +
                             reasonText(reasonCode, reason) + QStringLiteral("\n\n") +
                             GetTextOrDefault(Msg::KLV_SettingsCloseWithoutSaving);
        const QMessageBox::StandardButton answer =
            Dialogs::show(this, {QMessageBox::Critical, QCoreApplication::applicationName(), text,
                                 QMessageBox::Retry | QMessageBox::Close | QMessageBox::Cancel});
        if (answer == QMessageBox::Close)
            return true;
        if (answer != QMessageBox::Retry)
            return false;
    }
}

bool MainWindow::saveForSignal()
{
    QString reason;
    const bool written =
        writePreferencesAtClose(m_settingsFilePath, preferences(), nullptr, &reason);
    if (!written)
        std::fprintf(stderr, "%s: %s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(unableToWriteText(m_settingsFilePath)), qPrintable(reason));
    // The recording file is closed whether or not config.ini was written.
    m_recordingPage->closeFileQuietly();
    return written;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!savePreferences()) { // cancelled: the window stays open; the next close tries again
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit(); // closing the main window ends the program, other windows or not
}

void MainWindow::onPageChanged(int index)
{
    // Called on every tab switch, so each move to a page other than index 3 resumes polling again;
    // switching to index 3 leaves polling as it is.
    if (index != SettingsPageIndex)
        m_session.resumePolling();
}

void MainWindow::showAbout()
{
    if (m_aboutDialog)
        m_aboutDialog->exec();
}

void MainWindow::applyChosenLanguage()
{
    // Set first, because every step below reads ActiveLanguage(); choosing entry 0, for example,
    // makes language 1 active.
    m_languageSwitch.setActiveLanguage(ui->siLangCombo1->currentIndex() + 1);
    m_qtTranslations.setLanguage(ActiveLanguage()); // without its file Qt's dialogs stay English
    m_chartPage->applyLanguage(); // the legend is drawn by the chart, out of the store's reach
    m_sensorSettingsPage->applyLanguage(); // the switch put layout captions over its run-time texts
    m_recordingPage->applyLanguage();
    applyLanguageToWindows();
    m_presenter.present(); // the connection field is worded at run time
    m_testRunPage->retranslate();
}

// The about dialog keeps its texts in every language.
void MainWindow::applyLanguageToWindows()
{
    // std::as_const keeps the range loop from detaching the QVector.
    for (QWidget *window : std::as_const(m_translatedWindows))
        m_languageSwitch.applyWindowRows(*window, window->objectName(), ActiveLanguage());
    // Only direct children: the review windows that openReview parents to this window.
    for (ReviewWindow *review : findChildren<ReviewWindow *>(Qt::FindDirectChildrenOnly))
        review->retranslate();
}

void MainWindow::showConnectionText(const QString &text)
{
    ui->ConnectionStatus->setText(text);
    ui->ConnectionStatus->setCursorPosition(0); // show the start of a long identity
}

void MainWindow::showModules(const QStringList &texts, const QStringList &closedTexts,
                             const QStringList &nodes, int driven)
{
    QComboBox *chooser = ui->ModuleChooser;
    chooser->clear();
    // Iterates over texts; where closedTexts or nodes are shorter, value() yields empty strings.
    for (int i = 0; i < texts.size(); ++i) {
        // The node becomes the item's data, which chooseModule looks up later.
        chooser->addItem(texts[i], nodes.value(i));
        chooser->setItemData(i, closedTexts.value(i), ClosedTextRole);
    }
    // A driven value of -1 leaves no entry shown as chosen.
    chooser->setCurrentIndex(driven); // its tooltip is the presenter's
    // The entries name node and holder: the list may be wider than the box.
    chooser->view()->setMinimumWidth(chooser->view()->sizeHintForColumn(0) + 8);
    // Hidden while no module is listed.
    chooser->setVisible(!texts.isEmpty());
}

void MainWindow::showModuleInTitle(const QString &module)
{
    // Product name, joiner and version, followed by " - " and the module when one is given.
    QString title = ProgramInfo::ProductName + ProgramInfo::TitleJoiner + ProgramInfo::VersionText;
    if (!module.isEmpty())
        title += QStringLiteral(" - ") + module;
    setWindowTitle(title);
}

void MainWindow::chooseModule(int index)
{
    // The entry's stored node is turned into the wanted name through the session's module list; an
    // empty result chooses and writes nothing.
    const QString wanted =
        wantedFor(m_session.modules(), ui->ModuleChooser->itemData(index).toString());
    if (wanted.isEmpty())
        return;
    // Passed with true here, where startUp passes false for the remembered module.
    m_session.chooseModule({wanted, true});
    writeChosenModule(m_settingsFilePath, wanted); // kept at once, as the recording file name
}

void MainWindow::showConnectionStatus(const QString &text, bool active)
{
    showConnectionText(text);
    setFieldColour(ui->ConnectionStatus, active ? Colours::Active : Colours::Inactive);
}
