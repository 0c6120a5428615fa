// Two addresses on the PC's one card: a value applied from one entry is in
// the other's list, so a later change from there carries it along; and a
// fixture reset to its defaults stays held back in every list read before the
// reset, shown again by Refresh or a pick in the interface list, until a
// discovery on that entry finds it again. Runs in the rig only.
#include <QDialog>

#include "interface-entries-rig.h"
#include "test-main.h"

using namespace applytest;
using namespace entriesrig;

class TestInterfaceEntriesRig : public EntriesRigTest {
    Q_OBJECT
private slots:
    void initTestCase() { requireRig(); }
    void init() { openOnTheFirstEntry(); }
    void cleanup() { closeRigWindow(); }

    void appliedValueReachesEveryEntry();
    void resetFixtureHeldUntilItsEntryFindsIt();
    void discoveryStartedBeforeTheResetKeepsTheHold();

private:
    // Resets the fixture of the row from the IP dialog, and waits until it has
    // gone back to its default address.
    void resetByDialog(int row);
};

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
    settleRows();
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
    // devices comes at the seventh ask, about six seconds later), long after
    // the one to reset has been read.
    QVERIFY(rig.setFault(strangerId, QJsonObject{{"reply", "ArtTodData"}, {"drop", true}, {"times", 6}}));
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

CORVANE_TEST_MAIN(TestInterfaceEntriesRig)
#include "test_interface_entries_rig.moc"
