// Which records the device table shows, in which groups and order, and what
// each cell of a device row holds, without a window.
#include <QComboBox>
#include <QTableWidget>
#include <QtTest>

#include "device-rows.h"
#include "rdm-table-roles.h"
#include "table-cells.h"
#include "test-main.h"

using namespace devicerows;

namespace {

// Builds a record with only model, version, MAC and long name set; DeviceInfo d{}
// value-initialises every other member.
DeviceInfo fixture(const QString& model, const QString& version, const QString& mac, const QString& name = QString())
{
    DeviceInfo d{};
    d.deviceModel = model;
    d.firmwareVersion = version;
    d.macAddress = mac;
    d.longName = name;
    return d;
}

// Long names in list order, which the tests use to tell records apart.
QStringList names(const QList<DeviceInfo>& devices)
{
    QStringList out;
    for (const DeviceInfo& d : devices)
        out.append(d.longName);
    return out;
}

// "model|version|mac|name" per record.
QList<DeviceInfo> records(const QStringList& specs)
{
    QList<DeviceInfo> out;
    for (const QString& spec : specs) {
        // QStringList::value returns an empty string for a missing field, so a spec such as '||'
        // gives an empty model, version, MAC and name.
        const QStringList f = spec.split(QLatin1Char('|'));
        out.append(fixture(f.value(0), f.value(1), f.value(2), f.value(3)));
    }
    return out;
}

// personalityCount follows the number of names. current is stored as given, so tests can pass 0 or
// a number past the end of the list.
DeviceInfo withPersonalities(const QStringList& names, const QStringList& footprints, int current)
{
    DeviceInfo d = fixture(QStringLiteral("Spot"), QStringLiteral("1.0.0"), QStringLiteral("02:00:00:00:00:01"));
    d.personalityNames = names;
    d.personalityFootprints = footprints;
    d.personalityCount = quint8(names.size());
    d.currentPersonality = quint8(current);
    return d;
}

} // namespace

// Covers the pure functions of devicerows and tablecells; the table-based tests build a
// QTableWidget but never show it.
class TestDeviceRows : public QObject {
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void identifyingMac_data();
    void identifyingMac();

    void groupOrder_data();
    void groupOrder();
    void subheaderTextIsBuiltInOnePass_data();
    void subheaderTextIsBuiltInOnePass();
    void rowsAndHeaderNumbers();
    void rowHeaderTexts_data();
    void rowHeaderTexts();
    void subheaderRowsAreRecognised();
    void subheaderMarkReadFromItemsAndIndexes();
    void cellsThatFillingAndReorderShare();

    void nameCells_data();
    void nameCells();
    void comboAndCheckCells_data();
    void comboAndCheckCells();
    void personalityCells_data();
    void personalityCells();
    void personalityEntriesWithControlChannel_data();
    void personalityEntriesWithControlChannel();
    void pickedPersonalityStaysAfterRebuild_data();
    void pickedPersonalityStaysAfterRebuild();
    void numberCellsAndBaselineTypes();
    void cellKinds();
};

