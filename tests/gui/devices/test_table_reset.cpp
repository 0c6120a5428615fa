// What "Reset Changes" puts back: the baseline an applied cell leaves, the
// combo entries, and the row's record as the fixture holds it.
#include <QtTest>

#include "rdm-columns.h"
#include "table-reset.h"
#include "test-main.h"

using namespace tablereset;

namespace {

// Builds the record every test starts from. Its three personalities pair names and footprints by
// position, and currentPersonality 2 picks the second pair ("Extended", "24"). Fields not set here
// keep whatever createBlankDeviceInfo gives them.
DeviceInfo fixture()
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = "7ff00000000a";
    d.ipAddress = "2.0.0.10";
    d.subnetMask = "255.0.0.0";
    d.longName = "Front Left";
    d.shortName = "FL";
    d.universe = 3;
    d.protocol = "ArtNet";
    d.mergeMode = "HTP";
    d.dmxStartAddress = 17;
    d.failSafeMode = 1;
    d.controlChannel = 0;
    d.currentPersonality = 2;
    d.personalityNames = {"Standard", "Extended", "Basic"};
    d.personalityFootprints = {"16", "24", "8"};
    d.personalityCount = 3;
    return d;
}

// The baseline of a row as filling makes it from the record.
QMap<int, QVariant> baselineOf(const DeviceInfo& d)
{
    // The Name column falls back to the short name when the long name is empty. A fail-safe mode
    // of 4 or more is shown as "0", so 6 gives "0". Any control channel other than 1 is shown as
    // "0". The personality text and footprint are fixed strings that only match fixture()'s
    // personality 2 (index 1: "Extended (24)", "24").
    return {{col(RdmColumn::Name), d.longName.isEmpty() ? d.shortName : d.longName},
            {col(RdmColumn::Ip), d.ipAddress},
            {col(RdmColumn::MacAddress), d.macAddress},
            {col(RdmColumn::Uid), d.uid},
            {col(RdmColumn::Protocol), d.protocol},
            {col(RdmColumn::Merge), d.mergeMode},
            {col(RdmColumn::Universe), int(d.universe)},
            {col(RdmColumn::Address), int(d.dmxStartAddress)},
            {col(RdmColumn::FailSafe), QString::number(d.failSafeMode < 4 ? d.failSafeMode : 0)},
            {col(RdmColumn::CtrlChannel), d.controlChannel == 1 ? "1" : "0"},
            {col(RdmColumn::Personalities), "Extended (24)"},
            {col(RdmColumn::CurrentPersonality), int(d.currentPersonality)},
            {col(RdmColumn::Footprint), "24"},
            {col(RdmColumn::ShortName), d.shortName}};
}

// Every field compared, so a test names what differs.
QStringList differences(const DeviceInfo& a, const DeviceInfo& b)
{
    // Checks nineteen fields in a fixed order. An empty list means the two records agree on all of
    // them, so QCOMPARE against QStringList{} prints the names of the fields that differ when it
    // fails.
    QStringList out;
    if (a.uid != b.uid) out << "uid";
    if (a.ipAddress != b.ipAddress) out << "ipAddress";
    if (a.universe != b.universe) out << "universe";
    if (a.personalityNames != b.personalityNames) out << "personalityNames";
    if (a.personalityFootprints != b.personalityFootprints) out << "personalityFootprints";
    if (a.dmxFootprint != b.dmxFootprint) out << "dmxFootprint";
    if (a.currentPersonality != b.currentPersonality) out << "currentPersonality";
    if (a.personalityCount != b.personalityCount) out << "personalityCount";
    if (a.dmxStartAddress != b.dmxStartAddress) out << "dmxStartAddress";
    if (a.shortName != b.shortName) out << "shortName";
    if (a.longName != b.longName) out << "longName";
    if (a.deviceModel != b.deviceModel) out << "deviceModel";
    if (a.protocol != b.protocol) out << "protocol";
    if (a.mergeMode != b.mergeMode) out << "mergeMode";
    if (a.subnetMask != b.subnetMask) out << "subnetMask";
    if (a.macAddress != b.macAddress) out << "macAddress";
    if (a.firmwareVersion != b.firmwareVersion) out << "firmwareVersion";
    if (a.failSafeMode != b.failSafeMode) out << "failSafeMode";
    if (a.controlChannel != b.controlChannel) out << "controlChannel";
    return out;
}

} // namespace

// Calls the tablereset functions directly on plain values and DeviceInfo records, with no window
// or table involved.
class TestTableReset : public QObject {
    Q_OBJECT
private slots:
    void adopted_data();
    void adopted();
    void failSafeIndex_data();
    void failSafeIndex();
    void personalityIndex_data();
    void personalityIndex();
    void recordOfTheFixtureStays();
    void editsLeaveTheRecord();
    void recordFollowsAppliedBaselines();
    void valuesShownAlikeKeepTheirExactValue();
    void emptyLongNameRestoresTheShortName();
};

