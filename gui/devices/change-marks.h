#pragma once

#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;

// The look of a device-table cell against its baseline. Editing sets plain and
// pending, applying sets applied and failed; reset and reorder mode read the
// marks back. Every cell changes its look only through these functions.
enum class ChangeMark { Plain, Pending, Applied, Failed };

namespace changemarks {

// Style sheets of the widget cells.
QString comboBoxStyle(ChangeMark mark);
QString checkBoxStyle(ChangeMark mark);

// Items: colours and weight. A failed Ip or Address item also gets a red
// background, so `column` is the item's column in the table. Callers block
// the table's signals where the item change must not run.
void markItem(QTableWidgetItem* item, int column, ChangeMark mark);
void markComboBox(QComboBox* combo, ChangeMark mark);
void markCheckBox(QCheckBox* box, ChangeMark mark);
// Whatever the cell holds: its combo box, check box or item. Nothing when the
// cell is empty.
void markCell(QTableWidget* table, int row, int column, ChangeMark mark);

// Pending when the value differs from the baseline (read as text, exact and
// case-sensitive), else plain.
ChangeMark markAgainst(const QString& value, const QVariant& baseline);

// Reading the marks back.
// Apply sends an item that carries any mark but plain.
bool itemCarriesMark(const QTableWidgetItem* item);
bool itemIsPending(const QTableWidgetItem* item);
bool itemIsApplied(const QTableWidgetItem* item);
// A combo box or check box, by its style sheet.
bool styleIsPending(const QString& styleSheet);
bool styleIsApplied(const QString& styleSheet);

} // namespace changemarks