// filterDevices drops a record whose model is empty or exactly 'Unknown Model', or whose version
// is empty or exactly 'Unknown Version'; other spellings such as 'unknown model' pass. Among
// records sharing a MAC it keeps the first kept one. MACs that isIdentifyingMac rejects, the empty
// and all-zero ones, do not count as repeats.
void TestDeviceRows::filter_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("usable records all kept")
        << QStringList{"Spot|1.0.0|02:00:00:00:00:01|a", "Wash|2.0.0|02:00:00:00:00:02|b"} << QStringList{"a", "b"};
    QTest::newRow("empty model")
        << QStringList{"|1.0.0|02:00:00:00:00:01|a", "Spot|1.0.0|02:00:00:00:00:02|b"} << QStringList{"b"};
    QTest::newRow("Unknown Model") << QStringList{"Unknown Model|1.0.0|02:00:00:00:00:01|a"} << QStringList{};
    QTest::newRow("unknown model in other case is a model")
        << QStringList{"unknown model|1.0.0|02:00:00:00:00:01|a"} << QStringList{"a"};
    QTest::newRow("empty version") << QStringList{"Spot||02:00:00:00:00:01|a"} << QStringList{};
    QTest::newRow("Unknown Version") << QStringList{"Spot|Unknown Version|02:00:00:00:00:01|a"} << QStringList{};
    QTest::newRow("repeated MAC keeps the first")
        << QStringList{"Spot|1.0.0|02:00:00:00:00:01|a", "Wash|1.0.0|02:00:00:00:00:01|b",
                       "Spot|1.0.0|02:00:00:00:00:02|c"}
        << QStringList{"a", "c"};
    // The model check comes before the MAC is remembered, so a's MAC does not block b.
    QTest::newRow("a record dropped for its model hides no later MAC")
        << QStringList{"Unknown Model|1.0.0|02:00:00:00:00:01|a", "Spot|1.0.0|02:00:00:00:00:01|b"}
        << QStringList{"b"};
    QTest::newRow("a record dropped for its version hides no later MAC")
        << QStringList{"Spot||02:00:00:00:00:01|a", "Spot|1.0.0|02:00:00:00:00:01|b"} << QStringList{"b"};
    // Letter case matters: 0A and 0a are different MACs.
    QTest::newRow("MACs compared as exact text")
        << QStringList{"Spot|1.0.0|02:00:00:00:00:0A|a", "Spot|1.0.0|02:00:00:00:00:0a|b"} << QStringList{"a", "b"};
    // Three records with the all-zero MAC all stay, because that MAC identifies nothing.
    QTest::newRow("all-zero MACs are no repeats")
        << QStringList{"Spot|1.0.0|00:00:00:00:00:00|a", "Spot|1.0.0|00:00:00:00:00:00|b",
                       "Spot|1.0.0|00:00:00:00:00:00|c"}
        << QStringList{"a", "b", "c"};
    QTest::newRow("empty MACs are no repeats")
        << QStringList{"Spot|1.0.0||a", "Spot|1.0.0||b"} << QStringList{"a", "b"};
    // '||' has an empty model and version; the second record fails on both texts.
    QTest::newRow("nothing usable") << QStringList{"||", "Unknown Model|Unknown Version|x|"} << QStringList{};
    QTest::newRow("empty list") << QStringList{} << QStringList{};
}

void TestDeviceRows::filter()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, kept);
    QCOMPARE(names(filterDevices(records(input))), kept);
}

// Only the empty string and the all-zero MAC are non-identifying here; the broadcast address
// counts as identifying.
void TestDeviceRows::identifyingMac_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("identifying");
    QTest::newRow("ordinary") << "02:7F:F0:00:0A:01" << true;
    QTest::newRow("all zero") << "00:00:00:00:00:00" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("zero but one") << "00:00:00:00:00:01" << true;
    QTest::newRow("broadcast") << "FF:FF:FF:FF:FF:FF" << true;
}

void TestDeviceRows::identifyingMac()
{
    QFETCH(QString, mac);
    QFETCH(bool, identifying);
    QCOMPARE(isIdentifyingMac(mac), identifying);
}

