#pragma once

#include "reportedsettings.h"
#include "sensorcalibration.h"
#include "tenssettings.h"
#include "writeoutcome.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class SensorCalibrationWindow;
}
class ModuleSession;
struct LiveDisplay;

// The sensor calibration window (FormCalib), opened by Btn_TensCalibrate:
// choose a sensor, zero it unloaded, load it with a known load, and write
// the rated output that makes the reading equal the load. The write goes
// through the session, as the sensor page's Save sends it. Modal, never blocking; its
// captions are the store's FormCalib rows, applied by the language switch,
// and its messages are looked up when shown. GUI thread only.
class SensorCalibrationWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SensorCalibrationWindow(ModuleSession &session, QWidget *parent = nullptr);
    ~SensorCalibrationWindow() override;

    void showOrRaise();
    // The live value and the proposal, from the display tick.
    void showLive(const LiveDisplay &display);

    // Handlers of the window's buttons.
    void zeroSensor();
    void writeRatedOutput();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int input() const; // 1..4
    void refreshProposal();
    // For the chosen sensor and the latest frame.
    RatedOutputProposal proposalFor(const TensSettings &reported, float knownLoad) const;
    void refuse(const QString &text);
    void onWriteFinished(quint8 code, WriteOutcome outcome, const QObject *requester);

    std::unique_ptr<Ui::SensorCalibrationWindow> ui;
    ModuleSession &m_session;
    const ReportedSettings m_reported;
};
