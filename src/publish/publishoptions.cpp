/*
 * Turns the raw --publish arguments into PublishOptions, stopping at the first problem with an
 * error text that names the option. The URL is checked first, then the queue limit, the password
 * from a file or the environment, and the CA file. Last comes the length of the queue directory's
 * name derived from the prefix.
 */
#include "publishoptions.h"

#include "recordqueue.h"
#include "smallfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

std::optional<qint64> parseByteCount(const QString &text)
{
    QString number = text.trimmed();
    double factor = 1;
    // A trailing B in either case is dropped first, so 100MB, 100mb and 100M mean the same.
    if (number.endsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        number.chop(1);
    if (!number.isEmpty()) {
        // The unit letter is matched case-insensitively against k, m and g, giving factors of one
        // thousand, one million and one billion.
        const QChar unit = number.back().toLower();
        const double factors[] = {1e3, 1e6, 1e9};
        const int index = QStringLiteral("kmg").indexOf(unit);
        if (index >= 0) {
            factor = factors[index];
            number.chop(1);
        }
    }
    bool isNumber = false;
    // The C locale keeps the decimal point a dot whatever the user's locale; for example, 2.5k
    // gives 2500 and 100M gives 100000000.
    const double value = QLocale::c().toDouble(number.trimmed(), &isNumber) * factor;
    // Values below one byte, such as 0.5, and values above 1e15 are rejected, as are B alone and
    // any text that is not a number.
    if (!isNumber || !std::isfinite(value) || value < 1 || value > 1e15)
        return std::nullopt;
    // Rounded to the nearest byte, so 1.5 gives 2.
    return qint64(std::llround(value));
}

ParsedPublishOptions parsePublishOptions(const PublishArguments &arguments,
                                         const QProcessEnvironment &environment)
{
    ParsedPublishOptions parsed;
    // Stores the error and returns the result so far; callers must check error before using
    // options.
    auto invalid = [&](const QString &error) {
        parsed.error = error;
        return parsed;
    };
    const ParsedPublishUrl url = parsePublishUrl(arguments.url);
    if (!url.error.isEmpty())
        return invalid(url.error);
    PublishOptions &options = parsed.options;
    options.url = url.url;

    options.queueLimitBytes = RecordQueue::DefaultLimitBytes;
    if (arguments.queueLimit) {
        const std::optional<qint64> limit = parseByteCount(*arguments.queueLimit);
        // A limit that parses but falls below the queue's minimum gets the same message as text
        // that does not parse.
        if (!limit || *limit < RecordQueue::MinimumLimitBytes)
            return invalid(QStringLiteral("--queue-limit: \"%1\" is no size of at least %2 bytes "
                                          "(e.g. 500k, 100M, 2G)")
                               .arg(*arguments.queueLimit)
                               .arg(RecordQueue::MinimumLimitBytes));
        options.queueLimitBytes = *limit;
    }

    if (arguments.passwordFile) {
        // Only a regular file, and only a few kilobytes of it: /dev/zero or
        // a FIFO given by mistake must not hang or fill the memory.
        const SmallFile file = SmallFile::read(*arguments.passwordFile, MaxPasswordFileBytes);
        switch (file.status) {
        case SmallFile::Status::Read:
            break;
        case SmallFile::Status::NotRegularFile:
            return invalid(QStringLiteral("--password-file: %1: not a regular file")
                               .arg(*arguments.passwordFile));
        case SmallFile::Status::TooLarge:
            return invalid(QStringLiteral("--password-file: %1: too large (more than %2 bytes)")
                               .arg(*arguments.passwordFile)
                               .arg(MaxPasswordFileBytes));
        case SmallFile::Status::Failed:
            return invalid(QStringLiteral("--password-file: %1: %2")
                               .arg(*arguments.passwordFile, file.reason));
        }
        // Only the first line is used: with no newline, indexOf gives -1 and left returns the
        // whole file, and the loop strips the carriage return of a CRLF line end.
        QByteArray line = file.bytes.left(file.bytes.indexOf('\n'));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        options.password = QString::fromUtf8(line);
    } else if (environment.contains(PasswordVariable)) {
        options.password = environment.value(PasswordVariable);
    }
    if (options.password && options.url.user.isEmpty())
        return invalid(QStringLiteral("--publish: a password needs a user name in the URL "
                                      "(mqtt://user@host/prefix)"));

    if (arguments.caFile) {
        if (!options.url.tls)
            return invalid(QStringLiteral("--cafile goes with an mqtts:// URL"));
        // Only the file's existence is checked here; MqttClient::start checks that it can be read.
        if (!QFile::exists(*arguments.caFile))
            return invalid(QStringLiteral("--cafile: no file %1").arg(*arguments.caFile));
        options.caFile = *arguments.caFile;
    }
    options.queueDirectory = RecordQueue::directoryFor(options.url.prefix);
    // The prefix's rules keep it short, but the directory's name is what
    // must fit.
    const QString queueName = QFileInfo(options.queueDirectory).fileName();
    // The length is counted in UTF-8 bytes, so a prefix with non-ASCII characters reaches the
    // limit sooner.
    if (queueName.toUtf8().size() > MaxFileNameBytes)
        return invalid(QStringLiteral("--publish: the prefix is too long: its queue directory's "
                                      "name would be %1 bytes, at most %2")
                           .arg(queueName.toUtf8().size())
                           .arg(MaxFileNameBytes));
    return parsed;
}
