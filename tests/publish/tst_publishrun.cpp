// --publish as a plant runs it: a copy of the program over the simulated
// module, a real mosquitto broker started and stopped by the test, and a
// subscriber that counts what arrives.
#include "programcopy.h"
#include "recordedfile.h"
#include "testbroker.h"
#include "textlines.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <set>

#include <sys/mount.h>

// Each test slot drives the program as a child process: start launches it in the directory that
// init made for this test, and messages reads its standard error. finish waits for it to end and
// collects the rest of that output. m_run and m_errors carry one run at a time. A test that runs
// the program again clears m_errors first, so its checks see only the newest run.
class TestPublishRun : public QObject
{
    Q_OBJECT
private slots:
    // A new temporary directory per test means each test starts with an empty queue home. Runs
    // within one test share it, and that is how a later run finds what an earlier one kept.
    void init();
    // A check that fails can return while the child is still running. Killing and reaping it here
    // leaves m_run free for the next test's start.
    void cleanup();
    void everyRecordArrives_data();
    void everyRecordArrives();
    void brokerAwayLosesNothing();
    void queueLimitDropsTheOldestAndKeepsTheRest();
    void refused_data();
    void refused();
    void tls_data();
    void tls();
    void tlsToAPlainPort();
    void damagedFrameIsSkippedOnce();
    void segmentRemovedMidRun();
    void fullQueueDiskLeavesTheFile();
    void fileThatFailsLeavesPublishing();
    void silentBrokerEndsInTime_data();
    void silentBrokerEndsInTime();

private:
    // An empty password sets no variable at all, so the run sees none.
    void start(const QStringList &arguments, const QByteArray &password = {});
    // Returns false on a 30 s timeout or a crash, and only writes *exitCode when it returns true.
    bool finish(int *exitCode);
    QString messages(); // standard error so far

    // Held by pointer so that init can replace it. The old directory is destroyed with its
    // contents, since QTemporaryDir removes itself by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    QProcess m_run;
    // Accumulates because readAllStandardError drains the pipe. Without it, text read by one check
    // would be gone for the next.
    QString m_errors;
};

namespace
{

// The tests expect values messages on Prefix + "/values" and status messages on Prefix +
// "/status".
const QString Prefix = QStringLiteral("plant/bench3");

// The record numbers of the values messages, in arrival order.
QList<int> numbersOf(const QList<TestSubscriber::Message> &messages)
{
    // Messages on other topics are skipped. A payload without "number" adds -1, which no expected
    // list contains.
    QList<int> numbers;
    for (const TestSubscriber::Message &message : messages)
        if (message.topic == Prefix + "/values")
            numbers << QJsonDocument::fromJson(message.payload).object().value("number").toInt(-1);
    return numbers;
}

// The file's record numbers, without its header lines.
QList<int> fileNumbers(const QString &path)
{
    QList<int> numbers = recordNumbers(textLines(path), 0);
    // Removing every -1 leaves only record numbers, so the list compares directly with what the
    // subscriber received.
    numbers.removeAll(-1);
    return numbers;
}

// Ignores order and duplicates, so resends after a reconnect do no harm. For example, received
// {1,1,3} covers made {1,3} but not made {1,2}.
bool coversEvery(const QList<int> &received, const QList<int> &made)
{
    const std::set<int> seen(received.begin(), received.end());
    return std::all_of(made.begin(), made.end(), [&](int n) { return seen.count(n) != 0; });
}

} // namespace

void TestPublishRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The second argument is the settings text the copy gets. Its DecimalPoint=2 is what the
    // two-decimal check on "sum" in everyRecordArrives depends on.
    m_program = copyProgram(m_dir->path(), "[Options]\r\nDecimalPoint=2\r\n");
    QVERIFY(!m_program.isEmpty());
    m_errors.clear();
}

void TestPublishRun::cleanup()
{
    // Kill only a run that is still going, and wait so that the process is reaped.
    if (m_run.state() != QProcess::NotRunning) {
        m_run.kill();
        m_run.waitForFinished();
    }
}

