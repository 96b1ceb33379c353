// The presenter's words for what the session reports, in both languages.
#include "messagetable.h"
#include "protocolcodes.h"
#include "sessionpresenter.h"
#include "simrig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Words = std::function<QString()>;
// Registers the callable type so data rows can carry it. Each row holds a function rather than a
// finished string, so texts() can build the same text again after switching the language.
Q_DECLARE_METATYPE(Words)

class TestSessionPresenter : public QObject
{
    Q_OBJECT
private slots:
    // Pins the default locale to C before each test, so any locale-aware formatting in the
    // presenter gives the same result on every machine.
    void init() { QLocale::setDefault(QLocale::c()); }
    // The active language is global state, and texts() and noPermissionHint() switch it to 2.
    // Setting it back to 1 after each test keeps the Polish columns valid for the next row or
    // test.
    void cleanup() { SetActiveLanguage(1); }
    void texts_data();
    void texts();
    void noPermissionHint();
    void unusableLockIsToldInTheTooltip();
};

// Each row pairs a text-producing callable with the text expected under language 1 (Polish) and
// language 2 (English).
void TestSessionPresenter::texts_data()
{
    QTest::addColumn<Words>("words");
    QTest::addColumn<QString>("polish");
    QTest::addColumn<QString>("english");

    using Kind = ConnectionState::Kind;
    // Wraps stateText for a state of the given kind with an empty second member. The kind is
    // captured by value, so the callable stays valid after this data function returns.
    auto state = [](Kind kind) {
        return Words([kind] { return SessionPresenter::stateText({kind, {}}); });
    };
    QTest::newRow("no device") << state(Kind::NoDevice) << QString::fromUtf8("Brak połączenia")
                               << "No connection";
    QTest::newRow("disconnected") << state(Kind::Disconnected) << QString::fromUtf8("Rozłączony")
                                  << "Disconnected";
    QTest::newRow("connected") << state(Kind::Connected) << QString::fromUtf8("Połączony")
                               << "Connected";
    // Version 1.10f is shown with two decimals in both languages. Only the Polish text has a space
    // after "ver.:".
    QTest::newRow("identity") << Words([] {
        DeviceInfoReport info;
        info.version = 1.10f;
        info.identification = "ABC";
        return SessionPresenter::identityText(info);
    }) << QString::fromUtf8("Połączono z KLV57 ver.: 1.10 ABC")
                              << "Connected to KLV57 ver.:1.10 ABC";
    // Wraps acknowledgementText for one command code, captured by value.
    auto ack = [](quint8 code) {
        return Words([code] { return SessionPresenter::acknowledgementText(code); });
    };
    QTest::newRow("ack tare") << ack(Code::TareSum) << QString::fromUtf8("Wartość wytarowana")
                              << "Tare ok";
    // The expected Polish text here has no diacritics, so a plain literal is enough.
    QTest::newRow("ack min/max") << ack(Code::ResetMinMax) << "Wartosc Min/Max zresetowana"
                                 << "Min/max values reset";
    QTest::newRow("ack sensor write")
        << ack(Code::WriteSensorSettings)
        << QString::fromUtf8("Parametry wejść tensometrycznych zapisane")
        << "Parameters sensor saved";
    QTest::newRow("ack io write") << ack(Code::WriteIoSettings)
                                  << QString::fromUtf8("Parametry wejść-wyjść zapisane")
                                  << "Parameters input-output saved";
    QTest::newRow("ack sensor factory")
        << ack(Code::FactorySensorSettings)
        << QString::fromUtf8("Ustawienia domyslne czujników siły przywrócone")
        << "The default setting of sensors restored";
    QTest::newRow("ack io factory")
        << ack(Code::FactoryIoSettings)
        << QString::fromUtf8("Ustawienia domyslne wejść-wyjść przywrócone")
        << "Setting the default input-output restored";
    // Zeroing an input is acknowledged with no text at all: a null QString in both languages.
    QTest::newRow("zero input: no text") << ack(Code::ZeroInput1) << QString() << QString();
    // Only the tare command's not-answered text is checked. It does not name the command.
    QTest::newRow("not answered") << Words([] {
        return SessionPresenter::notAnsweredText(Code::TareSum);
    }) << QString::fromUtf8("Moduł nie odpowiedział na polecenie")
                                  << "The module did not answer the command";
    // The window-less modes' words stay English whatever the language.
    QTest::newRow("plain holder") << Words([] {
        // PID 1234 and host "klv57-pc" give "PID 1234 (klv57-pc)".
        return SessionPresenter::plainHolderText(1234, QStringLiteral("klv57-pc"));
    }) << "PID 1234 (klv57-pc)"
                                  << "PID 1234 (klv57-pc)";
    // With PID 0 and an empty host name, the holder is described only as "another program".
    QTest::newRow("plain holder unknown")
        << Words([] { return SessionPresenter::plainHolderText(0, QString()); })
        << "another program"
        << "another program";
    // The in-use text names the device path and the holding PID. With an empty last argument it
    // ends at the PID.
    QTest::newRow("plain in use") << Words([] {
        return SessionPresenter::plainInUseText(
            HidOpenProblem::inUse(QStringLiteral("/dev/hidraw3"), 77, QString()));
    }) << "the module at /dev/hidraw3 is in use by PID 77"
                                  << "the module at /dev/hidraw3 is in use by PID 77";
}

