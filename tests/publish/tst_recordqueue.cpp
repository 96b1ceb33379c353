// The on-disk queue and the store-and-forward logic over a fake broker
// connection: order, acknowledgements, reconnection, the limit, restarts
// and a crash's torn tail.
#include "queueframe.h"
#include "recordforwarder.h"
#include "recordqueue.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The payload text grows with n ("record 9" has 8 bytes, "record 10" has 9), so frame sizes vary.
// The padded() helper further down keeps them equal.
QByteArray payload(int n)
{
    return QByteArray("record ") + QByteArray::number(n);
}

// Takes every message while "connected"; the test acknowledges them.
class FakeSink : public MessageSink
{
public:
    // Refuses a send with nullopt while up is false. Otherwise it numbers messages 1, 2, 3, … from
    // lastId, so ids rise and the map iterates in sending order.
    std::optional<int> send(const QByteArray &message) override
    {
        if (!up)
            return std::nullopt;
        sent[++lastId] = message;
        return lastId;
    }
    bool up = true;
    int lastId = 0;
    std::map<int, QByteArray> sent; // message id -> payload, in sending order
};

// Takes and acknowledges each entry in turn until takeNext() gives nothing, so the queue is left
// with nothing pending. Returns the payloads in the order they were handed out.
QList<QByteArray> drain(RecordQueue &queue)
{
    QList<QByteArray> taken;
    while (std::optional<RecordQueue::Entry> entry = queue.takeNext()) {
        taken << entry->payload;
        queue.acknowledge(entry->sequence);
    }
    return taken;
}

// Sums only the *.seg files, so the lock and head files do not count. Tests compare the sum with
// sizeBytes() to show the queue's own count matches the disk.
qint64 segmentBytes(const QString &directory)
{
    qint64 bytes = 0;
    for (const QFileInfo &info : QDir(directory).entryInfoList({"*.seg"}, QDir::Files))
        bytes += info.size();
    return bytes;
}

} // namespace

class TestRecordQueue : public QObject
{
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void headRoundTrip();
    void directoryFollowsTheStateHome();
    void inOrderAndAcknowledgedOutOfOrder();
    void keepsWhatIsUnacknowledgedAcrossRuns();
    void removesWhatIsAcknowledged();
    void cutsATornTail();
    void limitDropsTheOldest();
    void oneProgramPerQueue();
    void forwardsAndResendsAfterALoss();
    void skipsDamagedFramesOnly_data();
    void skipsDamagedFramesOnly();
    void givesUpARemovedSegment();
    void makesARemovedDirectoryAgain();
    void fullDiskLeavesWholeFrames();
    void namesWhyItCannotOpen();
};

void TestRecordQueue::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("payload"); // "-": no frame
    // CRC-32 of "123456789" is CBF43926.
    QTest::newRow("whole") << QByteArray::fromHex("090000002639f4cb313233343536373839")
                           << QByteArray("123456789");
    // A record is never empty: the zeros a crash leaves are no frame.
    QTest::newRow("zeros") << QByteArray::fromHex("0000000000000000") << QByteArray("-");
    QTest::newRow("cut in the payload")
        << QByteArray::fromHex("090000002639f4cb3132") << QByteArray("-");
    QTest::newRow("cut in the header") << QByteArray::fromHex("09000000") << QByteArray("-");
    QTest::newRow("wrong CRC") << QByteArray::fromHex("090000002639f4cc313233343536373839")
                               << QByteArray("-");
    // 0x100001 payload bytes really follow the header, so the frame is not short of data and only
    // the length rule can reject it.
    QTest::newRow("length past the most")
        << QByteArray::fromHex("0100100000000000") + QByteArray(0x100001, 'x') << QByteArray("-");
}

