// The lock table: which state holds which control off.
#include <QtTest>

#include "control-locks.h"
#include "test-main.h"

// Data-driven test of locks::isLocked, plus two checks over the lock table's list of controls.
// Each slot builds its own locks::State, so the slots share nothing and can run in any order.
class TestControlLocks : public QObject {
    Q_OBJECT

private slots:
    void lockedByState_data();
    void lockedByState();
    void everyControlHasAReason();
    void unknownControlIsNeverLocked();
};

// Each row gives one control name, the four State flags in the order utilityRunning, reorderMode,
// rdmOn, applyWalk, and the expected answer. The column names must match the QFETCH calls in
// lockedByState.
void TestControlLocks::lockedByState_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("utility");
    QTest::addColumn<bool>("reorder");
    QTest::addColumn<bool>("rdmOn");
    QTest::addColumn<bool>("walk");
    QTest::addColumn<bool>("locked");

    // The interface list: the utility and the rows depend on it.
    QTest::newRow("interfaces idle") << "nicComboBox" << false << false << true << false << false;
    // A running utility alone locks the interface list, and so does reorder mode alone, while RDM
    // off leaves it usable.
    QTest::newRow("interfaces utility") << "nicComboBox" << true << false << true << false << true;
    QTest::newRow("interfaces reorder") << "nicComboBox" << false << true << true << false << true;
    QTest::newRow("interfaces rdm off") << "nicComboBox" << false << false << false << false << false;
    // Identify needs RDM traffic and the port; reorder mode leaves it on.
    QTest::newRow("identify idle") << "identifyButton" << false << false << true << false << false;
    // Unlike the interface list, identify is locked by RDM off even with nothing else running, but
    // reorder mode leaves it free.
    QTest::newRow("identify rdm off") << "identifyButton" << false << false << false << false << true;
    QTest::newRow("identify utility") << "identifyButton" << true << false << true << false << true;
    QTest::newRow("identify reorder") << "identifyButton" << false << true << true << false << false;
    // The RDM switch and discovery: off for the utility and for reorder mode, not for RDM off.
    QTest::newRow("rdm switch rdm off") << "rdmToggleButton" << false << false << false << false << false;
    QTest::newRow("rdm switch reorder") << "rdmToggleButton" << false << true << true << false << true;
    QTest::newRow("discovery utility") << "discoverRdmButton" << true << false << true << false << true;
    // Reset and Apply: only reorder mode.
    QTest::newRow("apply utility") << "applyButton" << true << false << true << false << false;
    QTest::newRow("apply reorder") << "applyButton" << false << true << true << false << true;
    QTest::newRow("reset reorder") << "resetButton" << false << true << true << false << true;
    // The firmware tab: the whole tab in reorder mode; the run buttons only for the utility.
    QTest::newRow("firmware tab reorder") << "firmwareTab" << false << true << true << false << true;
    QTest::newRow("firmware tab utility") << "firmwareTab" << true << false << true << false << false;
    QTest::newRow("path reorder") << "firmwarePathEdit" << false << true << true << false << true;
    QTest::newRow("browse utility") << "browseButton" << true << false << true << false << true;
    QTest::newRow("discover fixtures reorder") << "discoverFixturesButton" << false << true << true << false << false;
    QTest::newRow("discover fixtures utility") << "discoverFixturesButton" << true << false << true << false << true;
    QTest::newRow("skip version utility") << "skipVersionCheckBox" << true << false << true << false << true;
    QTest::newRow("upload utility") << "uploadButton" << true << false << true << false << true;
    // With RDM off and nothing else running, the upload button stays unlocked.
    QTest::newRow("upload rdm off") << "uploadButton" << false << false << false << false << false;
    QTest::newRow("select all utility") << "selectAllFixturesButton" << true << false << true << false << true;
    QTest::newRow("firmware table utility") << "firmwareTable" << true << false << true << false << true;
    // An Apply walk: what would empty or refill the table waits for it; the
    // rest, Apply and Reset among them, does not.
    QTest::newRow("interfaces walk") << "nicComboBox" << false << false << true << true << true;
    QTest::newRow("refresh walk") << "refreshButton" << false << false << true << true << true;
    QTest::newRow("discovery walk") << "discoverRdmButton" << false << false << true << true << true;
    QTest::newRow("rdm switch walk") << "rdmToggleButton" << false << false << true << true << false;
    QTest::newRow("identify walk") << "identifyButton" << false << false << true << true << false;
    QTest::newRow("apply walk") << "applyButton" << false << false << true << true << false;
    QTest::newRow("reset walk") << "resetButton" << false << false << true << true << false;
    QTest::newRow("firmware tab walk") << "firmwareTab" << false << false << true << true << false;
    QTest::newRow("discover fixtures walk") << "discoverFixturesButton" << false << false << true << true << false;
    // Both at once: still off, for both reasons.
    QTest::newRow("interfaces both") << "nicComboBox" << true << true << true << false << true;
}

// Copies the row's four flags into a fresh State, leaving any other members at their defaults, and
// compares isLocked with the expected value. For example, "identify rdm off" sets only rdmOn to
// false and expects true.
void TestControlLocks::lockedByState()
{
    QFETCH(QString, control);
    QFETCH(bool, utility);
    QFETCH(bool, reorder);
    QFETCH(bool, rdmOn);
    QFETCH(bool, walk);
    QFETCH(bool, locked);

    locks::State state;
    state.utilityRunning = utility;
    state.reorderMode = reorder;
    state.rdmOn = rdmOn;
    state.applyWalk = walk;
    QCOMPARE(locks::isLocked(control, state), locked);
}

// Pins the list at 15 names with uploadButton among them, so adding or removing a locked control
// means changing this count. Every listed name must have a reason other than NoReason, and
// QVERIFY2 reports the name that fails.
void TestControlLocks::everyControlHasAReason()
{
    const QStringList controls = locks::lockedControls();
    QVERIFY(controls.contains(QStringLiteral("uploadButton")));
    QCOMPARE(controls.size(), 15);
    for (const QString& name : controls)
        QVERIFY2(locks::reasonsFor(name) != locks::NoReason, qPrintable(name));
}

// Every flag is given its locking value, yet a name outside the table and an empty name both stay
// unlocked. isLocked must therefore answer false for a name with no reasons rather than lock it by
// default.
void TestControlLocks::unknownControlIsNeverLocked()
{
    locks::State everything;
    everything.utilityRunning = true;
    everything.reorderMode = true;
    // rdmOn false is its locking value, since RDM off locks identify.
    everything.rdmOn = false;
    everything.applyWalk = true;
    QCOMPARE(locks::reasonsFor(QStringLiteral("deviceTable")), locks::NoReason);
    QVERIFY(!locks::isLocked(QStringLiteral("deviceTable"), everything));
    QVERIFY(!locks::isLocked(QString(), everything));
}

// The moc include that follows is required because this .cpp file itself declares a Q_OBJECT
// class.
CORVANE_TEST_MAIN_CORE(TestControlLocks)
#include "test_control_locks.moc"
