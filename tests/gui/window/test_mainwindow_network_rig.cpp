// The window against five simulated fixtures (tests/rigs/patch.json): the
// interface list, the first discovery, discovery start and stop, the cache of
// results per interface entry, RDM traffic on and off, tab memory and the
// identify switch. Runs only under tools/rig.
#include <QJsonArray>
#include <QtTest>
#include <memory>

#include "modal-answerer.h"
#include "settings.h"
#include "test-main.h"
#include "window-rig.h"

using namespace windowrig;

namespace {
// The PC's address on the rig network. Polls must leave from it, and the cache files the results
// of its entry under this text.
const QString Pc = QStringLiteral("2.0.0.1");
const QString Loopback = QStringLiteral("127.0.0.1");
const QStringList Fixtures{"2.0.0.10", "2.0.0.11", "2.0.0.12", "2.0.0.13", "2.0.0.14"};
// The button's text when no discovery runs. While one runs, it reads "Stop Discovery n/5", with n
// the fixtures reached so far.
const QString Discover = QStringLiteral("Discover RDM Devices");

// Replaces the table's selection with the full rows of the given addresses. Every address must
// already have a row. The selection changes once when cleared and once per address, so with
// identify on, each step can send packets.
void selectRows(QTableWidget* t, const QStringList& ips)
{
    t->clearSelection();
    for (const QString& ip : ips) {
        const int row = rowOfIp(t, ip);
        t->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, t->columnCount() - 1), true);
    }
}
} // namespace

// Each test builds its own window against the patch loaded in init(). The rig's journal of packets
// received is the evidence for what the window sent. Each test clears the journal before the step
// it checks and calls syncJournal before reading it.
class TestMainWindowNetworkRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void firstDiscoveryFromPreselectedEntry();
    void switchingEntriesFollowsInterfaceAndCache();
    void refreshShowsCacheOfCurrentEntry();
    void stopEmptiesTableKeepsCache();
    void discoveryBelongsToItsEntry();
    void stopLeavesAnotherEntrysList();
    void rdmOffDuringDiscoveryStopsIt();
    void rdmOffAndOn();
    void discoverWhileRdmOffSwitchesItOn();
    void tabMemory_data();
    void tabMemory();
    void identifyFollowsSelection();
    void rdmOffSwitchesIdentifyOff();
    void nothingReopensThePortWhileUtilityRuns();

private:
    // A window whose first discovery has ended.
    std::unique_ptr<MainWindow> idleWindow();
    // A window whose first discovery waits for ever at the fifth fixture
    // (2.0.0.14 answers late to the poll and never to ArtTodControl).
    std::unique_ptr<MainWindow> windowStuckAtLastFixture();
    // Waits up to 15 seconds until every fixture's locate state equals the argument.
    bool allFixturesLocate(bool locate);
    // Waits up to 15 seconds until the rig has logged at least n incoming ArtAddress packets.
    // Callers pass 5, one for each fixture in the table.
    bool addressPacketsArrived(int n);

    RigClient rig;
    ModalAnswerer answerer;
};

void TestMainWindowNetworkRig::initTestCase() { REQUIRE_WINDOW_RIG(rig); }