void TestPublishRun::start(const QStringList &arguments, const QByteArray &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Strips the display variables and any password or certificate store inherited from the
    // caller, so a run sees only what the test sets.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KLV57_MQTT_PASSWORD",
                             "SSL_CERT_FILE", "SSL_CERT_DIR"})
        env.remove(QString::fromLatin1(name));
    // A fixed locale keeps the machine's language settings from changing the output that the
    // checks match.
    env.insert("LC_ALL", "C.UTF-8");
    // Every run in one test uses this same queue directory, which lets a second run send what the
    // first one kept.
    env.insert("XDG_STATE_HOME", m_dir->filePath("state")); // the queue's home
    if (!password.isEmpty())
        env.insert("KLV57_MQTT_PASSWORD", QString::fromUtf8(password));
    m_run.setProcessEnvironment(env);
    m_run.setWorkingDirectory(m_dir->path());
    // --simulate always comes first, so no test needs real hardware.
    m_run.start(m_program, QStringList{"--simulate"} + arguments);
}

QString TestPublishRun::messages()
{
    m_errors += QString::fromUtf8(m_run.readAllStandardError());
    return m_errors;
}

bool TestPublishRun::finish(int *exitCode)
{
    if (!m_run.waitForFinished(30000) || m_run.exitStatus() != QProcess::NormalExit)
        return false;
    // Picks up the output written after the last read, so m_errors holds the whole run.
    messages();
    *exitCode = m_run.exitCode();
    return true;
}

void TestPublishRun::everyRecordArrives_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::newRow("--publish alone") << false;
    QTest::newRow("--publish with --record") << true;
}

void TestPublishRun::everyRecordArrives()
{
    QFETCH(bool, withFile);
    TestBroker broker;
    // The broker's log is the failure text if it does not start.
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    // The wildcard subscription takes both values and status messages.
    TestSubscriber subscriber(broker.port(), Prefix + "/#");
    // Waiting for the subscription to be acknowledged before the run starts means the first
    // records cannot be missed.
    QTRY_VERIFY(subscriber.subscribed() > 0);

    const QString file = m_dir->filePath("out.csv");
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix);
    QStringList arguments{"--publish",          url,          "--rate", "1", "--columns",
                          "number,sum,sensor2", "--duration", "2"};
    // Both rows must give the same numbering, so the file and the broker can be compared record by
    // record.
    if (withFile)
        arguments << "--record" << file;
    start(arguments);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, qPrintable(m_errors));
    // " sent, 0 queued" shows that nothing was still waiting in the queue when the run ended.
    QVERIFY2(m_errors.contains("broker connected;") && m_errors.contains(" sent, 0 queued"),
             qPrintable(m_errors));

    // The program waited for the acknowledgements: the broker has them all.
    const QRegularExpression published("Published (\\d+) records");
    // With no summary line the capture is empty and toInt gives 0, which fails the next check.
    const int count = published.match(m_errors).captured(1).toInt();
    QVERIFY2(count > 2, qPrintable(m_errors));
    // Wait only for the count here. The order is compared once everything has arrived.
    QTRY_COMPARE(numbersOf(subscriber.messages()).size(), count);
    QList<int> expected;
    // For example, count 5 expects 0, 1, 2, 3, 4.
    for (int n = 0; n < count; ++n)
        expected << n;
    QCOMPARE(numbersOf(subscriber.messages()), expected); // in order, numbered as the file
    if (withFile)
        QCOMPARE(fileNumbers(file), expected);

    for (const TestSubscriber::Message &message : subscriber.messages()) {
        const QJsonObject object = QJsonDocument::fromJson(message.payload).object();
        if (message.topic == Prefix + "/status") {
            QVERIFY(QStringList({"online", "offline"}).contains(object.value("state").toString()));
            continue;
        }
        // QJsonObject::keys() returns keys sorted, so this is the alphabetical set: the three
        // requested columns plus time and unit.
        QCOMPARE(object.keys(), (QStringList{"number", "sensor2", "sum", "time", "unit"}));
        const QString time = object.value("time").toString();
        QVERIFY(QDateTime::fromString(time, Qt::ISODateWithMs).isValid());
        // The trailing Z requires the time in UTC.
        QVERIFY(time.endsWith('Z'));
        // Two decimal places, as DecimalPoint=2 has the file write them.
        const QRegularExpression sum("\"sum\":-?\\d+\\.\\d\\d,");
        QVERIFY2(sum.match(QString::fromUtf8(message.payload)).hasMatch(), message.payload);
    }
    // The status says offline after a clean end; it may still be on its way.
    auto lastStatus = [&] {
        QString state;
        for (const TestSubscriber::Message &message : subscriber.messages())
            if (message.topic == Prefix + "/status")
                state = QJsonDocument::fromJson(message.payload).object().value("state").toString();
        return state;
    };
    QTRY_COMPARE(lastStatus(), QStringLiteral("offline"));
}

