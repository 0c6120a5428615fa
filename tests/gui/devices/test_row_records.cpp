// The records behind the table's rows, by UID: re-keyed before Apply, and the
// interface entry's cached list kept as the fixtures now are.
#include <QtTest>

#include <optional>

#include "apply-plan.h"
#include "row-records.h"
#include "test-main.h"

using applyplan::Change;
using applyplan::Step;
using Changes = QList<rowrecords::AppliedChange>;
using Devices = QList<DeviceInfo>;
// Registers the list of applied changes as a metatype so that withChangesApplied_data can use it
// as a data column.
Q_DECLARE_METATYPE(Changes)

namespace {

// Builds a fixture record on a blank one, with universe, start address and personality at 1 and
// both names made from the address. A record's names therefore show the address it was created
// with, even after a change has moved it, as in the "moved address" row.
DeviceInfo device(const QString& uid, const QString& ip)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = uid;
    d.ipAddress = ip;
    d.subnetMask = "255.0.0.0";
    d.longName = "Long " + ip;
    d.shortName = "Short " + ip;
    d.protocol = "ArtNet";
    d.mergeMode = "HTP";
    d.universe = 1;
    d.dmxStartAddress = 1;
    d.currentPersonality = 1;
    return d;
}

// Pairs a change with its text; the text carries a value such as "sACN" or the "(unchanged)"
// marker that copyApplied looks at.
Step step(Change c, const QString& text = QString())
{
    Step s;
    s.change = c;
    s.text = text;
    return s;
}

// A change as the page reports it: the record after the operation.
rowrecords::AppliedChange applied(DeviceInfo record, Change c, const QString& text = QString())
{
    // The record is moved into the pair, so callers can hand over a local copy cheaply.
    return {std::move(record), step(c, text)};
}

// What a test reads of a list: each record's UID, address, universe and name.
QStringList summary(const QList<DeviceInfo>& list)
{
    QStringList out;
    for (const DeviceInfo& d : list)
        out << QString("%1 %2 u%3 %4").arg(d.uid, d.ipAddress).arg(d.universe).arg(d.longName);
    return out;
}

using Uids = QList<std::optional<QString>>;
using RecordMap = QMap<int, DeviceInfo>;

QStringList ipsByRow(const QMap<int, DeviceInfo>& m)
{
    QStringList out;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out << QString("%1:%2").arg(it.key()).arg(it->ipAddress);
    return out;
}

} // namespace

class TestRowRecords : public QObject {
    Q_OBJECT
private slots:
    void rekey_data();
    void rekey();
    void copyApplied_data();
    void copyApplied();
    void unchangedEntriesCopyNothing();
    void updateCachedList();
    void updateCachedLists();
    void withChangesApplied_data();
    void withChangesApplied();
    void findByUid();
};

// Each test gives a map from row to record, then the UID each table row shows: its index is the
// row, and nullopt means the row has no UID item. The result lists, per row, the record that row
// gets after rekeying.
void TestRowRecords::rekey_data()
{
    QTest::addColumn<RecordMap>("records");
    QTest::addColumn<Uids>("uids");
    QTest::addColumn<QStringList>("result");

    const DeviceInfo a = device("aaaaaaaaaaaa", "2.0.0.1");
    const DeviceInfo b = device("bbbbbbbbbbbb", "2.0.0.2");
    const DeviceInfo c = device("cccccccccccc", "2.0.0.3");

    // Rows 0 and 3 have no UID item and no record, so they get nothing; the other rows keep their
    // own records.
    QTest::newRow("unchanged rows") << RecordMap{{1, a}, {2, b}, {4, c}}
                                    << Uids{std::nullopt, a.uid, b.uid, std::nullopt, c.uid}
                                    << QStringList{"1:2.0.0.1", "2:2.0.0.2", "4:2.0.0.3"};
    QTest::newRow("rows moved") << RecordMap{{1, a}, {2, b}, {3, c}}
                                << Uids{std::nullopt, c.uid, a.uid, b.uid}
                                << QStringList{"1:2.0.0.3", "2:2.0.0.1", "3:2.0.0.2"};
    // Row 0 shows a UID no record carries, so it stays empty, while row 1 finds a's record, which
    // sat at row 0.
    QTest::newRow("uid without record") << RecordMap{{0, a}}
                                        << Uids{QString("dddddddddddd"), a.uid}
                                        << QStringList{"1:2.0.0.1"};
    // A record on a row without a UID item is dropped rather than kept by position.
    QTest::newRow("row without uid item") << RecordMap{{0, a}} << Uids{std::nullopt}
                                          << QStringList{};
    // The table has one row, so the record keyed at row 5 has no row to land on and is dropped.
    QTest::newRow("records past the table") << RecordMap{{0, a}, {5, b}} << Uids{a.uid}
                                            << QStringList{"0:2.0.0.1"};
    QTest::newRow("empty table") << RecordMap{{0, a}} << Uids{} << QStringList{};

    // Of several records with one UID the last in row order counts for a
    // row whose own record is another one...
    DeviceInfo a2 = device(a.uid, "2.0.0.9");
    // Row 0 shows b and gets b's record. Row 1 has no UID item. Row 2 shows a's UID but its own
    // record is b's, so it takes the last record with that UID in row order: a2 at row 1, 2.0.0.9.
    QTest::newRow("shared uid, moved") << RecordMap{{0, a}, {1, a2}, {2, b}}
                                       << Uids{b.uid, std::nullopt, a.uid}
                                       << QStringList{"0:2.0.0.2", "2:2.0.0.9"};
    // ...while each row keeps its own record when that carries the row's UID.
    QTest::newRow("shared uid, in place") << RecordMap{{0, a}, {1, a2}}
                                          << Uids{a.uid, a.uid}
                                          << QStringList{"0:2.0.0.1", "1:2.0.0.9"};
    // An empty UID never borrows another row's record.
    const DeviceInfo e1 = device("", "2.0.0.21");
    const DeviceInfo e2 = device("", "2.0.0.22");
    // Row 2 has no record and no UID to look one up by, so it stays empty.
    QTest::newRow("empty uids") << RecordMap{{0, e1}, {1, e2}} << Uids{QString(), QString(), QString()}
                                << QStringList{"0:2.0.0.21", "1:2.0.0.22"};
}

