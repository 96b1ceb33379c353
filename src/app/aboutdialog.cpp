/*
 * Builds the about dialog from its form with a fixed 476×228 size, a white background, a
 * pixel-sized dialog font and a second font for the text widgets, and fills the labels and logo
 * from MakerInfo. The close button rejects the dialog. The about text is not set here: each
 * showing calls fillAboutText, which puts the lines into Info and fixes their line height.
 */
#include "aboutdialog.h"

#include "ui_aboutdialog.h"

#include "makerinfo.h"
#include "programinfo.h"

#include <QTextBlockFormat>
#include <QTextCursor>

namespace
{
// Sized in pixels, not points, so the text height does not change with the screen's DPI setting.
QFont pixelFont(const char *family, int pixelSize)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::AboutDialog>())
{
    Q_INIT_RESOURCE(pictures); // the logo lives in a static library
    ui->setupUi(this);
    setFixedSize(476, 228);
    setFont(pixelFont("MS Sans Serif", 11));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without autofill, the white Window colour would not be painted behind the child widgets.
    setAutoFillBackground(true);

    const QFont calibri = pixelFont("Calibri", 13);
    // Cast to QWidget because an initializer list needs one element type, and the form's widgets
    // differ in type.
    for (QWidget *text : {static_cast<QWidget *>(ui->Info), static_cast<QWidget *>(ui->Label1),
                          static_cast<QWidget *>(ui->Label2), static_cast<QWidget *>(ui->Label3)})
        text->setFont(calibri);
    ui->Image2->setPixmap(QPixmap(MakerInfo::LogoPicture));
    ui->Label1->setText(MakerInfo::CompanyName);
    ui->Label2->setText(QStringLiteral("site:     ") + MakerInfo::WebAddress);
    ui->Label3->setText(QStringLiteral("email:  ") + MakerInfo::Email);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

AboutDialog::~AboutDialog() = default;

QStringList AboutDialog::aboutText()
{
    // The single-space entries become spacer lines between the paragraphs once fillAboutText joins
    // the list with newlines.
    return {QStringLiteral("KLV57-PC wersja: ") + ProgramInfo::VersionText, QStringLiteral(" "),
            QStringLiteral("Program KLV57-PC słuzy do konfiguracji oraz akwizycji danych z modułu "
                           "pomiarowego KLV57 przeznaczonego dla tensometrycznych czujników siły."),
            QStringLiteral(" "),
            QStringLiteral("Najnowsze wersje znajdziesz na:  ") + MakerInfo::WebAddress};
}

void AboutDialog::fillAboutText()
{
    ui->Info->setPlainText(aboutText().join(QLatin1Char('\n')));
    // Lines as high as the characters, without the leading Qt adds, so the
    // wrapped text fits its box as laid out.
    QTextBlockFormat lines;
    lines.setLineHeight(QFontMetrics(ui->Info->font()).height(), QTextBlockFormat::FixedHeight);
    QTextCursor all(ui->Info->document());
    // Selecting the whole document makes every block take the line height, not just the cursor's
    // block; merging keeps the blocks' other format properties.
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lines);
}

void AboutDialog::showEvent(QShowEvent *event)
{
    fillAboutText();
    setAttribute(Qt::WA_Moved, false); // centred on the main window at every showing
    QDialog::showEvent(event);
}
