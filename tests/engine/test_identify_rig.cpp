#include <QJsonArray>
#include <QTableWidget>
#include <QtTest>

#include "rdm-columns.h"
#include "rdm-identify.h"
#include "table-rows.h"
#include "rdm-patch.h"
#include "rdm-table-roles.h"
#include "log-capture.h"
#include "rig-client.h"
#include "test-main.h"

// Identify against five simulated fixtures (tests/rigs/patch.json), from a
// device table laid out as the window fills it: bold subheader rows above
// their groups.
class TestIdentifyRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void selectedRowsLocateOthersNormal_data();
    void selectedRowsLocateOthersNormal();
    void turnOffAfterTheDelay();
    void switchingOnCancelsThePendingTurnOff();
    void destroyedBeforeThePassSendsNothing();

private:
    void fillTable(QTableWidget* table, bool withEdits);
    void sendMarkers(const QStringList& ips);
    QMap<QString, QList<QByteArray>> addressPacketsBeforeMarkers(const QStringList& ips, int earlierMarkers = 0);

    RigClient rig;
    const QString rigFile = QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json");
    const QStringList fixtures{"2.0.0.10", "2.0.0.11", "2.0.0.12", "2.0.0.13", "2.0.0.14"};
    QList<QJsonObject> initialState;
};

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The command-only ArtAddress: switches "no change", empty names, AcnPriority 255.
QByteArray indication(quint8 command)
{
    return hex("41 72 74 2d 4e 65 74 00 00 60 00 0e 7f 01") + QByteArray(82, '\0')
           + hex("7f 7f 7f 7f 7f 7f 7f 7f 7f ff") + char(command);
}

void addDevice(QTableWidget* t, const QJsonObject& f, bool withEdit)
{
    const int row = t->rowCount();
    t->insertRow(row);
    const QString ip = f.value("ip").toString();
    const bool last = ip.endsWith(".14");
    // Unapplied edits: another name, universe and address in the cells.
    const QString name = withEdit ? "Edited " + f.value("longName").toString() : f.value("longName").toString();
    const QString shortName = withEdit ? QString("Edited") : f.value("shortName").toString();
    const QString universe = withEdit ? QString("77") : QString::number(f.value("portAddress").toInt());
    for (int c = 0; c < rdmColumnCount; ++c)
        t->setItem(row, c, new QTableWidgetItem());
    t->item(row, col(RdmColumn::Name))->setText(name);
    auto* ipItem = t->item(row, col(RdmColumn::Ip));
    if (last) {
        // No current address in the role: the cell text is the address.
        ipItem->setText(ip);
    } else {
        ipItem->setText(withEdit ? QString("2.0.0.99") : ip);
        ipItem->setData(CurrentAddressRole, ip);
    }
    t->item(row, col(RdmColumn::Uid))->setText(f.value("uid").toString().remove(':').toLower());
    t->item(row, col(RdmColumn::Universe))->setText(universe);
    t->item(row, col(RdmColumn::ShortName))->setText(shortName);
}

void selectTableRows(QTableWidget* t, const QList<int>& rows)
{
    t->clearSelection();
    for (int row : rows)
        t->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, rdmColumnCount - 1), true);
}

int addressArrivals(const QList<QJsonObject>& entries)
{
    int n = 0;
    for (const QJsonObject& e : entries) {
        if (e.value("dir").toString() == "in" && e.value("kind").toString() == "ArtAddress")
            ++n;
    }
    return n;
}

// Table rows of the five fixtures in fillTable's layout.
constexpr int rowOf[] = {1, 2, 4, 5, 6};

} // namespace

void TestIdentifyRig::initTestCase()
{
    QVERIFY2(rig.isAvailable(), qPrintable("This test runs only under tools/rig: " + rig.lastError()));
}

void TestIdentifyRig::init()
{
    QVERIFY2(rig.load(rigFile), qPrintable(rig.lastError()));
    // Every fixture starts in locate, so the normal indication shows.
    QVERIFY(rig.setState("*", QJsonObject{{"locate", true}}));
    initialState.clear();
    for (const QString& ip : fixtures)
        initialState << rig.fixture(ip);
    rig.clearJournal();
}

// Rows: subheader, .10, .11, subheader, .12, .13, .14.
void TestIdentifyRig::fillTable(QTableWidget* table, bool withEdits)
{
    table->setColumnCount(rdmColumnCount);
    addSubheader(table, "Test Spot 300 Ver. 1.2.3");
    addDevice(table, initialState[0], withEdits);
    addDevice(table, initialState[1], withEdits);
    addSubheader(table, "Test Spot 300 Ver. 1.3.0");
    addDevice(table, initialState[2], withEdits);
    addDevice(table, initialState[3], withEdits);
    addDevice(table, initialState[4], withEdits);
}