void TestTableReset::adopted_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVariant>("baseline");
    QTest::addColumn<QVariant>("adopted"); // invalid: the baseline stays

    // The typed name is adopted with its trailing blanks: "Front   " stays "Front   ", not
    // "Front".
    QTest::newRow("name") << col(RdmColumn::Name) << "Front   " << QVariant("Old") << QVariant("Front   ");
    QTest::newRow("ip") << col(RdmColumn::Ip) << "2.0.0.61" << QVariant("2.0.0.10") << QVariant("2.0.0.61");
    // A numeric column turns readable text into an int, so "12" becomes 12 and keeps the int type
    // of the baseline 3.
    QTest::newRow("universe stays a number") << col(RdmColumn::Universe) << "12" << QVariant(3) << QVariant(12);
    QTest::newRow("address stays a number") << col(RdmColumn::Address) << "100" << QVariant(1) << QVariant(100);
    // When the text does not parse as a number, it is still adopted, but as the QString "x" rather
    // than an int.
    QTest::newRow("unreadable number as text") << col(RdmColumn::Universe) << "x" << QVariant(3) << QVariant("x");
    QTest::newRow("current personality") << col(RdmColumn::CurrentPersonality) << "3" << QVariant(2) << QVariant(3);
    QTest::newRow("fail safe index") << col(RdmColumn::FailSafe) << "2" << QVariant("0") << QVariant("2");
    QTest::newRow("control channel") << col(RdmColumn::CtrlChannel) << "1" << QVariant("0") << QVariant("1");
    QTest::newRow("personality text") << col(RdmColumn::Personalities) << "Basic (9)" << QVariant("Standard (17)")
                                      << QVariant("Basic (9)");
    QTest::newRow("protocol") << col(RdmColumn::Protocol) << "sACN" << QVariant("ArtNet") << QVariant("sACN");
    QTest::newRow("merge") << col(RdmColumn::Merge) << "LTP" << QVariant("HTP") << QVariant("LTP");
    // The "(unchanged)" combo entry gives no value, so the protocol baseline "ArtNet" stays.
    QTest::newRow("protocol (unchanged)") << col(RdmColumn::Protocol) << "(unchanged)" << QVariant("ArtNet")
                                          << QVariant();
    QTest::newRow("merge (unchanged)") << col(RdmColumn::Merge) << "(unchanged)" << QVariant("HTP") << QVariant();
    // The footprint column is never adopted, even when the new text differs from the baseline.
    QTest::newRow("footprint untouched") << col(RdmColumn::Footprint) << "8" << QVariant("16") << QVariant();
}

void TestTableReset::adopted()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QVariant, baseline);
    QFETCH(QVariant, adopted);
    const std::optional<QVariant> result = adoptedBaseline(column, value, baseline);
    // The result must be present exactly when the expected value is valid, because an invalid
    // QVariant in the data means the baseline stays.
    QCOMPARE(result.has_value(), adopted.isValid());
    if (result) {
        QCOMPARE(*result, adopted);
        // The type check makes a QString "12" fail where the int 12 is expected, even if the two
        // values compare equal.
        QCOMPARE(result->typeId(), adopted.typeId());
    }
}

void TestTableReset::failSafeIndex_data()
{
    QTest::addColumn<QString>("baseline");
    QTest::addColumn<int>("index");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("2 is All Full") << "2" << 2;
    QTest::newRow("3") << "3" << 3;
    QTest::newRow("past the list") << "4" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("no number") << "All Full" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestTableReset::failSafeIndex()
{
    QFETCH(QString, baseline);
    QFETCH(int, index);
    // The list has 4 entries, so valid indices are 0 to 3. The data requires "4", "-1", text and
    // an empty string all to fall back to index 0.
    QCOMPARE(tablereset::failSafeIndex(baseline, 4), index);
}

void TestTableReset::personalityIndex_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    // The current value counts from 1, so "1" maps to index 0 and "3" to index 2. "0" and
    // negatives clamp to 0, "9" clamps to the last index (2), and a count of 0 gives -1.
    QTest::newRow("1") << "1" << 3 << 0;
    QTest::newRow("3") << "3" << 3 << 2;
    QTest::newRow("0 is the first") << "0" << 3 << 0;
    QTest::newRow("past the list is the last") << "9" << 3 << 2;
    QTest::newRow("no number") << "abc" << 3 << 0;
    QTest::newRow("negative") << "-4" << 3 << 0;
    QTest::newRow("empty list") << "1" << 0 << -1;
    QTest::newRow("one entry") << "5" << 1 << 0;
}