// Compares by row and address only, which is enough to tell which record each row ended up with.
void TestRowRecords::rekey()
{
    QFETCH(RecordMap, records);
    QFETCH(Uids, uids);
    QFETCH(QStringList, result);
    QCOMPARE(ipsByRow(rowrecords::rekeyByUid(records, uids)), result);
}

// Each change names the fields of a cached record it may overwrite. Name and Universe both copy
// the full name-and-universe set, and Protocol and Merge copy that set plus their own field.
void TestRowRecords::copyApplied_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("changedFields");

    // Listed in the same order as the checks in copyApplied, since QStringList comparison depends
    // on order.
    const QStringList artAddress{"longName", "shortName", "longNameBytes", "shortNameBytes", "universe"};
    QTest::newRow("name") << int(Change::Name) << "" << artAddress;
    QTest::newRow("universe") << int(Change::Universe) << "" << artAddress;
    QTest::newRow("protocol") << int(Change::Protocol) << "sACN" << (artAddress + QStringList{"protocol"});
    QTest::newRow("merge") << int(Change::Merge) << "LTP" << (artAddress + QStringList{"mergeMode"});
    QTest::newRow("address") << int(Change::StartAddress) << "" << QStringList{"dmxStartAddress"};
    QTest::newRow("failsafe") << int(Change::FailSafe) << "" << QStringList{"failSafeMode"};
    QTest::newRow("control") << int(Change::ControlChannel) << "" << QStringList{"controlChannel"};
    QTest::newRow("personality") << int(Change::Personality) << "" << QStringList{"currentPersonality"};
    // A network change copies the address and mask and nothing of the name or universe.
    QTest::newRow("network") << int(Change::Network) << "" << QStringList{"ipAddress", "subnetMask"};
}

// The source record differs from the cached one in every field an operation could change, so the
// list of fields that did change shows exactly what copyApplied took over.
void TestRowRecords::copyApplied()
{
    QFETCH(int, change);
    QFETCH(QString, text);
    QFETCH(QStringList, changedFields);

    const DeviceInfo cachedBefore = device("aaaaaaaaaaaa", "2.0.0.1");
    // The row's record with every field that an operation could have changed.
    DeviceInfo record = cachedBefore;
    record.longName = "New long";
    record.shortName = "New short";
    record.longNameBytes = "New long";
    record.shortNameBytes = "New short";
    record.universe = 291;
    record.protocol = "sACN";
    record.mergeMode = "LTP";
    record.dmxStartAddress = 100;
    record.failSafeMode = 2;
    record.controlChannel = 1;
    record.currentPersonality = 3;
    record.ipAddress = "2.0.0.61";
    record.subnetMask = "255.255.0.0";
    // No change lists this field, so a change showing up here would mean copyApplied copied beyond
    // its set.
    record.deviceModel = "Not copied";

    DeviceInfo cached = cachedBefore;
    rowrecords::copyApplied(cached, record, step(Change(change), text));

    // Built in the fixed order of the checks below; the expected lists follow that order.
    QStringList changed;
    if (cached.longName != cachedBefore.longName) changed << "longName";
    if (cached.shortName != cachedBefore.shortName) changed << "shortName";
    if (cached.longNameBytes != cachedBefore.longNameBytes) changed << "longNameBytes";
    if (cached.shortNameBytes != cachedBefore.shortNameBytes) changed << "shortNameBytes";
    if (cached.universe != cachedBefore.universe) changed << "universe";
    if (cached.protocol != cachedBefore.protocol) changed << "protocol";
    if (cached.mergeMode != cachedBefore.mergeMode) changed << "mergeMode";
    if (cached.dmxStartAddress != cachedBefore.dmxStartAddress) changed << "dmxStartAddress";
    if (cached.failSafeMode != cachedBefore.failSafeMode) changed << "failSafeMode";
    if (cached.controlChannel != cachedBefore.controlChannel) changed << "controlChannel";
    if (cached.currentPersonality != cachedBefore.currentPersonality) changed << "currentPersonality";
    if (cached.ipAddress != cachedBefore.ipAddress) changed << "ipAddress";
    if (cached.subnetMask != cachedBefore.subnetMask) changed << "subnetMask";
    if (cached.deviceModel != cachedBefore.deviceModel) changed << "deviceModel";
    QCOMPARE(changed, changedFields);
}

