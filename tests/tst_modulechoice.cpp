// Which module a program drives among several: the rule as a table, then
// the link over simulated modules, probes, unplugging and another
// program's lock included.
#include "foreignlock.h"
#include "modulechoice.h"
#include "simrig.h"

#include <QTest>

// Registers std::vector<int> with the meta-type system so a QTest data column can carry the
// expected try order and QFETCH can read it back.
Q_DECLARE_METATYPE(std::vector<int>)

namespace
{

// "node serial identification flags": flags h (held elsewhere), a (asked);
// "-" for an empty serial or an identification not known.
std::vector<ListedModule> modulesOf(const QStringList &descriptions)
{
    // One ListedModule per description, kept in the given order, so the indexes in an expected try
    // order are positions in this list.
    std::vector<ListedModule> modules;
    for (const QString &description : descriptions) {
        // Fields are split on single blanks, so a description needs at least four fields, and a
        // path holding a blank would shift every later field.
        const QStringList part = description.split(' ');
        ListedModule module;
        module.info.path = part[0];
        // "-" gives a null QString, the empty serial number that later rows expect to match
        // nothing.
        module.info.serialNumber = part[1] == "-" ? QString() : part[1];
        // identity stays empty for "-", which models a module whose identification is not known
        // yet; moduleTryOrder reports awaitingIdentities only for such modules when they are
        // neither asked nor held.
        if (part[2] != "-") {
            module.identity = DeviceInfoReport{};
            // toLatin1 turns the text into bytes, the form DeviceInfoReport keeps the
            // identification in.
            module.identity->identification = part[2].toLatin1();
        }
        // 'h' sets heldElsewhere to a fixed holder with pid 4242, as if a lock file naming another
        // process had been read.
        if (part[3].contains('h'))
            module.heldElsewhere = LockHolder{4242, "klv57-pc"};
        // 'a' sets asked; the row "an identification not known yet" leaves it off, together with
        // 'h', to make the rule wait.
        module.asked = part[3].contains('a');
        modules.push_back(module);
    }
    return modules;
}

// Numbered modules 1 and 2, no choice made; gives the first.
std::shared_ptr<SimulatedModule> startWithTwoModules(SimRig &rig)
{
    // Module 1 is added before module 2, so it is first in the listing order and is the one taken
    // when no choice is made.
    auto first = SimulatedBackend::numberedModule(1);
    rig.backend.add(first);
    rig.backend.add(SimulatedBackend::numberedModule(2));
    // start() runs only after both adds, so the first search already sees two modules.
    rig.start();
    return first;
}

bool drives(const SimRig &rig, const QString &node)
{
    // drivenModule may return null, so it is tested before its path is read.
    const ListedModule *driven = rig.link->drivenModule();
    // The result is true only when the link is connected and its driven module sits at the given
    // node; a connected link without a driven module gives false.
    return rig.link->isConnected() && driven && driven->info.path == node;
}

} // namespace

class TestModuleChoice : public QObject
{
    Q_OBJECT
private slots:
    // The C locale makes locale-dependent formatting in the compared texts the same on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void tryOrder_data();
    void tryOrder();
    void wantedByWhatSurvivesAReplug_data();
    void wantedByWhatSurvivesAReplug();
    void deviceNamedByItsIdentification();
    void chosenModuleUnpluggedAndPluggedAgain();
    void rememberedModuleTakenWhenPluggedIn();
    void moduleHeldElsewhereIsPassedOver();
    void withoutAChooserTheOthersAreLeftAlone();
    void silentOrVanishingModuleDoesNotHoldTheChoiceUp();
};

