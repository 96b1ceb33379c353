/*
 * Shows the display tick's live values on the Measurements page and turns its buttons into module
 * commands through the shared ModuleSession. The radio buttons decide the session's chosen value:
 * it is pushed at construction and on every toggle, and the same choice selects the code the tare
 * button sends. The big-window button is only forwarded as a signal. showLive writes the optional
 * parts of a LiveDisplay only when they are present, so an empty part leaves the field as it was.
 */
#include "measurementspage.h"

#include "ui_measurementspage.h"

#include "modulesession.h"
#include "protocolcodes.h"
#include "statusfield.h"

#include <QRadioButton>

namespace
{
constexpr int StatusFontPx = 12;
} // namespace

MeasurementsPage::MeasurementsPage(ModuleSession &session, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::MeasurementsPage>()), m_session(session)
{
    ui->setupUi(this);
    // Index k of both arrays is input k+1, the same order as LiveDisplay's per-input arrays that
    // showLive walks.
    m_inputLabels = {ui->DisplayTens1, ui->DisplayTens2, ui->DisplayTens3, ui->DisplayTens4};
    m_inputBars = {ui->PBTens1, ui->PBTens2, ui->PBTens3, ui->PBTens4};

    // Pixel sizes: a .ui font only knows points. A style sheet here would
    // hide the palette colour that status fields are painted with.
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPixelSize(StatusFontPx);
    for (QLineEdit *field : {ui->StatusIN1, ui->StatusIN2, ui->StatusOUT1, ui->StatusOUT2})
        field->setFont(statusFont);

    // toggled fires for the button turned off as well as the one turned on, so setChosen may run
    // twice per switch; each call reads the buttons as they stand then.
    for (QRadioButton *choice :
         {ui->RadioButton_DispSum, ui->RadioButton_DispS1, ui->RadioButton_DispS2,
          ui->RadioButton_DispS3, ui->RadioButton_DispS4})
        connect(choice, &QRadioButton::toggled, this,
                [this] { m_session.setChosen(chosenValue()); });
    // The layout's initial choice is sent at once, so the session has it before any toggle.
    m_session.setChosen(chosenValue());

    connect(ui->BtnTara, &QPushButton::clicked, this, &MeasurementsPage::tare);
    connect(ui->Btn_ResetMinMax, &QPushButton::clicked, this, &MeasurementsPage::resetMinMax);
    connect(ui->Bit_BigWindow, &QPushButton::clicked, this, &MeasurementsPage::bigWindowRequested);
}

MeasurementsPage::~MeasurementsPage() = default;

DisplayChoice MeasurementsPage::chosenValue() const
{
    if (ui->RadioButton_DispSum->isChecked())
        return DisplayChoice::Sum;
    if (ui->RadioButton_DispS1->isChecked())
        return DisplayChoice::Input1;
    if (ui->RadioButton_DispS2->isChecked())
        return DisplayChoice::Input2;
    if (ui->RadioButton_DispS3->isChecked())
        return DisplayChoice::Input3;
    if (ui->RadioButton_DispS4->isChecked())
        return DisplayChoice::Input4;
    return DisplayChoice::None;
}

void MeasurementsPage::showLive(const LiveDisplay &d)
{
    // Only what changed is written: a field whose text stays is not repainted.
    if (d.sumText)
        setLabelText(ui->DisplaySum, *d.sumText);
    setLabelText(ui->DisplayMax, d.maxText);
    setLabelText(ui->DisplayMin, d.minText);

    // The texts are written each tick; the enabled state and bar value only when the display
    // carries them, and an empty optional means leave as is, not off.
    for (int k = 0; k < 4; ++k) {
        setLabelText(m_inputLabels[k], d.inputTexts[k]);
        if (d.inputEnabled[k]) // no change, no repaint: Qt checks
            m_inputLabels[k]->setEnabled(*d.inputEnabled[k]);
        if (d.inputBars[k] && m_inputBars[k]->value() != *d.inputBars[k])
            m_inputBars[k]->setValue(*d.inputBars[k]);
    }

    if (d.analogText)
        setLabelText(ui->Lab_VoutVal, *d.analogText);
    if (d.analogBar && ui->PBVout->value() != *d.analogBar)
        ui->PBVout->setValue(*d.analogBar);

    // ioStates holds inputs 1 and 2, then outputs 1 and 2.
    if (d.ioStates) {
        const std::array<bool, 4> &on = *d.ioStates;
        setStatusField(ui->StatusIN1, on[0], IoOn, IoOff);
        setStatusField(ui->StatusIN2, on[1], IoOn, IoOff);
        setStatusField(ui->StatusOUT1, on[2], IoOn, IoOff);
        setStatusField(ui->StatusOUT2, on[3], IoOn, IoOff);
    }
}

void MeasurementsPage::tare()
{
    // When taraCommand gives no code for the current choice, nothing is sent.
    if (const std::optional<quint8> code = taraCommand(chosenValue()))
        m_session.sendCommand(*code);
}

void MeasurementsPage::resetMinMax()
{
    m_session.sendCommand(Code::ResetMinMax);
}
