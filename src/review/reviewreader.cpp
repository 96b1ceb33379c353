/*
 * Reads a recording or points file in chunks that end at a line end, parses the chunks on worker
 * threads and turns their lines into sink samples whose x never decreases. readMore reads up to
 * ChunksInFlight chunks ahead and hands each to std::async with the layout known at that moment.
 * It takes them back in file order, parses one again when an earlier header changed the layout,
 * and passes it to assemble. parseChunk only sorts lines into records, headers and bad lines;
 * assemble keeps the state that spans chunks and calls (layout, previous x and absolute time,
 * running spacing, pending break) and fills ReviewInfo.
 */
#include "reviewreader.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <deque>
#include <future>

using namespace ReviewLine;

namespace
{

// Marks a missing value in a sample and a time that is not known.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Chunks read ahead and parsed at once, so buffer memory stays near three chunks.
constexpr int ChunksInFlight = 3;
// Records that stop for longer than this many times their spacing leave a break.
constexpr double GapFactor = 10;

} // namespace

bool ReviewInfo::isRecording() const
{
    return !blocks.empty() && blocks.front().layout.kind == Layout::Kind::Recording;
}

bool ReviewInfo::isPoints() const
{
    return !blocks.empty() && blocks.front().layout.kind == Layout::Kind::Points;
}

// Chunks of 2 MB: big enough that a thread's start costs nothing, small
// enough that the three in flight add a few megabytes to a day's points.
ReviewReader::ReviewReader(const QString &path, qint64 chunkBytes)
    : m_path(path), m_chunkBytes(std::max<qint64>(chunkBytes, 1))
{
}

ReviewReader::Chunk ReviewReader::parseChunk(const char *begin, const char *end,
                                             const Layout &layout)
{
    Chunk chunk;
    chunk.startLayout = layout;
    chunk.bytes = end - begin;
    // About one item per 40 bytes, plus 16 so a small chunk still has room; a 2 MB chunk reserves
    // about 52,400 items.
    chunk.items.reserve(std::size_t((end - begin) / 40 + 16));
    Layout current = layout;
    const char *p = begin;
    qint64 lineIndex = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        std::string_view line(p, std::size_t(lineEnd - p));
        // When no line end is left, the line runs to `end` and p steps past it, which ends the
        // loop.
        p = lineEnd + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Empty lines are counted too, so a header's or bad line's index plus the lines read
        // before gives its number in the file.
        const qint64 index = lineIndex++;
        // A line of no fields: every column was cleared when it was recorded.
        if (line.empty())
            continue;
        Item item;
        // Records first: they are nearly every line.
        Record record;
        // Before any header there is no layout, so a line can only be a header or bad.
        if (current.kind != Layout::Kind::None && parseRecord(line, current, &record)) {
            item.time = record.time;
            item.values = record.values;
            item.kind = Item::Kind::Record;
            item.timeKind = record.timeKind;
            chunk.items.push_back(item);
            continue;
        }
        // A line that is not a record carries its index in `time`; assemble adds the lines already
        // read and 1 to get its file line.
        item.time = double(index);
        item.timeKind = Record::TimeKind::None;
        const Layout header = parseHeader(line);
        if (header.kind != Layout::Kind::None) {
            // The new layout applies to the rest of this chunk; chunk.headers keeps it so assemble
            // takes the same layouts in the same order.
            current = header;
            item.kind = Item::Kind::Header;
            chunk.headers.push_back(header);
        } else {
            item.kind = Item::Kind::Bad;
        }
        chunk.items.push_back(item);
    }
    // Includes empty lines, so ReviewInfo::lines counts every whole line.
    chunk.lineCount = lineIndex;
    return chunk;
}

void ReviewSink::appendBreak(double x)
{
    std::array<double, LineCount> none;
    // Every value NaN is the break that the sink's contract defines.
    none.fill(NaN);
    append(x, none);
}

void ReviewReader::appendBreak(ReviewSink &sink, double x)
{
    sink.appendBreak(x);
    // A break is a sample too, so later blocks' firstSample matches the sink's count.
    ++m_info.samples;
}

