// The builder: every front end gets the module choice and the shutdown
// order from makeModuleSession alone.
#include "modulesession.h"
#include "simulatedbackend.h"
#include "simulatedmodule.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(ModuleChoice)

class TestSessionBuilder : public QObject
{
    Q_OBJECT
private slots:
    void choiceIsApplied_data();
    void choiceIsApplied();
    // Last: it ends the application's event loop.
    void shutsDownWhenTheEventLoopEnds();
};

void TestSessionBuilder::choiceIsApplied_data()
{
    QTest::addColumn<ModuleChoice>("given");
    QTest::addColumn<ModuleChoice>("applied");
    QTest::newRow("none") << ModuleChoice{} << ModuleChoice{};
    QTest::newRow("--device without a name") << ModuleChoice{QString(), true} << ModuleChoice{};
    QTest::newRow("--device") << ModuleChoice{QStringLiteral("SIM-0002"), true}
                              << ModuleChoice{QStringLiteral("SIM-0002"), true};
    QTest::newRow("remembered") << ModuleChoice{QStringLiteral("sim:klv57"), false}
                                << ModuleChoice{QStringLiteral("sim:klv57"), false};
}

void TestSessionBuilder::choiceIsApplied()
{
    QFETCH(ModuleChoice, given);
    QFETCH(ModuleChoice, applied);
    SimulatedBackend backend;
    const std::unique_ptr<ModuleSession> session = makeModuleSession(backend, given);
    QVERIFY(session->choice() == applied);
}

void TestSessionBuilder::shutsDownWhenTheEventLoopEnds()
{
    SimulatedBackend backend;
    auto module = std::make_shared<SimulatedModule>();
    backend.add(module);
    const std::unique_ptr<ModuleSession> session = makeModuleSession(backend);
    QTRY_VERIFY_WITH_TIMEOUT(session->isConnected() && session->isIdle(), 5000);
    session->displayTick().start();
    int ticks = 0;
    connect(&session->displayTick(), &LiveDisplayTick::shown, this, [&] { ++ticks; });

    // Nobody wires aboutToQuit: the builder did.
    QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY(ticks > 0);

    // Whatever was on its way when the loop ended has gone out by now;
    // after it, no poll and no tick while the session lives on.
    QTest::qWait(100);
    const std::size_t written = module->written().size();
    const int ticked = ticks;
    QTest::qWait(300); // several poll and tick intervals
    QCOMPARE(module->written().size(), written);
    QCOMPARE(ticks, ticked);
}

QTEST_MAIN(TestSessionBuilder)
#include "tst_sessionbuilder.moc"