// Rows with payload "-" must not decode. Every other row must decode to its payload, and encoding
// that payload must give back the same bytes exactly.
void TestRecordQueue::frames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, payload);
    const std::optional<QueueFrame> frame = QueueFrame::decode(bytes);
    if (payload == "-") {
        QVERIFY(!frame);
        return;
    }
    QVERIFY(frame);
    QCOMPARE(frame->payload, payload);
    // Encoding is checked byte for byte, which pins the on-disk format.
    QCOMPARE(QueueFrame{payload}.encode(), bytes);
}

void TestRecordQueue::headRoundTrip()
{
    // The two 32-bit halves differ (1 and 2), so swapped halves or a wrong byte order show up in
    // the expected bytes.
    const QueueHead head{0x0000000100000002ull};
    const QByteArray bytes = head.encode();
    QCOMPARE(bytes.size(), QueueHead::Size);
    // The value fills the first eight bytes, lowest byte first.
    QCOMPARE(bytes.left(8), QByteArray::fromHex("0200000001000000"));
    QCOMPARE(QueueHead::decode(bytes)->firstUnacknowledged, head.firstUnacknowledged);
    QByteArray damaged = bytes;
    // Changing one byte of the value itself must make decode fail, so the encoding carries more
    // than the bare value to vouch for it.
    damaged[0] = 3;
    QVERIFY(!QueueHead::decode(damaged));
    // One byte short is refused. Since bytes.size() equals Size, this also shows Size is more than
    // 11.
    QVERIFY(!QueueHead::decode(bytes.left(11)));
}

void TestRecordQueue::directoryFollowsTheStateHome()
{
    // An absolute XDG_STATE_HOME is used as given. The queue name becomes one percent-encoded path
    // component, '/' turning into %2F and ' ' into %20.
    qputenv("XDG_STATE_HOME", "/var/tmp/state");
    QCOMPARE(RecordQueue::directoryFor("plant/bench 3"),
             QStringLiteral("/var/tmp/state/KLV57/queue/plant%2Fbench%203"));
    // A relative value is ignored, as the XDG base directory rule asks, and the path falls back to
    // .local/state under the home directory.
    qputenv("XDG_STATE_HOME", "relative/is/ignored");
    QCOMPARE(RecordQueue::directoryFor("a"), QDir::homePath() + "/.local/state/KLV57/queue/a");
    // Unset so that later tests do not pick up the last value set here.
    qunsetenv("XDG_STATE_HOME");
}

void TestRecordQueue::inOrderAndAcknowledgedOutOfOrder()
{
    QTemporaryDir dir;
    RecordQueue queue;
    QVERIFY2(queue.open(dir.path()), qPrintable(queue.errorString()));
    for (int n = 0; n < 5; ++n)
        QVERIFY(queue.append(payload(n)));
    QList<RecordQueue::Entry> taken;
    while (std::optional<RecordQueue::Entry> entry = queue.takeNext())
        taken << *entry;
    QCOMPARE(taken.size(), 5);
    for (int n = 0; n < 5; ++n)
        QCOMPARE(taken[n].payload, payload(n));
    // Acknowledging records 1 and 3 while record 0 is still open leaves gaps. pendingCount then
    // counts only the unacknowledged 0, 2 and 4.
    queue.acknowledge(taken[1].sequence); // past a gap
    queue.acknowledge(taken[3].sequence);
    QCOMPARE(queue.pendingCount(), 3);
    queue.rewind(); // what is unacknowledged comes again, the acknowledged not
    QList<QByteArray> again;
    while (std::optional<RecordQueue::Entry> entry = queue.takeNext())
        again << entry->payload;
    QCOMPARE(again, (QList<QByteArray>{payload(0), payload(2), payload(4)}));
    queue.acknowledge(taken[0].sequence);
    queue.acknowledge(taken[0].sequence); // twice: no harm
    queue.acknowledge(taken[2].sequence);
    queue.acknowledge(taken[4].sequence);
    QCOMPARE(queue.pendingCount(), 0);
}