// groupDevices orders groups by model and then by version, comparing plain strings by code unit;
// records keep their input order inside a group.
void TestDeviceRows::groupOrder_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("order"); // names in row order

    // 'B' (0x42) < 'S' (0x53) < 'b' (0x62), so uppercase models sort before lowercase ones.
    QTest::newRow("models in code-unit order")
        << QStringList{"Spot|1.0|m1|s", "Beam|1.0|m2|B", "beam|1.0|m3|b"}
        << QStringList{"Beam Ver. 1.0", "Spot Ver. 1.0", "beam Ver. 1.0"} << QStringList{"B", "s", "b"};
    // After the shared '1.', '1' (0x31) sorts before '9' (0x39), so version 1.10.0 comes before
    // 1.9.0.
    QTest::newRow("versions as strings")
        << QStringList{"Spot|1.9.0|m1|nine", "Spot|1.10.0|m2|ten"}
        << QStringList{"Spot Ver. 1.10.0", "Spot Ver. 1.9.0"} << QStringList{"ten", "nine"};
    QTest::newRow("records keep their order within a group")
        << QStringList{"Spot|1.0|m1|c", "Wash|1.0|m2|w", "Spot|1.0|m3|a", "Spot|1.0|m4|b"}
        << QStringList{"Spot Ver. 1.0", "Wash Ver. 1.0"} << QStringList{"c", "a", "b", "w"};
    QTest::newRow("model first, then version")
        << QStringList{"Wash|1.0|m1|w1", "Spot|2.0|m2|s2", "Spot|1.0|m3|s1"}
        << QStringList{"Spot Ver. 1.0", "Spot Ver. 2.0", "Wash Ver. 1.0"} << QStringList{"s1", "s2", "w1"};
}

void TestDeviceRows::groupOrder()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, order);

    const QList<DeviceGroup> groups = groupDevices(records(input));
    QStringList seenTitles;
    QStringList seenOrder;
    for (const DeviceGroup& g : groups) {
        seenTitles.append(subheaderText(g.model, g.version));
        seenOrder += names(g.devices);
        // Every record in a group must carry that group's model and version.
        for (const DeviceInfo& d : g.devices) {
            QCOMPARE(d.deviceModel, g.model);
            QCOMPARE(d.firmwareVersion, g.version);
        }
    }
    QCOMPARE(seenTitles, titles);
    QCOMPARE(seenOrder, order);
}

// subheaderText joins model and version with ' Ver. ' and must keep a %1 or %2 in either as
// literal text, so the placeholders are never filled by a second substitution.
void TestDeviceRows::subheaderTextIsBuiltInOnePass_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Corvane Spot 300" << "1.2.3" << "Corvane Spot 300 Ver. 1.2.3";
    QTest::newRow("%1 in the model") << "Spot %1" << "1.0.0" << "Spot %1 Ver. 1.0.0";
    QTest::newRow("%2 in the model") << "Spot %2" << "1.0.0" << "Spot %2 Ver. 1.0.0";
    QTest::newRow("%1 in the version") << "Spot" << "%1" << "Spot Ver. %1";
}

void TestDeviceRows::subheaderTextIsBuiltInOnePass()
{
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(QString, text);
    QCOMPARE(subheaderText(model, version), text);
}

void TestDeviceRows::rowsAndHeaderNumbers()
{
    const QList<DeviceInfo> devices =
        records({"Wash|1.0|m1|w1", "Spot|1.0|m2|s1", "Wash|1.0|m3|w2", "Spot|1.0|m4|s2"});
    // The full pipeline: filter, group, then flatten into rows, with one subheader row in front of
    // each group's devices.
    const QList<TableRow> rows = tableRows(groupDevices(filterDevices(devices)));
    QCOMPARE(rows.size(), 6);
    QList<bool> subheaders;
    QStringList content;
    for (const TableRow& r : rows) {
        subheaders.append(r.subheader);
        content.append(r.subheader ? r.title : r.device.longName);
    }
    QCOMPARE(subheaders, (QList<bool>{true, false, false, true, false, false}));
    QCOMPARE(content, (QStringList{"Spot Ver. 1.0", "s1", "s2", "Wash Ver. 1.0", "w1", "w2"}));
    // Row headers number only device rows, 1 to 4 across both groups, and leave subheader rows
    // blank.
    QCOMPARE(devicerows::rowHeaderTexts(subheaders), (QStringList{"", "1", "2", "", "3", "4"}));
}

