// The plain rules of --publish: the URL, the record's JSON message, the
// status message and the options, as tables.
#include "publishoptions.h"
#include "publishurl.h"
#include "recordmessage.h"
#include "recordoptions.h"
#include "recordqueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <sys/stat.h>

class TestPublishFormats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    void url_data();
    void url();
    void recordMessage_data();
    void recordMessage();
    void statusMessage();
    void byteCount_data();
    void byteCount();
    void password_data();
    void password();
    void passwordFileRefused_data();
    void passwordFileRefused();
    void queueDirectoryStaysInTheQueueFolder_data();
    void queueDirectoryStaysInTheQueueFolder();
};

void TestPublishFormats::url_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("error"); // a part of the message
    QTest::newRow("plain") << "mqtt://broker/plant/bench3"
                           << "mqtt://broker:1883/plant/bench3"
                           << ""
                           << "";
    QTest::newRow("tls, user, port, trailing slash") << "mqtts://kasia@10.0.0.7:9000/hall2/"
                                                     << "mqtts://10.0.0.7:9000/hall2"
                                                     << "kasia"
                                                     << "";
    QTest::newRow("tls default port") << "MQTTS://broker.local/a"
                                      << "mqtts://broker.local:8883/a"
                                      << ""
                                      << "";
    QTest::newRow("http") << "http://broker/a"
                          << ""
                          << ""
                          << "mqtt:// or mqtts://";
    QTest::newRow("no scheme") << "broker/a"
                               << ""
                               << ""
                               << "mqtt:// or mqtts://";
    QTest::newRow("no host") << "mqtt:///a"
                             << ""
                             << ""
                             << "no host";
    QTest::newRow("no prefix") << "mqtt://broker"
                               << ""
                               << ""
                               << "no topic prefix";
    QTest::newRow("only slashes") << "mqtt://broker//"
                                  << ""
                                  << ""
                                  << "no topic prefix";
    QTest::newRow("bad port") << "mqtt://broker:99999/a"
                              << ""
                              << ""
                              << "not a URL";
    QTest::newRow("password") << "mqtt://kasia:tajne@broker/a"
                              << ""
                              << ""
                              << "no password";
    QTest::newRow("wildcard +") << "mqtt://broker/a/+/b"
                                << ""
                                << ""
                                << "wildcards";
    QTest::newRow("wildcard #") << "mqtt://broker/a/#"
                                << ""
                                << ""
                                << "\"#\"";
    QTest::newRow("empty level") << "mqtt://broker/a//b"
                                 << ""
                                 << ""
                                 << "empty level";
    QTest::newRow("empty first level") << "mqtt://broker//a"
                                       << ""
                                       << ""
                                       << "empty level";
    QTest::newRow("two slashes at the end") << "mqtt://broker/a//"
                                            << ""
                                            << ""
                                            << "empty level";
    QTest::newRow("dot") << "mqtt://broker/."
                         << ""
                         << ""
                         << "\".\" and \"..\" are no levels";
    QTest::newRow("dot dot") << "mqtt://broker/.."
                             << ""
                             << ""
                             << "\".\" and \"..\" are no levels";
    QTest::newRow("escaped dot dot inside") << "mqtt://broker/a/%2E%2E/b"
                                            << ""
                                            << ""
                                            << "\".\" and \"..\" are no levels";
    QTest::newRow("U+0000") << "mqtt://broker/a%00b"
                            << ""
                            << ""
                            << "U+0000";
    QTest::newRow("broker's own") << "mqtt://broker/$SYS/x"
                                  << ""
                                  << ""
                                  << "broker's own";
    QTest::newRow("too long") << "mqtt://broker/" + QString(300, 'a') << ""
                              << ""
                              << "too long: 300 bytes in UTF-8, at most 200";
    QTest::newRow("dots inside a level") << "mqtt://broker/hall.2/..x"
                                         << "mqtt://broker:1883/hall.2/..x"
                                         << ""
                                         << "";
}

void TestPublishFormats::url()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, user);
    QFETCH(QString, error);
    const ParsedPublishUrl parsed = parsePublishUrl(text);
    if (shown.isEmpty()) {
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
        QVERIFY(parsed.error.startsWith("--publish: \"" + text + "\""));
        return;
    }
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QCOMPARE(parsed.url.shown(), shown);
    QCOMPARE(parsed.url.user, user);
    QCOMPARE(parsed.url.valuesTopic(), parsed.url.prefix + "/values");
    QCOMPARE(parsed.url.statusTopic(), parsed.url.prefix + "/status");
}

void TestPublishFormats::recordMessage_data()
{
    QTest::addColumn<QString>("ticks"); // RecordColumn order
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QByteArray>("json");
    const QByteArray head = "{\"number\":41,\"time\":\"2026-12-11T12:40:07.045Z\",";
    QTest::newRow("sum and input 1, 2 places")
        << "00011000" << 2 << "kN" << head + "\"unit\":\"kN\",\"sum\":12.50,\"sensor1\":-3.00}";
    QTest::newRow("date, time, number only") << "11100000" << 1 << "N" << head + "\"unit\":\"N\"}";
    QTest::newRow("all inputs, no places, no unit yet")
        << "00001111" << 0 << ""
        << head + "\"unit\":null,\"sensor1\":-3,\"sensor2\":null,\"sensor3\":1000000,"
                  "\"sensor4\":0}";
}