// Clearing the settings, reloading the patch and clearing the journal and the answerer's boxes
// keep any state from an earlier test out of this one. That state includes faults set by
// windowStuckAtLastFixture, locate flags and stored settings.
void TestMainWindowNetworkRig::init()
{
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    QVERIFY2(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json")), qPrintable(rig.lastError()));
    rig.clearJournal();
    answerer.clear();
}

// Returns nullptr on a timeout, so the caller's QVERIFY(w) fails. The unique_ptr still destroys
// the window when the test function returns early.
std::unique_ptr<MainWindow> TestMainWindowNetworkRig::idleWindow()
{
    auto w = std::make_unique<MainWindow>();
    MainWindowTestAccess a(*w);
    // A valid discovery clock shows that the first discovery has started. Waiting only for idle
    // could succeed at once, because right after construction no discovery runs yet. The first
    // wait allows 10 seconds.
    if (!QTest::qWaitFor([&a] { return a.discoveryClock().isValid(); }, 10000) || !waitIdle(a))
        return nullptr;
    return w;
}

std::unique_ptr<MainWindow> TestMainWindowNetworkRig::windowStuckAtLastFixture()
{
    if (!rig.setFault("2.0.0.14", QJsonObject{{"reply", "ArtPollReply"}, {"delayMs", 40}}) ||
        !rig.setFault("2.0.0.14", QJsonObject{{"reply", "ArtTodData"}, {"drop", true}}))
        return nullptr;
    auto w = std::make_unique<MainWindow>();
    MainWindowTestAccess a(*w);
    if (!QTest::qWaitFor([&a] { return a.discoverRdmButton()->text() == QStringLiteral("Stop Discovery 5/5"); },
                         20000))
        return nullptr;
    return w;
}

// Both wait with the event loop running, so that the window's timers fire.
bool TestMainWindowNetworkRig::allFixturesLocate(bool locate)
{
    // Reads each fixture's state from the rig on every poll. The wait ends only once all five
    // agree.
    return QTest::qWaitFor(
        [this, locate] {
            for (const QString& ip : Fixtures) {
                if (rig.fixture(ip).value("locate").toBool() != locate)
                    return false;
            }
            return true;
        },
        15000);
}

bool TestMainWindowNetworkRig::addressPacketsArrived(int n)
{
    // Counts every ArtAddress in the journal since it was last cleared, so callers clear it first.
    return QTest::qWaitFor([this, n] { return journalEntries(rig.journal(), "in", "ArtAddress").size() >= n; }, 15000);
}

// Checks the interface list at startup and the first discovery, which runs from the preselected
// entry without a click.
void TestMainWindowNetworkRig::firstDiscoveryFromPreselectedEntry()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    DevicesPageTestAccess dp(w);
    QComboBox* nics = a.nics();
    // Two entries: the PC's address first with its interface name "pc0" as user data, then
    // loopback with "lo". Index 0 is current, and the discovery is already aimed at "pc0".
    QCOMPARE(nics->count(), 2);
    QCOMPARE(nics->itemText(0), Pc);
    QCOMPARE(nics->itemData(0, Qt::UserRole).toString(), QStringLiteral("pc0"));
    QCOMPARE(nics->itemText(1), Loopback);
    QCOMPARE(nics->itemData(1, Qt::UserRole).toString(), QStringLiteral("lo"));
    QCOMPARE(nics->currentIndex(), 0);
    QCOMPARE(a.discovery()->interfaceName, QStringLiteral("pc0"));

    // Building the window sends nothing: the first discovery starts from the event loop.
    QVERIFY(syncJournal(rig));
    // syncJournal comes first, so that a poll still in flight would be counted here.
    QVERIFY2(journalEntries(rig.journal(), "in", "ArtPoll").isEmpty(), "sent while the window was built");
    QVERIFY(!a.discoveryRunning());

    QList<QJsonObject> polls;
    // The lambda assigns inside the condition, so the last list read stays available after the
    // wait.
    QVERIFY(QTest::qWaitFor([this, &polls] { return !(polls = journalEntries(rig.journal(), "in", "ArtPoll")).isEmpty(); },
                            10000));
    const QJsonObject poll = polls.first();
    // Both ends use UDP port 6454. The poll goes from the PC's address to the broadcast address of
    // the 2.x network.
    QCOMPARE(poll.value("src").toString(), Pc + QStringLiteral(":6454"));
    QCOMPARE(poll.value("dst").toString(), QStringLiteral("2.255.255.255:6454"));
    QCOMPARE(a.discoveryNicText(), Pc);

    // After the run: five devices shown, all five cached under the PC's entry in patch order, and
    // reordering allowed.
    QVERIFY(waitIdle(a));
    QCOMPARE(a.discoverRdmButton()->text(), Discover);
    QCOMPARE(cachedIps(a.cache().value(Pc)), Fixtures);
    QCOMPARE(deviceRows(dp.table()), 5);
    QVERIFY(dp.reorderButton()->isEnabled());
}

