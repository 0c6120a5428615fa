// Two addresses on the PC's one card: a discovery that read a fixture before
// a change was applied to it, from its own entry's list or the other's, files
// its list with the change, so a later change from that list carries it
// along. Runs in the rig only.
#include "interface-entries-rig.h"
#include "test-main.h"

using namespace applytest;
using namespace entriesrig;

class TestDiscoveryDuringApplyRig : public EntriesRigTest {
    Q_OBJECT
private slots:
    void initTestCase() { requireRig(); }
    void init() { openOnTheFirstEntry(); }
    void cleanup() { closeRigWindow(); }

    void otherEntrysDiscoveryKeepsAnAppliedValue();
    void ownEntrysDiscoveryKeepsAnAppliedValue();

private:
    // Clicks "Discover RDM Devices" on the current entry; returns once the
    // fixture `readId` has been read and the last one holds the discovery back
    // (its table of devices comes at the seventh ask, seconds later).
    void startHeldDiscovery(const QString& readId);
    // Applies universe 7 to the spot from the list shown, while a discovery
    // that read it before runs on; waits for that discovery's end.
    void applyUniverseWhileDiscoveryRuns();
    // Renames the spot from the list shown and checks what reached it: one
    // ArtAddress that kept universe 7.
    void renameKeepsUniverse();
};

void TestDiscoveryDuringApplyRig::startHeldDiscovery(const QString& readId)
{
    // About six seconds before its last table comes (one ask a second), well
    // inside the ten the discovery waits: the typing and the walk that follow
    // fit in that even on a loaded machine.
    QVERIFY(rig.setFault(strangerId, QJsonObject{{"reply", "ArtTodData"}, {"drop", true}, {"times", 6}}));
    rig.clearJournal();
    gestures::clickButton(a.discoverRdmButton());
    QVERIFY(a.discoveryRunning());
    // Read from the event loop, which the window's discovery runs on.
    const auto lastOneBeingRead = [this, &readId] {
        const QList<QJsonObject> j = rig.journal();
        return !journalEntries(windowrig::arrivals(j, strangerId), "in", "ArtTodControl").isEmpty()
            && journalEntries(windowrig::arrivals(j, readId), "in", "ArtRdm").size() >= 7;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(lastOneBeingRead(), "the fixture was read, the last one is being read", 20000);
}

void TestDiscoveryDuringApplyRig::applyUniverseWhileDiscoveryRuns()
{
    QVERIFY(a.discoveryRunning());
    typeInto(windowrig::rowOfIp(t, spotIp), RdmColumn::Universe, QStringLiteral("7"));
    clickApply();
    QCOMPARE(rig.fixture(spotIp).value("portAddress").toInt(), 7);
    QVERIFY2(a.discoveryRunning(), "the walk ended before the discovery");
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    settleRows();
    QVERIFY(rig.clearFaults());
}

void TestDiscoveryDuringApplyRig::renameKeepsUniverse()
{
    const int row = windowrig::rowOfIp(t, spotIp);
    QVERIFY(row > 0);
    typeInto(row, RdmColumn::Name, QStringLiteral("Renamed"));
    rig.clearJournal();
    clickApply();
    const QJsonObject fixture = rig.fixture(spotIp);
    QCOMPARE(fixture.value("longName").toString(), QStringLiteral("Renamed"));
    QCOMPARE(fixture.value("portAddress").toInt(), 7);
    const QList<QJsonObject> sent = journalEntries(windowrig::arrivals(rig.journal(), spotIp), "in", "ArtAddress");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(programmedUniverse(sent.at(0)), 7);
}

void TestDiscoveryDuringApplyRig::otherEntrysDiscoveryKeepsAnAppliedValue()
{
    listOnBothEntries();
    QCOMPARE(rig.fixture(spotIp).value("portAddress").toInt(), 291);
    const QString uid = text(t, windowrig::rowOfIp(t, spotIp), RdmColumn::Uid);

    // The second entry's discovery reads the spot; the change goes out from
    // the first entry's list before that discovery ends.
    pickEntry(secondEntry);
    startHeldDiscovery(spotIp);
    if (QTest::currentTestFailed())
        return;
    pickEntry(firstEntry);
    applyUniverseWhileDiscoveryRuns();
    if (QTest::currentTestFailed())
        return;

    // The list it filed holds what the spot was handed.
    const std::optional<DeviceInfo> filed = rowrecords::findByUid(cached(secondEntry), uid);
    QVERIFY(filed);
    QCOMPARE(filed->universe, quint16(7));
    pickEntry(secondEntry);
    const int row = windowrig::rowOfIp(t, spotIp);
    QCOMPARE(text(t, row, RdmColumn::Universe), QStringLiteral("7"));
    QCOMPARE(cellMark(t, row, RdmColumn::Universe), QStringLiteral("plain"));
    renameKeepsUniverse();
}

void TestDiscoveryDuringApplyRig::ownEntrysDiscoveryKeepsAnAppliedValue()
{
    QCOMPARE(rig.fixture(spotIp).value("portAddress").toInt(), 291);
    listOnBothEntries();

    // The first entry's discovery reads the spot; its list, shown from the
    // cache, sends the change before that discovery ends.
    startHeldDiscovery(spotIp);
    if (QTest::currentTestFailed())
        return;
    pickEntry(secondEntry);
    pickEntry(firstEntry);
    applyUniverseWhileDiscoveryRuns();
    if (QTest::currentTestFailed())
        return;

    // The list it shows holds what the spot was handed, as the fixture's own value.
    QCOMPARE(windowrig::deviceRows(t), 5);
    const int row = windowrig::rowOfIp(t, spotIp);
    QVERIFY(row > 0);
    QCOMPARE(text(t, row, RdmColumn::Universe), QStringLiteral("7"));
    QCOMPARE(cellMark(t, row, RdmColumn::Universe), QStringLiteral("plain"));
    QCOMPARE(rig.fixture(spotIp).value("portAddress").toInt(), 7);
    renameKeepsUniverse();
}

CORVANE_TEST_MAIN(TestDiscoveryDuringApplyRig)
#include "test_discovery_during_apply_rig.moc"
