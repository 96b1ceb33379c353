#pragma once

#include <QString>

#include <atomic>
#include <optional>

// The records of a span as CSV in the source's own form: the lines as the
// file has them, each block's header line before its first record of the
// span, lines that could not be read left out. Written whole or not at all.
// No widgets; the calling thread reads the source twice (once to find the
// span's records, once to copy them).
namespace ReviewExport
{

// The records with x (seconds from the first record, as the reader gives
// them) in [from, to]. The file and the system's reason on failure; a
// span without records is one too, and nothing is written.
std::optional<QString> writeCsv(const QString &source, double from, double to,
                                const QString &target, const std::atomic<bool> *cancel = nullptr);

} // namespace ReviewExport