void TestRecordQueue::keepsWhatIsUnacknowledgedAcrossRuns()
{
    QTemporaryDir dir;
    {
        RecordQueue queue;
        QVERIFY(queue.open(dir.path()));
        for (int n = 0; n < 10; ++n)
            QVERIFY(queue.append(payload(n)));
        for (int n = 0; n < 4; ++n)
            queue.acknowledge(queue.takeNext()->sequence);
        queue.takeNext(); // in flight, unacknowledged at the end
    }
    RecordQueue queue;
    QVERIFY(queue.open(dir.path()));
    // Four acknowledged leave records 4..9. Record 4 was taken but never acknowledged, so after
    // reopening it is pending again, giving 6.
    QCOMPARE(queue.pendingCount(), 6);
    QVERIFY(queue.append(payload(10)));
    QList<QByteArray> expected;
    for (int n = 4; n <= 10; ++n)
        expected << payload(n);
    // The appended record 10 follows the six kept ones, so drain yields 4 to 10 in order.
    QCOMPARE(drain(queue), expected);
}

void TestRecordQueue::removesWhatIsAcknowledged()
{
    QTemporaryDir dir;
    const qint64 limit = 2000; // segments of 200 bytes
    {
        RecordQueue queue(limit);
        QVERIFY(queue.open(dir.path()));
        // Forty records fill several 200-byte segments, so segments whose records are all
        // acknowledged have to be deleted as reading moves on.
        for (int n = 0; n < 40; ++n)
            QVERIFY(queue.append(payload(n)));
        QCOMPARE(drain(queue).size(), 40);
        // Only the segment being written is left, with acknowledged records.
        QCOMPARE(QDir(dir.path()).entryList({"*.seg"}).size(), 1);
    }
    RecordQueue queue(limit);
    QVERIFY(queue.open(dir.path()));
    // After reopening nothing is pending and the leftover segment holds no bytes, so acknowledged
    // records are never handed out again.
    QCOMPARE(queue.pendingCount(), 0);
    QCOMPARE(segmentBytes(dir.path()), 0);
    QVERIFY(!queue.takeNext());
}

void TestRecordQueue::cutsATornTail()
{
    QTemporaryDir dir;
    {
        RecordQueue queue;
        QVERIFY(queue.open(dir.path()));
        for (int n = 0; n < 3; ++n)
            QVERIFY(queue.append(payload(n)));
    }
    // A crash in the middle of a write: half a frame at the end.
    const QStringList segments = QDir(dir.path()).entryList({"*.seg"});
    QCOMPARE(segments.size(), 1);
    // Appending the first 11 bytes of an encoded frame leaves a partial frame after the three
    // whole ones.
    QFile segment(dir.filePath(segments.first()));
    QVERIFY(segment.open(QIODevice::Append));
    segment.write(QueueFrame{payload(3)}.encode().left(11));
    segment.close();

    RecordQueue queue;
    QVERIFY(queue.open(dir.path()));
    // Only the three whole frames count; the partial one is not pending.
    QCOMPARE(queue.pendingCount(), 3);
    QVERIFY(queue.append(payload(4))); // goes on from a frame boundary
    // payload(3) never appears because it was only half written. Record 4 reads back whole, so the
    // tail was cut before writing went on.
    QCOMPARE(drain(queue), (QList<QByteArray>{payload(0), payload(1), payload(2), payload(4)}));
}

void TestRecordQueue::limitDropsTheOldest()
{
    QTemporaryDir dir;
    const qint64 limit = 2000;
    const int records = 400; // about 7 kB of frames
    {
        RecordQueue queue(limit);
        QVERIFY(queue.open(dir.path()));
        for (int n = 0; n < records; ++n) {
            QVERIFY(queue.append(payload(n)));
            // The limit must hold after every single append, not only at the end.
            QVERIFY(queue.sizeBytes() <= limit);
        }
        QVERIFY(queue.droppedCount() > 0);
        // Every appended record is either pending or counted as dropped; none vanishes uncounted.
        QCOMPARE(queue.pendingCount() + queue.droppedCount(), qint64(records));
        // sizeBytes() matches the segment files on disk, so dropping frees real space.
        QCOMPARE(segmentBytes(dir.path()), queue.sizeBytes());
    }
    // The newest are kept, in order, without a gap.
    RecordQueue queue(limit);
    QVERIFY(queue.open(dir.path()));
    const QList<QByteArray> kept = drain(queue);
    QVERIFY(!kept.isEmpty());
    for (int i = 0; i < kept.size(); ++i)
        QCOMPARE(kept[i], payload(records - int(kept.size()) + i));
}

