// The about dialog as the program builds it, beside the main window.
#include "aboutdialog.h"
#include "application.h"
#include "findcontrol.h"
#include "messagetable.h"
#include "programwindows.h"
#include "simrig.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

// Tests the about dialog (form2) as ProgramWindows builds it over a session of one simulated
// module. Its parent, language and placement are therefore those of the running program.
class TestAboutDialog : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets a fresh rig, module and set of windows.
    void init();
    // Windows go before the rig because they were built over its session. Language 1 is restored
    // because the last test switches it.
    void cleanup();
    void frame();
    void layout_data();
    void layout();
    void aboutTextOnEveryShowing();
    void centredOnTheMainWindow();
    void closeButtonCloses();
    void polishAfterTheMainWindowSwitched();

private:
    // Looks up a named child of the about dialog, of type T.
    template <typename T = QWidget> T *control(const char *name)
    {
        return find<T>(&m_windows->form2, QString::fromLatin1(name));
    }
    // Info's plain text split at line breaks, for a line-by-line comparison with aboutText().
    QStringList infoLines() { return control<QTextEdit>("Info")->toPlainText().split('\n'); }

    std::unique_ptr<SimRig> m_rig;
    std::unique_ptr<ProgramWindows> m_windows;
};

void TestAboutDialog::init()
{
    // Polish locale, matching the Polish texts the tests expect.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    m_rig = std::make_unique<SimRig>();
    m_rig->backend.add(std::make_shared<SimulatedModule>());
    m_rig->start();
    // The windows keep their settings file in the rig's temporary directory.
    m_windows = std::make_unique<ProgramWindows>(*m_rig->session, m_rig->settingsPath());
}

void TestAboutDialog::cleanup()
{
    m_windows.reset();
    m_rig.reset();
    SetActiveLanguage(1);
}

// The dialog has a fixed size (minimum equals maximum) and a white filled background. It offers
// only a close button and is parented to the main window, form1.
void TestAboutDialog::frame()
{
    AboutDialog &about = m_windows->form2;
    QCOMPARE(about.objectName(), QString("Form2"));
    QCOMPARE(about.windowTitle(), QString("O programie"));
    QCOMPARE(about.size(), QSize(476, 228));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(about.autoFillBackground());
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    QCOMPARE(about.parentWidget(), &m_windows->form1);
}

// A null text means the control's text is not checked by this row: Info's text is checked
// elsewhere, and the logo shows a pixmap.
void TestAboutDialog::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("font");
    QTest::newRow("text") << "Info" << QRect(7, 8, 461, 105) << QString() << "Calibri";
    QTest::newRow("logo") << "Image2" << QRect(16, 119, 81, 81) << QString() << "MS Sans Serif";
    QTest::newRow("company") << "Label1" << QRect(131, 120, 330, 16) << "Nazwa producenta"
                             << "Calibri";
    QTest::newRow("site") << "Label2" << QRect(131, 136, 330, 16) << "site:     www.example.com"
                          << "Calibri";
    QTest::newRow("e-mail") << "Label3" << QRect(131, 152, 330, 16) << "email:  kontakt@example.com"
                            << "Calibri";
    QTest::newRow("close") << "BitBtn1" << QRect(183, 183, 106, 37) << "Zamknij"
                           << "MS Sans Serif";
}

// Geometry and font family are checked for every row. Label text is checked only when given; a
// button's text is always checked.
void TestAboutDialog::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget *w = find<QWidget>(&m_windows->form2, name);
    QTEST(w->geometry(), "geometry");
    QTEST(w->font().family(), "font");
    if (auto *label = qobject_cast<QLabel *>(w); label && !text.isNull())
        QCOMPARE(label->text(), text);
    if (auto *button = qobject_cast<QPushButton *>(w))
        QCOMPARE(button->text(), text);
    // The logo's pixmap is 81 by 81, the same as its geometry, so it is neither scaled nor
    // cropped.
    if (name == "Image2")
        QCOMPARE(control<QLabel>("Image2")->pixmap().size(), QSize(81, 81));
}

// Before each of three showings, text is appended to Info. The showing must replace Info's
// content, not add to it, and the whole text must fit without scrolling.
void TestAboutDialog::aboutTextOnEveryShowing()
{
    const QStringList expected{
        "KLV57-PC wersja: 1.10", " ",
        "Program KLV57-PC słuzy do konfiguracji oraz akwizycji danych z modułu pomiarowego "
        "KLV57 przeznaczonego dla tensometrycznych czujników siły.",
        " ", "Najnowsze wersje znajdziesz na:  www.example.com"};
    QCOMPARE(AboutDialog::aboutText(), expected);
    auto *info = control<QTextEdit>("Info");
    QVERIFY(info->isReadOnly());
    for (int showing = 0; showing < 3; ++showing) {
        info->append("left over"); // whatever the last showing left
        m_windows->form2.show();
        QCOMPARE(infoLines(), expected);
        QVERIFY(info->document()->size().height() <= info->viewport()->height()); // no scrolling
        m_windows->form2.hide();
    }
}

// The dialog is moved to the top-left corner, then hidden and shown again. It must come back
// centred on the main window, within 2 pixels in Manhattan distance.
void TestAboutDialog::centredOnTheMainWindow()
{
    m_windows->form1.show();
    m_windows->form2.show();
    m_windows->form2.move(0, 0); // wherever the user left it last time
    m_windows->form2.hide();
    m_windows->form2.show();
    const QPoint offset =
        m_windows->form2.frameGeometry().center() - m_windows->form1.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QString("%1, %2").arg(offset.x()).arg(offset.y())));
}

// The close button hides the dialog with the Rejected result.
void TestAboutDialog::closeButtonCloses()
{
    m_windows->form2.show();
    QTest::mouseClick(control("BitBtn1"), Qt::LeftButton);
    QVERIFY(!m_windows->form2.isVisible());
    QCOMPARE(m_windows->form2.result(), int(QDialog::Rejected));
}

// Choosing index 1 in the main window's language selector and applying it makes language 2 active.
// The about dialog still shows its title, first info line, button and company label in Polish.
void TestAboutDialog::polishAfterTheMainWindowSwitched()
{
    auto *selector = find<QComboBox>(&m_windows->form1, "siLangCombo1");
    selector->setCurrentIndex(1);
    m_windows->form1.applyChosenLanguage();
    QCOMPARE(ActiveLanguage(), 2);
    m_windows->form2.show();
    QCOMPARE(m_windows->form2.windowTitle(), QString("O programie"));
    QCOMPARE(infoLines().first(), QString("KLV57-PC wersja: 1.10"));
    QCOMPARE(control<QPushButton>("BitBtn1")->text(), QString("Zamknij"));
    QCOMPARE(control<QLabel>("Label1")->text(), QString("Nazwa producenta"));
}

// Builds the program's Application before running the tests, so the widgets are tested under it
// rather than a plain Qt application.
int main(int argc, char *argv[])
{
    Application app(argc, argv);
    TestAboutDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutdialog.moc"
