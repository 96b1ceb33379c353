#include "segmentindex.h"

#include "queueframe.h"

#include <algorithm>

namespace
{

// A run of damaged bytes, or the torn tail, between whole frames.
struct Gap {
    std::size_t at = 0; // index into the offsets where its records go
    qint64 bytes = 0;
    qint64 records = 1;
    bool exact = false; // one frame whose length was intact
    bool tail = false;
};

// The first whole frame at or after `from` that starts before `until`; -1.
qsizetype nextWholeFrame(const QByteArray &bytes, qsizetype from, qsizetype until)
{
    for (qsizetype at = from; at < until && at + QueueFrame::HeaderSize <= bytes.size(); ++at)
        if (QueueFrame::wholeFrameAt(bytes, at))
            return at;
    return -1;
}

} // namespace

SegmentIndex SegmentIndex::scan(const QByteArray &bytes, std::optional<qint64> recordCount,
                                qint64 frameSizeHint)
{
    SegmentIndex index;
    std::vector<qint64> found; // the whole frames' offsets
    std::vector<Gap> gaps;
    qint64 smallestFrame = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (const std::optional<qsizetype> size = QueueFrame::wholeFrameAt(bytes, at)) {
            found.push_back(at);
            smallestFrame = smallestFrame == 0 ? *size : std::min<qint64>(smallestFrame, *size);
            at += *size;
            index.keptBytes = at;
            continue;
        }
        // Damaged frames whose lengths are intact: followed from one to the
        // next, they end at the file's end or at a whole frame, and no
        // whole frame starts inside them (else a length is what was
        // damaged). Each is exactly one record.
        std::vector<qsizetype> chain;
        qsizetype end = at;
        while (end < bytes.size() && !QueueFrame::wholeFrameAt(bytes, end)) {
            const std::optional<quint32> length =
                QueueFrame::payloadLength(bytes.mid(end, QueueFrame::HeaderSize));
            if (!length || bytes.size() - end - QueueFrame::HeaderSize < qsizetype(*length)) {
                chain.clear();
                break;
            }
            chain.push_back(end);
            end += QueueFrame::HeaderSize + qsizetype(*length);
        }
        if (!chain.empty() && nextWholeFrame(bytes, at + 1, end) < 0) {
            gaps.insert(gaps.end(), chain.size(), Gap{found.size(), 0, 1, true, false});
            at = end;
            index.keptBytes = at;
            continue;
        }
        const qsizetype next = nextWholeFrame(bytes, at + 1, bytes.size());
        if (next < 0) { // a torn tail: cut
            gaps.push_back({found.size(), bytes.size() - at, 1, false, true});
            break;
        }
        gaps.push_back({found.size(), next - at, 1, false, false});
        at = next;
    }

    // A skipped run held as many records as the smallest frame seen allows
    // (records are alike in size, so that is exact for them, and never
    // fewer than there were); a tail what is left of its frames.
    index.smallestFrame = smallestFrame;
    if (smallestFrame == 0)
        smallestFrame = frameSizeHint;
    if (smallestFrame > 0) {
        for (Gap &gap : gaps) {
            if (gap.tail)
                gap.records = std::max<qint64>(1, (gap.bytes + smallestFrame - 1) / smallestFrame);
            else if (!gap.exact)
                gap.records = std::max<qint64>(1, gap.bytes / smallestFrame);
        }
    }
    if (recordCount) {
        // Each run gets at least its estimate's share, the last what is left.
        qint64 budget = std::max<qint64>(0, *recordCount - qint64(found.size()));
        if (budget > 0 && gaps.empty()) // records missing at the end
            gaps.push_back({found.size(), 0, budget, false, true});
        for (std::size_t g = 0; g < gaps.size(); ++g) {
            const qint64 later = qint64(gaps.size() - g - 1);
            const qint64 share = g + 1 == gaps.size() ? budget : gaps[g].records;
            gaps[g].records = std::clamp<qint64>(share, 0, std::max<qint64>(0, budget - later));
            budget -= gaps[g].records;
        }
    }

    std::size_t frame = 0;
    for (const Gap &gap : gaps) {
        for (; frame < gap.at; ++frame)
            index.offsets.push_back(found[frame]);
        index.offsets.insert(index.offsets.end(), std::size_t(gap.records), Lost);
    }
    for (; frame < found.size(); ++frame)
        index.offsets.push_back(found[frame]);
    if (recordCount && qint64(index.offsets.size()) > *recordCount) // more than its name allows
        index.offsets.resize(std::size_t(std::max<qint64>(0, *recordCount)));
    index.damaged = qint64(std::count(index.offsets.begin(), index.offsets.end(), Lost));
    return index;
}