// Each row holds the module descriptions, the wanted text, whether the choice is strict, the node
// driven until now, whether the result should wait for identities, and the expected order as
// indexes into the list.
void TestModuleChoice::tryOrder_data()
{
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("lastNode");
    QTest::addColumn<bool>("awaiting");
    QTest::addColumn<std::vector<int>>("order");

    // Two free modules, already asked, with serials S1 and S2 and identifications left and right;
    // most rows reuse them.
    const QStringList two{"/dev/hidraw1 S1 left a", "/dev/hidraw2 S2 right a"};
    QTest::newRow("no choice: listing order")
        << two << "" << false << "" << false << std::vector<int>{0, 1};
    // Without a choice the node driven until now moves to the front: hidraw2 gives {1, 0}.
    QTest::newRow("no choice: the module driven until now first")
        << two << "" << false << "/dev/hidraw2" << false << std::vector<int>{1, 0};
    // A module held by another program is not dropped but tried after the free ones: the held
    // hidraw1 gives {1, 0}.
    QTest::newRow("no choice: a held module last")
        << QStringList{"/dev/hidraw1 S1 left ah", "/dev/hidraw2 S2 right a"} << "" << false << ""
        << false << std::vector<int>{1, 0};
    // A strict choice yields only the matching module, never a fallback to the others.
    QTest::newRow("by node") << two << "/dev/hidraw2" << true << "" << false << std::vector<int>{1};
    // Serial S2 selects index 1 even though hidraw1 was driven until now; the choice outranks the
    // last node.
    QTest::newRow("by serial number")
        << two << "S2" << true << "/dev/hidraw1" << false << std::vector<int>{1};
    // " right " matches identification "right", so blanks around the wanted text are ignored.
    QTest::newRow("by identification, blanks aside")
        << two << " right " << true << "" << false << std::vector<int>{1};
    // Strict with no match and every identity known gives an empty order and no waiting.
    QTest::newRow("strict, not present")
        << two << "S9" << true << "" << false << std::vector<int>{};
    // Not strict and not present: the rest are tried in listing order.
    QTest::newRow("remembered, not present: the others")
        << two << "S9" << false << "" << false << std::vector<int>{0, 1};
    // The remembered S2 goes ahead of hidraw1, which would otherwise lead as the node driven until
    // now: {1, 0}.
    QTest::newRow("remembered and present: before the one driven")
        << two << "S2" << false << "/dev/hidraw1" << false << std::vector<int>{1, 0};
    // Being held elsewhere does not push a remembered module back: S2 is still first, then the
    // free hidraw1.
    QTest::newRow("remembered but held: tried first, then the free one")
        << QStringList{"/dev/hidraw1 S1 left a", "/dev/hidraw2 S2 - h"} << "S2" << false << ""
        << false << std::vector<int>{1, 0};
    // The unknown hidraw2 might still turn out to be "right", so nothing is tried yet and
    // awaitingIdentities is true.
    QTest::newRow("an identification not known yet: wait")
        << QStringList{"/dev/hidraw1 - left a", "/dev/hidraw2 - - -"} << "right" << true << ""
        << true << std::vector<int>{};
    // An empty wanted text against a module without a serial gives the listing order {0}, not a
    // match of the two empty values.
    QTest::newRow("an empty serial number answers to nothing")
        << QStringList{"/dev/hidraw1 - left a"} << "" << true << "" << false << std::vector<int>{0};
    // An unknown identity on a held module cannot be asked for, so awaitingIdentities stays false
    // and the strict choice yields nothing.
    QTest::newRow("a module that cannot be asked is not waited for")
        << QStringList{"/dev/hidraw1 - left a", "/dev/hidraw2 - - h"} << "right" << true << ""
        << false << std::vector<int>{};
}

void TestModuleChoice::tryOrder()
{
    QFETCH(QStringList, modules);
    QFETCH(QString, wanted);
    QFETCH(bool, strict);
    QFETCH(QString, lastNode);
    QFETCH(bool, awaiting);
    QFETCH(std::vector<int>, order);
    // moduleTryOrder takes only the list, the {wanted, strict} choice and the last node, so the
    // rule is checked without a rig.
    const ModuleTryOrder tried = moduleTryOrder(modulesOf(modules), {wanted, strict}, lastNode);
    QCOMPARE(tried.awaitingIdentities, awaiting);
    QCOMPARE(tried.order, order);
}

// Each row holds the list, the node driven, and the text wantedFor should give, which has to pick
// the module out again after a replug.
void TestModuleChoice::wantedByWhatSurvivesAReplug_data()
{
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("wanted");
    // With serial numbers present the serial is given.
    QTest::newRow("serial number")
        << QStringList{"/dev/hidraw1 S1 left a", "/dev/hidraw2 S2 right a"} << "/dev/hidraw2"
        << "S2";
    // Without a serial, a unique identification is given.
    QTest::newRow("identification without a serial number")
        << QStringList{"/dev/hidraw1 - left a", "/dev/hidraw2 - right a"} << "/dev/hidraw2"
        << "right";
    // Both modules share the identification, which could not tell them apart, so the node is
    // given.
    QTest::newRow("the same identification twice: the node")
        << QStringList{"/dev/hidraw1 - same a", "/dev/hidraw2 - same a"} << "/dev/hidraw2"
        << "/dev/hidraw2";
    // hidraw2's identity is not known, so only its node can name it.
    QTest::newRow("not known yet: the node")
        << QStringList{"/dev/hidraw1 - left a", "/dev/hidraw2 - - h"} << "/dev/hidraw2"
        << "/dev/hidraw2";
    // A node no longer listed gives an empty text.
    QTest::newRow("gone meanwhile") << QStringList{"/dev/hidraw1 S1 left a"} << "/dev/hidraw2"
                                    << "";
}