void TestRecordQueue::oneProgramPerQueue()
{
    QTemporaryDir dir;
    RecordQueue first;
    QVERIFY(first.open(dir.path()));
    RecordQueue second;
    // While first holds the directory, the second open fails and its reason says "in use".
    QVERIFY(!second.open(dir.path()));
    QVERIFY(second.errorString().contains("in use"));
}

void TestRecordQueue::forwardsAndResendsAfterALoss()
{
    QTemporaryDir dir;
    RecordQueue queue;
    QVERIFY(queue.open(dir.path()));
    FakeSink sink;
    // Window of 3: at most three messages are sent and unacknowledged at once.
    RecordForwarder forwarder(queue, sink, 3);

    QVERIFY(forwarder.add(payload(0))); // not connected yet: only queued
    QVERIFY(sink.sent.empty());
    forwarder.connected();
    // Connecting sends payload 0 as id 1. Adding payloads 1 and 2 sends them as ids 2 and 3.
    // Payloads 3..5 wait because the window is full.
    for (int n = 1; n < 6; ++n)
        QVERIFY(forwarder.add(payload(n)));
    QCOMPARE(int(sink.sent.size()), 3); // the window
    QCOMPARE(sink.sent.begin()->second, payload(0));
    // Acknowledging id 1 (payload 0) lets payload 3 go as id 4. Acknowledging id 3 (payload 2)
    // lets payload 4 go as id 5. That makes five sent in all.
    forwarder.acknowledged(1);
    forwarder.acknowledged(3); // out of order
    QCOMPARE(int(sink.sent.size()), 5);
    QCOMPARE(forwarder.acknowledgedCount(), 2);

    // The connection breaks with 2, 4 and 5 in flight; the old
    // acknowledgements that still come in change nothing.
    forwarder.disconnected();
    forwarder.acknowledged(2);
    QVERIFY(forwarder.add(payload(6)));
    // Pending are payloads 1, 3 and 4 (in flight when the link broke) and 5 and 6 (never sent):
    // five in all.
    QCOMPARE(queue.pendingCount(), 5);
    sink.sent.clear();
    // The map is cleared first so only what reconnecting sends is seen. The three unacknowledged
    // records go again in their order, filling the window.
    forwarder.connected();
    QList<QByteArray> resent;
    for (const auto &[id, message] : sink.sent)
        resent << message;
    QCOMPARE(resent, (QList<QByteArray>{payload(1), payload(3), payload(4)}));
    // Each acknowledgement frees room in the window, so payloads 5 and 6 are sent into the map
    // during this loop and get acknowledged too.
    while (!sink.sent.empty()) {
        const int id = sink.sent.begin()->first;
        sink.sent.erase(sink.sent.begin());
        forwarder.acknowledged(id);
    }
    QCOMPARE(queue.pendingCount(), 0);
    QCOMPARE(forwarder.inFlight(), 0);
}

