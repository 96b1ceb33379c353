#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A file written whole or not at all: into a temporary file beside it,
// flushed, synced to the disk, then renamed over the name, and the
// directory synced. On failure the temporary file is removed, a file of
// that name stays as it was, and the file and the system's reason are
// returned. `produce` is called for the text piece by piece until it
// returns false; it may set `*error` to stop with a reason of its own.
// Any thread.
namespace SafeFileWrite
{

std::optional<QString> write(const QString &fileName,
                             const std::function<bool(QByteArray *piece, QString *error)> &produce);

} // namespace SafeFileWrite
