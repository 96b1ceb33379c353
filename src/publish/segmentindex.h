#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

// Where each record of a queue segment file is, read from the file's bytes.
// A damaged frame does not hide the frames after it: when its length still
// leads to a whole frame, exactly that one record is lost; otherwise the
// next frame is found by scanning for a header whose CRC matches, and the
// records lost in between are counted from the bytes skipped. Bytes after
// the last whole frame (a crash's torn write, zeros) are a torn tail: the
// file is to be cut there.
//
// A segment other than the last knows how many records it holds (the next
// segment's first number less its own), which makes the count exact; the
// last one errs towards more records lost, so that the records after a
// damaged one are numbered high rather than low: a receiver then sees a
// record twice rather than never. Any thread; plain data.
struct SegmentIndex {
    static constexpr qint64 Lost = -1;

    // The file offset of each record's frame, in sequence order; Lost for a
    // record whose frame is damaged.
    std::vector<qint64> offsets;
    // Where the file is to end: after the last whole or skipped frame.
    qint64 keptBytes = 0;
    // Records lost, torn tail included.
    qint64 damaged = 0;

    // The smallest whole frame's size, 0 when there was none.
    qint64 smallestFrame = 0;

    // `frameSizeHint`: the smallest frame of the queue's other segments,
    // for a segment without a whole frame of its own.
    static SegmentIndex scan(const QByteArray &bytes, std::optional<qint64> recordCount = {},
                             qint64 frameSizeHint = 0);
};
