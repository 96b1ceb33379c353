/*
 * Parses the --publish URL into a PublishUrl holding the scheme's TLS choice, user, host, port and
 * topic prefix. parsePublishUrl rejects the first problem it finds with a message quoting the
 * whole URL. prefixProblem holds the prefix's own rules.
 */
#include "publishurl.h"

#include <QUrl>

QString PublishUrl::shown() const
{
    return QStringLiteral("%1://%2:%3/%4")
        .arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), host)
        .arg(port)
        .arg(prefix);
}

std::optional<QString> prefixProblem(const QString &prefix)
{
    if (prefix.contains(QChar(0)))
        return QStringLiteral("the prefix holds U+0000, which MQTT forbids in a topic");
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')))
        return QStringLiteral("the prefix is a topic to publish to; \"+\" and \"#\" are "
                              "wildcards");
    if (prefix.startsWith(QLatin1Char('$')))
        return QStringLiteral("a prefix starting with \"$\" is the broker's own ($SYS)");
    // Each level between slashes is checked; for example, plant//bench3 has an empty middle level,
    // and a/../b has a level of two dots.
    for (const QString &level : prefix.split(QLatin1Char('/'))) {
        if (level.isEmpty())
            return QStringLiteral("an empty level in the prefix (\"//\", or \"/\" at its start "
                                  "or after one at its end)");
        if (level == QLatin1String(".") || level == QLatin1String(".."))
            return QStringLiteral("\".\" and \"..\" are no levels of a prefix");
    }
    // The limit counts UTF-8 bytes, not characters.
    if (prefix.toUtf8().size() > MaxPrefixBytes)
        return QStringLiteral("the prefix is too long: %1 bytes in UTF-8, at most %2")
            .arg(prefix.toUtf8().size())
            .arg(MaxPrefixBytes);
    return std::nullopt;
}

ParsedPublishUrl parsePublishUrl(const QString &text)
{
    ParsedPublishUrl parsed;
    auto invalid = [&](const QString &why) {
        parsed.error = QStringLiteral("--publish: \"%1\": %2").arg(text, why);
        return parsed;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return invalid(QStringLiteral("not a URL (%1)").arg(url.errorString()));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))
        return invalid(QStringLiteral("the URL starts with mqtt:// or mqtts://"));
    PublishUrl &result = parsed.url;
    result.tls = scheme == QLatin1String("mqtts");
    // A password in the URL would sit in the shell's history and in ps.
    if (!url.password().isEmpty())
        return invalid(QStringLiteral("no password in the URL; give it with --password-file or "
                                      "in KLV57_MQTT_PASSWORD"));
    result.user = url.userName();
    result.host = url.host();
    if (result.host.isEmpty())
        return invalid(QStringLiteral("no host name"));
    // Without a port in the URL, the scheme's default is used; an explicit 0 is rejected.
    result.port = url.port(result.tls ? PublishUrl::TlsPort : PublishUrl::PlainPort);
    if (result.port <= 0)
        return invalid(QStringLiteral("the port is a number from 1 to 65535"));
    if (url.hasQuery() || url.hasFragment())
        return invalid(QStringLiteral("no \"?\" or \"#\" after the prefix"));

    // Full decoding turns %2B into a plus sign, which prefixProblem then rejects like a literal
    // one.
    QString prefix = url.path(QUrl::FullyDecoded);
    if (prefix.startsWith(QLatin1Char('/')))
        prefix.remove(0, 1);
    if (prefix.endsWith(QLatin1Char('/'))) // "mqtt://host/hall2/" is "hall2"
        prefix.chop(1);
    if (prefix.isEmpty())
        return invalid(
            QStringLiteral("no topic prefix; e.g. mqtt://%1/plant/bench3").arg(result.host));
    if (const std::optional<QString> why = prefixProblem(prefix))
        return invalid(*why);
    result.prefix = prefix;
    return parsed;
}