void TestMainWindowNetworkRig::switchingEntriesFollowsInterfaceAndCache()
{
    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    QCOMPARE(deviceRows(dp.table()), 5);
    // The first discovery may already have shown boxes, so the test checks that the count does not
    // grow rather than that it is zero.
    const int boxes = int(answerer.seen().size());
    rig.clearJournal();

    // Loopback has never been discovered, so the table is empty and the cache holds no entry for
    // it. The discovery's interface follows the selected entry anyway.
    a.nics()->setCurrentIndex(1);
    QCOMPARE(a.discovery()->interfaceName, QStringLiteral("lo"));
    QCOMPARE(dp.table()->rowCount(), 0);
    QVERIFY(!dp.reorderButton()->isEnabled());
    QVERIFY(!a.cache().contains(Loopback));

    // Returning fills the table from the cache alone; the empty journal checked below proves this.
    a.nics()->setCurrentIndex(0);
    QCOMPARE(a.discovery()->interfaceName, QStringLiteral("pc0"));
    QCOMPARE(deviceRows(dp.table()), 5);
    QVERIFY(rowOfIp(dp.table(), QStringLiteral("2.0.0.12")) >= 0);
    QVERIFY(dp.reorderButton()->isEnabled());
    QCOMPARE(cachedIps(a.cache().value(Pc)), Fixtures);

    // Showing a cached list sends nothing, starts nothing and warns of nothing.
    QCOMPARE(a.discoverRdmButton()->text(), Discover);
    QVERIFY(!a.discoveryRunning());
    QCOMPARE(int(answerer.seen().size()), boxes);
    // syncJournal before the check, so late packets would still show up.
    QVERIFY(syncJournal(rig));
    QVERIFY(rig.journal().isEmpty());
}

void TestMainWindowNetworkRig::refreshShowsCacheOfCurrentEntry()
{
    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    a.nics()->setCurrentIndex(1);
    QCOMPARE(dp.table()->rowCount(), 0);

    // Refresh rebuilds the list and makes the PC's entry current again, as at startup. It also
    // aims the discovery at "pc0" and shows that entry's cached devices.
    a.refreshButton()->click();
    QCOMPARE(a.nics()->count(), 2);
    QCOMPARE(a.nics()->currentText(), Pc);
    QCOMPARE(a.discovery()->interfaceName, QStringLiteral("pc0"));
    QCOMPARE(deviceRows(dp.table()), 5);

    // With the same entry current before and after, the list is shown again.
    a.refreshButton()->click();
    QCOMPARE(a.nics()->currentText(), Pc);
    QCOMPARE(deviceRows(dp.table()), 5);
    QVERIFY(!a.discoveryRunning());
}

void TestMainWindowNetworkRig::stopEmptiesTableKeepsCache()
{
    const auto w = windowStuckAtLastFixture();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    QVERIFY(a.discoveryRunning());

    // A click while a discovery runs stops it. The button is back at once, and stopRequested stays
    // set afterwards.
    a.discoverRdmButton()->click();
    QCOMPARE(a.discoverRdmButton()->text(), Discover);
    QVERIFY(!a.discoveryRunning());
    QVERIFY(a.stopRequested());
    QCOMPARE(dp.table()->rowCount(), 0);
    QVERIFY(dp.baseline().isEmpty());
    QVERIFY(dp.rowDevices().isEmpty());
    QVERIFY(!dp.reorderButton()->isEnabled());
    // The four fixtures read in full are kept; the fifth had no model yet.
    QCOMPARE(cachedIps(a.cache().value(Pc)), Fixtures.mid(0, 4));
    // A stop is no interference.
    QVERIFY(answerer.seen().isEmpty());

    // Switching away and back shows the four cached devices; rowOfIp gives -1 for the fixture that
    // was never read in full.
    a.nics()->setCurrentIndex(1);
    QCOMPARE(dp.table()->rowCount(), 0);
    a.nics()->setCurrentIndex(0);
    QCOMPARE(deviceRows(dp.table()), 4);
    QCOMPARE(rowOfIp(dp.table(), QStringLiteral("2.0.0.14")), -1);
}

