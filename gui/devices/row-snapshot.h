#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "device-info.h"

class QTableWidget;

// Reorder mode's picture of the device table. On entry every cell is described
// as plain values (a CellSnapshot) under its row's key; after every drop the
// rows are built again from these values in their new order, and the row
// records and the baseline follow their fixtures there.
namespace rowsnapshot {

// Keys of a CellSnapshot. "type" tells the kind of cell.
namespace keys {
inline QString type() { return QStringLiteral("type"); }
// "combo"
inline QString currentIndex() { return QStringLiteral("currentIndex"); }
inline QString items() { return QStringLiteral("items"); }
inline QString style() { return QStringLiteral("style"); } // also "checkbox"
// "checkbox"
inline QString checked() { return QStringLiteral("checked"); }
// "item"
inline QString text() { return QStringLiteral("text"); }
inline QString isSubheader() { return QStringLiteral("isSubheader"); } // column 0 only
// An item's mark, so that an edit not yet applied stays an edit through a
// drop: its brushes, present only when the item has one, and its bold type.
inline QString foreground() { return QStringLiteral("foreground"); }
inline QString background() { return QStringLiteral("background"); }
inline QString bold() { return QStringLiteral("bold"); }
// The address the fixture answers at now (the IP item's CurrentAddressRole),
// present only when the item carries one.
inline QString currentAddress() { return QStringLiteral("currentAddress"); }
// The IP item's FixtureResetRole, present only when the item carries one.
inline QString fixtureReset() { return QStringLiteral("fixtureReset"); }
} // namespace keys

namespace types {
inline QString combo() { return QStringLiteral("combo"); }
inline QString checkbox() { return QStringLiteral("checkbox"); }
inline QString item() { return QStringLiteral("item"); }
} // namespace types

using CellSnapshot = QVariantMap;
using RowSnapshot = QMap<int, QVariant>;          // column -> CellSnapshot
using TableSnapshot = QMap<QString, RowSnapshot>; // row key -> its row
using Baseline = QMap<QPair<int, int>, QVariant>; // (row, column) -> value

// --- Taking the snapshot ---------------------------------------------------------

// One cell: its combo box or check box when it has a cell widget, else its
// item. An empty map for an empty cell or a widget of another kind.
CellSnapshot takeCell(const QTableWidget* table, int row, int column);
// Every column of the row.
RowSnapshot takeRow(const QTableWidget* table, int row);

// The row's key: the text of its UID item (device rows are keyed by their
// fixture), or "subheader_row_<row>" when the row has no UID item. Subheader
// rows hold an empty UID item and so all share the empty key.
QString rowKey(const QTableWidget* table, int row);
// The keys of all rows, in table order.
QStringList rowKeys(const QTableWidget* table);

// Every row under its key, from the first row to the last: a later row with
// the same key replaces an earlier one.
TableSnapshot takeTable(const QTableWidget* table);

// --- Building rows from it -----------------------------------------------------

// The column-0 snapshot says the row is a group heading.
bool isSubheaderRow(const RowSnapshot& row);

// Appends one row built from its snapshot. A heading row gets its bold title
// and empty, unselectable cells. A device row gets new combo boxes and check
// boxes (enabled as `widgetsEnabled` says, no handlers) and new items that
// carry their text, their mark and the fixture's current address, editable
// in the columns that a filled table lets the user edit. A missing
// key reads as empty; a cell of unknown type stays empty.
void appendRow(QTableWidget* table, const RowSnapshot& row, bool widgetsEnabled);

// Every heading directly above a device row is titled "<model> Ver. <version>"
// from that row's Device Model and Version items. A heading with no row below
// it keeps its text.
void nameGroupHeadings(QTableWidget* table);

// Some cell still carries the pending mark: an item, combo box or check box
// (applied and failed marks do not count).
bool hasPendingCell(const QTableWidget* table);

// Keeps the snapshot in step with a change made in the live table (a choice
// copied from another row, the hidden footprint): each of `values` replaces
// its key in the cell at `column` of the row keyed `key`. A key the snapshot
// does not hold changes nothing.
void updateCell(TableSnapshot& snapshot, const QString& key, int column, const CellSnapshot& values);

// --- What follows the fixtures -------------------------------------------------

// The UID text of each row, in table order; empty for a heading row or a row
// without a UID item.
QStringList rowUids(const QTableWidget* table);

// The records under the rows that now show their fixture: each record is
// indexed by its uid (a later row's record wins over an earlier one with the
// same uid) and filed under every row whose UID text equals it. Rows without
// a match get none. An empty uid names no fixture and matches nothing.
QMap<int, DeviceInfo> recordsFollowingUids(const QMap<int, DeviceInfo>& records, const QStringList& rowUids);

// The baseline moved with its rows: the entries of the row that had a key
// before (`oldKeys`, in old row order; of several rows with one key the last
// counts) go to every row that has that key now (`newKeys`). Rows whose key
// had no entries get none.
Baseline moveBaseline(const Baseline& baseline, const QStringList& oldKeys, const QStringList& newKeys);

} // namespace rowsnapshot
