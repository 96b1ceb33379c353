/*
 * Fixed texts the program shares: its product name, its version text from programversion.h, a
 * title joiner and the settings file's name.
 */
#pragma once

#include "programversion.h"

#include <QString>

namespace ProgramInfo
{
inline const QString ProductName = QStringLiteral("KLV57");
inline const QString VersionText = QStringLiteral(KLV_PROGRAM_VERSION);
inline const QString TitleJoiner = QStringLiteral("  ver.: ");
inline const QString SettingsFileName = QStringLiteral("config.ini");
} // namespace ProgramInfo