// A discovery files its result under the entry it was started for, even when another entry is
// current by then.
void TestMainWindowNetworkRig::discoveryBelongsToItsEntry()
{
    auto w = windowStuckAtLastFixture();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    // Stops the stalled first discovery, so that the next click on the loopback entry starts a new
    // one.
    a.discoverRdmButton()->click();
    QVERIFY(!a.discoveryRunning());

    // A discovery on the loopback entry finds nothing; its empty list is cached.
    a.nics()->setCurrentIndex(1);
    a.discoverRdmButton()->click();
    QVERIFY(a.discoveryRunning());
    // discoveryNicText is the entry the running discovery belongs to, not just the current one.
    QCOMPARE(a.discoveryNicText(), Loopback);
    QVERIFY(waitIdle(a));
    QVERIFY(a.cache().contains(Loopback));
    QVERIFY(a.cache().value(Loopback).isEmpty());

    // Back on the fixtures' entry, a new discovery waits at the fifth fixture again.
    a.nics()->setCurrentIndex(0);
    // The four devices kept from the stopped run.
    QCOMPARE(deviceRows(dp.table()), 4);
    a.discoverRdmButton()->click();
    // Starting a discovery empties the table at once. The faults still apply, so this run stalls
    // at the fifth fixture again.
    QCOMPARE(dp.table()->rowCount(), 0);
    QCOMPARE(a.discoveryNicText(), Pc);
    QTRY_COMPARE_WITH_TIMEOUT(a.discoverRdmButton()->text(), QStringLiteral("Stop Discovery 5/5"), 20000);
    // The count of boxes so far; switching entries below must add none.
    const int boxes = int(answerer.seen().size());

    // Choosing the other entry shows its cached list and leaves the running discovery be.
    a.nics()->setCurrentIndex(1);
    QCOMPARE(a.discovery()->interfaceName, QStringLiteral("lo"));
    QCOMPARE(dp.table()->rowCount(), 0);
    QVERIFY(a.discoveryRunning());
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Stop Discovery 5/5"));
    QCOMPARE(int(answerer.seen().size()), boxes);

    // The fifth fixture answers now: the discovery ends while the other entry is current.
    QVERIFY(rig.clearFaults());
    QVERIFY(waitIdle(a));
    QCOMPARE(a.discoverRdmButton()->text(), Discover);
    QCOMPARE(a.nics()->currentText(), Loopback);
    QCOMPARE(dp.table()->rowCount(), 0);
    QCOMPARE(cachedIps(a.cache().value(Pc)), Fixtures);
    QVERIFY(a.cache().value(Loopback).isEmpty());

    a.nics()->setCurrentIndex(0);
    QCOMPARE(deviceRows(dp.table()), 5);

    // The next click starts a discovery; it does not stop one.
    rig.clearJournal();
    a.discoverRdmButton()->click();
    QVERIFY(a.discoveryRunning());
    QVERIFY(!a.stopRequested());
    QVERIFY(waitIdle(a));
    // One ArtPoll per fixture is logged for a full run on the PC's entry: five here.
    QCOMPARE(journalEntries(rig.journal(), "in", "ArtPoll").size(), Fixtures.size());
}

