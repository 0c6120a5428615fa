#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include "device-info.h"

// What an edit in one row of the device table means for its own cell and for
// the other selected rows. The window applies the outcome to its cells.
namespace propagation {

// Longest name a fixture takes.
constexpr int nameLimit = 63;

enum class ItemEdit {
    Plain,           // back to the baseline
    RestoreBaseline, // refused: the baseline text goes back into the cell
    MarkOnly,        // pending, not copied (an IP address belongs to one fixture)
    MarkAndCopy,     // pending, and copied into the other selected rows
};

ItemEdit classifyItemEdit(int column, const QString& text, const QString& baseline);

// The selected rows, in selection order, that get a copy of a change made in
// `sourceRow`: every other one that is a device row. A change made in a row
// outside the selection stays in that row.
QList<int> copyTargets(const QList<int>& selectedRows, int sourceRow, const std::function<bool(int)>& isDeviceRow);

// Keeps another selected row's record in step with a copied item text.
void copyIntoRecord(DeviceInfo& record, int column, const QString& text);

// A row's own cell typed back to its baseline: a copy from another row had
// gone into the record too, and every later ArtAddress of the row would still
// carry it. The field the column shows takes the baseline again; a field that
// already shows as the baseline keeps its exact value.
void restoreRecordField(DeviceInfo& record, int column, const QVariant& baseline);

// "Mode 2 (17)" -> "Mode 2": the part before the first " (", trimmed.
QString personalityName(const QString& entryText);

// The entry that a copied combo choice selects in another row's combo box, or
// -1 when that row is to be left as it is. A personality is matched by name
// whatever footprint follows it; a row that has no personality of that name
// keeps its own. Other columns fall back to their last entry ("(unchanged)"
// for protocol and merge mode, which sends nothing).
int comboEntryForCopy(int column, const QStringList& entries, const QString& text);

} // namespace propagation
