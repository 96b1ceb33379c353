/*
 * Turns the analog calibration dialog's buttons into module commands sent through ModuleSession
 * and shows the factors the module reports. Start sends the output chosen by radio button with its
 * fixed forced value and the test flag; a meter reading typed in is range-checked and sent back as
 * the measured value of the same output. The factors come from any ioSettings report, whether
 * readFactors asked for it or not.
 */
#include "analogcalibrationdialog.h"

#include "ui_analogcalibrationdialog.h"

#include "analogcalibration.h"
#include "modulesession.h"
#include "protocolcodes.h"
#include "settingfield.h"
#include "valueformat.h"

namespace
{
constexpr int ReadingDecimals = 3;
constexpr quint8 VoltageOutput = 0;
constexpr quint8 CurrentOutput = 1;
constexpr float ForcedVoltage = 9.0f;
constexpr float ForcedCurrent = 18.0f;
} // namespace

AnalogCalibrationDialog::AnalogCalibrationDialog(ModuleSession &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::AnalogCalibrationDialog>()), m_session(session)
{
    ui->setupUi(this);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    // Fixed at the size the layout gives after the font is set, so the dialog cannot be resized.
    setFixedSize(size());

    connect(ui->Button1, &QPushButton::clicked, this, &AnalogCalibrationDialog::startCalibration);
    connect(ui->Button2, &QPushButton::clicked, this, &AnalogCalibrationDialog::stopCalibration);
    connect(ui->Btn_Calib_0_10, &QPushButton::clicked, this,
            &AnalogCalibrationDialog::storeVoltage);
    connect(ui->Btn_Calib_4_20, &QPushButton::clicked, this,
            &AnalogCalibrationDialog::storeCurrent);
    connect(ui->Btn_readFactors, &QPushButton::clicked, this,
            &AnalogCalibrationDialog::readFactors);
    // Any I/O settings report updates the labels, including one asked for by the I/O settings
    // page.
    connect(&m_session, &ModuleSession::ioSettings, this, [this](const OtherSettings &settings) {
        showFactors(settings.calibrationFactorVoltage, settings.calibrationFactorCurrent);
    });
}

AnalogCalibrationDialog::~AnalogCalibrationDialog() = default;

void AnalogCalibrationDialog::showFactors(float voltage, float current)
{
    ui->Label_CalibVal_0_10V->setText(formatFixed(voltage, ReadingDecimals));
    ui->Label_CalibVal_0_20mA->setText(formatFixed(current, ReadingDecimals));
}

void AnalogCalibrationDialog::startCalibration()
{
    AnalogCalibrationStart start;
    const bool voltage = ui->Rb_0_10V->isChecked();
    // Output 0 is the voltage output, 1 the current output; the forced value follows the same
    // choice, 9 V or 18 mA.
    start.output = voltage ? VoltageOutput : CurrentOutput;
    start.test = ui->Cb_Test->isChecked() ? 1 : 0;
    start.forcedValue = voltage ? ForcedVoltage : ForcedCurrent;
    m_session.sendLongCommand(start.encode());
}

void AnalogCalibrationDialog::stopCalibration()
{
    // A plain one-byte command; only start and store carry data.
    m_session.sendCommand(Code::AnalogCalibrationStop);
}

void AnalogCalibrationDialog::store(quint8 output, float value)
{
    AnalogCalibrationStore command;
    command.output = output;
    command.measured = value;
    m_session.sendLongCommand(command.encode());
}

void AnalogCalibrationDialog::storeVoltage()
{
    float value = 0.0f;
    // Nothing is sent unless the text parses within 1..15 V at three decimals; "9.012" would store
    // 9.012 for output 0.
    if (CheckFloatEdit(ui->Edit1_0_10V, ReadingDecimals, MinVoltage, MaxVoltage, value))
        store(VoltageOutput, value);
}

void AnalogCalibrationDialog::storeCurrent()
{
    float value = 0.0f;
    // Same check with the current range, 1..25 mA, for output 1.
    if (CheckFloatEdit(ui->Edit1_4_20mA, ReadingDecimals, MinCurrent, MaxCurrent, value))
        store(CurrentOutput, value);
}

void AnalogCalibrationDialog::readFactors()
{
    m_session.sendCommand(Code::ReadIoSettings);
}
