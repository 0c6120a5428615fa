#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QTableWidget;
class QWidget;

// Cells of the device table that both filling and reorder mode build, and
// what they read back from a combo box.
namespace tablecells {

// Fills `row` as a group heading: a bold title in column 0, every cell
// carrying SubheaderRole, none selectable or editable.
void putSubheaderRow(QTableWidget* table, int row, const QString& title);

// A combo box for the cell at (row, column), not yet placed. It is born in
// the viewport, where the table keeps its cell widgets: moving it there
// afterwards polishes it again. Its entries and current entry are set with
// its signals blocked. With `sizedToCell` it first gets the cell's size (see
// sizeToCell).
QComboBox* newComboCell(QTableWidget* table, int row, int column, const QStringList& entries, int current,
                        bool sizedToCell);

// A widget shown without a size of its own is first sized to its size hint,
// and a combo box measures every entry for it; the hint is thrown away again
// on the first show and the table sets the cell's geometry at its next layout.
// Giving the widget the cell's size first spares that measuring.
void sizeToCell(QTableWidget* table, int row, int column, QWidget* widget);

// The texts of the combo box's entries, in order.
QStringList comboEntries(const QComboBox* combo);

} // namespace tablecells
