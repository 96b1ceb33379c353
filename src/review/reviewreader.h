#pragma once

#include "reviewline.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <vector>

// Where the reader puts what it reads: one sample per record, the x in
// seconds from the first record (the points file's own seconds), the values
// in the chart's line order, NaN where a line has none. A sample with every
// value NaN is a break in the lines: before a new block, at a line that
// could not be read, and where records stop for longer than ten times
// their spacing. x never decreases. Called on the reading thread.
class ReviewSink
{
public:
    virtual ~ReviewSink() = default;
    virtual void append(double x, const std::array<double, ReviewLine::LineCount> &values) = 0;
    // A break; by default a sample of NaN values.
    virtual void appendBreak(double x);
};

// A header line and the records under it.
struct ReviewBlock {
    qint64 firstSample = 0; // the sink's sample count at the header
    qint64 line = 0;        // the header's line number, from 1
    ReviewLine::Layout layout;
};

// What has been read of a file so far.
struct ReviewInfo {
    enum class TimeAxis { None, Clock, Seconds };
    // Clock: x is seconds after `origin` (days since 1970-01-01 times 86400
    // plus seconds of the day, local time as written; a file without a date
    // column starts on day 0, a block without one goes on from the day before). Seconds: the points
    // file's time. None: no time column, x counts records.
    TimeAxis timeAxis = TimeAxis::None;
    bool datesKnown = false; // the first record carried a date
    double origin = std::numeric_limits<double>::quiet_NaN();
    std::array<bool, ReviewLine::LineCount> linesPresent{};
    std::vector<ReviewBlock> blocks;
    qint64 samples = 0; // given to the sink, breaks included
    qint64 records = 0;
    qint64 lines = 0; // whole lines read
    qint64 skippedLines = 0;
    qint64 firstSkippedLine = 0; // from 1; 0 when none
    qint64 timeWentBack = 0;     // records drawn at the time of the one before
    qint64 bytesRead = 0;        // up to the end of the last whole line
    qint64 fileSize = 0;         // when last read
    bool isRecording() const;
    bool isPoints() const;
};

// Reads a recording file or the chart's points file, on the thread that
// calls it, with a second thread parsing beside it. Only whole lines are
// read: the rest of a file still being written is left for the next
// readMore(), which goes on where this one stopped. A line that cannot be
// read is counted, never guessed at.
class ReviewReader
{
public:
    // The file is read and parsed in chunks of about `chunkBytes`.
    static constexpr qint64 DefaultChunkBytes = qint64(2) << 20;
    explicit ReviewReader(const QString &path, qint64 chunkBytes = DefaultChunkBytes);

    enum class Outcome { Done, Cancelled, Failed };
    // The whole lines after those read before. `progress(done, total)`
    // gets byte counts of this read. On cancel, what was read so far stays
    // read (info() says how far).
    Outcome readMore(ReviewSink &sink, const std::atomic<bool> *cancel = nullptr,
                     const std::function<void(qint64, qint64)> &progress = {});

    const ReviewInfo &info() const { return m_info; }
    QString path() const { return m_path; }
    // The file and the system's reason of a failed read.
    QString errorString() const { return m_error; }

    // Lines of a chunk as the assembler takes them; public for the bench.
    struct Item {
        double time; // a record's time; the line index in the chunk otherwise
        std::array<float, ReviewLine::LineCount> values;
        enum class Kind : std::uint8_t { Record, Header, Bad } kind;
        ReviewLine::Record::TimeKind timeKind;
    };
    struct Chunk {
        ReviewLine::Layout startLayout;
        std::vector<Item> items;
        std::vector<ReviewLine::Layout> headers; // one per Header item, in order
        qint64 lineCount = 0;
        qint64 bytes = 0;
    };
    // The lines of [begin, end), which ends at a line end, under `layout`.
    static Chunk parseChunk(const char *begin, const char *end, const ReviewLine::Layout &layout);

private:
    void assemble(const Chunk &chunk, ReviewSink &sink);
    void appendBreak(ReviewSink &sink, double x);

    QString m_path;
    qint64 m_chunkBytes;
    QString m_error;
    ReviewInfo m_info;
    ReviewLine::Layout m_layout;
    double m_previousX = 0;
    double m_previousAbsolute = std::numeric_limits<double>::quiet_NaN();
    double m_spacing = 0; // a running mean of the records' spacing; 0 unknown
    bool m_breakPending = false;
};
