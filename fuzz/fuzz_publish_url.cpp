// The URL of --publish. An input is the URL's text: an accepted URL has a
// host, a port in range and a prefix the topic rules allow, and its queue
// directory is one name inside the queue folder.
#include "fuzzcheck.h"

#include "publishurl.h"
#include "recordqueue.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedPublishUrl parsed = parsePublishUrl(text);
    if (!parsed.error.isEmpty())
        return 0;
    const PublishUrl &url = parsed.url;
    FuzzContext context(
        [&] { std::fprintf(stderr, "prefix \"%s\"\n", url.prefix.toUtf8().constData()); });
    FUZZ_CHECK(!url.host.isEmpty());
    FUZZ_CHECK(url.port >= 1 && url.port <= 65535);
    FUZZ_CHECK(!prefixProblem(url.prefix));
    FUZZ_CHECK(!url.prefix.isEmpty() && !url.prefix.contains(QChar(0)));
    FUZZ_CHECK(!url.prefix.contains(u'+') && !url.prefix.contains(u'#'));
    for (const QString &level : url.prefix.split(u'/'))
        FUZZ_CHECK(!level.isEmpty() && level != QLatin1String(".") && level != QLatin1String(".."));
    FUZZ_CHECK(url.valuesTopic() == url.prefix + QLatin1String("/values"));

    const QString directory = RecordQueue::directoryFor(url.prefix);
    const QString root = RecordQueue::directoryFor(QStringLiteral("x"));
    const QString name = QFileInfo(directory).fileName();
    FUZZ_CHECK(QFileInfo(directory).path() == QFileInfo(root).path());
    FUZZ_CHECK(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(QChar(0)));
    FUZZ_CHECK(QDir::cleanPath(directory) == directory);
    return 0;
}