void TestMainWindowNetworkRig::stopLeavesAnotherEntrysList()
{
    const auto w = windowStuckAtLastFixture();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    // A list filed under the loopback entry earlier (the fixtures of a run on another network).
    QList<DeviceInfo> elsewhere;
    for (int i = 1; i <= 3; ++i) {
        DeviceInfo d = createBlankDeviceInfo();
        d.ipAddress = QStringLiteral("10.0.0.%1").arg(i);
        d.macAddress = QStringLiteral("02:00:0A:00:00:0%1").arg(i);
        d.uid = QStringLiteral("7ff0000a000%1").arg(i);
        d.deviceModel = QStringLiteral("Other Spot");
        d.firmwareVersion = QStringLiteral("2.0.0");
        d.longName = QStringLiteral("Other %1").arg(i);
        elsewhere << d;
    }
    // Inserted straight into the cache before switching, so the switch shows them as a cached
    // list.
    a.cache().insert(Loopback, elsewhere);
    a.nics()->setCurrentIndex(1);
    QCOMPARE(deviceRows(dp.table()), 3);
    QVERIFY(a.discoveryRunning());

    // Stopping the discovery of the other entry files its result there and leaves this list shown.
    a.discoverRdmButton()->click();
    QVERIFY(!a.discoveryRunning());
    QCOMPARE(a.discoverRdmButton()->text(), Discover);
    QCOMPARE(deviceRows(dp.table()), 3);
    QVERIFY(rowOfIp(dp.table(), QStringLiteral("10.0.0.2")) >= 0);
    QVERIFY(dp.reorderButton()->isEnabled());
    // The stopped run still files its four complete fixtures under the PC's entry, and loopback
    // keeps its three.
    QCOMPARE(cachedIps(a.cache().value(Pc)), Fixtures.mid(0, 4));
    QCOMPARE(a.cache().value(Loopback).size(), 3);
}

void TestMainWindowNetworkRig::rdmOffDuringDiscoveryStopsIt()
{
    const auto w = windowStuckAtLastFixture();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    // While the discovery runs, its socket is bound on the PC's address, and the Art-Net port
    // there is taken.
    QVERIFY(a.boundDiscoverySocket(Pc));
    QVERIFY(!artNetPortFree(Pc));

    a.rdmToggleButton()->click();
    QCOMPARE(a.rdmToggleButton()->text(), QStringLiteral("RDM: OFF"));
    QVERIFY(!a.discoveryRunning());
    QCOMPARE(a.discoverRdmButton()->text(), Discover);
    QVERIFY(!a.discardDiscoveryResult());
    QVERIFY(!a.cache().contains(Pc));
    QCOMPARE(dp.table()->rowCount(), 0);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(!a.boundDiscoverySocket(Pc));
    QVERIFY(artNetPortFree(Pc));

    // The stopped discovery asks the fifth fixture nothing more.
    QVERIFY(syncJournal(rig));
    // Synced, then cleared, so only packets sent after the stop can appear.
    rig.clearJournal();
    // Longer than the one-second pause between requests for a node's table.
    QTest::qWait(1500);
    QVERIFY(syncJournal(rig));
    QVERIFY(journalEntries(rig.journal(), "in", "ArtTodControl").isEmpty());
    QVERIFY(journalEntries(rig.journal(), "in", "ArtTodRequest").isEmpty());
}