// The count starts at 1, runs on across subheaders, and skips consecutive subheaders just as it
// skips single ones.
void TestDeviceRows::rowHeaderTexts_data()
{
    QTest::addColumn<QList<bool>>("subheaders");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("empty table") << QList<bool>{} << QStringList{};
    QTest::newRow("only devices") << QList<bool>{false, false, false} << QStringList{"1", "2", "3"};
    QTest::newRow("subheaders in a row") << QList<bool>{true, true, false} << QStringList{"", "", "1"};
    QTest::newRow("subheader last") << QList<bool>{false, true} << QStringList{"1", ""};
}

void TestDeviceRows::rowHeaderTexts()
{
    QFETCH(QList<bool>, subheaders);
    QFETCH(QStringList, texts);
    QCOMPARE(devicerows::rowHeaderTexts(subheaders), texts);
}

// isSubheaderRow reads only a true Qt::UserRole on the column-0 item. A false mark, a missing
// item, a mark in another column, a row out of range and a null table all read as device rows.
void TestDeviceRows::subheaderRowsAreRecognised()
{
    QTableWidget table(4, rdmColumnCount);
    auto* marked = new QTableWidgetItem(QStringLiteral("Spot Ver. 1.0"));
    marked->setData(Qt::UserRole, true);
    table.setItem(0, 0, marked);
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Spot 1")));
    auto* falseMark = new QTableWidgetItem(QStringLiteral("x"));
    falseMark->setData(Qt::UserRole, false);
    table.setItem(2, 0, falseMark);
    // Row 3 has no item in column 0: a device row.
    auto* elsewhere = new QTableWidgetItem;
    elsewhere->setData(Qt::UserRole, true);
    table.setItem(3, 1, elsewhere);

    QVERIFY(isSubheaderRow(&table, 0));
    QVERIFY(!isSubheaderRow(&table, 1));
    QVERIFY(!isSubheaderRow(&table, 2));
    QVERIFY(!isSubheaderRow(&table, 3));
    QVERIFY(!isSubheaderRow(&table, 99));
    QVERIFY(!isSubheaderRow(nullptr, 0));
    QVERIFY(!isSubheaderItem(nullptr));
}

void TestDeviceRows::subheaderMarkReadFromItemsAndIndexes()
{
    // Rows filled before the mark had its name carry it under Qt::UserRole.
    QCOMPARE(SubheaderRole, int(Qt::UserRole));
    QTableWidget table(4, 2);
    auto* marked = new QTableWidgetItem(QStringLiteral("Wash Ver. 2.0"));
    marked->setData(SubheaderRole, true);
    table.setItem(0, 0, marked);
    auto* unmarked = new QTableWidgetItem(QStringLiteral("Wash 1"));
    unmarked->setData(SubheaderRole, false);
    table.setItem(1, 0, unmarked);
    table.setItem(2, 0, new QTableWidgetItem(QStringLiteral("Wash 2")));
    // Another role's true is no mark.
    auto* other = new QTableWidgetItem(QStringLiteral("2.0.0.3"));
    other->setData(FixtureResetRole, true);
    table.setItem(3, 0, other);

    const QList<bool> expected{true, false, false, false};
    // The item overload, the model-index overload and isSubheaderItem must agree on every row.
    for (int r = 0; r < table.rowCount(); ++r) {
        QCOMPARE(hasSubheaderMark(*table.item(r, 0)), expected.at(r));
        QCOMPARE(hasSubheaderMark(table.model()->index(r, 0)), expected.at(r));
        QCOMPARE(isSubheaderItem(table.item(r, 0)), expected.at(r));
    }
    // A cell without an item reads as unmarked through its index.
    QVERIFY(!hasSubheaderMark(table.model()->index(0, 1)));
}