void TestTableReset::personalityIndex()
{
    QFETCH(QString, current);
    QFETCH(int, count);
    QFETCH(int, index);
    QCOMPARE(tablereset::personalityIndex(current, count), index);
}

void TestTableReset::recordOfTheFixtureStays()
{
    const DeviceInfo d = fixture();
    // Restoring a record against the baseline built from that same record must change nothing.
    QCOMPARE(differences(restoredRecord(d, baselineOf(d)), d), QStringList{});
    // No baseline at all: nothing to go by.
    QCOMPARE(differences(restoredRecord(d, {}), d), QStringList{});
}

void TestTableReset::editsLeaveTheRecord()
{
    // Propagation and the IP dialog wrote edits into the row's record; without
    // a cached record the baseline brings every shown field back. The mask is
    // not shown: only the cached record knows it.
    const DeviceInfo original = fixture();
    DeviceInfo edited = original;
    edited.longName = "Propagated";
    edited.universe = 12;
    edited.dmxStartAddress = 200;
    edited.protocol = "sACN";
    edited.mergeMode = "LTP";
    edited.ipAddress = "2.0.0.99";
    edited.failSafeMode = 3;
    edited.controlChannel = 1;
    edited.currentPersonality = 3;
    // The edited record is the starting point, so a field the baseline has no column for, such as
    // subnetMask, comes from it. Here that field still equals the original's.
    const DeviceInfo restored = restoredRecord(edited, baselineOf(original));
    QCOMPARE(differences(restored, original), QStringList{});
}

void TestTableReset::recordFollowsAppliedBaselines()
{
    // Applied values are the new baseline: the record takes them.
    const DeviceInfo original = fixture();
    QMap<int, QVariant> baseline = baselineOf(original);
    baseline[col(RdmColumn::Name)] = QString("Applied Name") + QString(8, ' ');
    baseline[col(RdmColumn::Universe)] = 291;
    baseline[col(RdmColumn::Ip)] = "2.0.0.61";
    // String baselines become numbers in the record: "2" gives failSafeMode 2 and "1" gives
    // controlChannel 1.
    baseline[col(RdmColumn::FailSafe)] = "2";
    baseline[col(RdmColumn::CtrlChannel)] = "1";
    baseline[col(RdmColumn::CurrentPersonality)] = 3;
    const DeviceInfo restored = restoredRecord(original, baseline);
    QCOMPARE(restored.longName, QStringLiteral("Applied Name"));
    QCOMPARE(int(restored.universe), 291);
    QCOMPARE(restored.ipAddress, QStringLiteral("2.0.0.61"));
    QCOMPARE(int(restored.failSafeMode), 2);
    QCOMPARE(int(restored.controlChannel), 1);
    QCOMPARE(int(restored.currentPersonality), 3);
    // Neither shortName nor subnetMask has an edited baseline column, so both keep the original's
    // values.
    QCOMPARE(restored.shortName, original.shortName);
    QCOMPARE(restored.subnetMask, original.subnetMask);
}

void TestTableReset::valuesShownAlikeKeepTheirExactValue()
{
    // A fail-safe mode past the list shows as "All Zero" (baseline "0"), a
    // control channel of 2 as unticked, a name with blanks without them.
    DeviceInfo d = fixture();
    d.failSafeMode = 6;
    // A control channel of 2 is not 1, so it is shown as unticked ("0").
    d.controlChannel = 2;
    d.longName = "Front Left   ";
    QMap<int, QVariant> baseline = baselineOf(d);
    baseline[col(RdmColumn::FailSafe)] = "0";
    baseline[col(RdmColumn::CtrlChannel)] = "0";
    // baselineOf would keep the blanks; the trimmed name stands for what the cell shows.
    baseline[col(RdmColumn::Name)] = "Front Left";
    // Each shown value matches what the record would display. restoredRecord therefore keeps the
    // exact 6, 2 and blank-padded name rather than writing 0, 0 and "Front Left".
    QCOMPARE(differences(restoredRecord(d, baseline), d), QStringList{});
}

void TestTableReset::emptyLongNameRestoresTheShortName()
{
    DeviceInfo original = fixture();
    // With no long name, baselineOf puts the short name "FL" into the Name column.
    original.longName.clear();
    DeviceInfo edited = original;
    edited.shortName = "Propagated";
    // The Name baseline "FL" goes back into shortName, replacing "Propagated", while longName
    // stays empty rather than taking "FL".
    const DeviceInfo restored = restoredRecord(edited, baselineOf(original));
    QCOMPARE(restored.shortName, QStringLiteral("FL"));
    QVERIFY(restored.longName.isEmpty());
}

CORVANE_TEST_MAIN_CORE(TestTableReset)
#include "test_table_reset.moc"