void ReviewReader::assemble(const Chunk &chunk, ReviewSink &sink)
{
    // Index into chunk.headers, advanced at each Header item because both are in the same order.
    std::size_t header = 0;
    std::array<double, LineCount> values;
    for (const Item &item : chunk.items) {
        if (item.kind == Item::Kind::Header) {
            m_layout = chunk.headers[header++];
            m_info.blocks.push_back(
                {m_info.samples, m_info.lines + qint64(item.time) + 1, m_layout});
            for (int c = 0; c < m_layout.fieldCount; ++c) {
                // In a points layout field 0 is the time and field c from 1 is line c - 1; other
                // layouts map each column through lineOf.
                const int line = m_layout.kind == Layout::Kind::Points
                                     ? (c >= 1 ? c - 1 : -1)
                                     : lineOf(m_layout.columns[std::size_t(c)]);
                if (line >= 0)
                    m_info.linesPresent[std::size_t(line)] = true;
            }
            // A header after samples separates the new block's lines from the old; one before any
            // sample needs no break.
            m_breakPending = m_info.samples > 0;
            m_spacing = 0; // the next block may have another rate
            continue;
        }
        if (item.kind == Item::Kind::Bad) {
            ++m_info.skippedLines;
            if (m_info.firstSkippedLine == 0)
                m_info.firstSkippedLine = m_info.lines + qint64(item.time) + 1;
            // A bad line also breaks the lines, but only once samples exist.
            m_breakPending = m_info.samples > 0;
            continue;
        }
        double absolute = NaN;
        switch (item.timeKind) {
        case Record::TimeKind::DateAndTime:
        case Record::TimeKind::Seconds:
            absolute = item.time;
            break;
        case Record::TimeKind::TimeOfDay:
            // Without a date the record is on the day of the one before it,
            // or the next day when its time lies far before that one's.
            absolute = item.time;
            if (!std::isnan(m_previousAbsolute)) {
                absolute += std::floor(m_previousAbsolute / 86400) * 86400;
                // After a previous time of 258800 (day 2, 23:53:20), a record at 300 s gives
                // 173100, more than 12 h earlier, so it moves to 259500, 700 s later.
                if (absolute < m_previousAbsolute - 43200)
                    absolute += 86400;
            }
            break;
        case Record::TimeKind::None:
            break;
        }
        double x;
        // The first record has x 0; when it has a time it sets the origin and the axis, and a
        // first time of day without a date lands on day 0.
        if (m_info.records == 0) {
            x = 0;
            if (!std::isnan(absolute)) {
                m_info.origin = absolute;
                m_info.datesKnown = item.timeKind == Record::TimeKind::DateAndTime;
                m_info.timeAxis = item.timeKind == Record::TimeKind::Seconds
                                      ? ReviewInfo::TimeAxis::Seconds
                                      : ReviewInfo::TimeAxis::Clock;
            }
        } else if (std::isnan(absolute) || std::isnan(m_info.origin)) {
            // Without a time, or without an origin from the first record, x steps by the running
            // spacing, or by 1 while none is known.
            x = m_previousX + (m_spacing > 0 ? m_spacing : 1.0);
        } else {
            x = absolute - m_info.origin;
        }
        // A time that went back is drawn at the previous x, keeping x non-decreasing; the count
        // goes to the report.
        if (x < m_previousX) {
            ++m_info.timeWentBack;
            x = m_previousX;
        }
        if (m_info.records > 0) {
            const double dt = x - m_previousX;
            // With spacing 0.1, a step of 1.5 is a gap and leaves the mean alone; a step of 0.116
            // moves it to 0.101. A step of 0 changes nothing.
            if (m_spacing > 0 && dt > GapFactor * m_spacing)
                m_breakPending = true;
            else if (dt > 0)
                m_spacing = m_spacing > 0 ? m_spacing + (dt - m_spacing) / 16 : dt;
        }
        if (m_breakPending) {
            // Halfway between the two samples, so the break never lies before the previous x or
            // after this one.
            appendBreak(sink, (m_previousX + x) / 2);
            m_breakPending = false;
        }
        for (int k = 0; k < LineCount; ++k)
            values[std::size_t(k)] = double(item.values[std::size_t(k)]);
        sink.append(x, values);
        ++m_info.samples;
        ++m_info.records;
        m_previousX = x;
        if (!std::isnan(absolute))
            m_previousAbsolute = absolute;
    }
    // Advancing by the whole chunk offsets the next chunk's line indexes and makes the next
    // readMore seek past it.
    m_info.lines += chunk.lineCount;
    m_info.bytesRead += chunk.bytes;
}