void TestPublishFormats::recordMessage()
{
    QFETCH(QString, ticks);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(QByteArray, json);
    MadeRecord record;
    record.number = 41;
    // Local time in; UTC out.
    record.time = QDateTime(QDate(2026, 12, 11), QTime(13, 40, 7, 45), QTimeZone(3600));
    for (int c = 0; c < RecordColumnCount; ++c)
        record.columns[std::size_t(c)] = ticks.at(c) == QLatin1Char('1');
    record.values.Sum = 12.5f;
    record.values.Input1 = -3.0f;
    record.values.Input2 = std::numeric_limits<float>::quiet_NaN(); // "---" in the file
    record.values.Input3 = 1e6f;
    record.values.Input4 = -0.0f;
    record.decimals = decimals;
    const QByteArray made = ::recordMessage(record, unit);
    QCOMPARE(made, json);
    QJsonParseError error;
    QJsonDocument::fromJson(made, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

void TestPublishFormats::statusMessage()
{
    PublisherStatus status;
    QCOMPARE(::statusMessage(status),
             QByteArray("{\"state\":\"online\",\"module\":\"disconnected\","
                        "\"identification\":null,\"firmware\":null}"));
    status.moduleConnected = true;
    status.identification = "KLV57 \"4x\"";
    status.firmwareVersion = 1.1f;
    status.online = false;
    const QByteArray made = ::statusMessage(status);
    const QJsonObject object = QJsonDocument::fromJson(made).object();
    QCOMPARE(object.value("state").toString(), QStringLiteral("offline"));
    QCOMPARE(object.value("module").toString(), QStringLiteral("connected"));
    QCOMPARE(object.value("identification").toString(), QStringLiteral("KLV57 \"4x\""));
    QCOMPARE(object.value("firmware").toString(), QStringLiteral("1.10"));
}

void TestPublishFormats::byteCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes"); // 0: refused
    QTest::newRow("plain") << "4096" << qint64(4096);
    QTest::newRow("k") << "500k" << qint64(500'000);
    QTest::newRow("MB") << "100MB" << qint64(100'000'000);
    QTest::newRow("fraction G") << "1.5G" << qint64(1'500'000'000);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("negative") << "-5M" << qint64(0);
    QTest::newRow("word") << "lots" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void TestPublishFormats::byteCount()
{
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    QCOMPARE(parseByteCount(text).value_or(0), bytes);
}

void TestPublishFormats::password_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fileText"); // empty: no --password-file
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("password"); // "-": none; "!": refused
    QTest::newRow("file's first line") << "mqtt://kasia@b/p"
                                       << "tajne\r\nrest"
                                       << "env"
                                       << "tajne";
    QTest::newRow("environment") << "mqtt://kasia@b/p"
                                 << ""
                                 << "env"
                                 << "env";
    QTest::newRow("none") << "mqtt://kasia@b/p"
                          << ""
                          << ""
                          << "-";
    QTest::newRow("no user for it") << "mqtt://b/p"
                                    << "tajne\n"
                                    << ""
                                    << "!";
}

void TestPublishFormats::password()
{
    QFETCH(QString, url);
    QFETCH(QString, fileText);
    QFETCH(QString, environment);
    QFETCH(QString, password);
    QTemporaryDir dir;
    PublishArguments arguments{url, {}, {}, {}};
    if (!fileText.isEmpty()) {
        QFile file(dir.filePath("password"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileText.toUtf8());
        arguments.passwordFile = file.fileName();
    }
    QProcessEnvironment env;
    if (!environment.isEmpty())
        env.insert(PasswordVariable, environment);
    const ParsedPublishOptions parsed = parsePublishOptions(arguments, env);
    if (password == "!") {
        QVERIFY(parsed.error.contains("user name"));
        return;
    }
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QCOMPARE(parsed.options.password.value_or("-"), password);
    QCOMPARE(parsed.options.queueLimitBytes, qint64(100'000'000));
}

void TestPublishFormats::passwordFileRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "--password-file: /dev/zero: not a regular file";
    QTest::newRow("FIFO") << "fifo"
                          << "fifo: not a regular file";
    QTest::newRow("directory") << "directory"
                               << "directory: not a regular file";
    QTest::newRow("too large") << "large"
                               << "large: too large (more than 4096 bytes)";
    QTest::newRow("missing") << "missing"
                             << "missing: No such file or directory";
}

// Nothing hangs, nothing is read past a few kilobytes.
void TestPublishFormats::passwordFileRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = kind.startsWith('/') ? kind : dir.filePath(kind);
    if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    if (kind == "directory")
        QVERIFY(QDir().mkdir(path));
    if (kind == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4097, 'x'));
    }
    const ParsedPublishOptions parsed =
        parsePublishOptions({"mqtt://kasia@b/p", {}, path, {}}, QProcessEnvironment());
    QVERIFY2(parsed.error.endsWith(error), qPrintable(parsed.error));
}

void TestPublishFormats::queueDirectoryStaysInTheQueueFolder_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::newRow("levels") << "hall2/bench3"
                            << "hall2%2Fbench3";
    QTest::newRow("leading dot") << ".hidden"
                                 << "%2Ehidden";
    QTest::newRow("dot") << "."
                         << "%2E";
    QTest::newRow("dot dot") << ".."
                             << "%2E.";
    QTest::newRow("dot dot level") << "../x"
                                   << "%2E.%2Fx";
}

void TestPublishFormats::queueDirectoryStaysInTheQueueFolder()
{
    QFETCH(QString, prefix);
    qputenv("XDG_STATE_HOME", "/state");
    const QString directory = RecordQueue::directoryFor(prefix);
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(QFileInfo(directory).path(), QString("/state/KLV57/queue"));
    QTEST(QFileInfo(directory).fileName(), "name");
}

QTEST_GUILESS_MAIN(TestPublishFormats)
#include "tst_publishformats.moc"
