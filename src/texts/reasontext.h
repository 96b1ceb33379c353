#pragma once

#include <QString>

// The system's reason for a failed file operation as the window words it:
// the usual ones (a full disk, no permission, a read-only file system, a
// quota, a missing file or directory, an input/output error) in the active
// language from the message table, any other in the system's own words.
// 0 (no system reason) gives `fallback`.
QString reasonText(int errorCode, const QString &fallback = QString());