void TestPublishRun::brokerAwayLosesNothing()
{
    TestBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    // Only values messages are counted here.
    TestSubscriber subscriber(broker.port(), Prefix + "/values");
    QTRY_VERIFY(subscriber.subscribed() > 0);

    const QString file = m_dir->filePath("out.csv");
    start({"--publish", QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix),
           "--record", file, "--rate", "0", "--columns", "number,sum"});
    // More than 20 arrivals shows that publishing is flowing before the broker goes away.
    QTRY_VERIFY_WITH_TIMEOUT(numbersOf(subscriber.messages()).size() > 20, 20000);

    // Away: the program notices and queues.
    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(messages().contains("lost the connection"), 20000);
    // Matches the periodic progress line while disconnected. lastQueued keeps the queued count
    // from the last such line, or 0 if none has appeared yet.
    const QRegularExpression queued("broker not connected[^;]*; \\d+ sent, (\\d+) queued");
    auto lastQueued = [&] {
        int n = 0;
        for (const QRegularExpressionMatch &m : queued.globalMatch(messages()))
            n = m.captured(1).toInt();
        return n;
    };
    // Over 100 queued ensures a real backlog has to go out after the reconnect.
    QTRY_VERIFY_WITH_TIMEOUT(lastQueued() > 100, 20000);

    // Back: the queue goes out, then SIGTERM; the end waits for the rest.
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    QTRY_VERIFY_WITH_TIMEOUT(messages().contains("connected to"), 20000);
    ::kill(pid_t(m_run.processId()), SIGTERM);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, qPrintable(m_errors));
    QVERIFY2(!m_errors.contains("not acknowledged are kept"), qPrintable(m_errors));

    // The file holds every record made, including those made while the broker was away, so it is
    // the reference for what must arrive.
    const QList<int> made = fileNumbers(file);
    QVERIFY(made.size() > 120);
    QTRY_VERIFY_WITH_TIMEOUT(coversEvery(numbersOf(subscriber.messages()), made), 20000);
}

void TestPublishRun::queueLimitDropsTheOldestAndKeepsTheRest()
{
    // No broker at the port: everything is queued, past the limit.
    const int port = freeLocalPort();
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(port).arg(Prefix);
    start({"--publish", url, "--rate", "0", "--columns", "sum", "--queue-limit", "4k"});
    QTRY_VERIFY_WITH_TIMEOUT(messages().contains("the queue is full"), 20000);
    ::kill(pid_t(m_run.processId()), SIGTERM);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QCOMPARE(exitCode, 0);
    // Records dropped for the limit are reported as a count.
    QVERIFY2(QRegularExpression("\\d+ dropped by the queue limit").match(m_errors).hasMatch(),
             qPrintable(m_errors));
    // The trailing space in the pattern ends the directory capture. It is also what keptIn
    // matches.
    const QRegularExpression keptLine("(\\d+) records not acknowledged are kept in (\\S+) ");
    const QRegularExpressionMatch kept = keptLine.match(m_errors);
    QVERIFY2(kept.hasMatch(), qPrintable(m_errors));
    qint64 onDisk = 0;
    // Only *.seg files count toward what the queue keeps on disk.
    for (const QFileInfo &info : QDir(kept.captured(2)).entryInfoList({"*.seg"}, QDir::Files))
        onDisk += info.size();
    // The segments together must be non-empty and within 4000 bytes, the figure this check takes
    // for "4k".
    QVERIFY(onDisk > 0 && onDisk <= 4000);

    // The next run with the same prefix sends the kept records first.
    TestBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    TestSubscriber subscriber(broker.port(), Prefix + "/values");
    QTRY_VERIFY(subscriber.subscribed() > 0);
    // Records kept by the first run carry times before this instant. Those the second run makes
    // carry later ones.
    const QDateTime secondRun = QDateTime::currentDateTimeUtc();
    // Cleared so that the checks below see only the second run's output.
    m_errors.clear();
    start({"--publish", QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix),
           "--rate", "3", "--columns", "sum", "--duration", "1"});
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, qPrintable(m_errors));
    // The count comes from the first run's output, held in kept.
    const int keptCount = kept.captured(1).toInt();
    QTRY_VERIFY(subscriber.messages().size() >= keptCount);
    const QList<TestSubscriber::Message> received = subscriber.messages();
    // The first keptCount arrivals must all be older than the second run, so the kept records go
    // out before any new ones.
    for (int i = 0; i < keptCount; ++i) {
        const QJsonObject object = QJsonDocument::fromJson(received[i].payload).object();
        QVERIFY(QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs) <
                secondRun);
    }
}

