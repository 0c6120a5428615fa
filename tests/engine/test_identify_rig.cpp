#include <QJsonArray>
#include <QtTest>

#include "rdm-identify.h"
#include "log-lines.h"
#include "rig-client.h"
#include "test-main.h"

// Identify against five simulated fixtures (tests/rigs/patch.json), from the
// rows of a device table laid out as the window fills it: bold subheader rows
// above their groups.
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
    QList<IdentifyRow> tableRows(bool withEdits) const;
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

// A bold subheader row: no UID, no address.
IdentifyRow subheader(int row)
{
    IdentifyRow r;
    r.row = row;
    return r;
}

IdentifyRow deviceRow(int row, const QJsonObject& f, bool withEdit)
{
    IdentifyRow r;
    r.row = row;
    r.uid = f.value("uid").toString().remove(':').toLower();
    r.address = f.value("ip").toString();
    // An unapplied edit of the universe.
    r.universe = withEdit ? 77 : quint16(f.value("portAddress").toInt());
    return r;
}

void selectTableRows(QList<IdentifyRow>& table, const QList<int>& rows)
{
    for (IdentifyRow& r : table)
        r.selected = rows.contains(r.row);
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

// Table rows of the five fixtures in tableRows' layout.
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
QList<IdentifyRow> TestIdentifyRig::tableRows(bool withEdits) const
{
    return {subheader(0),
            deviceRow(1, initialState[0], withEdits),
            deviceRow(2, initialState[1], withEdits),
            subheader(3),
            deviceRow(4, initialState[2], withEdits),
            deviceRow(5, initialState[3], withEdits),
            deviceRow(6, initialState[4], withEdits)};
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

// Sends a marker to each fixture and returns, per fixture, the ArtAddress
// datagrams that arrived before it and after the markers sent earlier since
// the journal was cleared: everything that was sent to it in between.
QMap<QString, QList<QByteArray>> TestIdentifyRig::addressPacketsBeforeMarkers(const QStringList& ips,
                                                                             int earlierMarkers)
{
    QList<QJsonObject> entries;
    if (!rig.sendMarkersAndWait(ips, earlierMarkers, &entries))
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

    QList<IdentifyRow> table = tableRows(withEdits);
    QList<int> rows;
    for (int i : selected)
        rows << rowOf[i];
    selectTableRows(table, rows);

    RdmIdentify identify;
    identify.identifyFixtures(table);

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
    QList<IdentifyRow> table = tableRows(true);
    selectTableRows(table, {rowOf[0], rowOf[2]});
    RdmIdentify identify;
    identify.identifyFixtures(table);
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
        rig.sendMarkers(fixtures);
        probed = true;
    });
    probe.start(4000);
    {
        LogLines log;
        identify.turnOffIdentify([&table] { return table; });
        QTRY_VERIFY_WITH_TIMEOUT(addressArrivals(rig.journal()) >= 5, 10000);
    }
    QVERIFY2(probed, "the pass came before the probe");
    // Nothing came before the probe.
    const QMap<QString, QList<QByteArray>> early = packetsBetweenMarkers(rig.journal(), 0);
    QVERIFY2(early.isEmpty(), qPrintable("before the probe: " + QStringList(early.keys()).join(' ')));
    const QStringList passLines = LogLines::lines().filter(QRegularExpression("^Row: "));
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
    QList<IdentifyRow> table = tableRows(false);
    selectTableRows(table, {rowOf[0]});
    RdmIdentify identify;
    identify.identifyFixtures(table);
    identify.turnOffIdentify([&table] { return table; });

    // A second identify object, switched off at the same moment, shows when
    // the first one's pass would have fired: it has only fixture .14.
    const QList<IdentifyRow> controlTable{deviceRow(0, initialState[4], false)};
    RdmIdentify control;
    control.turnOffIdentify([controlTable] { return controlTable; });

    QTest::qWait(1000);
    selectTableRows(table, {rowOf[0], rowOf[2]});
    identify.identifyFixtures(table);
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
    const QList<IdentifyRow> table = tableRows(false);
    auto* identify = new RdmIdentify;
    identify->turnOffIdentify([table] { return table; });

    const QList<IdentifyRow> controlTable{deviceRow(0, initialState[4], false)};
    RdmIdentify control;
    control.turnOffIdentify([controlTable] { return controlTable; });

    delete identify;
    QTRY_VERIFY_WITH_TIMEOUT(addressArrivals(rig.journal()) >= 1, 8000);
    QTest::qWait(500);
    const QMap<QString, QList<QByteArray>> packets = addressPacketsBeforeMarkers(fixtures);
    QCOMPARE(packets.keys(), QStringList{"2.0.0.14"});
    QCOMPARE(packets.value("2.0.0.14").size(), 1);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.fixture(fixtures[i]).value("locate").toBool(), true);
}

CORVANE_TEST_MAIN_CORE(TestIdentifyRig)
#include "test_identify_rig.moc"