void TestModuleChoice::wantedByWhatSurvivesAReplug()
{
    QFETCH(QStringList, modules);
    QFETCH(QString, node);
    QFETCH(QString, wanted);
    QCOMPARE(wantedFor(modulesOf(modules), node), wanted);
}

void TestModuleChoice::deviceNamedByItsIdentification()
{
    SimRig rig;
    auto left = std::make_shared<SimulatedModule>("sim:left");
    auto right = std::make_shared<SimulatedModule>("sim:right");
    left->setIdentification("left");
    right->setIdentification("right");
    rig.backend.add(left);
    rig.backend.add(right);
    // The strict choice is given to start, so the first search already uses it.
    rig.start({"right", true}); // as --device does, before the first search
    QVERIFY(rig.waitForStartUp(*right));
    QVERIFY(drives(rig, "sim:right"));
    // QTRY_COMPARE polls because the identification arrives only after the start-up exchange.
    QTRY_COMPARE(rig.identity, QString::fromUtf8("Połączono z KLV57 ver.: 1.10 right"));
    // The other was only asked who it is, and let go.
    QCOMPARE(withoutPollsIn(*left), QList<quint8>{Code::DeviceInfo});
    // The left module's lock is let go after the question, while the driven right module keeps its
    // own.
    QVERIFY(!ModuleLock::holder("sim:left"));
    QVERIFY(ModuleLock::holder("sim:right"));
}

void TestModuleChoice::chosenModuleUnpluggedAndPluggedAgain()
{
    SimRig rig;
    const std::shared_ptr<SimulatedModule> first = startWithTwoModules(rig);
    QVERIFY(rig.waitForStartUp(*first));
    QVERIFY(drives(rig, "sim:klv57"));

    // A strict choice by serial while module 1 is driven makes the session switch to module 2.
    rig.session->chooseModule({"SIM-0002", true});
    // dynamic_pointer_cast gives null if the backend holds another type, which waitForStartUp
    // would then dereference.
    auto second = std::dynamic_pointer_cast<SimulatedModule>(rig.backend.device("sim:klv57-2"));
    QVERIFY(rig.waitForStartUp(*second));
    QVERIFY(drives(rig, "sim:klv57-2"));
    QTRY_COMPARE(rig.identity, QString::fromUtf8("Połączono z KLV57 ver.: 1.10 KLV57 simulator 2"));
    QVERIFY(!ModuleLock::holder("sim:klv57")); // free for another program

    rig.backend.unplug("sim:klv57-2");
    // The chosen module is gone and the choice is strict, so the link stays disconnected instead
    // of taking module 1.
    QTRY_COMPARE(rig.status(), QString::fromUtf8("Rozłączony"));
    QVERIFY(!rig.link->isConnected());
    QCOMPARE(rig.hint, QString::fromUtf8("Oczekiwanie na wybrany moduł: SIM-0002"));
    // Clears what module 1 has received so far, so the last check sees only writes made after the
    // unplug.
    rig.forgetWrites(*first);

    // A new object numbered 2 comes back at the same node "sim:klv57-2".
    auto again = SimulatedBackend::numberedModule(2);
    rig.backend.plug(again);
    QVERIFY(rig.waitForStartUp(*again));
    QVERIFY(drives(rig, "sim:klv57-2"));
    // The first three codes other than polls show the start-up order: identification, then sensor
    // settings, then IO settings.
    QCOMPARE(withoutPollsIn(*again).mid(0, 3),
             (QList<quint8>{Code::DeviceInfo, Code::ReadSensorSettings, Code::ReadIoSettings}));
    // The one not chosen stayed alone all along: known already, not even asked again.
    QVERIFY(first->written().empty());
}

void TestModuleChoice::rememberedModuleTakenWhenPluggedIn()
{
    SimRig rig;
    auto first = SimulatedBackend::numberedModule(1);
    rig.backend.add(first);
    rig.start();
    // A non-strict choice of a module not present lets the one present be driven meanwhile.
    rig.session->chooseModule({"SIM-0002", false});
    QVERIFY(rig.waitForStartUp(*first)); // meanwhile the one present
    QVERIFY(drives(rig, "sim:klv57"));

    auto second = SimulatedBackend::numberedModule(2);
    // Plugging in the remembered module makes the link switch to it without another choice.
    rig.backend.plug(second);
    QVERIFY(rig.waitForStartUp(*second));
    QVERIFY(drives(rig, "sim:klv57-2"));
}