ReviewReader::Outcome ReviewReader::readMore(ReviewSink &sink, const std::atomic<bool> *cancel,
                                             const std::function<void(qint64, qint64)> &progress)
{
    // Opened anew on each call, so a file that has grown is seen at its new size.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return Outcome::Failed;
    }
    const qint64 size = file.size();
    // Fewer bytes than were already read: there is nowhere to go on from.
    if (size < m_info.bytesRead) {
        m_error = QStringLiteral("%1: the file is shorter than what was read of it").arg(m_path);
        return Outcome::Failed;
    }
    m_info.fileSize = size;
    if (!file.seek(m_info.bytesRead)) {
        m_error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return Outcome::Failed;
    }
    // Progress compares done, which counts only whole-line bytes, with total, so it can end below
    // total.
    const qint64 total = size - m_info.bytesRead;
    qint64 done = 0;

    // Chunks are parsed on worker threads, each under the layout known when
    // it was handed out; a chunk whose lines began under another (a header
    // in the chunk before it) is parsed again here. Headers are rare.
    std::deque<std::future<Chunk>> inFlight;
    // Kept in step with inFlight: each holds its chunk's bytes while the worker reads them through
    // a raw pointer, and for a second parse.
    std::deque<std::shared_ptr<std::vector<char>>> buffers;
    std::vector<char> carry;
    bool atEnd = false;
    Outcome outcome = Outcome::Done;
    auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };

    while (true) {
        while (!atEnd && int(inFlight.size()) < ChunksInFlight && !cancelled()) {
            // The partial line left by the chunk before starts this buffer, so a line split
            // between reads is parsed whole.
            auto buffer = std::make_shared<std::vector<char>>(std::move(carry));
            carry = {};
            const std::size_t had = buffer->size();
            buffer->resize(had + std::size_t(m_chunkBytes));
            const qint64 got = file.read(buffer->data() + had, m_chunkBytes);
            if (got < 0) {
                m_error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
                outcome = Outcome::Failed;
                atEnd = true;
                break;
            }
            buffer->resize(had + std::size_t(got));
            // A short read is the end of the file; bytes after its last line end are dropped here
            // and read again next time, because bytesRead stops before them.
            if (got < m_chunkBytes)
                atEnd = true;
            // Up to the last line end; the rest waits for the next chunk, or,
            // at the end of the file, for the next read.
            std::size_t whole = buffer->size();
            // Back to the last line end; when there is none, the whole buffer is carried and the
            // next read appends to it, so a line longer than a chunk still ends up whole.
            while (whole > 0 && (*buffer)[whole - 1] != '\n')
                --whole;
            carry.assign(buffer->begin() + std::ptrdiff_t(whole), buffer->end());
            buffer->resize(whole);
            if (whole == 0)
                continue;
            // A copy, because assemble changes m_layout while the worker runs.
            const Layout layout = m_layout;
            const char *b = buffer->data();
            inFlight.push_back(std::async(std::launch::async, [b, whole, layout] {
                return parseChunk(b, b + whole, layout);
            }));
            buffers.push_back(std::move(buffer));
        }
        if (inFlight.empty())
            break;
        // Waits for the oldest chunk, so chunks are assembled in file order.
        Chunk chunk = inFlight.front().get();
        inFlight.pop_front();
        const std::shared_ptr<std::vector<char>> buffer = std::move(buffers.front());
        buffers.pop_front();
        if (cancelled()) {
            outcome = Outcome::Cancelled;
            continue; // let the others finish; their buffers are still held
        }
        // Differs when a header assembled from an earlier chunk changed the layout after this
        // chunk was handed out.
        if (chunk.startLayout != m_layout)
            chunk = parseChunk(buffer->data(), buffer->data() + buffer->size(), m_layout);
        assemble(chunk, sink);
        done += chunk.bytes;
        if (progress)
            progress(done, total);
    }
    // A cancel that comes after the last chunk still reports Cancelled.
    if (outcome == Outcome::Done && cancelled())
        outcome = Outcome::Cancelled;
    return outcome;
}