void TestPublishRun::refused_data()
{
    // Both placeholders are filled in by refused, and in "said" only %2 is.
    QTest::addColumn<QString>("url"); // %1: the broker's port, %2 a free one
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // parts separated by "|"
    QTest::newRow("wrong password") << "mqtt://kasia@127.0.0.1:%1/p" << QByteArray("zle") << 3
                                    << "refused the connection: Connection Refused: not authorised";
    QTest::newRow("no user") << "mqtt://127.0.0.1:%1/p" << QByteArray() << 3
                             << "refused the connection";
    // Nothing listening is not a failure: the records are queued, and the run ends with 0 when
    // --duration expires.
    QTest::newRow("nothing listening")
        << "mqtt://127.0.0.1:%2/p" << QByteArray() << 0
        << "cannot connect to mqtt://127.0.0.1:%2/p: |; the records are queued until it answers";
    QTest::newRow("host that does not resolve")
        << "mqtt://no-such-host.invalid/p" << QByteArray() << 3 << "does not resolve";
    // The malformed URL ends the run with 2, and the message names the option.
    QTest::newRow("malformed URL") << "mqtt:/127.0.0.1/p" << QByteArray() << 2 << "--publish: ";
}

void TestPublishRun::refused()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, password);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // Starts a broker that requires a user and password, so the rows without the right ones are
    // refused.
    TestBroker broker("kasia", "tajne");
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    const int freePort = freeLocalPort();
    // The free port is taken after the broker has started, so it cannot be the broker's own.
    url.replace("%1", QString::number(broker.port())).replace("%2", QString::number(freePort));
    said.replace("%2", QString::number(freePort));
    // --duration 2 bounds the "nothing listening" row, which would otherwise keep running.
    start({"--publish", url, "--duration", "2"}, password);
    int exited = -1;
    QVERIFY(finish(&exited));
    // Each part must appear somewhere, not next to one another. In the "nothing listening" row the
    // library's reason sits between the two parts.
    for (const QString &part : said.split('|'))
        QVERIFY2(m_errors.contains(part), qPrintable(m_errors));
    QCOMPARE(exited, exitCode);
}

void TestPublishRun::tls_data()
{
    QTest::addColumn<bool>("withCaFile");
    QTest::newRow("--cafile with the broker's CA") << true;
    QTest::newRow("the system's store, which does not know it") << false;
}