// Calls the same callable twice: first under the language that init and cleanup leave active, then
// under language 2.
void TestSessionPresenter::texts()
{
    QFETCH(Words, words);
    QTEST(words(), "polish");
    SetActiveLanguage(2);
    QTEST(words(), "english");
}

// An empty problem gives no hint. A permission problem gives a multi-line hint that names the
// device file, in the active language.
void TestSessionPresenter::noPermissionHint()
{
    QCOMPARE(SessionPresenter::accessHint({}), QString());
    const HidOpenProblem denied = HidOpenProblem::noPermission("/dev/hidraw3");
    QCOMPARE(SessionPresenter::accessHint(denied),
             QString::fromUtf8("Moduł KLV57 jest podłączony, ale brak uprawnień\n"
                               "do odczytu i zapisu pliku urządzenia /dev/hidraw3.\n"
                               "Zainstaluj regułę udev modułu (pakiet klv57-pc albo\n"
                               "sudo cp packaging/70-klv57.rules /etc/udev/rules.d/\n"
                               "&& sudo udevadm control --reload),\n"
                               "a potem odłącz moduł i podłącz go ponownie."));
    // Same problem and path, checked again after switching to language 2. Cleanup switches back.
    SetActiveLanguage(2);
    QCOMPARE(SessionPresenter::accessHint(denied),
             QString("A KLV57 module is plugged in, but there is no permission\n"
                     "to read and write its device file /dev/hidraw3.\n"
                     "Install the module's udev rule (the klv57-pc package, or\n"
                     "sudo cp packaging/70-klv57.rules /etc/udev/rules.d/\n"
                     "&& sudo udevadm control --reload),\n"
                     "then unplug the module and plug it in again."));
}

// A lock file planted as a symbolic link: the module is driven unlocked,
// and the connection field's tooltip says so, naming the path.
void TestSessionPresenter::unusableLockIsToldInTheTooltip()
{
    // Lock files go into a temporary directory, chosen through the variable that ModuleLock reads,
    // so the real lock directory is never touched.
    QTemporaryDir locks;
    // Keeps the variable's earlier value so it can be put back at the end.
    const QByteArray before = qgetenv(ModuleLock::DirectoryVariable);
    qputenv(ModuleLock::DirectoryVariable, QFile::encodeName(locks.path()));
    // The lock file name is derived from the simulated module's path "sim:klv57".
    const QString lockFile = locks.filePath(ModuleLock::fileName("sim:klv57"));
    // Plants the lock file as a symbolic link to a path that does not exist.
    QVERIFY(QFile::link(locks.filePath("elsewhere"), lockFile));
    {
        // The rig lives in its own scope, so its session and presenter are destroyed before the
        // environment is restored below.
        SimRig rig;
        rig.backend.add(std::make_shared<SimulatedModule>());
        rig.start();
        QVERIFY(rig.waitForStartUp(*rig.backend.device("sim:klv57")));
        // The hint arrives through the event loop, so this retries. On failure it prints the hint
        // it got.
        QTRY_VERIFY2(rig.hint.contains(lockFile), qPrintable(rig.hint));
        // The hint carries both message-table texts: the unlocked-module text, and the symlink
        // text filled with the lock file's path.
        QVERIFY(rig.hint.contains(GetTextOrDefault("KLV_ModuleUnlocked")));
        QVERIFY(rig.hint.contains(GetTextOrDefault("KLV_LockFileSymlink").arg(lockFile)));
        QVERIFY(!QFileInfo::exists(locks.filePath("elsewhere"))); // nothing made through it
    }
    // Restores the lock directory variable for tests that run later in this process.
    qputenv(ModuleLock::DirectoryVariable, before);
}

// A plain Qt test main: no program Application object is needed for these texts.
QTEST_MAIN(TestSessionPresenter)
#include "tst_sessionpresenter.moc"
