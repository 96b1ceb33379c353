#pragma once

#include "devicelink.h"
#include "deviceprotocol.h"
#include "displaystate.h"
#include "livedisplaytick.h"
#include "writeoutcome.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class HidBackend;
class ModuleSession;

// The one way to make a session, over any backend (hidapi, the simulated
// module, a test's), driving the module `choice` names (an empty `wanted`:
// the first one no other program holds; --device is `{device, true}`). The
// first search for the module runs from the event loop. The session shuts
// itself down when the application's event loop ends (aboutToQuit) and when
// destroyed, before whatever uses it goes: no caller wires that.
std::unique_ptr<ModuleSession> makeModuleSession(HidBackend &backend,
                                                 const ModuleChoice &choice = {});

// One driven module, and the only door to it: its link and protocol stay
// inside. Front ends (the window and its pages, --record, --publish, the
// test runs, the soak, the bench, the test rigs) see its typed signals,
// read what the module reported, and act through its writes and commands;
// never each other's widgets. Nothing global: several modules mean several
// sessions. GUI thread only.
class ModuleSession : public QObject
{
    Q_OBJECT
public:
    ~ModuleSession() override; // shutDown() first

    // The connection and the modules present.
    bool isConnected() const { return m_link.isConnected(); }
    const ConnectionState &connectionState() const { return m_link.connectionState(); }
    const HidOpenProblem &accessProblem() const { return m_link.accessProblem(); }
    const ModuleChoice &choice() const { return m_link.choice(); }
    const std::vector<ListedModule> &modules() const { return m_link.modules(); }
    // The module driven, if one is.
    const ListedModule *drivenModule() const { return m_link.drivenModule(); }
    // Which of the modules present this session drives.
    void chooseModule(const ModuleChoice &choice) { m_link.setChoice(choice); }
    // A chooser shows the modules: each is asked who it is.
    void nameEveryModule() { m_link.setNamingEveryModule(true); }

    // The exchange: idle, or awaiting an answer until its deadline.
    bool isIdle() const { return m_protocol.isIdle(); }
    // Polling outside the settings pages: gives up a wait that went on.
    void resumePolling() { m_protocol.resumePolling(); }
    // For shutdown and the bench: no poll while held. Commands still go.
    void holdPolling(bool held) { m_protocol.holdPolling(held); }

    // Writes and commands. Each ends in one writeFinished() with its code,
    // how it ended and `requester` (whoever asked, to tell its own apart).
    // An acknowledged sensor settings write makes its unit the live values';
    // an acknowledged input/output write its analog mode the analog output's.
    void writeSettings(const TensSettings &settings, const QObject *requester = nullptr);
    void writeSettings(const OtherSettings &settings, const QObject *requester = nullptr);
    void sendCommand(quint8 code, const QObject *requester = nullptr);
    void sendLongCommand(const QByteArray &payload, const QObject *requester = nullptr);

    // What the module reported last. A settings record is held only while
    // it is what the module holds as far as the program knows: reported
    // since this connection, and not followed by a write or factory reset
    // of that record that went unanswered or a factory reset not yet read
    // back. Until then a page must not write that record.
    bool isIdentified() const { return m_identified; }
    const DeviceInfoReport &identity() const { return m_protocol.deviceInfo(); }
    const std::optional<TensSettings> &reportedSensorSettings() const { return m_sensors; }
    const std::optional<OtherSettings> &reportedIoSettings() const { return m_io; }
    // The latest measurement frame, as frame() carried it.
    const LiveValues &liveValues() const { return m_protocol.liveValues(); }

    // The display settings. The unit, the active inputs, the ranges and the
    // analog output's unit and scale follow the module's reports (and
    // acknowledged writes); the rest is chosen on the pages.
    const DisplayState &display() const { return m_display; }
    void setDecimalPlaces(int decimalPlaces);
    void setChosen(DisplayChoice chosen);
    // The analog mode shown on a page before it is written (0 "0-10V",
    // 1 "0 - 20mA", 2 "4 - 20mA"); a report or an acknowledged write sets it
    // again. An index that names no mode changes nothing.
    void showAnalogMode(int mode);

    // 50 ms on the GUI thread once started; views connect to its shown().
    LiveDisplayTick &displayTick() { return m_displayTick; }

    // Polling held and every read thread stopped, so that no report reaches
    // a front end that is going away. Idempotent.
    void shutDown();

signals:
    // A measurement frame arrived: the recording step runs here.
    void frame(const LiveValues &values);
    // The module said who it is (identity() holds it).
    void identified(const DeviceInfoReport &info);
    // Connected, searching, gone, or no access (accessProblem()).
    void connectionChanged(const ConnectionState &state);
    // After a search for the module, when accessProblem() changed.
    void accessProblemChanged(const HidOpenProblem &problem);
    // modules() changed.
    void modulesChanged();
    // The module reported its settings (after the session took what it
    // needs of them).
    void sensorSettings(const TensSettings &settings);
    void ioSettings(const OtherSettings &settings);
    // A write or command of this session ended.
    void writeFinished(quint8 code, WriteOutcome outcome, const QObject *requester);
    // Any display setting changed.
    void displayChanged();
    // The exchange is idle again.
    void idle();
    // reportedSensorSettings() or reportedIoSettings() arrived or was
    // forgotten.
    void reportedSettingsChanged();

private:
    friend std::unique_ptr<ModuleSession> makeModuleSession(HidBackend &, const ModuleChoice &);
    // The presenter and the tests see inside; nothing else does.
    friend class SessionPresenter;
    friend struct SessionInternals;

    explicit ModuleSession(HidBackend &backend);

    struct PendingWrite {
        quint8 code;
        const QObject *requester;
        std::optional<TensSettings> sensors; // what a sensor write sent
        std::optional<OtherSettings> io;     // what an input/output write sent
        QDeadlineTimer deadline{};
    };

    void send(PendingWrite pending, const QByteArray &payload);
    void finishWrite(quint8 code, WriteOutcome outcome);
    void onAnswered(quint8 code);
    // Writes whose answer is overdue: a command sent after them took the
    // exchange's own deadline.
    void expireOverdue();
    void onConnectionState(const ConnectionState &state);
    void onSensorSettings(const TensSettings &settings);
    void onIoSettings(const OtherSettings &settings);
    void setUnit(quint8 unitIndex);
    void setAnalogOutput(const QString &unitSuffix, float fullScale);
    // The module may no longer hold what it reported after `code`.
    void forgetReportedAfter(quint8 code);
    void forgetReported(bool sensors, bool io);

    DeviceLink m_link;
    DeviceProtocol m_protocol;
    DisplayState m_display;
    LiveDisplayTick m_displayTick;
    bool m_identified = false;
    std::optional<TensSettings> m_sensors;
    std::optional<OtherSettings> m_io;
    // Sent and not yet ended, one per code: a command sent again replaces
    // its earlier self, which the module answers as one.
    std::vector<PendingWrite> m_pending;
    QTimer m_overdue;
};
