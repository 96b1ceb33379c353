#pragma once

#include "reviewstats.h"

#include <QString>

#include <cstdio>

// `--review FILE --stats [--from TIME --to TIME]`: the statistics of each
// column as a table on `out`, messages on `err`. No widgets; the calling
// thread reads (with a second thread parsing beside it).
namespace ReviewStatsReport
{

// The table for what has been read.
QString table(const ReviewInfo &info, const LineStats &stats);

// Reads the file and prints the table: 0 done, 1 the file cannot be read,
// 2 a TIME that is not one.
int run(const QString &path, const QString &from, const QString &to, std::FILE *out,
        std::FILE *err);

} // namespace ReviewStatsReport
