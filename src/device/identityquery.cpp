/*
 * Builds the identity query and recognises its answer for the non-blocking probe, and ask()
 * performs the whole exchange blocking on a single handle.
 */
#include "identityquery.h"

#include "commandreport.h"
#include "hidbackend.h"
#include "protocolcodes.h"

#include <QElapsedTimer>

#include <vector>

namespace IdentityQuery
{

QByteArray report(int outputReportLength)
{
    return buildCommandReport(QByteArray(1, char(Code::DeviceInfo)), outputReportLength);
}

std::optional<DeviceInfoReport> answer(const QByteArray &payload)
{
    // Only a payload whose first byte is the DeviceInfo code is decoded, and decode may still
    // refuse it.
    if (payload.isEmpty() || quint8(payload[0]) != Code::DeviceInfo)
        return std::nullopt;
    return DeviceInfoReport::decode(payload);
}

std::optional<DeviceInfoReport> ask(HidHandle &handle, int deadlineMs)
{
    const HidReportLengths lengths = handle.reportLengths();
    const QByteArray query = report(lengths.output);
    // With no report to send, descriptor lengths over the maximum, or a failed write, the query
    // ends unanswered.
    if (query.isEmpty() || lengths.tooLong ||
        handle.write(reinterpret_cast<const std::uint8_t *>(query.constData()),
                     std::size_t(query.size())) < 0)
        return std::nullopt;
    // Without a usable input length from the descriptor, reads take 65 bytes at a time.
    std::vector<std::uint8_t> buffer(std::size_t(lengths.input > 1 ? lengths.input : 65));
    QElapsedTimer waited;
    waited.start();
    // Each read waits only for the time that is left: with a 1000 ms deadline and 300 ms gone, the
    // next read waits at most 700.
    for (qint64 left = deadlineMs; left > 0; left = deadlineMs - waited.elapsed()) {
        const int n = handle.read(buffer.data(), buffer.size(), int(left));
        if (n < 0)
            return std::nullopt;
        // With numbered reports the first byte is the report ID and is skipped. A read with
        // nothing after it is ignored, as is any report that is not the answer.
        const int skip = lengths.numbered ? 1 : 0;
        if (n <= skip)
            continue;
        const auto *bytes = reinterpret_cast<const char *>(buffer.data());
        if (auto identity = answer(QByteArray(bytes + skip, n - skip)))
            return identity;
    }
    return std::nullopt;
}

} // namespace IdentityQuery