// With "(unchanged)" as the text, Protocol and Merge copy not even the name and universe that they
// otherwise carry along.
void TestRowRecords::unchangedEntriesCopyNothing()
{
    // "(unchanged)" sends nothing, so the fixture learned nothing.
    const DeviceInfo before = device("aaaaaaaaaaaa", "2.0.0.1");
    DeviceInfo record = before;
    record.longName = "Propagated";
    record.universe = 9;
    for (const Change c : {Change::Protocol, Change::Merge}) {
        DeviceInfo cached = before;
        rowrecords::copyApplied(cached, record, step(c, "(unchanged)"));
        QCOMPARE(cached.longName, before.longName);
        QCOMPARE(cached.universe, before.universe);
    }
}

// The list holds two fixtures with UIDs and one with an empty UID; only the entry whose UID
// matches the record is changed.
void TestRowRecords::updateCachedList()
{
    QList<DeviceInfo> list{device("aaaaaaaaaaaa", "2.0.0.1"), device("bbbbbbbbbbbb", "2.0.0.2"),
                           device("", "2.0.0.3")};
    DeviceInfo record = list.at(1);
    record.ipAddress = "2.0.0.62";
    record.subnetMask = "255.255.255.0";
    // Returns true once an entry was updated, and only its address and mask change.
    QVERIFY(rowrecords::updateCachedList(list, record, step(Change::Network)));
    QCOMPARE(list.at(1).ipAddress, QStringLiteral("2.0.0.62"));
    QCOMPARE(list.at(1).subnetMask, QStringLiteral("255.255.255.0"));
    QCOMPARE(list.at(0).ipAddress, QStringLiteral("2.0.0.1"));
    QCOMPARE(list.at(2).ipAddress, QStringLiteral("2.0.0.3"));

    // Not in the list: nothing changes.
    DeviceInfo stranger = device("cccccccccccc", "2.0.0.99");
    const QList<DeviceInfo> copy = list;
    // A record whose UID is not in the list returns false and leaves every entry as it was.
    QVERIFY(!rowrecords::updateCachedList(list, stranger, step(Change::Network)));
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).ipAddress, copy.at(i).ipAddress);

    // A record without a UID matches nothing, not even a cached one without one.
    DeviceInfo noUid = device("", "2.0.0.77");
    // The third entry also has an empty UID, yet it is not matched; empty UIDs never pair up.
    QVERIFY(!rowrecords::updateCachedList(list, noUid, step(Change::Network)));
    QCOMPARE(list.at(2).ipAddress, QStringLiteral("2.0.0.3"));
}

// The cached lists are keyed by the interface entry's address; the same fixture appears under two
// of the three keys.
void TestRowRecords::updateCachedLists()
{
    // Two entries of one card list the same fixture, a third does not.
    const DeviceInfo fixture = device("aaaaaaaaaaaa", "2.0.0.1");
    QMap<QString, QList<DeviceInfo>> lists{{"2.0.0.100", {device("bbbbbbbbbbbb", "2.0.0.2"), fixture}},
                                           {"2.0.0.200", {fixture}},
                                           {"10.0.0.1", {device("cccccccccccc", "10.0.0.2")}}};
    DeviceInfo record = fixture;
    record.universe = 7;
    // The return value counts the entries whose lists held the fixture, here 2, and each gets
    // universe 7 while the other fixtures keep 1.
    QCOMPARE(rowrecords::updateCachedLists(lists, record, step(Change::Universe)), 2);
    QCOMPARE(lists.value("2.0.0.100").at(1).universe, quint16(7));
    QCOMPARE(lists.value("2.0.0.200").at(0).universe, quint16(7));
    QCOMPARE(lists.value("2.0.0.100").at(0).universe, quint16(1));
    QCOMPARE(lists.value("10.0.0.1").at(0).universe, quint16(1));

    // Only what the change handed over: a name applied later carries the universe along.
    record.longName = "Renamed";
    // A name change copies the record's universe too, still 7 here, but leaves the address alone
    // because only a network change copies it.
    QCOMPARE(rowrecords::updateCachedLists(lists, record, step(Change::Name)), 2);
    QCOMPARE(lists.value("2.0.0.200").at(0).longName, QStringLiteral("Renamed"));
    QCOMPARE(lists.value("2.0.0.200").at(0).universe, quint16(7));
    QCOMPARE(lists.value("2.0.0.200").at(0).ipAddress, QStringLiteral("2.0.0.1"));
}