namespace
{

// Records of one size ("record 007", frames of 18 bytes), ten a segment:
// a segment is a tenth of the limit.
constexpr qint64 TenPerSegment = 1800;

// Pads the number to three digits, so every payload has 10 bytes and every frame 18. This makes
// frame offsets exact.
QByteArray padded(int n)
{
    return QByteArray("record ") + QByteArray::number(n).rightJustified(3, '0');
}

// Returns full paths sorted by name. The tests index this list as the first, middle and last
// segment.
QStringList segmentFiles(const QString &directory)
{
    QStringList names = QDir(directory).entryList({"*.seg"}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name = QDir(directory).filePath(name);
    return names;
}

// Reads the whole file, lets change edit the bytes, then writes them back with truncation, so a
// shortened buffer shortens the file. A failed check here returns from this helper only.
void changeFile(const QString &path, const std::function<void(QByteArray &)> &change)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    change(bytes);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns the padded records from `from` up to `to` - 1, skipping any in `without`. For example,
// (0, 5, {2}) gives records 0, 1, 3 and 4.
QList<QByteArray> paddedRange(int from, int to, const QList<int> &without = {})
{
    QList<QByteArray> list;
    for (int n = from; n < to; ++n)
        if (!without.contains(n))
            list << padded(n);
    return list;
}

} // namespace

void TestRecordQueue::skipsDamagedFramesOnly_data()
{
    QTest::addColumn<int>("segment"); // of three, ten records each
    QTest::addColumn<int>("frame");   // in it
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QList<int>>("lost"); // the records not handed out
    // The lost record is segment * 10 + frame; for example, segment 1, frame 4 is record 14.
    QTest::newRow("a payload byte, middle segment") << 1 << 4 << "payload" << QList<int>{14};
    QTest::newRow("a payload byte, last segment") << 2 << 4 << "payload" << QList<int>{24};
    QTest::newRow("the length, middle segment") << 1 << 4 << "length" << QList<int>{14};
    QTest::newRow("the length, last segment") << 2 << 4 << "length" << QList<int>{24};
    QTest::newRow("zeros over a header") << 2 << 5 << "zeros" << QList<int>{25};
    // The very first frame is damaged, so a loss at the start must not stop the rest from being
    // read.
    QTest::newRow("the CRC of the first frame") << 0 << 0 << "crc" << QList<int>{0};
    // Cuts 11 bytes into the last frame, as a crash mid-write would leave it.
    QTest::newRow("a torn tail") << 2 << 9 << "torn" << QList<int>{29};
}

// One damaged frame costs that record only; the head then moves past it,
// so the next open hands out nothing again.
void TestRecordQueue::skipsDamagedFramesOnly()
{
    QFETCH(int, segment);
    QFETCH(int, frame);
    QFETCH(QString, damage);
    QFETCH(QList<int>, lost);
    QTemporaryDir dir;
    {
        RecordQueue queue(TenPerSegment);
        QVERIFY(queue.open(dir.path()));
        for (int n = 0; n < 30; ++n)
            QVERIFY(queue.append(padded(n)));
        QCOMPARE(segmentFiles(dir.path()).size(), 3);
    }
    // 18 bytes for these 10-byte payloads.
    const int frameBytes = QueueFrame{padded(0)}.encode().size();
    changeFile(segmentFiles(dir.path())[segment], [&](QByteArray &bytes) {
        // For example, frame 4 starts at 4 * 18 = 72. With an 8-byte header, offset 10 lies inside
        // the payload.
        const int at = frame * frameBytes;
        if (damage == "payload")
            bytes[at + 10] = char(bytes[at + 10] ^ 0x20);
        else if (damage == "length")
            bytes[at] = char(bytes[at] ^ 0x04);
        else if (damage == "zeros")
            bytes.replace(at, 8, QByteArray(8, '\0'));
        else if (damage == "crc")
            bytes[at + 5] = char(bytes[at + 5] ^ 0x01);
        else if (damage == "torn")
            bytes.truncate(at + 11);
    });

    {
        RecordQueue queue(TenPerSegment);
        QVERIFY(queue.open(dir.path()));
        // Each damaged frame is counted once and left out of pending: 29 of 30.
        QCOMPARE(queue.damagedCount(), qint64(lost.size()));
        QCOMPARE(queue.pendingCount(), qint64(30 - lost.size()));
        QCOMPARE(drain(queue), paddedRange(0, 30, lost));
        QCOMPARE(queue.pendingCount(), 0);
        QVERIFY(queue.append(padded(30))); // appends go on after it
        QCOMPARE(drain(queue), paddedRange(30, 31));
    }
    RecordQueue again(TenPerSegment);
    QVERIFY(again.open(dir.path()));
    // Reading moved past the damaged frame, so reopening finds nothing to hand out and no damage
    // to report.
    QVERIFY(!again.takeNext());
    QCOMPARE(again.damagedCount(), 0);
    QVERIFY(segmentFiles(dir.path()).size() <= 1);
}

// A segment removed while the program runs: its records are given up as
// lost, the others go, and the head does not stick at the gap.
void TestRecordQueue::givesUpARemovedSegment()
{
    QTemporaryDir dir;
    RecordQueue queue(TenPerSegment);
    QVERIFY(queue.open(dir.path()));
    for (int n = 0; n < 30; ++n)
        QVERIFY(queue.append(padded(n)));
    // Record 0 is in flight while segment 1, holding records 10..19, is deleted underneath the
    // queue.
    std::optional<RecordQueue::Entry> first = queue.takeNext(); // in flight
    QVERIFY(QFile::remove(segmentFiles(dir.path())[1]));
    QList<QByteArray> taken{first->payload};
    while (std::optional<RecordQueue::Entry> entry = queue.takeNext())
        taken << entry->payload;
    QCOMPARE(taken, paddedRange(0, 30, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    // The ten records of the deleted file are counted as lost, and the reason is the system's text
    // for the missing file.
    QCOMPARE(queue.lostCount(), 10);
    QVERIFY2(queue.lostReason().contains("No such file or directory"),
             qPrintable(queue.lostReason()));
    // rewind brings back record 0, still unacknowledged, so acknowledging everything takes pending
    // to zero.
    queue.rewind();
    for (std::optional<RecordQueue::Entry> entry; (entry = queue.takeNext());)
        queue.acknowledge(entry->sequence);
    QCOMPARE(queue.pendingCount(), 0);
    QVERIFY(queue.sync());
    QVERIFY(segmentFiles(dir.path()).size() <= 1); // the one being written, if not full
}

// The directory removed under a running queue: made again with its lock;
// what the open files (the one being read, the one being written) held is
// written again, the rest said lost.
void TestRecordQueue::makesARemovedDirectoryAgain()
{
    QTemporaryDir base;
    const QString path = base.filePath("queue");
    RecordQueue queue(TenPerSegment);
    QVERIFY(queue.open(path));
    // 25 records in segments of ten: 0..9, 10..19 and 20..24, the last one still being written.
    for (int n = 0; n < 25; ++n)
        QVERIFY(queue.append(padded(n)));
    for (int n = 0; n < 3; ++n) // acknowledged: not lost
        queue.acknowledge(queue.takeNext()->sequence);
    // Removes the lock, the head and every segment while the queue holds segments 0 and 2 open.
    QVERIFY(QDir(path).removeRecursively());

    QVERIFY2(queue.checkFiles(), qPrintable(queue.errorString()));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QFile::exists(QDir(path).filePath("lock")));
    RecordQueue second;
    QVERIFY(!second.open(path));     // locked again
    QCOMPARE(queue.lostCount(), 10); // 10..19 were in a file no longer open
    // 12 pending = records 3..9 (seven) from the segment being read, plus records 20..24 (five)
    // from the one being written.
    QCOMPARE(queue.pendingCount(), 12);
    QVERIFY(queue.append(padded(25)));
    // Records 3..9 come first, then 20..24, with the new record 25 after them.
    QCOMPARE(drain(queue), paddedRange(3, 10) + paddedRange(20, 26));
    QVERIFY(queue.sync());
    QVERIFY(QFile::exists(QDir(path).filePath("head")));
}

// A disk that fills: the write that does not fit is cut off again, the
// reason is the system's, and the file holds whole frames only.
void TestRecordQueue::fullDiskLeavesWholeFrames()
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("small");
    QVERIFY(QDir().mkpath(mountPoint));
    // A 64 KiB tmpfs with few inodes fills within a few dozen records of about 3 kB. Mounting
    // needs root.
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0,
                "size=64k,nr_inodes=64") != 0)
        QSKIP("no tmpfs can be mounted here (needs root)");
    // The guard unmounts however the test leaves, including the early return of a failed check.
    auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), 0); });
    const QString path = mountPoint + "/queue";
    int appended = 0;
    QString error;
    {
        // A limit of a million bytes is far above the disk's size, so the disk, not the limit,
        // stops the appends.
        RecordQueue queue(1'000'000);
        QVERIFY(queue.open(path));
        const QByteArray big(3000, 'r');
        while (appended < 1000) {
            // Stops at the first append that fails and keeps its reason.
            if (!queue.append(big + QByteArray::number(appended))) {
                error = queue.errorString();
                break;
            }
            ++appended;
        }
        QVERIFY2(error.endsWith(": No space left on device"), qPrintable(error));
        // More than five records fitted, so the failure comes from the disk filling, not from an
        // early problem.
        QVERIFY(appended > 5);
    }
    // Reopened only after the first queue is gone, since its lock would refuse a second open.
    RecordQueue queue(1'000'000);
    QVERIFY(queue.open(path));
    QCOMPARE(queue.damagedCount(), 0);
    // Every append that returned true is there, and the failed one left no partial frame behind.
    QCOMPARE(queue.pendingCount(), qint64(appended));
}