void TestDeviceRows::cellsThatFillingAndReorderShare()
{
    QTableWidget table(2, rdmColumnCount);
    table.setColumnWidth(col(RdmColumn::Protocol), 123);
    table.setRowHeight(1, 31);

    // putSubheaderRow fills every column with a marked item that is enabled but neither selectable
    // nor editable. Only column 0 gets the title, in bold.
    tablecells::putSubheaderRow(&table, 0, QStringLiteral("Spot Ver. 1.2"));
    QVERIFY(isSubheaderRow(&table, 0));
    for (int c = 0; c < rdmColumnCount; ++c) {
        QTableWidgetItem* item = table.item(0, c);
        QVERIFY(item);
        QVERIFY(hasSubheaderMark(*item));
        QCOMPARE(item->text(), c == 0 ? QStringLiteral("Spot Ver. 1.2") : QString());
        QCOMPARE(item->font().bold(), c == 0);
        QVERIFY(!(item->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
        QVERIFY(item->flags() & Qt::ItemIsEnabled);
    }

    const QStringList entries{QStringLiteral("ArtNet"), QStringLiteral("sACN"), QStringLiteral("(unchanged)")};
    // newComboCell builds a combo with the given entries and current index in the table's
    // viewport, without installing it as the cell widget. With sized true, it takes the cell's
    // geometry, here 123 × 31.
    for (const bool sized : {true, false}) {
        int changes = 0;
        QComboBox* combo = tablecells::newComboCell(&table, 1, col(RdmColumn::Protocol), entries, 1, sized);
        QObject::connect(combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
        QCOMPARE(combo->parentWidget(), table.viewport());
        QCOMPARE(tablecells::comboEntries(combo), entries);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(changes, 0);
        // The cell holds no widget yet; installing the combo is left to the caller.
        QVERIFY(!table.cellWidget(1, col(RdmColumn::Protocol)));
        if (sized)
            QCOMPARE(combo->size(), QSize(123, 31));
        else
            QVERIFY(combo->size() != QSize(123, 31));
        // Deleted here so the second pass starts with no combo left in the viewport.
        delete combo;
    }
    QComboBox empty;
    // A combo with no entries yields an empty list.
    QCOMPARE(tablecells::comboEntries(&empty), QStringList());
}

// Both names lose trailing whitespace, and each cell's baseline equals its shown text. An empty
// long name falls back to the short name, and an empty short name falls back to the long one.
void TestDeviceRows::nameCells_data()
{
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortShown");
    QTest::newRow("trailing blanks cut") << "Wash 7   " << "W7" << "Wash 7" << "W7";
    QTest::newRow("empty long name shows the short name") << "" << "Spot 1  " << "Spot 1" << "Spot 1";
    QTest::newRow("empty short name shows the long name") << "Corvane Wash" << "" << "Corvane Wash" << "Corvane Wash";
    QTest::newRow("short name blanks cut") << "Long" << "Short \t " << "Long" << "Short";
    QTest::newRow("inner and leading blanks stay") << "  Front  Wash " << "a b" << "  Front  Wash" << "a b";
    QTest::newRow("both empty") << "" << "" << "" << "";
    // A long name of blanks only is not empty before trimming, so it does not fall back to the
    // short name and shows as empty.
    QTest::newRow("only blanks") << "   " << "x" << "" << "x";
}

void TestDeviceRows::nameCells()
{
    QFETCH(QString, longName);
    QFETCH(QString, shortName);
    QFETCH(QString, name);
    QFETCH(QString, shortShown);
    DeviceInfo d{};
    d.longName = longName;
    d.shortName = shortName;
    const DeviceRowCells cells = deviceRowCells(d);
    QCOMPARE(cells.texts[col(RdmColumn::Name)], name);
    QCOMPARE(cells.baseline[col(RdmColumn::Name)], QVariant(name));
    QCOMPARE(cells.texts[col(RdmColumn::ShortName)], shortShown);
    QCOMPARE(cells.baseline[col(RdmColumn::ShortName)], QVariant(shortShown));
}

// Protocol and merge select the entry whose text matches exactly, or index 2 '(unchanged)'
// otherwise. Fail-safe modes 0–3 select that entry, and larger values fall back to 0. The
// control-channel box is ticked only when the channel is 1.
void TestDeviceRows::comboAndCheckCells_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("merge");
    QTest::addColumn<int>("failSafe");
    QTest::addColumn<int>("controlChannel");
    QTest::addColumn<int>("protocolIndex");
    QTest::addColumn<int>("mergeIndex");
    QTest::addColumn<int>("failSafeIndex");
    QTest::addColumn<bool>("ticked");

    QTest::newRow("ArtNet HTP") << "ArtNet" << "HTP" << 0 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("sACN LTP") << "sACN" << "LTP" << 3 << 1 << 1 << 1 << 3 << true;
    // 'artnet' differs in case and the merge text is empty, so both show '(unchanged)'.
    QTest::newRow("unknown texts show (unchanged)") << "artnet" << "" << 2 << 0 << 2 << 2 << 2 << false;
    // Modes 4 and 6 are past the four fail-safe entries and select the first.
    QTest::newRow("fail-safe past the list") << "ArtNet" << "HTP" << 6 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("fail-safe 4") << "ArtNet" << "HTP" << 4 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("control channel 2 is off") << "ArtNet" << "HTP" << 1 << 2 << 0 << 0 << 1 << false;
    QTest::newRow("control channel 255 is off") << "ArtNet" << "HTP" << 1 << 255 << 0 << 0 << 1 << false;
}

void TestDeviceRows::comboAndCheckCells()
{
    QFETCH(QString, protocol);
    QFETCH(QString, merge);
    QFETCH(int, failSafe);
    QFETCH(int, controlChannel);
    QFETCH(int, protocolIndex);
    QFETCH(int, mergeIndex);
    QFETCH(int, failSafeIndex);
    QFETCH(bool, ticked);

    DeviceInfo d{};
    d.protocol = protocol;
    d.mergeMode = merge;
    d.failSafeMode = quint8(failSafe);
    d.controlChannel = quint8(controlChannel);
    const DeviceRowCells cells = deviceRowCells(d);
    QCOMPARE(cells.protocolIndex, protocolIndex);
    QCOMPARE(cells.mergeIndex, mergeIndex);
    QCOMPARE(cells.failSafeIndex, failSafeIndex);
    QCOMPARE(cells.controlChannel, ticked);
    // Protocol and merge keep the record's own text as their baseline.
    QCOMPARE(cells.baseline[col(RdmColumn::Protocol)], QVariant(protocol));
    QCOMPARE(cells.baseline[col(RdmColumn::Merge)], QVariant(merge));
    // Fail-safe and control-channel baselines are the selected index and 0 or 1 as text, not the
    // record's raw numbers.
    QCOMPARE(cells.baseline[col(RdmColumn::FailSafe)], QVariant(QString::number(failSafeIndex)));
    QCOMPARE(cells.baseline[col(RdmColumn::CtrlChannel)], QVariant(ticked ? QStringLiteral("1") : QStringLiteral("0")));

    QCOMPARE(protocolEntries(), (QStringList{"ArtNet", "sACN", "(unchanged)"}));
    QCOMPARE(mergeEntries(), (QStringList{"HTP", "LTP", "(unchanged)"}));
    QCOMPARE(failSafeEntries(), (QStringList{"All Zero", "Hold Last", "All Full", "Playback"}));
}

// Each personality name is followed by its footprint in parentheses when one is given. Personality
// numbers count from 1, so 3 selects index 2, and 0 or a number past the list selects the first
// entry. The footprint cell shows the selected personality's footprint, or nothing when it has
// none.
void TestDeviceRows::personalityCells_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("footprints");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("footprint");

    const QStringList abc{"A", "B", "C"};
    QTest::newRow("footprints shown, one missing")
        << abc << QStringList{"10", "", "12"} << 3 << QStringList{"A (10)", "B", "C (12)"} << 2 << "12";
    QTest::newRow("personality 0 selects the first")
        << abc << QStringList{"10", "11", "12"} << 0 << QStringList{"A (10)", "B (11)", "C (12)"} << 0 << "10";
    QTest::newRow("personality past the end selects the first")
        << abc << QStringList{"10", "11", "12"} << 5 << QStringList{"A (10)", "B (11)", "C (12)"} << 0 << "10";
    // Personality 2 is B, which has no footprint, so the footprint cell is empty.
    QTest::newRow("fewer footprints than names")
        << abc << QStringList{"10"} << 2 << QStringList{"A (10)", "B", "C"} << 1 << "";
    QTest::newRow("footprint text shown as it came")
        << QStringList{"Mode 2"} << QStringList{"016"} << 1 << QStringList{"Mode 2 (016)"} << 0 << "016";
    QTest::newRow("no personalities") << QStringList{} << QStringList{} << 1 << QStringList{} << 0 << "";
    QTest::newRow("%1 in a name stays")
        << QStringList{"Mode %1"} << QStringList{"8"} << 1 << QStringList{"Mode %1 (8)"} << 0 << "8";
}

void TestDeviceRows::personalityCells()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, footprints);
    QFETCH(int, current);
    QFETCH(QStringList, entries);
    QFETCH(int, index);
    QFETCH(QString, footprint);

    const DeviceRowCells cells = deviceRowCells(withPersonalities(names, footprints, current));
    QCOMPARE(cells.personalities, entries);
    QCOMPARE(cells.personalityIndex, index);
    // The baseline is the selected entry's text; value() gives an empty string when there are no
    // entries.
    QCOMPARE(cells.baseline[col(RdmColumn::Personalities)], QVariant(entries.value(index)));
    QCOMPARE(cells.texts[col(RdmColumn::Footprint)], footprint);
    QCOMPARE(cells.baseline[col(RdmColumn::Footprint)], QVariant(footprint));
    // The current-personality cell shows the record's raw number even when it is out of range.
    QCOMPARE(cells.texts[col(RdmColumn::CurrentPersonality)], QString::number(current));
    QCOMPARE(cells.baseline[col(RdmColumn::CurrentPersonality)], QVariant(current));
}

