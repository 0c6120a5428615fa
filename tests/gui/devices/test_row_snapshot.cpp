/*
 * Checks the rowsnapshot helpers that turn device-table rows into keyed maps and back. takeCell,
 * takeRow and takeTable read each cell's item or widget into a map; appendRow rebuilds a row from
 * such a map as fresh items and widgets; the key, record and baseline helpers carry per-row data
 * along when rows move. Each case fills a QTableWidget with the local helpers, which lay items and
 * widgets out as the device window does, then compares snapshots or rebuilt cells with literal
 * expectations. fillTwoGroups gives the layout most cases index into: heading at row 0, devices A,
 * B, C at rows 1 to 3, heading at row 4, device D at row 5.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

#include "change-marks.h"
#include "rdm-columns.h"
#include "rdm-table-roles.h"
#include "row-snapshot.h"
#include "test-main.h"

using namespace rowsnapshot;

namespace {

// Style sheets set on widgets and expected back verbatim under the snapshot's "style" key;
// plainBox is what addDevice gives every check box, so an untouched box snapshots with plainBox.
const QString yellowCombo = QStringLiteral("QComboBox { color: #ffff00; }");
const QString plainBox = QStringLiteral("margin-left: auto; margin-right: auto;");
const QString yellowBox = QStringLiteral("QCheckBox { color: #ffff00; margin-left: auto; margin-right: auto; }");

// A device-table-shaped table: sixteen columns of heading rows and device
// rows as the window fills them.
struct Fixture {
    // Written into the Uid item and used as the prefix of every filler cell text, so cells of
    // different rows never share a text.
    QString uid;
    QString ip;
    QString model = QStringLiteral("Spot");
    QString version = QStringLiteral("1.0.0");
    // Index into the Protocol combo's entries; 1 selects "sACN", which is how device B is set
    // apart from A and C.
    int protocol = 0;
    // Initial tick of the CtrlChannel check box; only device B in fillTwoGroups sets it.
    bool controlChannel = false;
};

// Appends a heading row in which every column holds an item, not only column 0. Each item carries
// Qt::UserRole true, the mark groupHeadings reads back, and has selectable and editable cleared.
// Only column 0 gets the title and a bold font, which is why a heading snapshot differs between
// column 0 and the others.
void addHeading(QTableWidget& t, const QString& title)
{
    const int r = t.rowCount();
    t.insertRow(r);
    for (int c = 0; c < t.columnCount(); ++c) {
        auto* item = new QTableWidgetItem(c == 0 ? title : QString());
        item->setData(Qt::UserRole, true);
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
        if (c == 0) {
            QFont f = item->font();
            f.setWeight(QFont::Bold);
            item->setFont(f);
        }
        t.setItem(r, c, item);
    }
}

// Appends a device row: items everywhere except the five widget columns, then one widget in each
// of those. Filler text is "<uid>-c<column>"; for uid aaaa00000001 in column 0 that is
// "aaaa00000001-c0". Uid, Ip, DeviceModel and Version get their real values instead.
void addDevice(QTableWidget& t, const Fixture& f)
{
    const int r = t.rowCount();
    t.insertRow(r);
    for (int c = 0; c < t.columnCount(); ++c) {
        // These columns are left without an item so that the widgets set below are the only thing
        // in them; rebuiltItemFlags expects a widget cell to hold no item.
        if (c == col(RdmColumn::Protocol) || c == col(RdmColumn::Merge) || c == col(RdmColumn::FailSafe)
            || c == col(RdmColumn::Personalities) || c == col(RdmColumn::CtrlChannel))
            continue;
        QString text = QStringLiteral("%1-c%2").arg(f.uid).arg(c);
        if (c == col(RdmColumn::Uid))
            text = f.uid;
        else if (c == col(RdmColumn::Ip))
            text = f.ip;
        else if (c == col(RdmColumn::DeviceModel))
            text = f.model;
        else if (c == col(RdmColumn::Version))
            text = f.version;
        auto* item = new QTableWidgetItem(text);
        // The Ip item is read-only and keeps the address it was filled with under
        // CurrentAddressRole. Later text edits leave that role alone, so a snapshot can carry both
        // the shown and the current address.
        if (c == col(RdmColumn::Ip)) {
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setData(CurrentAddressRole, f.ip);
        }
        t.setItem(r, c, item);
    }
    // Parents each combo to the viewport, as the window does;
    // rebuiltWidgetsAreNewAndEnabledAsAsked checks a rebuilt combo has the same parent.
    auto combo = [&](RdmColumn c, const QStringList& entries, int index) {
        auto* box = new QComboBox(t.viewport());
        box->addItems(entries);
        box->setCurrentIndex(index);
        t.setCellWidget(r, col(c), box);
    };
    combo(RdmColumn::Protocol, {"ArtNet", "sACN", "(unchanged)"}, f.protocol);
    combo(RdmColumn::Merge, {"HTP", "LTP", "(unchanged)"}, 0);
    // Index 1 selects "Hold Last"; rebuilt rows are checked to come back at this same index.
    combo(RdmColumn::FailSafe, {"All Zero", "Hold Last", "All Full", "Playback"}, 1);
    combo(RdmColumn::Personalities, {"Standard (12)", "Extended (14)"}, 1);
    auto* box = new QCheckBox(t.viewport());
    box->setChecked(f.controlChannel);
    box->setStyleSheet(plainBox);
    t.setCellWidget(r, col(RdmColumn::CtrlChannel), box);
}

// Only the column count is set, and no rows, so each case adds exactly the rows it indexes.
void setUpTable(QTableWidget& t) { t.setColumnCount(rdmColumnCount); }

// The yellow solid foreground plus bold weight that the cases use as a pending mark; snapshots
// report them under "foreground" and "bold".
void markPending(QTableWidgetItem* item)
{
    item->setForeground(QBrush(QColor(Qt::yellow), Qt::SolidPattern));
    QFont f = item->font();
    f.setWeight(QFont::Bold);
    item->setFont(f);
}

// qobject_cast returns null when the cell holds no widget or a widget of another kind, so callers
// can check for presence.
QComboBox* comboAt(QTableWidget& t, int row, RdmColumn c) { return qobject_cast<QComboBox*>(t.cellWidget(row, col(c))); }
QCheckBox* boxAt(QTableWidget& t, int row) { return qobject_cast<QCheckBox*>(t.cellWidget(row, col(RdmColumn::CtrlChannel))); }

// Two groups: Spot (A, B, C) and Wash (D).
void fillTwoGroups(QTableWidget& t)
{
    // Resulting rows: 0 Spot heading, 1 A, 2 B (sACN, control channel ticked), 3 C, 4 Wash
    // heading, 5 D. Later cases hard-code these indices.
    setUpTable(t);
    addHeading(t, "Spot Ver. 1.0.0");
    addDevice(t, {"aaaa00000001", "2.0.0.1"});
    addDevice(t, {"aaaa00000002", "2.0.0.2", "Spot", "1.0.0", 1, true});
    addDevice(t, {"aaaa00000003", "2.0.0.3"});
    addHeading(t, "Wash Ver. 2.0.0");
    addDevice(t, {"bbbb00000004", "2.0.0.4", "Wash", "2.0.0"});
}

// Blank record with only uid and ipAddress filled; the cases tell records apart by ipAddress
// alone.
DeviceInfo record(const QString& uid, const QString& ip)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = uid;
    d.ipAddress = ip;
    return d;
}

} // namespace

// One private slot per case; each xxx_data slot supplies the rows that QFETCH reads in the slot of
// the same name.
class TestRowSnapshot : public QObject {
    Q_OBJECT
private slots:
    void comboCell();
    void checkBoxCell();
    void itemCell_data();
    void itemCell();
    void itemMarkAndAddressTravel();
    void widgetBeforeItemAndOtherWidgets();
    void rowKeys_data();
    void rowKeys();
    void tableSnapshotOneEntryPerKey();

    void roundTripKeepsEveryCell();
    void fixtureResetTravelsWithItsRow();
    void rebuiltWidgetsAreNewAndEnabledAsAsked_data();
    void rebuiltWidgetsAreNewAndEnabledAsAsked();
    void rebuiltItemFlags();
    void rebuiltHeadingRow();
    void missingKeysReadEmpty();
    void unknownTypeLeavesCellEmpty();

    void groupHeadings_data();
    void groupHeadings();

    void pendingCells_data();
    void pendingCells();

    void recordsFollowTheirUid();
    void recordsOfDuplicateUids();
    void emptyUidMatchesNothing();

    void updateCellKeepsTheOtherKeys();
    void baselineMovesWithItsRow();
    void baselineOfDuplicateKeys();
};

// Row 2 is device B, whose Protocol combo sits at index 1.
void TestRowSnapshot::comboCell()
{
    QTableWidget t;
    fillTwoGroups(t);
    QComboBox* protocol = comboAt(t, 2, RdmColumn::Protocol);
    protocol->setStyleSheet(yellowCombo);
    const CellSnapshot cell = takeCell(&t, 2, col(RdmColumn::Protocol));
    // An exact map compare: a combo snapshot holds these four keys and no others.
    QCOMPARE(cell, (CellSnapshot{{"type", "combo"},
                                 {"currentIndex", 1},
                                 {"items", QStringList{"ArtNet", "sACN", "(unchanged)"}},
                                 {"style", yellowCombo}}));
    // The value types are pinned too: currentIndex must be an int and items a QStringList, not
    // some other numeric or list variant.
    QCOMPARE(cell.value("currentIndex").typeId(), QMetaType::Int);
    QCOMPARE(cell.value("items").typeId(), QMetaType::QStringList);
}

// Row 1 has a yellow style set and is unticked; row 2 keeps the plainBox style from filling and is
// ticked, so both the style and the checked state come from the live widget.
void TestRowSnapshot::checkBoxCell()
{
    QTableWidget t;
    fillTwoGroups(t);
    boxAt(t, 1)->setStyleSheet(yellowBox);
    QCOMPARE(takeCell(&t, 1, col(RdmColumn::CtrlChannel)),
             (CellSnapshot{{"type", "checkbox"}, {"checked", false}, {"style", yellowBox}}));
    QCOMPARE(takeCell(&t, 2, col(RdmColumn::CtrlChannel)),
             (CellSnapshot{{"type", "checkbox"}, {"checked", true}, {"style", plainBox}}));
}

// Rows give the table row, the column and the exact cell map expected.
void TestRowSnapshot::itemCell_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<CellSnapshot>("expected");
    // Only the Name column carries "isSubheader": the other cases below, a heading's Uid cell
    // among them, have no such key at all.
    QTest::newRow("device name") << 1 << col(RdmColumn::Name)
                                 << CellSnapshot{{"type", "item"}, {"text", "aaaa00000001-c0"},
                                                 {"isSubheader", false}, {"bold", false}};
    QTest::newRow("heading name") << 0 << col(RdmColumn::Name)
                                  << CellSnapshot{{"type", "item"}, {"text", "Spot Ver. 1.0.0"},
                                                  {"isSubheader", true}, {"bold", true}};
    // Row 4 is the Wash heading; its non-title cells are empty text and not bold.
    QTest::newRow("heading, other column") << 4 << col(RdmColumn::Uid)
                                           << CellSnapshot{{"type", "item"}, {"text", ""}, {"bold", false}};
    // Row 5 is device D; Universe is column 8, so its filler text ends in "-c8".
    QTest::newRow("universe") << 5 << col(RdmColumn::Universe)
                              << CellSnapshot{{"type", "item"}, {"text", "bbbb00000004-c8"}, {"bold", false}};
    QTest::newRow("uid") << 3 << col(RdmColumn::Uid)
                         << CellSnapshot{{"type", "item"}, {"text", "aaaa00000003"}, {"bold", false}};
}

void TestRowSnapshot::itemCell()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(CellSnapshot, expected);
    QTableWidget t;
    fillTwoGroups(t);
    QCOMPARE(takeCell(&t, row, column), expected);
}

// Three kinds of mark on row 1: a pending Universe, a pending Address with a yellow background
// too, and an Ip whose shown text is changed after filling.
void TestRowSnapshot::itemMarkAndAddressTravel()
{
    QTableWidget t;
    fillTwoGroups(t);
    QTableWidgetItem* universe = t.item(1, col(RdmColumn::Universe));
    markPending(universe);
    QTableWidgetItem* address = t.item(1, col(RdmColumn::Address));
    markPending(address);
    address->setBackground(QColor(Qt::yellow));
    QTableWidgetItem* ip = t.item(1, col(RdmColumn::Ip));
    ip->setText("2.0.0.99");
    markPending(ip);

    const CellSnapshot u = takeCell(&t, 1, col(RdmColumn::Universe));
    // The brush comes back whole, colour and pattern, and no background key appears where none was
    // set.
    QCOMPARE(u.value("foreground").value<QBrush>(), QBrush(QColor(Qt::yellow), Qt::SolidPattern));
    QVERIFY(!u.contains("background"));
    QCOMPARE(u.value("bold").toBool(), true);

    const CellSnapshot a = takeCell(&t, 1, col(RdmColumn::Address));
    QCOMPARE(a.value("background").value<QBrush>().color(), QColor(Qt::yellow));

    const CellSnapshot i = takeCell(&t, 1, col(RdmColumn::Ip));
    QCOMPARE(i.value("text").toString(), QStringLiteral("2.0.0.99"));
    // The shown text follows the edit while currentAddress stays at the filled 2.0.0.1.
    QCOMPARE(i.value("currentAddress").toString(), QStringLiteral("2.0.0.1"));

    // A plain item carries no brush at all.
    const CellSnapshot plain = takeCell(&t, 2, col(RdmColumn::Universe));
    QVERIFY(!plain.contains("foreground"));
    QVERIFY(!plain.contains("background"));
    QVERIFY(!plain.contains("currentAddress"));
}

// Builds a single row by hand, without the fill helpers, to test which of item and widget a
// snapshot reads.
void TestRowSnapshot::widgetBeforeItemAndOtherWidgets()
{
    QTableWidget t;
    setUpTable(t);
    t.setRowCount(1);
    // An item under a combo box: the widget counts.
    t.setItem(0, 6, new QTableWidgetItem("hidden"));
    // Created without a parent; setCellWidget places it in the table.
    auto* combo = new QComboBox;
    combo->addItem("only");
    t.setCellWidget(0, 6, combo);
    QCOMPARE(takeCell(&t, 0, 6).value("type").toString(), QStringLiteral("combo"));
    // A widget of another kind, even over an item, and an empty cell.
    t.setItem(0, 7, new QTableWidgetItem("under"));
    t.setCellWidget(0, 7, new QLineEdit);
    // A QLineEdit is neither combo nor check box, so the cell snapshots as an empty map even
    // though an item lies under it; a cell with nothing in it gives an empty map too.
    QCOMPARE(takeCell(&t, 0, 7), CellSnapshot());
    QCOMPARE(takeCell(&t, 0, 8), CellSnapshot());
    // takeRow still has one entry per column, empty cells included.
    QCOMPARE(takeRow(&t, 0).size(), rdmColumnCount);
}

void TestRowSnapshot::rowKeys_data()
{
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two groups") << QStringList{"", "aaaa00000001", "aaaa00000002", "aaaa00000003", "",
                                               "bbbb00000004"};
}

// Heading rows key to the empty string, as their Uid item holds empty text; device rows key to
// their UID.
void TestRowSnapshot::rowKeys()
{
    QFETCH(QStringList, expected);
    QTableWidget t;
    fillTwoGroups(t);
    QCOMPARE(rowsnapshot::rowKeys(&t), expected);
    // A row without a UID item is keyed by its number.
    delete t.takeItem(3, col(RdmColumn::Uid));
    // With its Uid item gone, row 3 is keyed "subheader_row_3"; a freshly inserted empty row 6 is
    // keyed "subheader_row_6" in the same way.
    QCOMPARE(rowKey(&t, 3), QStringLiteral("subheader_row_3"));
    t.insertRow(6);
    QCOMPARE(rowKey(&t, 6), QStringLiteral("subheader_row_6"));
}

// takeTable holds one row per key, so rows sharing a key collapse to one entry.
void TestRowSnapshot::tableSnapshotOneEntryPerKey()
{
    QTableWidget t;
    fillTwoGroups(t);
    // Row 3 gets the UID of row 1: the later row's cells win.
    t.item(3, col(RdmColumn::Uid))->setText("aaaa00000001");
    const TableSnapshot s = takeTable(&t);
    QCOMPARE(s.keys(), (QStringList{"", "aaaa00000001", "aaaa00000002", "bbbb00000004"}));
    for (const RowSnapshot& row : s)
        QCOMPARE(row.size(), rdmColumnCount);
    QCOMPARE(s.value("aaaa00000001").value(col(RdmColumn::Ip)).toMap().value("text").toString(),
             QStringLiteral("2.0.0.3"));
    // The headings share the empty key; the last one counts.
    QCOMPARE(s.value("").value(0).toMap().value("text").toString(), QStringLiteral("Wash Ver. 2.0.0"));
    QVERIFY(isSubheaderRow(s.value("")));
    QVERIFY(!isSubheaderRow(s.value("bbbb00000004")));
}

// Marks a mix of cells, snapshots the table, then rebuilds it row by row in another order and
// checks each rebuilt device row snapshots to the same maps.
void TestRowSnapshot::roundTripKeepsEveryCell()
{
    QTableWidget t;
    fillTwoGroups(t);
    markPending(t.item(1, col(RdmColumn::Name)));
    markPending(t.item(2, col(RdmColumn::Universe)));
    t.item(3, col(RdmColumn::Address))->setForeground(QBrush(QColor(Qt::red), Qt::SolidPattern));
    t.item(3, col(RdmColumn::Address))->setBackground(QBrush(QColor(Qt::red), Qt::SolidPattern));
    t.item(5, col(RdmColumn::Name))->setForeground(QBrush(QColor("#00ff00"), Qt::SolidPattern));
    comboAt(t, 2, RdmColumn::Merge)->setStyleSheet(yellowCombo);
    boxAt(t, 3)->setStyleSheet(yellowBox);
    const TableSnapshot before = takeTable(&t);
    const QStringList keys = rowsnapshot::rowKeys(&t);

    // Built in another order: D's group first.
    QTableWidget rebuilt;
    setUpTable(rebuilt);
    // Both "" entries rebuild the one heading snapshot, the Wash heading, which is why the compare
    // loop below skips empty keys. Rebuilt rows: 1 is D, 3 is C, 4 is A, 5 is B.
    const QStringList order{"", "bbbb00000004", "", "aaaa00000003", "aaaa00000001", "aaaa00000002"};
    for (const QString& key : order)
        appendRow(&rebuilt, before.value(key), true);
    QCOMPARE(rebuilt.rowCount(), order.size());
    QCOMPARE(rowsnapshot::rowKeys(&rebuilt), order);
    for (int r = 0; r < order.size(); ++r) {
        if (order.at(r).isEmpty())
            continue;
        const RowSnapshot again = takeRow(&rebuilt, r);
        const RowSnapshot was = before.value(order.at(r));
        for (int c = 0; c < rdmColumnCount; ++c)
            QCOMPARE(again.value(c).toMap(), was.value(c).toMap());
    }
    // The marks are back on the items themselves.
    QCOMPARE(rebuilt.item(4, col(RdmColumn::Name))->foreground().color(), QColor(Qt::yellow));
    QVERIFY(rebuilt.item(4, col(RdmColumn::Name))->font().bold());
    // Row 3 is C, whose Address had red set on both foreground and background; row 1 is D with its
    // green, non-bold name.
    QCOMPARE(rebuilt.item(3, col(RdmColumn::Address))->background().color(), QColor(Qt::red));
    QCOMPARE(rebuilt.item(1, col(RdmColumn::Name))->foreground().color(), QColor("#00ff00"));
    QVERIFY(!rebuilt.item(1, col(RdmColumn::Name))->font().bold());
    // C's current address comes back under CurrentAddressRole from the snapshot's
    // "currentAddress".
    QCOMPARE(rebuilt.item(3, col(RdmColumn::Ip))->data(CurrentAddressRole).toString(), QStringLiteral("2.0.0.3"));
    // No brush data is set on an item whose snapshot had no "foreground" key.
    QCOMPARE(rebuilt.item(1, col(RdmColumn::Universe))->data(Qt::ForegroundRole), QVariant());
}

void TestRowSnapshot::fixtureResetTravelsWithItsRow()
{
    // A fixture reset to its default network settings stays unreachable
    // after a drop: the mark goes with its row, and with no other.
    QTableWidget t;
    fillTwoGroups(t);
    // Only B's Ip item gets FixtureResetRole; the snapshot reports it as "fixtureReset" and gives
    // A no such key.
    t.item(2, col(RdmColumn::Ip))->setData(FixtureResetRole, true);
    const TableSnapshot before = takeTable(&t);
    QCOMPARE(before.value("aaaa00000002").value(col(RdmColumn::Ip)).toMap().value("fixtureReset"), QVariant(true));
    QVERIFY(!before.value("aaaa00000001").value(col(RdmColumn::Ip)).toMap().contains("fixtureReset"));

    QTableWidget rebuilt;
    setUpTable(rebuilt);
    // B is rebuilt first, so the mark must show at row 1 and nowhere else.
    const QStringList order{"", "aaaa00000002", "aaaa00000001", "aaaa00000003"};
    for (const QString& key : order)
        appendRow(&rebuilt, before.value(key), true);
    QCOMPARE(rebuilt.item(1, col(RdmColumn::Ip))->data(FixtureResetRole), QVariant(true));
    QCOMPARE(rebuilt.item(2, col(RdmColumn::Ip))->data(FixtureResetRole), QVariant());
    QCOMPARE(rebuilt.item(3, col(RdmColumn::Ip))->data(FixtureResetRole), QVariant());
}

// false stands for the reorder mode, in which rebuilt widgets are created disabled.
void TestRowSnapshot::rebuiltWidgetsAreNewAndEnabledAsAsked_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("in reorder mode") << false;
    QTest::newRow("enabled") << true;
}

// Appends a copy of row 2 (B) at the end of the same table while the original row stays, so the
// new widget can be compared with the old.
void TestRowSnapshot::rebuiltWidgetsAreNewAndEnabledAsAsked()
{
    QFETCH(bool, enabled);
    QTableWidget t;
    fillTwoGroups(t);
    const RowSnapshot row = takeRow(&t, 2);
    QPointer<QWidget> old = t.cellWidget(2, col(RdmColumn::Protocol));
    appendRow(&t, row, enabled);
    const int r = t.rowCount() - 1;
    QComboBox* protocol = comboAt(t, r, RdmColumn::Protocol);
    QVERIFY(protocol);
    // QPointer keeps the old combo's address only while it lives; a differing pointer shows
    // appendRow made a new combo rather than moving the old one.
    QVERIFY(protocol != old.data());
    QCOMPARE(protocol->currentText(), QStringLiteral("sACN"));
    QCOMPARE(protocol->count(), 3);
    QCOMPARE(comboAt(t, r, RdmColumn::Personalities)->currentText(), QStringLiteral("Extended (14)"));
    QCOMPARE(comboAt(t, r, RdmColumn::FailSafe)->currentIndex(), 1);
    QVERIFY(boxAt(t, r)->isChecked());
    QCOMPARE(boxAt(t, r)->styleSheet(), plainBox);
    // These indices must be the five widget columns, since cellWidget is dereferenced for each;
    // every one follows the enabled argument.
    for (int c : {6, 7, 10, 11, 12})
        QCOMPARE(t.cellWidget(r, c)->isEnabled(), enabled);
    QCOMPARE(protocol->parentWidget(), t.viewport());
}

// Device A rebuilt at the end: widget cells hold no item, and every item gets default flags minus
// editable for six identity and dialog-driven columns. Filling made only Ip read-only, so these
// flags come from appendRow's own rule, not from the snapshot.
void TestRowSnapshot::rebuiltItemFlags()
{
    QTableWidget t;
    fillTwoGroups(t);
    appendRow(&t, takeRow(&t, 1), false);
    const int r = t.rowCount() - 1;
    const Qt::ItemFlags defaults = QTableWidgetItem().flags();
    for (int c = 0; c < rdmColumnCount; ++c) {
        const QTableWidgetItem* item = t.item(r, c);
        if (t.cellWidget(r, c)) {
            QVERIFY(!item);
            continue;
        }
        QVERIFY(item);
        // As the table was filled: the fixture's identity and the cells
        // changed only through a dialog are not typed over.
        const bool readOnly = c == col(RdmColumn::Ip) || c == col(RdmColumn::MacAddress)
                              || c == col(RdmColumn::DeviceModel) || c == col(RdmColumn::Version)
                              || c == col(RdmColumn::Uid) || c == col(RdmColumn::Address);
        QCOMPARE(item->flags(), readOnly ? defaults & ~Qt::ItemIsEditable : defaults);
        // Device items get no Qt::UserRole, so they are never taken for headings.
        QCOMPARE(item->data(Qt::UserRole), QVariant());
    }
}

// The Wash heading (row 4) rebuilt: every column has an item with the heading mark, not selectable
// or editable, and no widget.
void TestRowSnapshot::rebuiltHeadingRow()
{
    QTableWidget t;
    fillTwoGroups(t);
    appendRow(&t, takeRow(&t, 4), true);
    const int r = t.rowCount() - 1;
    QCOMPARE(t.item(r, 0)->text(), QStringLiteral("Wash Ver. 2.0.0"));
    QCOMPARE(t.item(r, 0)->font().weight(), QFont::Bold);
    for (int c = 0; c < rdmColumnCount; ++c) {
        const QTableWidgetItem* item = t.item(r, c);
        QVERIFY(item);
        if (c > 0) {
            QCOMPARE(item->text(), QString());
            QVERIFY(!item->font().bold());
        }
        QCOMPARE(item->data(Qt::UserRole), QVariant(true));
        QVERIFY(!(item->flags() & Qt::ItemIsSelectable));
        QVERIFY(!(item->flags() & Qt::ItemIsEditable));
        QVERIFY(!t.cellWidget(r, c));
    }
}

// Cells that give only a type: an item comes back empty and not bold, a combo with no entries and
// no style, a check box unticked with no style.
void TestRowSnapshot::missingKeysReadEmpty()
{
    QTableWidget t;
    setUpTable(t);
    RowSnapshot row;
    row.insert(col(RdmColumn::Name), CellSnapshot{{"type", "item"}});
    row.insert(col(RdmColumn::Protocol), CellSnapshot{{"type", "combo"}});
    row.insert(col(RdmColumn::CtrlChannel), CellSnapshot{{"type", "checkbox"}});
    appendRow(&t, row, true);
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.item(0, 0)->text(), QString());
    QVERIFY(!t.item(0, 0)->font().bold());
    QComboBox* combo = comboAt(t, 0, RdmColumn::Protocol);
    QCOMPARE(combo->count(), 0);
    QCOMPARE(combo->styleSheet(), QString());
    QCOMPARE(boxAt(t, 0)->isChecked(), false);
    QCOMPARE(boxAt(t, 0)->styleSheet(), QString());
    // Columns without a snapshot stay empty.
    QVERIFY(!t.item(0, 1));
    QVERIFY(!t.cellWidget(0, 7));
}

// Columns 0 to 2 hold an unknown type, no type and an empty map; each is left with neither item
// nor widget.
void TestRowSnapshot::unknownTypeLeavesCellEmpty()
{
    QTableWidget t;
    setUpTable(t);
    RowSnapshot row;
    row.insert(0, CellSnapshot{{"type", "slider"}, {"text", "x"}});
    row.insert(1, CellSnapshot{{"text", "no type"}});
    row.insert(2, CellSnapshot());
    appendRow(&t, row, true);
    for (int c = 0; c < 3; ++c) {
        QVERIFY(!t.item(0, c));
        QVERIFY(!t.cellWidget(0, c));
    }
}

// Each layout entry is one row in order; "headings" lists the expected column-0 text of every
// heading row after renaming.
void TestRowSnapshot::groupHeadings_data()
{
    // "#" heading (text after it), "Model/Version" device row.
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QStringList>("headings");
    // A heading takes "<model> Ver. <version>" from the device row below it, replacing its old
    // text.
    QTest::newRow("heading over its devices") << QStringList{"#old", "Spot/1.2.3", "Spot/1.2.3"}
                                              << QStringList{"Spot Ver. 1.2.3"};
    QTest::newRow("heading last keeps its text") << QStringList{"#A", "Spot/1.0", "#kept"}
                                                 << QStringList{"Spot Ver. 1.0", "kept"};
    // A heading with a heading below it reads from that heading's row, whose DeviceModel and
    // Version cells are empty text, giving " Ver. ".
    QTest::newRow("heading over a heading") << QStringList{"#A", "#B", "Wash/2"}
                                            << QStringList{" Ver. ", "Wash Ver. 2"};
    // Model "100%1" and version "%2" land in the heading literally; the percent signs are not
    // taken as placeholders.
    QTest::newRow("percent signs stay") << QStringList{"#A", "100%1/%2"} << QStringList{"100%1 Ver. %2"};
}

void TestRowSnapshot::groupHeadings()
{
    QFETCH(QStringList, layout);
    QFETCH(QStringList, headings);
    QTableWidget t;
    setUpTable(t);
    int uid = 0;
    for (const QString& entry : layout) {
        if (entry.startsWith('#')) {
            addHeading(t, entry.mid(1));
            continue;
        }
        Fixture f;
        // Zero-pads a counter to eight digits: the first device is "cccc00000001", keeping UIDs
        // distinct.
        f.uid = QStringLiteral("cccc%1").arg(++uid, 8, 10, QLatin1Char('0'));
        f.model = entry.section('/', 0, 0);
        f.version = entry.section('/', 1);
        addDevice(t, f);
    }
    nameGroupHeadings(&t);
    QStringList got;
    // Only column 0 is checked, since the heading mark sits on every cell of a heading row.
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.item(r, 0)->data(Qt::UserRole).toBool())
            got << t.item(r, 0)->text();
    }
    QCOMPARE(got, headings);
}

// Each kind of cell gets each of the four marks; only Pending is expected to count.
void TestRowSnapshot::pendingCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("pending");
    const QStringList cells{"item", "combo", "checkbox"};
    for (const QString& cell : cells) {
        QTest::addRow("%s plain", qPrintable(cell)) << cell << "plain" << false;
        QTest::addRow("%s pending", qPrintable(cell)) << cell << "pending" << true;
        QTest::addRow("%s applied", qPrintable(cell)) << cell << "applied" << false;
        QTest::addRow("%s failed", qPrintable(cell)) << cell << "failed" << false;
    }
    // Yellow on a yellow ground, as a fixed address shows.
    QTest::newRow("item pending on yellow") << "address" << "pending" << true;
}

void TestRowSnapshot::pendingCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, mark);
    QFETCH(bool, pending);
    const QMap<QString, ChangeMark> marks{{"plain", ChangeMark::Plain},
                                          {"pending", ChangeMark::Pending},
                                          {"applied", ChangeMark::Applied},
                                          {"failed", ChangeMark::Failed}};
    QTableWidget t;
    fillTwoGroups(t);
    // A freshly filled table has no pending cell, so the result below comes from the single mark
    // set on row 5.
    QVERIFY(!hasPendingCell(&t));
    if (cell == "item") {
        changemarks::markItem(t.item(5, col(RdmColumn::Universe)), col(RdmColumn::Universe), marks.value(mark));
    } else if (cell == "address") {
        changemarks::markItem(t.item(5, col(RdmColumn::Address)), col(RdmColumn::Address), marks.value(mark));
        t.item(5, col(RdmColumn::Address))->setBackground(QColor(Qt::yellow));
    } else if (cell == "combo") {
        changemarks::markComboBox(comboAt(t, 5, RdmColumn::Merge), marks.value(mark));
    } else {
        changemarks::markCheckBox(boxAt(t, 5), marks.value(mark));
    }
    QCOMPARE(hasPendingCell(&t), pending);
}

// recordsFollowingUids takes records keyed by the row they were filled in and returns them keyed
// by the row that now shows their UID.
void TestRowSnapshot::recordsFollowTheirUid()
{
    QTableWidget t;
    fillTwoGroups(t);
    // Filled in this order; now shown with rows 1 and 3 swapped.
    const QMap<int, DeviceInfo> records{{1, record("aaaa00000001", "2.0.0.1")},
                                        {2, record("aaaa00000002", "2.0.0.2")},
                                        {3, record("aaaa00000003", "2.0.0.3")},
                                        {5, record("bbbb00000004", "2.0.0.4")}};
    // Swapping A's and C's UIDs stands for rows 1 and 3 trading places.
    t.item(1, col(RdmColumn::Uid))->setText("aaaa00000003");
    t.item(3, col(RdmColumn::Uid))->setText("aaaa00000001");
    const QStringList uids = rowUids(&t);
    QCOMPARE(uids, (QStringList{"", "aaaa00000003", "aaaa00000002", "aaaa00000001", "", "bbbb00000004"}));
    const QMap<int, DeviceInfo> followed = recordsFollowingUids(records, uids);
    QCOMPARE(followed.keys(), (QList<int>{1, 2, 3, 5}));
    QCOMPARE(followed.value(1).ipAddress, QStringLiteral("2.0.0.3"));
    QCOMPARE(followed.value(3).ipAddress, QStringLiteral("2.0.0.1"));
    QCOMPARE(followed.value(5).ipAddress, QStringLiteral("2.0.0.4"));

    // A row whose UID has no record, or without a UID item, gets none.
    const QMap<int, DeviceInfo> partial =
        recordsFollowingUids(records, QStringList{"", "ffff00000000", QString(), "aaaa00000002"});
    // Indices are positions in the list: "ffff00000000" has no record and the null entry has no
    // UID, so only index 3 (B's UID) gets a record.
    QCOMPARE(partial.keys(), (QList<int>{3}));
}

// Two records share one UID: both rows showing it get the later record, the one at row 2 with
// 2.0.0.9.
void TestRowSnapshot::recordsOfDuplicateUids()
{
    DeviceInfo first = record("aaaa00000001", "2.0.0.1");
    DeviceInfo second = record("aaaa00000001", "2.0.0.9");
    const QMap<int, DeviceInfo> followed =
        recordsFollowingUids({{1, first}, {2, second}}, QStringList{"", "aaaa00000001", "aaaa00000001"});
    QCOMPARE(followed.keys(), (QList<int>{1, 2}));
    QCOMPARE(followed.value(1).ipAddress, QStringLiteral("2.0.0.9"));
    QCOMPARE(followed.value(2).ipAddress, QStringLiteral("2.0.0.9"));
}

// Row 2's UID is emptied and a record has an empty uid; that record goes to no row, headings
// included, since their UID items are empty too.
void TestRowSnapshot::emptyUidMatchesNothing()
{
    QTableWidget t;
    fillTwoGroups(t);
    t.item(2, col(RdmColumn::Uid))->setText(QString());
    // Headings hold an empty UID item too: neither they nor the row without
    // a UID get the record whose uid is not known.
    const QMap<int, DeviceInfo> followed =
        recordsFollowingUids({{1, record("aaaa00000001", "2.0.0.1")}, {2, record(QString(), "2.0.0.2")}}, rowUids(&t));
    QCOMPARE(followed.keys(), (QList<int>{1}));
}

// updateCell merges new keys into one cell of one row, keeping the keys it does not name.
void TestRowSnapshot::updateCellKeepsTheOtherKeys()
{
    using namespace rowsnapshot;
    TableSnapshot snapshot;
    snapshot["a1"].insert(3, CellSnapshot{{keys::type(), types::combo()}, {keys::currentIndex(), 0},
                                          {keys::items(), QStringList{"HTP", "LTP"}}});
    const TableSnapshot before = snapshot;

    // currentIndex is overwritten and style is added; type and items stay as they were.
    updateCell(snapshot, "a1", 3, {{keys::currentIndex(), 1}, {keys::style(), "color: yellow;"}});
    const CellSnapshot cell = snapshot.value("a1").value(3).toMap();
    QCOMPARE(cell.value(keys::currentIndex()).toInt(), 1);
    QCOMPARE(cell.value(keys::style()).toString(), QStringLiteral("color: yellow;"));
    QCOMPARE(cell.value(keys::type()).toString(), types::combo());
    QCOMPARE(cell.value(keys::items()).toStringList(), QStringList({"HTP", "LTP"}));

    // A cell the row had not described yet gets the values alone.
    updateCell(snapshot, "a1", 5, {{keys::text(), "12"}});
    QCOMPARE(snapshot.value("a1").value(5).toMap(), CellSnapshot({{keys::text(), "12"}}));

    // A row the snapshot does not hold stays out of it.
    TableSnapshot other = before;
    // Key b2 is absent, so the snapshot is left unchanged rather than gaining a row.
    updateCell(other, "b2", 3, {{keys::currentIndex(), 1}});
    QCOMPARE(other, before);
}

// A Baseline is keyed by (row, column). moveBaseline finds each row's key in the old order and
// moves its values to the row holding that key in the new order. Here "a" goes from row 1 to row
// 2, so {1,0} "A" becomes {2,0} "A".
void TestRowSnapshot::baselineMovesWithItsRow()
{
    const Baseline baseline{{{1, 0}, "A"}, {{1, 8}, 1}, {{2, 0}, "B"}, {{2, 8}, 2}, {{4, 0}, "D"}};
    const QStringList before{"", "a", "b", "", "d"};
    const QStringList after{"", "b", "a", "", "d"};
    const Baseline moved = moveBaseline(baseline, before, after);
    QCOMPARE(moved, (Baseline{{{1, 0}, "B"}, {{1, 8}, 2}, {{2, 0}, "A"}, {{2, 8}, 1}, {{4, 0}, "D"}}));
    // Values are moved as they are; the int at {2,8} stays an int.
    QCOMPARE(moved.value({2, 8}).typeId(), QMetaType::Int);
    // Unchanged order, unchanged baseline; an unknown key gets nothing.
    QCOMPARE(moveBaseline(baseline, before, before), baseline);
    // "x" matches no old key and gets nothing; "d" moves from row 4 to row 2; "a" and "b" are
    // gone, so their entries are dropped.
    QCOMPARE(moveBaseline(baseline, before, QStringList{"", "x", "d"}), (Baseline{{{2, 0}, "D"}}));
    QCOMPARE(moveBaseline(baseline, before, QStringList()), Baseline());
}

void TestRowSnapshot::baselineOfDuplicateKeys()
{
    // Two rows with one key show the later row's cells after a drop, and its baseline.
    const Baseline baseline{{{1, 0}, "first"}, {{2, 0}, "second"}};
    // Key "k" at rows 1 and 2: both new rows take the later row's values, matching which cells a
    // rebuilt table shows for a repeated key.
    const Baseline moved = moveBaseline(baseline, {"", "k", "k"}, {"", "k", "k"});
    QCOMPARE(moved, (Baseline{{{1, 0}, "second"}, {{2, 0}, "second"}}));
}

CORVANE_TEST_MAIN(TestRowSnapshot)
#include "test_row_snapshot.moc"