// "read" is the list a discovery read, "changes" the operations reported since, in order, and
// "filed" is the list expected to be stored.
void TestRowRecords::withChangesApplied_data()
{
    QTest::addColumn<Devices>("read");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("filed");

    const DeviceInfo a = device("aaaaaaaaaaaa", "2.0.0.1");
    const DeviceInfo b = device("bbbbbbbbbbbb", "2.0.0.2");
    DeviceInfo a7 = a;
    a7.universe = 7;
    DeviceInfo a9 = a7;
    a9.universe = 9;
    DeviceInfo renamed = a9;
    renamed.longName = "Renamed";
    DeviceInfo moved = a;
    moved.ipAddress = "2.0.0.61";

    QTest::newRow("no change since the start") << Devices{a, b} << Changes{}
                                               << QStringList{"aaaaaaaaaaaa 2.0.0.1 u1 Long 2.0.0.1",
                                                              "bbbbbbbbbbbb 2.0.0.2 u1 Long 2.0.0.2"};
    // Read before the universe went out, a's entry takes universe 7 while b's entry is untouched.
    QTest::newRow("read before the change") << Devices{a, b} << Changes{applied(a7, Change::Universe)}
                                            << QStringList{"aaaaaaaaaaaa 2.0.0.1 u7 Long 2.0.0.1",
                                                           "bbbbbbbbbbbb 2.0.0.2 u1 Long 2.0.0.2"};
    // Read after the change, the fixture already held it.
    QTest::newRow("read after the change") << Devices{a7} << Changes{applied(a7, Change::Universe)}
                                           << QStringList{"aaaaaaaaaaaa 2.0.0.1 u7 Long 2.0.0.1"};
    // The last change to go out wins; a name carries the record's universe along.
    QTest::newRow("changes in order") << Devices{a}
                                      << Changes{applied(a7, Change::Universe), applied(a9, Change::Universe),
                                                 applied(renamed, Change::Name)}
                                      << QStringList{"aaaaaaaaaaaa 2.0.0.1 u9 Renamed"};
    QTest::newRow("moved address") << Devices{a, b} << Changes{applied(moved, Change::Network)}
                                   << QStringList{"aaaaaaaaaaaa 2.0.0.61 u1 Long 2.0.0.1",
                                                  "bbbbbbbbbbbb 2.0.0.2 u1 Long 2.0.0.2"};
    // A fixture the discovery did not find stays out of its list.
    QTest::newRow("fixture not read") << Devices{b} << Changes{applied(a7, Change::Universe)}
                                      << QStringList{"bbbbbbbbbbbb 2.0.0.2 u1 Long 2.0.0.2"};
    QTest::newRow("empty list") << Devices{} << Changes{applied(a7, Change::Universe)} << QStringList{};
    // "(unchanged)" handed the fixture nothing.
    QTest::newRow("unchanged protocol") << Devices{a} << Changes{applied(a7, Change::Protocol, "(unchanged)")}
                                        << QStringList{"aaaaaaaaaaaa 2.0.0.1 u1 Long 2.0.0.1"};
}

void TestRowRecords::withChangesApplied()
{
    QFETCH(Devices, read);
    QFETCH(Changes, changes);
    QFETCH(QStringList, filed);
    QCOMPARE(summary(rowrecords::withChangesApplied(read, changes)), filed);
}

// The result is tested for null and dereferenced, so it behaves like a pointer that is null when
// no entry matches.
void TestRowRecords::findByUid()
{
    const QList<DeviceInfo> list{device("aaaaaaaaaaaa", "2.0.0.1"), device("", "2.0.0.3")};
    QCOMPARE(rowrecords::findByUid(list, "aaaaaaaaaaaa")->ipAddress, QStringLiteral("2.0.0.1"));
    QVERIFY(!rowrecords::findByUid(list, "bbbbbbbbbbbb"));
    // An empty UID finds nothing, even though the second entry carries an empty UID.
    QVERIFY(!rowrecords::findByUid(list, ""));
}

CORVANE_TEST_MAIN_CORE(TestRowRecords)
#include "test_row_records.moc"
