// Two addresses on the PC's one card (tools/rig --pc-addr twice): both
// interface entries list the same simulated fixtures of tests/rigs/patch.json,
// each in a list of its own. A value applied from one entry is in the other's
// list, so a later change from there carries it along; and a fixture reset to
// its defaults stays held back in every list read before the reset, shown
// again by Refresh or a pick in the interface list, until a discovery on that
// entry finds it again. A discovery that read a fixture before a change was
// applied to it files its list with the change. Runs in the rig only.
#include <QDialog>
#include <QJsonObject>

#include "rig-window-test.h"
#include "row-records.h"
#include "test-main.h"
#include "window-gestures.h"

using namespace applytest;

namespace {

const QString firstEntry = QStringLiteral("2.0.0.1");
const QString secondEntry = QStringLiteral("2.0.0.2");
// The fixture to reset: discovered at 2.0.0.71, its default address 2.0.0.11.
const QString movedIp = QStringLiteral("2.0.0.71");
const QString defaultIp = QStringLiteral("2.0.0.11");
// Loaded at 2.0.0.14, it takes the address the reset fixture left.
const QString strangerId = QStringLiteral("2.0.0.14");
// Loaded at 2.0.0.13 on universe 291.
const QString spotIp = QStringLiteral("2.0.0.13");

// The Port-Address an ArtAddress programs: NetSwitch, SubSwitch and SwOut[0],
// each taken with its program bit; -1 when one of them lacks it.
int programmedUniverse(const QJsonObject& artAddress)
{
    const QByteArray b = QByteArray::fromHex(artAddress.value("hex").toString().toLatin1());
    if (b.size() < 105)
        return -1;
    const quint8 net = quint8(b.at(12));
    const quint8 sub = quint8(b.at(104));
    const quint8 out = quint8(b.at(100));
    if (!(net & 0x80) || !(sub & 0x80) || !(out & 0x80))
        return -1;
    return ((net & 0x7f) << 8) | ((sub & 0x0f) << 4) | (out & 0x0f);
}

} // namespace

class TestInterfaceEntriesRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void appliedValueReachesEveryEntry();
    void resetFixtureHeldUntilItsEntryFindsIt();
    void discoveryStartedBeforeTheResetKeepsTheHold();
    void otherEntrysDiscoveryKeepsAnAppliedValue();
    void ownEntrysDiscoveryKeepsAnAppliedValue();

private:
    // Clicks "Discover RDM Devices" and waits for its end.
    void discover();
    // Both entries list the fixtures: the first from the window's own
    // discovery, the second from one started here. The first is current again.
    void listOnBothEntries();
    // Clicks "Discover RDM Devices" on the current entry; returns once the
    // fixture `readId` has been read and the last one holds the discovery back
    // (its table of devices comes at the fourth request, seconds later).
    void startHeldDiscovery(const QString& readId);
    // Applies universe 7 to the spot from the list shown, while a discovery
    // that read it before runs on; waits for that discovery's end.
    void applyUniverseWhileDiscoveryRuns();
    // Renames the spot from the list shown and checks what reached it: one
    // ArtAddress that kept universe 7.
    void renameKeepsUniverse();
    // Resets the fixture of the row from the IP dialog, and waits until it has
    // gone back to its default address.
    void resetByDialog(int row);
    bool held(int row) const { return item(t, row, RdmColumn::Ip)->data(FixtureResetRole).toBool(); }
    QList<DeviceInfo> cached(const QString& entry) const { return a.cache().value(entry); }
};

void TestInterfaceEntriesRig::initTestCase() { requireRig(); }

void TestInterfaceEntriesRig::init()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json")));
    QVERIFY(rig.setState(defaultIp, QJsonObject{{"ip", movedIp}}));
    openRigWindow();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(gestures::activate(window));
    QVERIFY(a.nics()->findText(secondEntry) >= 0);
    QCOMPARE(a.nics()->currentText(), firstEntry);
    QCOMPARE(windowrig::deviceRows(t), 5);
    startTest();
}

void TestInterfaceEntriesRig::cleanup() { closeRigWindow(); }

