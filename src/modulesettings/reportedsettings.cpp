/*
 * Reads the module's identity, sensor settings and I/O settings from the session on each call;
 * all() combines them only when all three have arrived.
 */
#include "reportedsettings.h"

#include "modulesession.h"

bool ReportedSettings::identified() const
{
    return m_session.isIdentified();
}

const DeviceInfoReport &ReportedSettings::info() const
{
    return m_session.identity();
}

const std::optional<TensSettings> &ReportedSettings::sensors() const
{
    return m_session.reportedSensorSettings();
}

std::optional<ModuleSettings> ReportedSettings::all() const
{
    const std::optional<OtherSettings> &io = m_session.reportedIoSettings();
    if (!identified() || !sensors() || !io)
        return std::nullopt;
    return ModuleSettings{info(), *sensors(), *io};
}