void TestPublishRun::tls()
{
    QFETCH(bool, withCaFile);
    // Started with TLS, as the mqtts URL and broker.caFile() below require.
    TestBroker broker({}, {}, true);
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    // Refused, it ends at once; the duration only bounds a run that goes wrong.
    QStringList arguments{"--publish",
                          QStringLiteral("mqtts://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix),
                          "--duration", withCaFile ? "1" : "20"};
    if (withCaFile)
        arguments << "--cafile" << broker.caFile();
    start(arguments);
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    if (withCaFile) {
        QVERIFY2(exitCode == 0 && m_errors.contains("broker connected;"), qPrintable(m_errors));
        // [1-9] requires at least one published record. "kept in" appears only when records were
        // left unacknowledged.
        const QRegularExpression published("Published ([1-9]\\d*) records");
        QVERIFY2(published.match(m_errors).hasMatch() && !m_errors.contains("kept in"),
                 qPrintable(m_errors));
    } else {
        // An untrusted certificate ends the run with 3, as a refusal does.
        QCOMPARE(exitCode, 3);
        QVERIFY2(m_errors.contains("certificate is not trusted"), qPrintable(m_errors));
    }
}

namespace
{

// The kept count and the queue's directory from a run's last words.
bool keptIn(const QString &said, int *count, QString *directory)
{
    const QRegularExpressionMatch kept =
        QRegularExpression("(\\d+) records not acknowledged are kept in (\\S+) ").match(said);
    // On no match the outputs are left untouched.
    if (!kept.hasMatch())
        return false;
    *count = kept.captured(1).toInt();
    *directory = kept.captured(2);
    return true;
}

QStringList segmentsIn(const QString &directory)
{
    // Sorted by name and returned as full paths. segmentRemovedMidRun reads each base name as a
    // hexadecimal record number, so name order is queue order.
    QStringList names = QDir(directory).entryList({"*.seg"}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name = QDir(directory).filePath(name);
    return names;
}

// The numbers of the values messages made before `before`, in arrival order.
QList<int> numbersBefore(const QList<TestSubscriber::Message> &messages, const QDateTime &before)
{
    QList<int> numbers;
    for (const TestSubscriber::Message &message : messages) {
        const QJsonObject object = QJsonDocument::fromJson(message.payload).object();
        // The time separates the records of earlier runs from those the current run makes. This is
        // why tests take a timestamp before starting a later run.
        if (message.topic == Prefix + "/values" &&
            QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs) < before)
            numbers << object.value("number").toInt(-1);
    }
    return numbers;
}

// Gives the half-open range [from, to) minus [skipFrom, skipTo). numbersFrom(0, 5, 2, 3) gives 0,
// 1, 3, 4. With the defaults, every n of 0 or more is kept.
QList<int> numbersFrom(int from, int to, int skipFrom = -1, int skipTo = -1)
{
    QList<int> numbers;
    for (int n = from; n < to; ++n)
        if (n < skipFrom || n >= skipTo)
            numbers << n;
    return numbers;
}

} // namespace

// A TLS URL at a port without TLS is named at once, with the library's
// reason, and ends the run as a failure at the start.
void TestPublishRun::tlsToAPlainPort()
{
    TestBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    QElapsedTimer ran;
    ran.start();
    start({"--publish", QStringLiteral("mqtts://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix),
           "--duration", "20"});
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 3, qPrintable(m_errors));
    QVERIFY2(m_errors.contains(
                 QStringLiteral("no TLS connection to 127.0.0.1:%1: OpenSSL").arg(broker.port())),
             qPrintable(m_errors));
    // Ending well under the 20 s --duration shows that the failure ended the run at once.
    QVERIFY2(ran.elapsed() < 15000, qPrintable(m_errors)); // not the whole duration
}

// One flipped byte in a frame in the middle of the queue costs that record
// only: the rest arrive, it is said once, and the next run sends nothing old.
void TestPublishRun::damagedFrameIsSkippedOnce()
{
    // A port with nothing listening puts every record of the run into the queue.
    const QString away = QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(freeLocalPort()).arg(Prefix);
    start({"--publish", away, "--rate", "0", "--columns", "number,sum", "--duration", "2"});
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, qPrintable(m_errors));
    int kept = 0;
    QString directory;
    QVERIFY2(keptIn(m_errors, &kept, &directory), qPrintable(m_errors));
    // More than 20 kept leaves records on both sides of the damaged one.
    QVERIFY2(kept > 20, qPrintable(m_errors));

    // The payload of record kept / 2 (numbered from 0, as the queue numbers them).
    const QStringList segments = segmentsIn(directory);
    // The walk below assumes every kept frame is in this one segment.
    QCOMPARE(segments.size(), 1);
    QFile segment(segments.first());
    QVERIFY(segment.open(QIODevice::ReadWrite));
    QByteArray bytes = segment.readAll();
    const int damaged = kept / 2;
    qsizetype at = 0;
    // Each frame is an 8-byte header, whose first four bytes give the payload length in
    // little-endian, followed by the payload. Adding 8 plus the length skips one frame. With
    // payloads of 40 and 42 bytes, record 2 starts at 8+40+8+42 = 98.
    for (int n = 0; n < damaged; ++n)
        at += 8 + qFromLittleEndian<quint32>(bytes.constData() + at);
    // Finding {"number": followed by the expected number confirms that the walk landed on the
    // right frame.
    QVERIFY(bytes.mid(at + 8).startsWith(QByteArray("{\"number\":") + QByteArray::number(damaged)));
    // Flips one bit 12 bytes into the payload. The length field stays intact, so the frames after
    // this one can still be found.
    bytes[at + 20] = char(bytes[at + 20] ^ 0x01);
    QVERIFY(segment.seek(0));
    // Writes the whole segment back over itself at offset 0, so its size is unchanged.
    QCOMPARE(segment.write(bytes), bytes.size());
    segment.close();

    TestBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    TestSubscriber subscriber(broker.port(), Prefix + "/values");
    QTRY_VERIFY(subscriber.subscribed() > 0);
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix);
    const QDateTime second = QDateTime::currentDateTimeUtc();
    m_errors.clear();
    start({"--publish", url, "--rate", "3", "--columns", "number,sum", "--duration", "1"});
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, qPrintable(m_errors));
    // Counting the phrase ensures the damage is reported exactly once.
    QCOMPARE(m_errors.count("damaged record"), 1);
    QVERIFY2(m_errors.contains("klv57-pc: queue: 1 damaged record skipped"), qPrintable(m_errors));
    QVERIFY2(!m_errors.contains("kept in"), qPrintable(m_errors));
    // Everything the first run kept arrives in order except the damaged record. With kept 30,
    // damaged is 15 and the list is 0–14 and 16–29.
    QTRY_COMPARE(numbersBefore(subscriber.messages(), second),
                 numbersFrom(0, kept, damaged, damaged + 1));

    // The head moved past it: nothing of the first run comes again.
    const int received = int(subscriber.messages().size());
    m_errors.clear();
    start({"--publish", url, "--rate", "3", "--columns", "number,sum", "--duration", "1"});
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0 && !m_errors.contains("damaged"), qPrintable(m_errors));
    // An empty list means the third run sent nothing made before the second run started.
    QCOMPARE(numbersBefore(subscriber.messages().mid(received), second), QList<int>());
}