void TestMainWindowNetworkRig::rdmOffAndOn()
{
    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    QVERIFY(a.boundDiscoverySocket(Pc));
    // Every fixture starts out locating, so allFixturesLocate(false) below can only pass if
    // switching RDM off reset them.
    QVERIFY(rig.setState("*", QJsonObject{{"locate", true}}));

    a.rdmToggleButton()->click();
    QVERIFY(!a.rdmEnabled());
    QCOMPARE(a.rdmToggleButton()->text(), QStringLiteral("RDM: OFF"));
    QCOMPARE(a.rdmToggleButton()->styleSheet(), QStringLiteral("background-color: #4C566A;"));
    QVERIFY(!a.identifyButton()->isEnabled());
    QVERIFY(!a.identifyEnabled());
    // Identify is disabled and shows the same off icon and style as when it is switched off by
    // hand.
    QCOMPARE(iconImage(a.identifyButton()->icon()), resourceIcon(":/res/icons/identify-off.png"));
    QCOMPARE(a.identifyButton()->styleSheet(), QStringLiteral("background-color: rgb(46,52,64);"));
    QVERIFY(!a.boundDiscoverySocket(Pc));
    QVERIFY(artNetPortFree(Pc));
    // Identify went through its switching-off branch: every fixture is set back to normal later.
    QVERIFY(allFixturesLocate(false));

    // Switching back on binds the discovery socket again and re-enables identify. It does not turn
    // identify on.
    a.rdmToggleButton()->click();
    QVERIFY(a.rdmEnabled());
    QCOMPARE(a.rdmToggleButton()->text(), QStringLiteral("RDM: ON"));
    QCOMPARE(a.rdmToggleButton()->styleSheet(), QStringLiteral("background-color: #81A1C1;"));
    QVERIFY(a.identifyButton()->isEnabled());
    QVERIFY(a.boundDiscoverySocket(Pc));
    QVERIFY(!artNetPortFree(Pc));
}

void TestMainWindowNetworkRig::discoverWhileRdmOffSwitchesItOn()
{
    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    a.rdmToggleButton()->click();
    QVERIFY(!a.rdmEnabled());

    // Discover switches RDM back on by itself, re-enables identify and runs a discovery to the
    // full five rows.
    a.discoverRdmButton()->click();
    QVERIFY(a.rdmEnabled());
    QCOMPARE(a.rdmToggleButton()->text(), QStringLiteral("RDM: ON"));
    QVERIFY(a.identifyButton()->isEnabled());
    QVERIFY(a.discoveryRunning());
    QVERIFY(waitIdle(a));
    QCOMPARE(deviceRows(dp.table()), 5);
}

void TestMainWindowNetworkRig::tabMemory_data()
{
    // The columns: RDM on when leaving the devices tab, whether the firmware tab switched it off,
    // whether the utility runs at the return, and the state expected after returning.
    QTest::addColumn<bool>("onAtDeparture");
    QTest::addColumn<bool>("firmwareSwitchesOff");
    QTest::addColumn<bool>("utilityRunsAtReturn");
    QTest::addColumn<bool>("onAfterReturn");

    QTest::newRow("on, firmware discovery, back: on again") << true << true << false << true;
    QTest::newRow("on, nothing, back: still on") << true << false << false << true;
    QTest::newRow("off, back: still off") << false << false << false << false;
    // Traced: RDM on at departure, toggled off, and on the return utilityRunning is true. The
    // window does not restore RDM, so it stays off with no socket bound.
    QTest::newRow("on, firmware discovery, utility still running at return: off") << true << true << true << false;
}