// With the control channel on, each footprint is read as a number and 1 is added for the control
// slot. An empty footprint gets no parentheses, and text that does not read as a number counts as
// 0 and shows 1.
void TestDeviceRows::personalityEntriesWithControlChannel_data()
{
    QTest::addColumn<QStringList>("footprints");
    QTest::addColumn<bool>("controlChannel");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("on adds the control slot")
        << QStringList{"16", "", "24"} << true << QStringList{"Mode 1 (17)", "Mode 2", "Mode 3 (25)"};
    QTest::newRow("off shows the footprints")
        << QStringList{"16", "", "24"} << false << QStringList{"Mode 1 (16)", "Mode 2", "Mode 3 (24)"};
    // 016 reads as 16 and shows 17; 'x' and 99999999999 both fail to read and show 1.
    QTest::newRow("read as numbers") << QStringList{"016", "x", "99999999999"} << true
                                     << QStringList{"Mode 1 (17)", "Mode 2 (1)", "Mode 3 (1)"};
    // 2147483647 + 1 shows as 2147483648, so the sum does not wrap at the 32-bit int limit.
    QTest::newRow("largest int plus one")
        << QStringList{"2147483647"} << true << QStringList{"Mode 1 (2147483648)", "Mode 2", "Mode 3"};
}