// A segment of the queue removed while the run waits for the broker: its
// records are said lost (and fail the run), the others arrive, and the
// head does not stick at the gap.
void TestPublishRun::segmentRemovedMidRun()
{
    const QString away = QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(freeLocalPort()).arg(Prefix);
    // A 60k limit and 3 s give several segments with nothing dropped, which the next two checks
    // require.
    start({"--publish", away, "--rate", "0", "--columns", "number,sum", "--duration", "3",
           "--queue-limit", "60k"});
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0, qPrintable(m_errors));
    int kept = 0;
    QString directory;
    QVERIFY2(keptIn(m_errors, &kept, &directory), qPrintable(m_errors));
    QVERIFY2(!m_errors.contains("dropped"), qPrintable(m_errors));
    const QStringList segments = segmentsIn(directory);
    QVERIFY2(segments.size() >= 3, qPrintable(segments.join(' ')));
    // A segment's base name is its first record number in hexadecimal, so segments[1] holds
    // lostFrom to lostTo - 1. For example, names 00000010 and 00000020 give 16 and 32, so 16
    // records are lost.
    const int lostFrom = QFileInfo(segments[1]).baseName().toInt(nullptr, 16);
    const int lostTo = QFileInfo(segments[2]).baseName().toInt(nullptr, 16);

    // A subscriber whose session the broker keeps while it is away.
    TestBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    TestSubscriber subscriber(broker.port(), Prefix + "/values");
    QTRY_VERIFY(subscriber.subscribed() > 0);
    broker.stop();
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix);
    const QDateTime second = QDateTime::currentDateTimeUtc();
    m_errors.clear();
    // With no --duration the run continues until the SIGTERM below.
    start({"--publish", url, "--rate", "3", "--columns", "number,sum", "--queue-limit", "60k"});
    // The run has tried the broker and is waiting, so the segment is removed under a run that is
    // already in progress.
    QTRY_VERIFY_WITH_TIMEOUT(messages().contains("cannot connect to"), 20000);
    QVERIFY(QFile::remove(segments[1]));
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    // The reported loss must match the removed segment's size exactly.
    QTRY_VERIFY_WITH_TIMEOUT(
        messages().contains(
            QStringLiteral("klv57-pc: queue: %1 records lost: ").arg(lostTo - lostFrom)),
        20000);
    const QList<int> expected = numbersFrom(0, kept, lostFrom, lostTo);
    // The failure text shows how many have arrived so far, with the run's output.
    QTRY_VERIFY2_WITH_TIMEOUT(
        numbersBefore(subscriber.messages(), second).size() >= expected.size(),
        qPrintable(QStringLiteral("%1 of %2 arrived\n%3")
                       .arg(numbersBefore(subscriber.messages(), second).size())
                       .arg(expected.size())
                       .arg(messages())),
        20000);
    // The queue has drained, past the gap, before the run is ended.
    QTRY_VERIFY_WITH_TIMEOUT(messages().contains(" 0 queued"), 20000);
    ::kill(pid_t(m_run.processId()), SIGTERM);
    QVERIFY(finish(&exitCode));
    // Lost records make the run end with 3, even after an orderly end.
    QVERIFY2(exitCode == 3, qPrintable(m_errors));
    QVERIFY2(!m_errors.contains("kept in"), qPrintable(m_errors));
    const QList<int> received = numbersBefore(subscriber.messages(), second);
    // Compared as sets, since a reconnect can change the order or repeat a record.
    QCOMPARE(QSet<int>(received.begin(), received.end()),
             QSet<int>(expected.begin(), expected.end()));

    const int before = int(subscriber.messages().size());
    m_errors.clear();
    // A third run must neither report the loss again nor resend anything from the first run.
    start({"--publish", url, "--rate", "3", "--columns", "number,sum", "--duration", "1"});
    QVERIFY(finish(&exitCode));
    QVERIFY2(exitCode == 0 && !m_errors.contains("lost"), qPrintable(m_errors));
    QCOMPARE(numbersBefore(subscriber.messages().mid(before), second), QList<int>());
}

