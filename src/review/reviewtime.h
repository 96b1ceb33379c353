#pragma once

#include "reviewreader.h"

#include <QString>

#include <optional>

// Times on the review's x axis, as the user types and reads them. No
// widgets; any thread.
namespace ReviewTime
{

// TIME of --from and --to, and of the window's fields: seconds from the
// start ("90", "12,5"), a clock time ("9:05", "9:05:07.250", or the file's
// "9:5:7:250": its first occurrence from the start on), or a date and time
// ("7-3-2024 9:05:07", "2024-03-07 09:05:07", "2024-03-07T09:05:07").
// Nothing when the text is none of these or the file has no clock (dates
// for a date and time).
std::optional<double> parse(const QString &text, const ReviewInfo &info);

// x as the clock shows it ("2024-03-07 09:05:07.045", without the date when
// the file has none) or as seconds from the start ("125.250 s").
QString clockText(double x, const ReviewInfo &info, bool withDate = true);
QString secondsText(double x);
// The clock when the file has one, else seconds.
QString text(double x, const ReviewInfo &info);

} // namespace ReviewTime