// Per fixture, the datagrams that arrived after its `after`-th ArtIpProg
// query and before the next one: ArtAddress as sent, anything else marked
// unexpected. A fixture takes its datagrams in order.
QMap<QString, QList<QByteArray>> packetsBetweenMarkers(const QList<QJsonObject>& entries, int after)
{
    QMap<QString, QList<QByteArray>> packets;
    QMap<QString, int> markers;
    for (const QJsonObject& x : entries) {
        if (x.value("dir").toString() != "in")
            continue;
        const QString id = x.value("fixture").toString();
        if (x.value("kind").toString() == "ArtIpProg")
            ++markers[id];
        else if (markers.value(id) != after)
            continue;
        else if (x.value("kind").toString() == "ArtAddress")
            packets[id] << QByteArray::fromHex(x.value("hex").toString().toLatin1());
        else
            packets[id] << QByteArray("unexpected " + x.value("kind").toString().toLatin1());
    }
    return packets;
}

// An ArtIpProg query (it changes nothing) to each fixture, as a marker in its journal.
void TestIdentifyRig::sendMarkers(const QStringList& ips)
{
    RdmPatch patch;
    for (const QString& ip : ips) {
        DeviceInfo d = createBlankDeviceInfo();
        d.ipAddress = ip;
        patch.sendArtIPProgPacket(d, ip, "0.0.0.0", 0);
    }
}

// Sends a marker to each fixture and returns, per fixture, the ArtAddress
// datagrams that arrived before it and after the markers sent earlier since
// the journal was cleared: everything that was sent to it in between.
QMap<QString, QList<QByteArray>> TestIdentifyRig::addressPacketsBeforeMarkers(const QStringList& ips,
                                                                             int earlierMarkers)
{
    sendMarkers(ips);
    bool ok = false;
    const QList<QJsonObject> entries = rig.waitJournal(
        [&ips, earlierMarkers](const QList<QJsonObject>& e) {
            QMap<QString, int> seen;
            for (const QJsonObject& x : e) {
                if (x.value("dir").toString() == "in" && x.value("kind").toString() == "ArtIpProg")
                    ++seen[x.value("fixture").toString()];
            }
            if (seen.size() != ips.size())
                return false;
            for (int n : std::as_const(seen))
                if (n <= earlierMarkers)
                    return false;
            return true;
        },
        3000, &ok);
    if (!ok)
        qWarning("markers did not arrive");
    return packetsBetweenMarkers(entries, earlierMarkers);
}

void TestIdentifyRig::selectedRowsLocateOthersNormal_data()
{
    QTest::addColumn<bool>("withEdits");
    QTest::addColumn<QList<int>>("selected");  // indexes of the five fixtures
    QTest::newRow("rows 1 and 3 of five") << false << QList<int>{0, 2};
    QTest::newRow("rows 1 and 3, cells edited, not applied") << true << QList<int>{0, 2};
    QTest::newRow("nothing selected") << true << QList<int>{};
    QTest::newRow("row 5, address only in the cell") << true << QList<int>{4};
}

void TestIdentifyRig::selectedRowsLocateOthersNormal()
{
    QFETCH(bool, withEdits);
    QFETCH(QList<int>, selected);

    QTableWidget table;
    fillTable(&table, withEdits);
    QList<int> rows;
    for (int i : selected)
        rows << rowOf[i];
    selectTableRows(&table, rows);

    RdmIdentify identify;
    identify.identifyFixtures(nullptr, &table);

    const QMap<QString, QList<QByteArray>> packets = addressPacketsBeforeMarkers(fixtures);
    QCOMPARE(packets.size(), 5);
    for (int i = 0; i < fixtures.size(); ++i) {
        const bool locate = selected.contains(i);
        QCOMPARE(packets.value(fixtures[i]).size(), 1);
        QCOMPARE(packets.value(fixtures[i]).first().toHex(' '), indication(locate ? 0x04 : 0x02).toHex(' '));
        const QJsonObject f = rig.fixture(fixtures[i]);
        QCOMPARE(f.value("locate").toBool(), locate);
        // Nothing but the indication changed, whatever the cells hold.
        QCOMPARE(f.value("longName").toString(), initialState[i].value("longName").toString());
        QCOMPARE(f.value("shortName").toString(), initialState[i].value("shortName").toString());
        QCOMPARE(f.value("portAddress").toInt(), initialState[i].value("portAddress").toInt());
        QCOMPARE(f.value("ip").toString(), fixtures[i]);
    }
}