// The queue's disk full: the queue stops, says why, and the file goes on.
void TestPublishRun::fullQueueDiskLeavesTheFile()
{
    const QString state = m_dir->filePath("state");
    QVERIFY(QDir().mkpath(state));
    // Mounts a 32k tmpfs over the queue's home. This needs privileges, so without them the test is
    // skipped.
    if (::mount("tmpfs", QFile::encodeName(state).constData(), "tmpfs", 0, "size=32k") != 0)
        QSKIP("no tmpfs can be mounted here (needs root)");
    // Detaching unmounts even while files are open, and the guard does it however the test leaves.
    auto unmount =
        qScopeGuard([&] { ::umount2(QFile::encodeName(state).constData(), MNT_DETACH); });
    QFile fill(state + "/fill");
    QVERIFY(fill.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // Writes blocks until a write or flush falls short, which leaves the small filesystem full.
    while (fill.write(block) == block.size() && fill.flush()) {
    }
    fill.close();

    const QString file = m_dir->filePath("out.csv");
    // With nothing listening, every record goes to the queue, which then cannot write.
    start({"--publish", QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(freeLocalPort()).arg(Prefix),
           "--record", file, "--rate", "0", "--columns", "number,sum", "--duration", "2"});
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    // The queue stopping ends the run with 3, while the file keeps every record.
    QVERIFY2(exitCode == 3, qPrintable(m_errors));
    QVERIFY2(m_errors.contains("the queue stopped: ") &&
                 m_errors.contains(": No space left on device; recording to the file goes on"),
             qPrintable(m_errors));
    const QRegularExpressionMatch recorded =
        QRegularExpression("Recorded (\\d+) records to").match(m_errors);
    QVERIFY2(recorded.captured(1).toInt() > 40, qPrintable(m_errors));
    // The file must hold exactly as many records as the summary line reports.
    QCOMPARE(fileNumbers(file).size(), recorded.captured(1).toInt());
}

// The file cannot be written: it stops, and the broker still gets every
// record, numbered on.
void TestPublishRun::fileThatFailsLeavesPublishing()
{
    TestBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    TestSubscriber subscriber(broker.port(), Prefix + "/values");
    QTRY_VERIFY(subscriber.subscribed() > 0);
    start({"--publish", QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix),
           "--record", "/dev/full", "--rate", "0", "--columns", "number,sum", "--duration", "3"});
    int exitCode = -1;
    QVERIFY(finish(&exitCode));
    // A failed file ends the run with 1.
    QVERIFY2(exitCode == 1, qPrintable(m_errors));
    QVERIFY2(m_errors.contains("recording stopped: /dev/full: ") &&
                 m_errors.contains("; publishing goes on"),
             qPrintable(m_errors));
    const int published =
        QRegularExpression("Published (\\d+) records").match(m_errors).captured(1).toInt();
    QVERIFY2(published > 100, qPrintable(m_errors));
    // The broker gets 0 to published - 1 in order, so the numbering goes on past the file's
    // failure.
    QTRY_COMPARE(numbersOf(subscriber.messages()), numbersFrom(0, published));
}