// A lock another program holds is "in use"; a directory this user may not
// write is the system's "Permission denied", never "in use".
void TestRecordQueue::namesWhyItCannotOpen()
{
    QTemporaryDir dir;
    // Others get read and search rights here, so the child running as nobody can reach the paths
    // inside.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    const QString open = dir.filePath("open");
    // holder keeps "open" locked, so the second open meets a lock held elsewhere.
    RecordQueue holder;
    QVERIFY(holder.open(open));
    RecordQueue second;
    QVERIFY(!second.open(open));
    QVERIFY2(second.errorString().contains("is in use by another program"),
             qPrintable(second.errorString()));

    // Root may write anywhere: the check runs as nobody, in a child.
    const bool root = ::geteuid() == 0;
    const QString readOnly = dir.filePath(root ? "readonly" : "readonly/queue");
    QVERIFY(QDir().mkpath(root ? readOnly : dir.filePath("readonly")));
    if (!root)
        QVERIFY(
            QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner));
    const QString missing = readOnly + "/sub";
    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    // The child reports through the pipe. It ends with _exit, so no atexit handlers or static
    // destructors of the test program run in it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group is dropped before the user, because after setuid the process can no longer
        // change its group. Exit code 2 makes the parent's status check fail.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        QByteArray said;
        {
            RecordQueue queue;
            said += queue.open(readOnly) ? QByteArray("opened") : queue.errorString().toUtf8();
        }
        said += '\n';
        {
            RecordQueue queue;
            said += queue.open(missing) ? QByteArray("opened") : queue.errorString().toUtf8();
        }
        // The two results are joined by one newline, so the parent splits them into exactly two
        // lines.
        [[maybe_unused]] const ssize_t written =
            ::write(pipeEnds[1], said.constData(), said.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // Reading ends at end of file. That comes only because the parent closed its own write end and
    // the child has exited.
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QList<QByteArray> lines = said.split('\n');
    QCOMPARE(lines.size(), 2);
    // Only as root is the first path an existing directory the child may not write. So only then
    // is its lock-file reason checked.
    if (root) {
        QVERIFY2(lines[0].contains("lock file") && lines[0].endsWith(": Permission denied") &&
                     !lines[0].contains("in use"),
                 lines[0].constData());
    }
    // In both cases the missing directory's parent cannot be written, so creating it must fail
    // with the system's reason.
    QVERIFY2(lines[1].startsWith("cannot create the queue directory ") &&
                 lines[1].endsWith(": Permission denied"),
             lines[1].constData());
}

QTEST_GUILESS_MAIN(TestRecordQueue)
#include "tst_recordqueue.moc"
