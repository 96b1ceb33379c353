#include "bigdisplaywindow.h"

#include "ui_bigdisplaywindow.h"

#include "statusfield.h"

namespace
{
const QSize ClientSize(1159, 291);
const QPoint FirstPlace(218, 229);
} // namespace

// Fixed single border, system menu and minimise only.
BigDisplayWindow::BigDisplayWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::BigDisplayWindow>())
{
    ui->setupUi(this);
    setFixedSize(ClientSize);
    move(FirstPlace);
}

BigDisplayWindow::~BigDisplayWindow() = default;

void BigDisplayWindow::showLive(const LiveDisplay &display)
{
    if (!display.connected) // the last values stay when the module goes away
        return;
    // Only what changed is written: a field whose text stays is not repainted.
    if (display.sumText)
        setLabelText(ui->LED_display, *display.sumText);
    setLabelText(ui->DispMax, display.maxText);
    setLabelText(ui->DispMin, display.minText);
}

QString BigDisplayWindow::valueText() const
{
    return ui->LED_display->text();
}

QString BigDisplayWindow::maxText() const
{
    return ui->DispMax->text();
}

QString BigDisplayWindow::minText() const
{
    return ui->DispMin->text();
}

void BigDisplayWindow::showOrRaise()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// Over the title strip's empty left part and the value's left margin: the
// value is right-aligned, so the verdict hides none of it.
void BigDisplayWindow::showRunVerdict(const QString &verdict, const QString &detail, bool pass,
                                      bool judged)
{
    if (!m_runVerdict) {
        m_runVerdict = new QLabel(this);
        m_runVerdict->setObjectName(QStringLiteral("Label_RunVerdict"));
        m_runVerdict->setAlignment(Qt::AlignCenter);
        m_runVerdict->setTextFormat(Qt::RichText);
        m_runVerdict->setGeometry(8, 2, 380, 64);
    }
    const char *background = !judged ? "#6e6e6e" : pass ? "#1e8c2a" : "#c8141e";
    m_runVerdict->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; }")
            .arg(QLatin1String(background)));
    m_runVerdict->setText(
        QStringLiteral(
            "<span style=\"font-size:22pt\">%1</span><br><span style=\"font-size:11pt\">%2</span>")
            .arg(verdict.toHtmlEscaped(), detail.toHtmlEscaped()));
    m_runVerdictText = verdict + QLatin1Char('\n') + detail;
    m_runVerdict->show();
    m_runVerdict->raise();
}

QString BigDisplayWindow::runVerdictText() const
{
    return m_runVerdictText;
}