void TestDeviceRows::personalityEntriesWithControlChannel()
{
    QFETCH(QStringList, footprints);
    QFETCH(bool, controlChannel);
    QFETCH(QStringList, entries);
    const DeviceInfo d = withPersonalities({"Mode 1", "Mode 2", "Mode 3"}, footprints, 1);
    QCOMPARE(personalityEntries(d, controlChannel), entries);
}

// personalityIndexAfterRebuild keeps a picked index that lies within count. Otherwise it falls
// back to the record's current personality minus one, here 2 − 1 = 1.
void TestDeviceRows::pickedPersonalityStaysAfterRebuild_data()
{
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::newRow("the picked entry stays") << 2 << 3 << 2;
    QTest::newRow("first entry picked") << 0 << 3 << 0;
    QTest::newRow("no entry picked: the record's") << -1 << 3 << 1;
    // Index 3 is past a three-entry list, so the record's personality is used.
    QTest::newRow("picked past the list: the record's") << 3 << 3 << 1;
}

void TestDeviceRows::pickedPersonalityStaysAfterRebuild()
{
    QFETCH(int, picked);
    QFETCH(int, count);
    QFETCH(int, index);
    const DeviceInfo d = withPersonalities({"A", "B", "C"}, {"1", "2", "3"}, 2);
    QCOMPARE(personalityIndexAfterRebuild(d, picked, count), index);
}