void TestModuleChoice::moduleHeldElsewhereIsPassedOver()
{
    // ForeignLock holds sim:klv57's lock with the holder line "4242 …"; the unique_ptr lets it be
    // released partway through.
    auto other = std::make_unique<ForeignLock>("sim:klv57", "4242 klv57-pc\n");
    QVERIFY(other->isHeld());
    SimRig rig;
    rig.backend.add(SimulatedBackend::numberedModule(1));
    auto second = SimulatedBackend::numberedModule(2);
    rig.backend.add(second);
    rig.start();
    // nameEveryModule makes every listed module get asked who it is, which is when the held one is
    // found.
    rig.session->nameEveryModule(); // as a window does
    QVERIFY(rig.waitForStartUp(*second));
    QVERIFY(drives(rig, "sim:klv57-2"));
    // Index 0 is sim:klv57, listed first.
    const ListedModule &held = rig.link->modules().at(0);
    QVERIFY(held.heldElsewhere);
    QCOMPARE(held.heldElsewhere->pid, 4242);
    // Nothing at all was written to the held module, not even DeviceInfo.
    QVERIFY(rig.backend.device("sim:klv57")->written().empty());
    // A held module has no identification yet, so the chooser shows its node and the holder's pid.
    QCOMPARE(SessionPresenter::chooserText(held),
             QString::fromUtf8("sim:klv57, zajęty przez PID 4242"));
    QTRY_COMPARE(rig.hint, QString::fromUtf8("Moduł: KLV57 simulator 2 (sim:klv57-2)"));

    // The other program ends: the mark goes, the module is asked who it is,
    // and this program stays with the module it has.
    other.reset();
    // Once the foreign lock goes, the module is asked and named, which QTRY_COMPARE waits for.
    QTRY_COMPARE(SessionPresenter::chooserText(rig.link->modules().at(0)),
                 QString("KLV57 simulator (sim:klv57)"));
    QVERIFY(rig.waitForIdle());
    // Naming the freed module does not switch the link: it stays on klv57-2.
    QVERIFY(drives(rig, "sim:klv57-2"));
    // Exactly one DeviceInfo was sent to the freed module.
    QCOMPARE(withoutPollsIn(*rig.backend.device("sim:klv57")), QList<quint8>{Code::DeviceInfo});
}

// The window-less modes name no module: a program starting beside this one
// must never find a module held for a moment by a question.
void TestModuleChoice::withoutAChooserTheOthersAreLeftAlone()
{
    SimRig rig;
    const std::shared_ptr<SimulatedModule> first = startWithTwoModules(rig);
    QVERIFY(rig.waitForStartUp(*first));
    // Nothing named the modules, so the second received no writes.
    QVERIFY(rig.backend.device("sim:klv57-2")->written().empty());
    // It was not even opened, not even for a moment.
    QCOMPARE(rig.backend.openAttempts("sim:klv57-2"), 0);
    // Its identity stays empty.
    QVERIFY(!rig.link->modules().at(1).identity);
}

// Waiting for who they are ends with the deadline or the unplug.
void TestModuleChoice::silentOrVanishingModuleDoesNotHoldTheChoiceUp()
{
    SimRig rig;
    auto silent = std::make_shared<SimulatedModule>("sim:silent");
    // A silent module never answers, so waiting for its identity ends only at the deadline.
    silent->setSilent(true);
    auto vanishing = std::make_shared<SimulatedModule>("sim:vanishing");
    // The vanishing module receives DeviceInfo but keeps back its answer, so the question stays
    // open until the unplug.
    vanishing->withholdAnswersTo(Code::DeviceInfo);
    auto wanted = std::make_shared<SimulatedModule>("sim:wanted");
    wanted->setIdentification("wanted");
    for (const auto &module : {silent, vanishing, wanted})
        rig.backend.add(module);
    // A strict choice by identification means both unknown modules must be settled before anything
    // is tried.
    rig.start({"wanted", true});
    // Waits until the question has really reached the module, so the unplug ends a question that
    // is still open.
    QTRY_VERIFY(vanishing->withheldAnswers() > 0);
    rig.backend.unplug("sim:vanishing");
    QVERIFY(rig.waitForStartUp(*wanted)); // after the silent one's deadline
    QVERIFY(drives(rig, "sim:wanted"));
    // Only two are listed: the unplugged module left the list.
    QCOMPARE(rig.link->modules().size(), std::size_t(2));
    // The silent module never told its identification, so it is shown by its node alone.
    QCOMPARE(SessionPresenter::chooserText(rig.link->modules().at(0)), QString("sim:silent"));
}

QTEST_MAIN(TestModuleChoice)
#include "tst_modulechoice.moc"