void TestMainWindowNetworkRig::tabMemory()
{
    QFETCH(bool, onAtDeparture);
    QFETCH(bool, firmwareSwitchesOff);
    QFETCH(bool, utilityRunsAtReturn);
    QFETCH(bool, onAfterReturn);

    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    if (!onAtDeparture)
        a.rdmToggleButton()->click();

    // Tab 1 is the firmware tab. rdmWasEnabled records the state at departure, which decides the
    // restore on return.
    a.tabBar()->setCurrentIndex(1);
    QCOMPARE(a.pageStack()->currentIndex(), 1);
    QCOMPARE(a.rdmWasEnabled(), onAtDeparture);
    QCOMPARE(a.rdmEnabled(), onAtDeparture);  // leaving the tab switches nothing
    // Only rows with RDM on at departure set this, so the toggle always switches RDM off here.
    if (firmwareSwitchesOff)
        a.toggleRdmArtPoll();
    // Set directly on the window's lock state, standing for the utility holding the port.
    a.lockState().utilityRunning = utilityRunsAtReturn;

    // On return, RDM is switched back on only if it was on at departure and the utility is not
    // running. The button text and the socket follow the result.
    a.tabBar()->setCurrentIndex(0);
    QCOMPARE(a.pageStack()->currentIndex(), 0);
    QCOMPARE(a.rdmEnabled(), onAfterReturn);
    QCOMPARE(a.rdmToggleButton()->text(), onAfterReturn ? QStringLiteral("RDM: ON") : QStringLiteral("RDM: OFF"));
    QCOMPARE(bool(a.boundDiscoverySocket(Pc)), onAfterReturn);

    // While the flag is set, clicking the switch leaves RDM off and the port free. Once it is
    // cleared, one click turns RDM on and binds the socket.
    if (utilityRunsAtReturn) {
        // The utility keeps the port until it ends: the switch stays off meanwhile.
        a.rdmToggleButton()->click();
        QVERIFY(!a.rdmEnabled());
        QVERIFY(artNetPortFree(Pc));
        a.lockState().utilityRunning = false;
        a.rdmToggleButton()->click();
        QVERIFY(a.rdmEnabled());
        QVERIFY(a.boundDiscoverySocket(Pc));
    }
}

void TestMainWindowNetworkRig::identifyFollowsSelection()
{
    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    QTableWidget* t = dp.table();
    QCOMPARE(deviceRows(t), 5);
    // All fixtures start out locating, so that afterwards only the selected ones still locate.
    QVERIFY(rig.setState("*", QJsonObject{{"locate", true}}));
    selectRows(t, {"2.0.0.10", "2.0.0.12"});

    // Switching identify on replaces the discovery socket; the pointers are compared below.
    QUdpSocket* before = a.boundDiscoverySocket(Pc);
    QVERIFY(before);
    rig.clearJournal();
    a.identifyButton()->click();
    QVERIFY(a.identifyEnabled());
    QCOMPARE(iconImage(a.identifyButton()->icon()), resourceIcon(":/res/icons/identify-on.png"));
    QCOMPARE(a.identifyButton()->styleSheet(), QStringLiteral("background-color: rgb(83,83,83);"));
    QUdpSocket* after = a.boundDiscoverySocket(Pc);
    QVERIFY(after);
    QVERIFY(after != before);
    QVERIFY(addressPacketsArrived(5));
    QStringList locating;
    for (const QString& ip : Fixtures) {
        if (rig.fixture(ip).value("locate").toBool())
            locating << ip;
    }
    QCOMPARE(locating, (QStringList{"2.0.0.10", "2.0.0.12"}));

    // Every change of the selection sends the whole table again.
    rig.clearJournal();
    selectRows(t, {"2.0.0.12", "2.0.0.13"});
    QVERIFY(syncJournal(rig));
    QVERIFY(addressPacketsArrived(5));
    locating.clear();
    for (const QString& ip : Fixtures) {
        if (rig.fixture(ip).value("locate").toBool())
            locating << ip;
    }
    QCOMPARE(locating, (QStringList{"2.0.0.12", "2.0.0.13"}));

    // Off: the off icon and style, a fresh socket, and every fixture normal later.
    rig.clearJournal();
    // Switching identify off creates another fresh socket and sends all five again, setting every
    // fixture back to normal.
    before = a.boundDiscoverySocket(Pc);
    a.identifyButton()->click();
    QVERIFY(!a.identifyEnabled());
    QCOMPARE(iconImage(a.identifyButton()->icon()), resourceIcon(":/res/icons/identify-off.png"));
    QCOMPARE(a.identifyButton()->styleSheet(), QStringLiteral("background-color: rgb(46,52,64);"));
    QVERIFY(a.boundDiscoverySocket(Pc));
    QVERIFY(a.boundDiscoverySocket(Pc) != before);
    QVERIFY(addressPacketsArrived(5));
    QVERIFY(allFixturesLocate(false));

    // While identify is off, a change of the selection sends nothing.
    rig.clearJournal();
    selectRows(t, {"2.0.0.11"});
    // The markers round-trip through every fixture, so any ArtAddress sent after the selection
    // changed would be in the journal before the check.
    QVERIFY(rig.sendMarkersAndWait(Fixtures));
    QVERIFY(journalEntries(rig.journal(), "in", "ArtAddress").isEmpty());
}

