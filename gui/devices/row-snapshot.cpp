/*
 * Turns the device table's cells into plain value maps and builds rows back from them, so rows can
 * be put in a new order and rebuilt. takeCell reads a combo box, check box or item into a map
 * tagged with its kind, and takeRow and takeTable gather these per column and under each row's
 * key. appendRow reads the tag back and calls the matching put function, which creates a new
 * widget or item. rowUids, recordsFollowingUids and moveBaseline carry per-row records and
 * baseline entries from old row positions to new ones by matching UID text or row keys.
 */
#include "row-snapshot.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "change-marks.h"
#include "device-rows.h"
#include "rdm-columns.h"
#include "rdm-table-roles.h"
#include "table-cells.h"

namespace rowsnapshot {

namespace {

// Text columns that only a dialog or nothing at all changes, as the table
// was filled: a UID typed over after a drop would send the row's edits to
// whichever fixture has that UID.
bool isReadOnlyColumn(int column)
{
    return devicerows::cellKind(column) == devicerows::CellKind::ReadOnlyText;
}

// The entry texts are stored as well as the index, so putCombo can rebuild the same list; the
// style sheet is where hasPendingCell looks for a combo box's change mark.
CellSnapshot comboSnapshot(const QComboBox* combo)
{
    return {{keys::type(), types::combo()},
            {keys::currentIndex(), combo->currentIndex()},
            {keys::items(), tablecells::comboEntries(combo)},
            {keys::style(), combo->styleSheet()}};
}

CellSnapshot checkBoxSnapshot(const QCheckBox* box)
{
    return {{keys::type(), types::checkbox()},
            {keys::checked(), box->isChecked()},
            {keys::style(), box->styleSheet()}};
}

// Optional roles are stored only when valid, so putItem's contains checks leave those roles unset.
// The subheader flag is recorded only for the Name column, the one isSubheaderRow reads.
CellSnapshot itemSnapshot(const QTableWidgetItem* item, int column)
{
    CellSnapshot cell{{keys::type(), types::item()}, {keys::text(), item->text()}};
    if (column == col(RdmColumn::Name))
        cell.insert(keys::isSubheader(), devicerows::isSubheaderItem(item));
    const QVariant foreground = item->data(Qt::ForegroundRole);
    if (foreground.isValid())
        cell.insert(keys::foreground(), foreground);
    const QVariant background = item->data(Qt::BackgroundRole);
    if (background.isValid())
        cell.insert(keys::background(), background);
    // Bold is always stored as a bool, but putItem touches the font only when it is true, so false
    // and missing act the same.
    cell.insert(keys::bold(), item->font().bold());
    const QVariant address = item->data(CurrentAddressRole);
    if (address.isValid())
        cell.insert(keys::currentAddress(), address);
    const QVariant reset = item->data(FixtureResetRole);
    if (reset.isValid())
        cell.insert(keys::fixtureReset(), reset);
    return cell;
}

// sizedToCell is false here, so the combo box is not resized before setCellWidget places it.
void putCombo(QTableWidget* table, int row, int column, const CellSnapshot& cell, bool enabled)
{
    auto* combo = tablecells::newComboCell(table, row, column, cell.value(keys::items()).toStringList(),
                                           cell.value(keys::currentIndex()).toInt(), false);
    combo->setStyleSheet(cell.value(keys::style()).toString());
    combo->setEnabled(enabled);
    table->setCellWidget(row, column, combo);
}

void putCheckBox(QTableWidget* table, int row, int column, const CellSnapshot& cell, bool enabled)
{
    // Parented to the viewport like the combo boxes; its style sheet brings back the mark that
    // hasPendingCell checks.
    auto* box = new QCheckBox(table->viewport());
    box->setChecked(cell.value(keys::checked()).toBool());
    box->setStyleSheet(cell.value(keys::style()).toString());
    box->setEnabled(enabled);
    table->setCellWidget(row, column, box);
}

void putItem(QTableWidget* table, int row, int column, const CellSnapshot& cell)
{
    auto* item = new QTableWidgetItem(cell.value(keys::text()).toString());
    // A new item is editable, so only the read-only text columns lose the flag: editability
    // follows the column, not the snapshot.
    if (isReadOnlyColumn(column))
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (cell.contains(keys::foreground()))
        item->setData(Qt::ForegroundRole, cell.value(keys::foreground()));
    if (cell.contains(keys::background()))
        item->setData(Qt::BackgroundRole, cell.value(keys::background()));
    if (cell.value(keys::bold()).toBool()) {
        QFont font = item->font();
        font.setWeight(QFont::Bold);
        item->setFont(font);
    }
    if (cell.contains(keys::currentAddress()))
        item->setData(CurrentAddressRole, cell.value(keys::currentAddress()));
    if (cell.contains(keys::fixtureReset()))
        item->setData(FixtureResetRole, cell.value(keys::fixtureReset()));
    table->setItem(row, column, item);
}

} // namespace

CellSnapshot takeCell(const QTableWidget* table, int row, int column)
{
    // A cell widget wins: if one is present, its item, if any, is not read. A widget of another
    // kind gives an empty map, whose missing type tag appendRow matches with none of its put
    // functions.
    if (const QWidget* widget = table->cellWidget(row, column)) {
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            return comboSnapshot(combo);
        if (const auto* box = qobject_cast<const QCheckBox*>(widget))
            return checkBoxSnapshot(box);
        return {};
    }
    if (const QTableWidgetItem* item = table->item(row, column))
        return itemSnapshot(item, column);
    return {};
}

RowSnapshot takeRow(const QTableWidget* table, int row)
{
    RowSnapshot cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells.insert(c, takeCell(table, row, c));
    return cells;
}

QString rowKey(const QTableWidget* table, int row)
{
    // Any UID item counts, even one with empty text; only a row with no UID item at all gets the
    // fallback, e.g. row 3 gives "subheader_row_3", a key that changes with the row's position.
    if (const QTableWidgetItem* uid = table->item(row, col(RdmColumn::Uid)))
        return uid->text();
    return QStringLiteral("subheader_row_%1").arg(row);
}

QStringList rowKeys(const QTableWidget* table)
{
    QStringList keys;
    keys.reserve(table->rowCount());
    for (int r = 0; r < table->rowCount(); ++r)
        keys.append(rowKey(table, r));
    return keys;
}

TableSnapshot takeTable(const QTableWidget* table)
{
    TableSnapshot rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows.insert(rowKey(table, r), takeRow(table, r));
    return rows;
}

bool isSubheaderRow(const RowSnapshot& row)
{
    // A missing Name entry, a non-map entry or a missing flag each read as false, that is, as a
    // device row.
    return row.value(col(RdmColumn::Name)).toMap().value(keys::isSubheader()).toBool();
}

void appendRow(QTableWidget* table, const RowSnapshot& row, bool widgetsEnabled)
{
    // The index is taken before insertRow, so in a table of 5 rows the new row is row 5.
    const int r = table->rowCount();
    table->insertRow(r);
    // A heading row is rebuilt from its title alone; the snapshots of its other columns are not
    // used.
    if (isSubheaderRow(row)) {
        tablecells::putSubheaderRow(table, r, row.value(col(RdmColumn::Name)).toMap().value(keys::text()).toString());
        return;
    }
    for (int c = 0; c < table->columnCount(); ++c) {
        const CellSnapshot cell = row.value(c).toMap();
        const QString type = cell.value(keys::type()).toString();
        // Only the widgets follow widgetsEnabled; items get their editability from their column in
        // putItem.
        if (type == types::combo())
            putCombo(table, r, c, cell, widgetsEnabled);
        else if (type == types::checkbox())
            putCheckBox(table, r, c, cell, widgetsEnabled);
        else if (type == types::item())
            putItem(table, r, c, cell);
    }
}

void nameGroupHeadings(QTableWidget* table)
{
    // Each heading reads the row below it, so the loop stops one row short. With 3 rows, rows 0
    // and 1 are checked, and a heading whose next row lacks a Model or Version item is skipped.
    for (int r = 0; r + 1 < table->rowCount(); ++r) {
        QTableWidgetItem* heading = table->item(r, col(RdmColumn::Name));
        const QTableWidgetItem* model = table->item(r + 1, col(RdmColumn::DeviceModel));
        const QTableWidgetItem* version = table->item(r + 1, col(RdmColumn::Version));
        if (!devicerows::isSubheaderItem(heading) || !model || !version)
            continue;
        heading->setText(devicerows::subheaderText(model->text(), version->text()));
    }
}

bool hasPendingCell(const QTableWidget* table)
{
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            // A cell with a widget is judged by that widget alone: a combo box or check box by its
            // style sheet, any other widget not at all. Only cells without a widget are judged by
            // their item.
            if (const QWidget* widget = table->cellWidget(r, c)) {
                if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QCheckBox*>(widget)) {
                    if (changemarks::styleIsPending(widget->styleSheet()))
                        return true;
                }
                continue;
            }
            if (changemarks::itemIsPending(table->item(r, c)))
                return true;
        }
    }
    return false;
}