void TestIdentifyRig::turnOffAfterTheDelay()
{
    QTableWidget table;
    fillTable(&table, true);
    selectTableRows(&table, {rowOf[0], rowOf[2]});
    RdmIdentify identify;
    identify.identifyFixtures(nullptr, &table);
    QCOMPARE(addressPacketsBeforeMarkers(fixtures).size(), 5);
    rig.clearJournal();

    // A probe marks every fixture's journal 4 s on, before the pass is due
    // (4.5 s on): armed first and precise, it fires before the pass's coarse
    // timer (at most 5 % early), however late a loaded machine runs both.
    bool probed = false;
    QTimer probe;
    probe.setSingleShot(true);
    probe.setTimerType(Qt::PreciseTimer);
    connect(&probe, &QTimer::timeout, this, [&] {
        sendMarkers(fixtures);
        probed = true;
    });
    probe.start(4000);
    {
        LogCapture log;
        identify.turnOffIdentify(nullptr, &table);
        QTRY_VERIFY_WITH_TIMEOUT(addressArrivals(rig.journal()) >= 5, 10000);
    }
    QVERIFY2(probed, "the pass came before the probe");
    // Nothing came before the probe.
    const QMap<QString, QList<QByteArray>> early = packetsBetweenMarkers(rig.journal(), 0);
    QVERIFY2(early.isEmpty(), qPrintable("before the probe: " + QStringList(early.keys()).join(' ')));
    const QStringList passLines = LogCapture::lines().filter(QRegularExpression("^Row: "));
    QCOMPARE(passLines,
             (QStringList{R"~(Row: 0 Turning off identify for UID: "")~",
                          R"~(Row: 1 Turning off identify for UID: "7ff00000000a")~",
                          R"~(Row: 2 Turning off identify for UID: "7ff00000000b")~",
                          R"~(Row: 3 Turning off identify for UID: "")~",
                          R"~(Row: 4 Turning off identify for UID: "7ff00000000c")~",
                          R"~(Row: 5 Turning off identify for UID: "7ff00000000d")~",
                          R"~(Row: 6 Turning off identify for UID: "7ff00000000e")~"}));

    // One normal indication to each between the probe and the markers after the pass.
    const QMap<QString, QList<QByteArray>> packets = addressPacketsBeforeMarkers(fixtures, 1);
    QCOMPARE(packets.size(), 5);
    for (int i = 0; i < fixtures.size(); ++i) {
        QCOMPARE(packets.value(fixtures[i]).size(), 1);
        QCOMPARE(packets.value(fixtures[i]).first().toHex(' '), indication(0x02).toHex(' '));
        QCOMPARE(rig.fixture(fixtures[i]).value("locate").toBool(), false);
    }
}

void TestIdentifyRig::switchingOnCancelsThePendingTurnOff()
{
    QTableWidget table;
    fillTable(&table, false);
    selectTableRows(&table, {rowOf[0]});
    RdmIdentify identify;
    identify.identifyFixtures(nullptr, &table);
    identify.turnOffIdentify(nullptr, &table);

    // A second identify object, switched off at the same moment, shows when
    // the first one's pass would have fired: it has only fixture .14.
    QTableWidget controlTable;
    controlTable.setColumnCount(rdmColumnCount);
    addDevice(&controlTable, initialState[4], false);
    RdmIdentify control;
    control.turnOffIdentify(nullptr, &controlTable);

    QTest::qWait(1000);
    selectTableRows(&table, {rowOf[0], rowOf[2]});
    identify.identifyFixtures(nullptr, &table);
    QCOMPARE(addressPacketsBeforeMarkers(fixtures).size(), 5);
    QCOMPARE(rig.fixture(fixtures[0]).value("locate").toBool(), true);
    QCOMPARE(rig.fixture(fixtures[2]).value("locate").toBool(), true);
    rig.clearJournal();

    QTRY_VERIFY_WITH_TIMEOUT(addressArrivals(rig.journal()) >= 1, 8000);
    QTest::qWait(500);
    const QMap<QString, QList<QByteArray>> packets = addressPacketsBeforeMarkers(fixtures);
    QCOMPARE(packets.keys(), QStringList{"2.0.0.14"});
    QCOMPARE(packets.value("2.0.0.14").size(), 1);
    QCOMPARE(rig.fixture(fixtures[0]).value("locate").toBool(), true);
    QCOMPARE(rig.fixture(fixtures[2]).value("locate").toBool(), true);
}

void TestIdentifyRig::destroyedBeforeThePassSendsNothing()
{
    QTableWidget table;
    fillTable(&table, false);
    auto* identify = new RdmIdentify;
    identify->turnOffIdentify(nullptr, &table);

    QTableWidget controlTable;
    controlTable.setColumnCount(rdmColumnCount);
    addDevice(&controlTable, initialState[4], false);
    RdmIdentify control;
    control.turnOffIdentify(nullptr, &controlTable);

    delete identify;
    QTRY_VERIFY_WITH_TIMEOUT(addressArrivals(rig.journal()) >= 1, 8000);
    QTest::qWait(500);
    const QMap<QString, QList<QByteArray>> packets = addressPacketsBeforeMarkers(fixtures);
    QCOMPARE(packets.keys(), QStringList{"2.0.0.14"});
    QCOMPARE(packets.value("2.0.0.14").size(), 1);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.fixture(fixtures[i]).value("locate").toBool(), true);
}

CORVANE_TEST_MAIN(TestIdentifyRig)
#include "test_identify_rig.moc"
