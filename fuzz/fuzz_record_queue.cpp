// The publish queue's reading of what is on disk. An input makes a queue
// directory: records of one size in segments named by their first number,
// a head file, then damage (bits flipped, bytes zeroed, the last segment
// cut short). The queue is opened and drained: every record at or after
// the head whose frame was not touched is handed out exactly once, nothing
// is handed out twice or that was never written, records not handed out
// are said (and counted in full once a whole frame tells the records'
// size), and a second open after the drain hands out nothing.
#include "fuzzcheck.h"

#include "queueframe.h"
#include "recordqueue.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <set>
#include <vector>

namespace
{

QTemporaryDir *tempDir = nullptr;
int runs = 0;

class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    bool empty() const { return m_at >= m_size; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

QByteArray payloadOf(int record, int padding)
{
    return QByteArray("record ") + QByteArray::number(record).rightJustified(5, '0') + ' ' +
           QByteArray(padding, 'x');
}

int recordOf(const QByteArray &payload)
{
    bool ok = false;
    const int record = payload.mid(7, 5).toInt(&ok);
    return ok && payload.startsWith("record ") ? record : -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    tempDir = shm.isDir() && shm.isWritable()
                  ? new QTemporaryDir(QStringLiteral("/dev/shm/klv57-fuzz-queue-XXXXXX"))
                  : new QTemporaryDir;
    FUZZ_CHECK(tempDir->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    const int records = 1 + input.byte() % 48;
    const int perSegment = 1 + input.byte() % 8;
    const int padding = input.byte() % 40;
    const quint64 head = input.byte() % (records + 2);
    const bool headDamaged = input.byte() % 8 == 0;

    // The records' frames, back to back as the segments hold them.
    QByteArray all;
    std::vector<qint64> frameStart;
    for (int r = 0; r < records; ++r) {
        frameStart.push_back(all.size());
        all += QueueFrame{payloadOf(r, padding)}.encode();
    }
    frameStart.push_back(all.size());
    std::vector<bool> damaged(std::size_t(records), false);
    auto touch = [&](qint64 from, qint64 to) { // bytes [from, to) changed
        for (int r = 0; r < records; ++r)
            if (frameStart[std::size_t(r)] < to && frameStart[std::size_t(r) + 1] > from)
                damaged[std::size_t(r)] = true;
    };
    // At most three bits per frame: CRC-32 finds every such error.
    std::vector<int> flips(std::size_t(records), 0);
    qint64 cut = -1; // in the last segment
    for (int op = 0; op < 8 && !input.empty(); ++op) {
        const std::uint8_t kind = input.byte();
        const qint64 at = all.isEmpty() ? 0 : input.word() % all.size();
        const int r =
            int(std::upper_bound(frameStart.begin(), frameStart.end(), at) - frameStart.begin()) -
            1;
        switch (kind % 3) {
        case 0:
            if (flips[std::size_t(r)] < 3) {
                ++flips[std::size_t(r)];
                all[at] = char(all[at] ^ (1 << ((kind >> 2) % 8)));
                touch(at, at + 1);
            }
            break;
        case 1: { // zeros, as a crash can leave them; at most 4 bytes
            const qint64 length = std::min<qint64>(1 + (kind >> 2) % 4, all.size() - at);
            bool changed = false;
            for (qint64 i = at; i < at + length; ++i) {
                changed |= all[i] != 0;
                all[i] = 0;
            }
            if (changed)
                touch(at, at + length);
            break;
        }
        case 2:
            cut = at;
            break;
        }
    }

    // The files.
    const QString dir = tempDir->filePath(QStringLiteral("q%1").arg(++runs));
    FUZZ_CHECK(QDir().mkpath(dir));
    const int segments = (records + perSegment - 1) / perSegment;
    int written = records; // the records the files hold, whole or damaged
    for (int s = 0; s < segments; ++s) {
        const int first = s * perSegment;
        const int last = std::min(records, first + perSegment);
        qint64 from = frameStart[std::size_t(first)];
        qint64 to = frameStart[std::size_t(last)];
        if (s == segments - 1 && cut >= from && cut < to) {
            // As a crash leaves the file: the frame it cut is torn, those
            // after it were never written.
            touch(cut, cut + 1);
            for (int r = first; r < last; ++r)
                if (frameStart[std::size_t(r)] >= cut)
                    written = std::min(written, r);
            to = cut;
        }
        QFile file(QDir(dir).filePath(
            QStringLiteral("%1.seg").arg(quint64(first), 16, 16, QLatin1Char('0'))));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(all.mid(from, to - from)) == to - from);
    }
    QByteArray headBytes = QueueHead{head}.encode();
    if (headDamaged)
        headBytes[0] = char(headBytes[0] ^ 0x40);
    {
        QFile file(QDir(dir).filePath(QStringLiteral("head")));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(headBytes) == headBytes.size());
    }
    const quint64 firstDue = headDamaged ? 0 : head;
    // A whole frame in the first segment: every segment knows the size.
    bool sizeKnown = false;
    for (int r = 0; r < std::min(perSegment, written); ++r)
        sizeKnown |= !damaged[std::size_t(r)];

    FuzzContext context([&] {
        std::fprintf(stderr, "%d records, %d a segment, padding %d, head %llu%s, cut at %lld\n",
                     records, perSegment, padding, static_cast<unsigned long long>(head),
                     headDamaged ? " (damaged)" : "", static_cast<long long>(cut));
        for (int r = 0; r < records; ++r)
            if (damaged[std::size_t(r)])
                std::fprintf(stderr, "  record %d damaged\n", r);
    });

    std::multiset<int> handedOut;
    qint64 damagedCount = 0;
    {
        RecordQueue queue;
        FUZZ_CHECK(queue.open(dir));
        while (std::optional<RecordQueue::Entry> entry = queue.takeNext()) {
            const int record = recordOf(entry->payload);
            FUZZ_CHECK(record >= 0 && record < written);
            FUZZ_CHECK(entry->payload == payloadOf(record, padding));
            FUZZ_CHECK(handedOut.count(record) == 0);
            handedOut.insert(record);
            queue.acknowledge(entry->sequence);
        }
        FUZZ_CHECK(queue.pendingCount() == 0);
        FUZZ_CHECK(queue.lostCount() == 0);
        damagedCount = queue.damagedCount();
    }
    qint64 missing = 0;
    for (int r = int(firstDue); r < written; ++r) {
        if (!damaged[std::size_t(r)])
            FUZZ_CHECK(handedOut.count(r) == 1);
        else if (handedOut.count(r) == 0)
            ++missing;
    }
    // Counted in full where a whole frame (in any segment read before)
    // tells the records' size.
    if (sizeKnown)
        FUZZ_CHECK(missing <= damagedCount);

    // Drained: the next run has nothing to send.
    {
        RecordQueue queue;
        FUZZ_CHECK(queue.open(dir));
        FUZZ_CHECK(!queue.takeNext());
        FUZZ_CHECK(queue.pendingCount() == 0);
        FUZZ_CHECK(queue.damagedCount() == 0);
    }
    QDir(dir).removeRecursively();
    return 0;
}
