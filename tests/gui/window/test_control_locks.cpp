// The lock table: which state holds which control off.
#include <QtTest>

#include "control-locks.h"
#include "test-main.h"

class TestControlLocks : public QObject {
    Q_OBJECT

private slots:
    void lockedByState_data();
    void lockedByState();
    void everyControlHasAReason();
    void unknownControlIsNeverLocked();
};

void TestControlLocks::lockedByState_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("utility");
    QTest::addColumn<bool>("reorder");
    QTest::addColumn<bool>("rdmOn");
    QTest::addColumn<bool>("locked");

    // The interface list: the utility and the rows depend on it.
    QTest::newRow("interfaces idle") << "nicComboBox" << false << false << true << false;
    QTest::newRow("interfaces utility") << "nicComboBox" << true << false << true << true;
    QTest::newRow("interfaces reorder") << "nicComboBox" << false << true << true << true;
    QTest::newRow("interfaces rdm off") << "nicComboBox" << false << false << false << false;
    // Identify needs RDM traffic and the port; reorder mode leaves it on.
    QTest::newRow("identify idle") << "identifyButton" << false << false << true << false;
    QTest::newRow("identify rdm off") << "identifyButton" << false << false << false << true;
    QTest::newRow("identify utility") << "identifyButton" << true << false << true << true;
    QTest::newRow("identify reorder") << "identifyButton" << false << true << true << false;
    // The RDM switch and discovery: off for the utility and for reorder mode, not for RDM off.
    QTest::newRow("rdm switch rdm off") << "rdmToggleButton" << false << false << false << false;
    QTest::newRow("rdm switch reorder") << "rdmToggleButton" << false << true << true << true;
    QTest::newRow("discovery utility") << "discoverRdmButton" << true << false << true << true;
    // Reset and Apply: only reorder mode.
    QTest::newRow("apply utility") << "applyButton" << true << false << true << false;
    QTest::newRow("apply reorder") << "applyButton" << false << true << true << true;
    QTest::newRow("reset reorder") << "resetButton" << false << true << true << true;
    // The firmware tab: the whole tab in reorder mode; the run buttons only for the utility.
    QTest::newRow("firmware tab reorder") << "firmwareTab" << false << true << true << true;
    QTest::newRow("firmware tab utility") << "firmwareTab" << true << false << true << false;
    QTest::newRow("path reorder") << "firmwarePathEdit" << false << true << true << true;
    QTest::newRow("browse utility") << "browseButton" << true << false << true << true;
    QTest::newRow("discover fixtures reorder") << "discoverFixturesButton" << false << true << true << false;
    QTest::newRow("discover fixtures utility") << "discoverFixturesButton" << true << false << true << true;
    QTest::newRow("skip version utility") << "skipVersionCheckBox" << true << false << true << true;
    QTest::newRow("upload utility") << "uploadButton" << true << false << true << true;
    QTest::newRow("upload rdm off") << "uploadButton" << false << false << false << false;
    QTest::newRow("select all utility") << "selectAllFixturesButton" << true << false << true << true;
    QTest::newRow("firmware table utility") << "firmwareTable" << true << false << true << true;
    // Both at once: still off, for both reasons.
    QTest::newRow("interfaces both") << "nicComboBox" << true << true << true << true;
}

void TestControlLocks::lockedByState()
{
    QFETCH(QString, control);
    QFETCH(bool, utility);
    QFETCH(bool, reorder);
    QFETCH(bool, rdmOn);
    QFETCH(bool, locked);

    locks::State state;
    state.utilityRunning = utility;
    state.reorderMode = reorder;
    state.rdmOn = rdmOn;
    QCOMPARE(locks::isLocked(control, state), locked);
}

void TestControlLocks::everyControlHasAReason()
{
    const QStringList controls = locks::lockedControls();
    QVERIFY(controls.contains(QStringLiteral("uploadButton")));
    QCOMPARE(controls.size(), 15);
    for (const QString& name : controls)
        QVERIFY2(locks::reasonsFor(name) != locks::NoReason, qPrintable(name));
}

void TestControlLocks::unknownControlIsNeverLocked()
{
    locks::State everything;
    everything.utilityRunning = true;
    everything.reorderMode = true;
    everything.rdmOn = false;
    QCOMPARE(locks::reasonsFor(QStringLiteral("deviceTable")), locks::NoReason);
    QVERIFY(!locks::isLocked(QStringLiteral("deviceTable"), everything));
    QVERIFY(!locks::isLocked(QString(), everything));
}

CORVANE_TEST_MAIN_CORE(TestControlLocks)
#include "test_control_locks.moc"
