/*
 * Writes the records of a recording file whose time lies in [from, to] into a new CSV file,
 * copying their lines byte for byte. A first pass with ReviewReader and SpanSink finds the
 * ordinals of the first and last records in the span. A second pass reads the raw file in pieces,
 * sorts each line as a header or a record, and passes on the chosen lines, each group preceded by
 * its header. writeWhole commits the target only when every piece was written.
 */
#include "reviewexport.h"

#include "reviewline.h"
#include "reviewreader.h"
#include "wholefile.h"

#include <QFile>

#include <cstring>
#include <functional>
#include <optional>

namespace ReviewExport
{

namespace
{

// Written whole or not at all. `produce` gives the text piece by piece
// until it returns false; it may set `*error` to stop with a reason of its
// own. On failure the file and the reason.
std::optional<QString> writeWhole(const QString &fileName,
                                  const std::function<bool(QByteArray *, QString *)> &produce)
{
    WholeFile file(fileName);
    auto failed = [&](const QString &why) -> std::optional<QString> {
        file.cancel();
        return QStringLiteral("%1: %2").arg(fileName, why);
    };
    if (!file.open())
        return failed(file.errorString());
    QByteArray piece;
    QString error;
    while (true) {
        piece.clear();
        const bool more = produce(&piece, &error);
        // The error is checked before the piece is written, so a piece produced together with an
        // error is dropped.
        if (!error.isEmpty())
            return failed(error);
        if (!piece.isEmpty() && !file.write(piece))
            return failed(file.errorString());
        if (!more)
            break;
    }
    if (!file.commit())
        return failed(file.errorString());
    return std::nullopt;
}

// The ordinals of the records in [from, to]; breaks are no records.
class SpanSink : public ReviewSink
{
public:
    SpanSink(double from, double to) : m_from(from), m_to(to) {}
    void append(double x, const std::array<double, ReviewLine::LineCount> &) override
    {
        // Every record gets an ordinal, in the span or not, so the ordinals match the record
        // counter of the second pass.
        if (x >= m_from && x <= m_to) {
            if (first < 0)
                first = index;
            last = index;
        }
        ++index;
    }
    void appendBreak(double) override {}
    qint64 index = 0, first = -1, last = -1;

private:
    double m_from, m_to;
};

// 4 MiB per read.
constexpr qint64 PieceBytes = qint64(4) << 20;

} // namespace

std::optional<QString> writeCsv(const QString &source, double from, double to,
                                const QString &target, const std::atomic<bool> *cancel)
{
    ReviewReader reader(source);
    SpanSink span(from, to);
    const ReviewReader::Outcome outcome = reader.readMore(span, cancel);
    if (outcome == ReviewReader::Outcome::Failed)
        return reader.errorString();
    if (outcome == ReviewReader::Outcome::Cancelled)
        return QStringLiteral("%1: cancelled").arg(target);
    // With no record in the span, no target file is opened at all.
    if (span.first < 0)
        return QStringLiteral("%1: no records between %2 s and %3 s")
            .arg(target)
            .arg(from, 0, 'f', 3)
            .arg(to, 0, 'f', 3);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(source, in.errorString());
    // The same lines the reader took: up to its last whole line, each
    // sorted as it sorts them.
    qint64 left = reader.info().bytesRead;
    QByteArray carry;
    ReviewLine::Layout layout;
    QByteArray headerText;
    bool headerWritten = false;
    qint64 record = 0;
    return writeWhole(target, [&](QByteArray *piece, QString *error) {
        if (cancel && cancel->load()) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        QByteArray block = carry;
        const qint64 want = std::min(left, PieceBytes);
        block += in.read(want);
        // A short read counts as a failure, so a file shrunk since the first pass is not exported
        // partly.
        if (block.size() - carry.size() != want) {
            *error = in.errorString();
            return false;
        }
        left -= want;
        // Only whole lines are parsed here; the bytes after the last newline carry over into the
        // next block. For example, the block "a\nb" parses "a\n" and carries "b".
        qsizetype whole = block.lastIndexOf('\n') + 1;
        carry = block.mid(whole);
        const char *p = block.constData();
        const char *const end = p + whole;
        while (p < end && record <= span.last) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            const std::string_view raw(p, std::size_t(nl - p + 1));
            std::string_view line(p, std::size_t(nl - p));
            p = nl + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty())
                continue;
            ReviewLine::Record parsed;
            // A line is tried as a record only once a header has set the layout; any line that is
            // not a record is tried as a header.
            if (layout.kind != ReviewLine::Layout::Kind::None &&
                ReviewLine::parseRecord(line, layout, &parsed)) {
                if (record >= span.first) {
                    // The header goes out just before the first chosen record under it. A new
                    // header in the middle of the span resets the flag, so it is written again
                    // before its own records.
                    if (!headerWritten) {
                        piece->append(headerText);
                        headerWritten = true;
                    }
                    piece->append(raw.data(), qsizetype(raw.size()));
                }
                ++record;
                continue;
            }
            const ReviewLine::Layout h = ReviewLine::parseHeader(line);
            if (h.kind != ReviewLine::Layout::Kind::None) {
                layout = h;
                headerText = QByteArray(raw.data(), qsizetype(raw.size()));
                headerWritten = false;
            }
        }
        // More pieces follow while bytes remain and the last record of the span has not been
        // passed.
        return left > 0 && record <= span.last;
    });
}

} // namespace ReviewExport
