#pragma once

#include "reviewoptions.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <optional>

class ReviewWindow;

// --review FILE with a window or --export, once the application exists.
// GUI thread.
namespace ReviewCommand
{

// Writes the view of `path` to `out` without a window: the chart as PNG,
// SVG or PDF at `size`, or the records as CSV; over [from, to] when given.
// 0 written, 1 the file cannot be read or written, 2 a TIME that is not one.
int exportView(const QString &path, const QString &out, const QString &from, const QString &to,
               const QSize &size, std::FILE *err);

// The options' command: --export, or the window until it is closed.
// `prepare` gets the window before it shows (its size, say).
int run(const QCommandLineParser &parser, const ReviewOptions &options,
        const std::function<void(ReviewWindow *)> &prepare = {});

} // namespace ReviewCommand