void TestPublishRun::silentBrokerEndsInTime_data()
{
    QTest::addColumn<bool>("twice");
    QTest::newRow("one signal: the acknowledgements' 5 s at most") << false;
    QTest::newRow("a second signal: at once") << true;
}

// A broker that is connected but answers nothing: the end waits for
// acknowledgements 5 s in all, offline status included, and a second signal
// cuts that short.
void TestPublishRun::silentBrokerEndsInTime()
{
    QFETCH(bool, twice);
    TestBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.log()));
    start({"--publish", QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(Prefix),
           "--rate", "0", "--columns", "number,sum"});
    QTRY_VERIFY_WITH_TIMEOUT(messages().contains("broker connected;"), 20000);
    // pause(true) gives the broker that stays connected but answers nothing. The guard resumes it
    // however the test leaves.
    QVERIFY(broker.pause(true));
    auto resume = qScopeGuard([&] { broker.pause(false); });
    // Records still come and are not acknowledged: the end has to wait.
    const qsizetype paused = messages().size();
    // A non-zero queued count shows that records are waiting for acknowledgements the broker will
    // not send.
    const QRegularExpression queued("; \\d+ sent, [1-9]\\d* queued");
    QTRY_VERIFY_WITH_TIMEOUT(queued.match(messages().mid(paused)).hasMatch(), 20000);
    QElapsedTimer sinceSignal;
    ::kill(pid_t(m_run.processId()), SIGTERM);
    sinceSignal.start();
    if (twice) {
        // After half a second the first signal's end is under way but not over, which the next
        // check confirms.
        QTest::qWait(500); // the end is under way, waiting for the broker
        QVERIFY(m_run.state() == QProcess::Running);
        ::kill(pid_t(m_run.processId()), SIGTERM);
        // Restarting the timer measures from the second signal, which must end the run at once.
        sinceSignal.start();
    }
    // waitForFinished is called directly rather than through finish, so the elapsed time is taken
    // as soon as the run ends.
    QVERIFY(m_run.waitForFinished(30000));
    const qint64 took = sinceSignal.elapsed();
    messages();
    // 7000 allows the 5 s wait plus margin. 2000 shows the second signal cut that wait short.
    QVERIFY2(took < (twice ? 2000 : 7000), qPrintable(QString::number(took) + "\n" + m_errors));
    // Records still unacknowledged when the run ends are kept for a later run.
    QVERIFY2(m_errors.contains("not acknowledged are kept in"), qPrintable(m_errors));
}

// Runs the tests with no GUI application, in line with the display variables that start removes.
QTEST_GUILESS_MAIN(TestPublishRun)
#include "tst_publishrun.moc"
