#include "modulesession.h"

#include "channel.h"
#include "measuringunit.h"
#include "protocolcodes.h"

#include <utility>

ModuleSession::ModuleSession(HidBackend &backend, QObject *parent)
    : QObject(parent), m_link(&backend), m_protocol(&m_link),
      m_displayTick(m_link, m_protocol, m_display)
{
    // Before any page's own handlers: they find the display settings updated.
    connect(&m_protocol, &DeviceProtocol::identified, this, [this](const DeviceInfoReport &info) {
        m_link.setDrivenIdentity(info);
        m_identified = true;
        forgetReported(true, true);
    });
    // Every search for the module is a new connection: what an earlier one
    // reported may not be what this module holds now.
    connect(&m_link, &DeviceLink::connectionStateChanged, this,
            [this] { forgetReported(true, true); });
    connect(&m_protocol, &DeviceProtocol::sensorSettingsReceived, this,
            &ModuleSession::onSensorSettings);
    connect(&m_protocol, &DeviceProtocol::ioSettingsReceived, this,
            [this](const OtherSettings &settings) {
                m_io = settings;
                emit reportedSettingsChanged();
            });
    // Restored, the old report is stale until the read-back that follows.
    connect(&m_protocol, &DeviceProtocol::acknowledged, this, [this](quint8 code) {
        if (code == Code::FactorySensorSettings || code == Code::FactoryIoSettings)
            forgetReportedAfter(code);
    });
    connect(&m_protocol, &DeviceProtocol::commandNotAnswered, this,
            &ModuleSession::forgetReportedAfter);
    connect(&m_protocol, &DeviceProtocol::sensorSettingsWritten, this,
            &ModuleSession::onSensorSettingsWritten);
    connect(&m_protocol, &DeviceProtocol::exchangeIdle, this, &ModuleSession::idle);
}

ModuleSession::~ModuleSession()
{
    shutDown();
}

void ModuleSession::shutDown()
{
    m_displayTick.stop();
    m_protocol.holdPolling(true);
    m_link.releaseAll();
}

void ModuleSession::writeSensorSettings(const TensSettings &settings)
{
    m_sensorWrite = settings;
    m_protocol.sendLongCommand(settings.encode(Code::WriteSensorSettings));
}

void ModuleSession::forgetReportedAfter(quint8 code)
{
    // Unanswered, a write or factory reset may or may not have taken effect.
    switch (code) {
    case Code::WriteSensorSettings:
    case Code::FactorySensorSettings:
        forgetReported(true, false);
        break;
    case Code::WriteIoSettings:
    case Code::FactoryIoSettings:
        forgetReported(false, true);
        break;
    default:
        break;
    }
}

void ModuleSession::forgetReported(bool sensors, bool io)
{
    const bool held = (sensors && m_sensors) || (io && m_io);
    if (sensors)
        m_sensors.reset();
    if (io)
        m_io.reset();
    if (held)
        emit reportedSettingsChanged();
}

void ModuleSession::onSensorSettings(const TensSettings &settings)
{
    m_sensors = settings;
    emit reportedSettingsChanged();
    for (int k = 0; k < 4; ++k)
        m_display.SensorRange[k] = quint32(settings.sensors[k].ratedCapacityN);
    // An index that names no choice keeps the one before, as the page's list does.
    if (settings.activeInputsIndex < ActiveInputChoices)
        m_display.ActiveInputs = settings.activeInputsIndex;
    setUnit(settings.unitIndex);
    emit displayChanged();
}

void ModuleSession::onSensorSettingsWritten()
{
    if (!m_sensorWrite)
        return;
    setUnit(std::exchange(m_sensorWrite, std::nullopt)->unitIndex);
    emit displayChanged();
}

void ModuleSession::setUnit(quint8 unitIndex)
{
    const QString suffix = unitSuffix(unitIndex);
    if (!suffix.isEmpty())
        m_display.UnitSuffix = suffix;
}

void ModuleSession::setDecimalPlaces(int decimalPlaces)
{
    if (m_display.decimalPlaces == decimalPlaces)
        return;
    m_display.decimalPlaces = decimalPlaces;
    emit displayChanged();
}

void ModuleSession::setChosen(DisplayChoice chosen)
{
    if (m_display.chosen == chosen)
        return;
    m_display.chosen = chosen;
    emit displayChanged();
}

void ModuleSession::setAnalogOutput(const QString &unitSuffix, float fullScale)
{
    if (m_display.AnalogUnitSuffix == unitSuffix && m_display.AnalogFullScale == fullScale)
        return;
    m_display.AnalogUnitSuffix = unitSuffix;
    m_display.AnalogFullScale = fullScale;
    emit displayChanged();
}

std::unique_ptr<ModuleSession> makeModuleSession(HidBackend &backend)
{
    return std::make_unique<ModuleSession>(backend);
}