void TestMainWindowNetworkRig::rdmOffSwitchesIdentifyOff()
{
    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    DevicesPageTestAccess dp(*w);
    QTableWidget* t = dp.table();
    selectRows(t, {"2.0.0.13"});
    rig.clearJournal();
    a.identifyButton()->click();
    QVERIFY(addressPacketsArrived(5));
    QVERIFY(rig.fixture(QStringLiteral("2.0.0.13")).value("locate").toBool());

    rig.clearJournal();
    // RDM off switches identify off and disables it. It still sends the five packets that set
    // every fixture back to normal.
    a.rdmToggleButton()->click();
    QVERIFY(!a.identifyEnabled());
    QVERIFY(!a.identifyButton()->isEnabled());
    QCOMPARE(iconImage(a.identifyButton()->icon()), resourceIcon(":/res/icons/identify-off.png"));
    QCOMPARE(a.identifyButton()->styleSheet(), QStringLiteral("background-color: rgb(46,52,64);"));
    QVERIFY(addressPacketsArrived(5));
    QVERIFY(allFixturesLocate(false));

    // The selection no longer reaches identify.
    rig.clearJournal();
    selectRows(t, {"2.0.0.10", "2.0.0.11"});
    // Identify is disabled now, so a new selection sends nothing.
    QVERIFY(rig.sendMarkersAndWait(Fixtures));
    QVERIFY(journalEntries(rig.journal(), "in", "ArtAddress").isEmpty());
}

void TestMainWindowNetworkRig::nothingReopensThePortWhileUtilityRuns()
{
    const auto w = idleWindow();
    QVERIFY(w);
    MainWindowTestAccess a(*w);
    QUdpSocket* socket = a.boundDiscoverySocket(Pc);
    QVERIFY(socket);
    // With the flag set, the tests below see the window behave as if the utility holds the port.
    a.lockState().utilityRunning = true;

    // Identify switches without re-creating the engine's socket.
    a.identifyButton()->click();
    QVERIFY(a.identifyEnabled());
    // While the utility runs, switching identify keeps the same socket in both directions.
    QCOMPARE(a.boundDiscoverySocket(Pc), socket);
    a.identifyButton()->click();
    QVERIFY(!a.identifyEnabled());
    QCOMPARE(a.boundDiscoverySocket(Pc), socket);

    // RDM off closes the socket; neither the switch nor a discovery opens it again.
    a.rdmToggleButton()->click();
    QVERIFY(artNetPortFree(Pc));
    // The second click does not turn RDM back on while the utility runs.
    a.rdmToggleButton()->click();
    QVERIFY(!a.rdmEnabled());
    rig.clearJournal();
    // Discover neither switches RDM on nor starts a run. It sends no poll and leaves the port
    // free.
    a.discoverRdmButton()->click();
    QVERIFY(!a.discoveryRunning());
    QCOMPARE(a.discoverRdmButton()->text(), Discover);
    QVERIFY(artNetPortFree(Pc));
    QVERIFY(syncJournal(rig));
    QVERIFY(journalEntries(rig.journal(), "in", "ArtPoll").isEmpty());

    // With the flag cleared, Discover switches RDM on and runs a discovery to the end.
    a.lockState().utilityRunning = false;
    a.discoverRdmButton()->click();
    QVERIFY(a.rdmEnabled());
    QVERIFY(a.discoveryRunning());
    QVERIFY(waitIdle(a));
}

CORVANE_TEST_MAIN(TestMainWindowNetworkRig)
#include "test_mainwindow_network_rig.moc"