void TestInterfaceEntriesRig::discover()
{
    gestures::clickButton(a.discoverRdmButton());
    QVERIFY(a.discoveryRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestInterfaceEntriesRig::listOnBothEntries()
{
    pickEntry(secondEntry);
    QCOMPARE(t->rowCount(), 0);
    discover();
    QCOMPARE(windowrig::deviceRows(t), 5);
    QCOMPARE(windowrig::cachedIps(cached(secondEntry)), windowrig::cachedIps(cached(firstEntry)));
    pickEntry(firstEntry);
    QCOMPARE(windowrig::deviceRows(t), 5);
}

void TestInterfaceEntriesRig::startHeldDiscovery(const QString& readId)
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

void TestInterfaceEntriesRig::applyUniverseWhileDiscoveryRuns()
{
    QVERIFY(a.discoveryRunning());
    typeInto(windowrig::rowOfIp(t, spotIp), RdmColumn::Universe, QStringLiteral("7"));
    clickApply();
    QCOMPARE(rig.fixture(spotIp).value("portAddress").toInt(), 7);
    QVERIFY2(a.discoveryRunning(), "the walk ended before the discovery");
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(rig.clearFaults());
}

void TestInterfaceEntriesRig::renameKeepsUniverse()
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

void TestInterfaceEntriesRig::resetByDialog(int row)
{
    resetByIpDialog(row);
    bool ok = false;
    rig.waitFixture(defaultIp, [](const QJsonObject& f) { return !f.isEmpty(); }, 3000, &ok);
    QVERIFY2(ok, "the fixture went back to its default address");
}

void TestInterfaceEntriesRig::appliedValueReachesEveryEntry()
{
    listOnBothEntries();
    const QString ip = QStringLiteral("2.0.0.13");
    QCOMPARE(rig.fixture(ip).value("portAddress").toInt(), 291);

    // Universe 7 applied from the second entry.
    pickEntry(secondEntry);
    typeInto(windowrig::rowOfIp(t, ip), RdmColumn::Universe, QStringLiteral("7"));
    clickApply();
    QCOMPARE(rig.fixture(ip).value("portAddress").toInt(), 7);
    const QString uid = text(t, windowrig::rowOfIp(t, ip), RdmColumn::Uid);
    for (const QString& entry : {firstEntry, secondEntry}) {
        const std::optional<DeviceInfo> record = rowrecords::findByUid(cached(entry), uid);
        QVERIFY2(record && record->universe == 7, qPrintable(entry));
    }

    // The first entry shows it as the fixture holds it; a rename there keeps it.
    pickEntry(firstEntry);
    const int row = windowrig::rowOfIp(t, ip);
    QCOMPARE(text(t, row, RdmColumn::Universe), QStringLiteral("7"));
    QCOMPARE(cellMark(t, row, RdmColumn::Universe), QStringLiteral("plain"));
    typeInto(row, RdmColumn::Name, QStringLiteral("Renamed"));
    rig.clearJournal();
    clickApply();
    const QJsonObject fixture = rig.fixture(ip);
    QCOMPARE(fixture.value("longName").toString(), QStringLiteral("Renamed"));
    QCOMPARE(fixture.value("portAddress").toInt(), 7);
    QCOMPARE(journalEntries(rig.journal(), "in", "ArtAddress").size(), 1);
}

void TestInterfaceEntriesRig::resetFixtureHeldUntilItsEntryFindsIt()
{
    listOnBothEntries();
    const int moved = windowrig::rowOfIp(t, movedIp);
    QVERIFY(moved > 0);
    const QString uid = text(t, moved, RdmColumn::Uid);

    // Reset from the first entry's list; another device takes the address it left.
    resetByDialog(moved);
    QVERIFY(rig.setState(strangerId, QJsonObject{{"ip", movedIp}}));

    // Every way the lists read before the reset come back: the row is held
    // back, and Apply sends it nothing.
    const auto heldAtOldAddress = [this, &uid](const char* how) {
        const int row = windowtable::rowOf(t, RdmColumn::Uid, uid);
        QVERIFY2(row > 0, how);
        QCOMPARE(text(t, row, RdmColumn::Ip), movedIp);
        QVERIFY2(held(row), how);
        rig.clearJournal();
        answerer->clear();
        answerer->answer(QMessageBox::Ok);
        typeInto(row, RdmColumn::Universe, QStringLiteral("9"));
        clickApply();
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Warning"));
        QCOMPARE(cellMark(t, row, RdmColumn::Universe), QStringLiteral("failed"));
        QVERIFY2(windowrig::arrivals(rig.journal()).isEmpty(), how);
    };
    gestures::clickButton(a.refreshButton());
    QCOMPARE(a.nics()->currentText(), firstEntry);
    heldAtOldAddress("after Refresh");
    if (QTest::currentTestFailed())
        return;
    pickEntry(secondEntry);
    heldAtOldAddress("in the other entry's list");
    if (QTest::currentTestFailed())
        return;
    pickEntry(firstEntry);
    heldAtOldAddress("picked again");
    if (QTest::currentTestFailed())
        return;

    // A discovery on the other entry reads that entry's list anew; the first
    // entry's list is still the old one.
    pickEntry(secondEntry);
    discover();
    const int found = windowtable::rowOf(t, RdmColumn::Uid, uid);
    QVERIFY(found > 0);
    QCOMPARE(text(t, found, RdmColumn::Ip), defaultIp);
    QVERIFY(!held(found));
    pickEntry(firstEntry);
    heldAtOldAddress("after a discovery on the other entry");
    if (QTest::currentTestFailed())
        return;

    // A discovery on its own entry finds it where it is: sent to again.
    discover();
    const int again = windowtable::rowOf(t, RdmColumn::Uid, uid);
    QVERIFY(again > 0);
    QCOMPARE(text(t, again, RdmColumn::Ip), defaultIp);
    QVERIFY(!held(again));
    rig.clearJournal();
    answerer->clear();
    typeInto(again, RdmColumn::Universe, QStringLiteral("9"));
    clickApply();
    QVERIFY(answerer->seen().isEmpty());
    QCOMPARE(rig.fixture(defaultIp).value("portAddress").toInt(), 9);
    QCOMPARE(rig.fixture(movedIp).value("portAddress").toInt(), 5);
}

void TestInterfaceEntriesRig::discoveryStartedBeforeTheResetKeepsTheHold()
{
    listOnBothEntries();
    const QString uid = text(t, windowrig::rowOfIp(t, movedIp), RdmColumn::Uid);
    // The last fixture read holds the discovery back a while (its table of
    // devices comes at the fourth request, seconds later), long after the one
    // to reset has been read.
    QVERIFY(rig.setFault(strangerId, QJsonObject{{"reply", "ArtTodData"}, {"drop", true}, {"times", 3}}));
    rig.clearJournal();
    gestures::clickButton(a.discoverRdmButton());
    QVERIFY(a.discoveryRunning());
    // Read from the event loop, which the window's discovery runs on.
    const auto lastOneBeingRead = [this] {
        const QList<QJsonObject> j = rig.journal();
        return !journalEntries(windowrig::arrivals(j, strangerId), "in", "ArtTodControl").isEmpty()
            && journalEntries(windowrig::arrivals(j, defaultIp), "in", "ArtRdm").size() >= 7;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(lastOneBeingRead(), "the fixture to reset was read, the last one is being read",
                              20000);

    // The first entry's list, shown from the cache, while its discovery runs.
    pickEntry(secondEntry);
    pickEntry(firstEntry);
    QVERIFY(a.discoveryRunning());
    resetByDialog(windowrig::rowOfIp(t, movedIp));
    QVERIFY(a.discoveryRunning());

    // That discovery read the fixture before the reset: its list holds it back.
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(windowrig::deviceRows(t), 5);
    const int row = windowtable::rowOf(t, RdmColumn::Uid, uid);
    QVERIFY(row > 0);
    QCOMPARE(text(t, row, RdmColumn::Ip), movedIp);
    QVERIFY(held(row));

    // The next one finds it where it is.
    QVERIFY(rig.clearFaults());
    discover();
    const int found = windowtable::rowOf(t, RdmColumn::Uid, uid);
    QVERIFY(found > 0);
    QCOMPARE(text(t, found, RdmColumn::Ip), defaultIp);
    QVERIFY(!held(found));
}

void TestInterfaceEntriesRig::otherEntrysDiscoveryKeepsAnAppliedValue()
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

void TestInterfaceEntriesRig::ownEntrysDiscoveryKeepsAnAppliedValue()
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

CORVANE_TEST_MAIN(TestInterfaceEntriesRig)
#include "test_interface_entries_rig.moc"