void updateCell(TableSnapshot& snapshot, const QString& key, int column, const CellSnapshot& values)
{
    // Only the keys in values are overwritten; the cell's other keys stay. Example: values
    // {checked: true} on a check box cell keeps its type and style. A row with no entry at column
    // gets a cell holding just values.
    const auto row = snapshot.find(key);
    if (row == snapshot.end())
        return;
    CellSnapshot cell = row->value(column).toMap();
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        cell.insert(v.key(), v.value());
    row->insert(column, cell);
}

QStringList rowUids(const QTableWidget* table)
{
    QStringList uids;
    uids.reserve(table->rowCount());
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* uid = table->item(r, col(RdmColumn::Uid));
        // Every row gets an entry, an empty string for headings and rows without a UID item, so
        // that index r of the list is table row r.
        const bool device = uid && !devicerows::isSubheaderItem(table->item(r, col(RdmColumn::Name)));
        uids.append(device ? uid->text() : QString());
    }
    return uids;
}

QMap<int, DeviceInfo> recordsFollowingUids(const QMap<int, DeviceInfo>& records, const QStringList& rowUids)
{
    QMap<QString, DeviceInfo> byUid;
    // Records are visited in ascending key order, so of two records with one uid the one under the
    // higher key wins.
    for (const DeviceInfo& record : records) {
        if (!record.uid.isEmpty())
            byUid.insert(record.uid, record);
    }
    QMap<int, DeviceInfo> followed;
    // Example: rowUids ["", "A", "B"] with records for A and B gives {1: A's record, 2: B's
    // record}; row 0 gets none.
    for (int r = 0; r < rowUids.size(); ++r) {
        const QString& uid = rowUids.at(r);
        if (uid.isEmpty())
            continue;
        const auto record = byUid.constFind(uid);
        if (record != byUid.cend())
            followed.insert(r, *record);
    }
    return followed;
}

Baseline moveBaseline(const Baseline& baseline, const QStringList& oldKeys, const QStringList& newKeys)
{
    // The entries are grouped by old row, then by that row's old key, then spread onto new rows by
    // their new key. Example: oldKeys [A, B] and newKeys [B, A] move (0, c) to (1, c) and (1, c)
    // to (0, c).
    QMap<int, QMap<int, QVariant>> byRow;
    for (auto it = baseline.cbegin(); it != baseline.cend(); ++it)
        byRow[it.key().first].insert(it.key().second, it.value());

    QMap<QString, QMap<int, QVariant>> byKey;
    for (int r = 0; r < oldKeys.size(); ++r)
        byKey.insert(oldKeys.at(r), byRow.value(r));

    Baseline moved;
    for (int r = 0; r < newKeys.size(); ++r) {
        // A new key absent from oldKeys gives an empty map, so that row gets no entries.
        const QMap<int, QVariant> entries = byKey.value(newKeys.at(r));
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            moved.insert({r, it.key()}, it.value());
    }
    return moved;
}

} // namespace rowsnapshot
