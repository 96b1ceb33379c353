/*
 * Builds rows into one std::string reserved at 8 MiB and writes it out whenever it nears that
 * size, then once more at the end. It returns false if the file cannot be opened or any write
 * comes up short. Row i is stamped 12.5 ms after midnight of day 7. Its four columns come from
 * sines of i plus a small repeating noise, and Sum is written as their total.
 */
#pragma once

// A recording of `records` at 80/s with all eight columns, as the recorder
// writes it (decimal comma, two places, no leading zeros, CR LF), for the
// review's bench rows; written fast, without the recorder's QString work.
#include <QFile>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

inline bool writeDayRecording(const QString &path, std::int64_t records, std::int64_t spikeAt = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::string out;
    out.reserve(std::size_t(8) << 20);
    out += "Date;Time;No.;Sum;Canal 1;Canal 2;Canal 3;Canal 4;\r\n";
    char buffer[32];
    auto integer = [&](std::int64_t v) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, r.ptr);
    };
    auto value = [&](double v) { // two places, decimal comma
        // Rounds to hundredths before splitting off the sign, so -3.456 becomes 346 and writes
        // -3,46; the fraction always has two digits.
        std::int64_t hundredths = std::llround(v * 100);
        if (hundredths < 0) {
            out += '-';
            hundredths = -hundredths;
        }
        integer(hundredths / 100);
        out += ',';
        out += char('0' + hundredths % 100 / 10);
        out += char('0' + hundredths % 10);
        out += ';';
    };
    for (std::int64_t i = 0; i < records; ++i) {
        // 12.5 ms per record, floored: record 3 is at 37 ms, and day 7 rolls to 8 after 6,912,000
        // records.
        const std::int64_t ms = i * 25 / 2;
        const std::int64_t day = 7 + ms / 86400000;
        const std::int64_t t = ms % 86400000;
        integer(day);
        out += "-3-2024;";
        // Fields are not padded: 3,723,004 ms writes 1:2:3:4.
        integer(t / 3600000);
        out += ':';
        integer(t / 60000 % 60);
        out += ':';
        integer(t / 1000 % 60);
        out += ':';
        integer(t % 1000);
        out += ';';
        integer(i);
        out += ';';
        const double s = double(i) * 0.0125;
        // Between -5 and 5. It is added to column 1 and taken from column 4, so it cancels in the
        // sum.
        const double noise = double(i * 37 % 11) - 5;
        const double c1 = 500 + 120 * std::sin(s * 0.7) + noise;
        const double c2 = 300 + 80 * std::sin(s * 1.3);
        const double c3 = -40 + 25 * std::cos(s * 0.4);
        // The default spikeAt of -1 matches no record.
        const double c4 = 900 + 60 * std::sin(s * 2.1) - noise + (i == spikeAt ? 5000 : 0);
        value(c1 + c2 + c3 + c4);
        value(c1);
        value(c2);
        value(c3);
        value(c4);
        out += "\r\n";
        // The 256 bytes of headroom keep the buffer, plus the next row, within what was reserved.
        if (out.size() > (std::size_t(8) << 20) - 256) {
            if (file.write(out.data(), qint64(out.size())) != qint64(out.size()))
                return false;
            out.clear();
        }
    }
    return file.write(out.data(), qint64(out.size())) == qint64(out.size()) && file.flush();
}