void TestDeviceRows::numberCellsAndBaselineTypes()
{
    DeviceInfo d = withPersonalities({"A"}, {"4"}, 1);
    d.uid = QStringLiteral("7ff00100000a");
    d.ipAddress = QStringLiteral("2.0.0.10");
    d.macAddress = QStringLiteral("02:7F:F0:00:0A:01");
    // 0x7fff is shown in decimal as 32767.
    d.universe = 0x7fff;
    d.dmxStartAddress = 512;
    const DeviceRowCells cells = deviceRowCells(d);

    QCOMPARE(cells.texts[col(RdmColumn::Universe)], QStringLiteral("32767"));
    QCOMPARE(cells.texts[col(RdmColumn::Address)], QStringLiteral("512"));
    QCOMPARE(cells.texts[col(RdmColumn::Ip)], QStringLiteral("2.0.0.10"));
    QCOMPARE(cells.texts[col(RdmColumn::MacAddress)], QStringLiteral("02:7F:F0:00:0A:01"));
    QCOMPARE(cells.texts[col(RdmColumn::DeviceModel)], QStringLiteral("Spot"));
    QCOMPARE(cells.texts[col(RdmColumn::Version)], QStringLiteral("1.0.0"));
    QCOMPARE(cells.texts[col(RdmColumn::Uid)], QStringLiteral("7ff00100000a"));

    // Every column has a baseline; numbers are integers, the rest text.
    const QList<int> integers{col(RdmColumn::Universe), col(RdmColumn::Address), col(RdmColumn::CurrentPersonality)};
    for (int c = 0; c < rdmColumnCount; ++c) {
        QVERIFY2(cells.baseline[c].isValid(), qPrintable(QString::number(c)));
        const int type = integers.contains(c) ? QMetaType::Int : QMetaType::QString;
        QCOMPARE(cells.baseline[c].typeId(), type);
    }
    QCOMPARE(cells.baseline[col(RdmColumn::Universe)], QVariant(32767));
}

// cellKind gives one kind per column, in column order. The loop reads kinds.at(c) for every
// column, so the list needs exactly one entry per column.
void TestDeviceRows::cellKinds()
{
    const QList<CellKind> kinds{CellKind::Text,         CellKind::ReadOnlyText, CellKind::ReadOnlyText,
                                CellKind::ReadOnlyText, CellKind::ReadOnlyText, CellKind::ReadOnlyText,
                                CellKind::Combo,        CellKind::Combo,        CellKind::Text,
                                CellKind::ReadOnlyText, CellKind::Combo,        CellKind::CheckBox,
                                CellKind::Combo,        CellKind::Text,         CellKind::Text,
                                CellKind::Text};
    for (int c = 0; c < rdmColumnCount; ++c)
        QCOMPARE(int(cellKind(c)), int(kinds.at(c)));
}

CORVANE_TEST_MAIN(TestDeviceRows)
#include "test_device_rows.moc"
