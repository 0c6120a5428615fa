/*
 * Builds cells that the device table shares between filling and reorder mode: heading rows, combo
 * boxes ready to place, widget pre-sizing, and reading a combo box's entry texts back.
 */
#include "table-cells.h"

#include <QComboBox>
#include <QFont>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "rdm-table-roles.h"

namespace tablecells {

void putSubheaderRow(QTableWidget* table, int row, const QString& title)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(c == 0 ? title : QString());
        item->setData(SubheaderRole, true);
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
        if (c == 0) {
            QFont font = item->font();
            font.setWeight(QFont::Bold);
            item->setFont(font);
        }
        table->setItem(row, c, item);
    }
}

QComboBox* newComboCell(QTableWidget* table, int row, int column, const QStringList& entries, int current,
                        bool sizedToCell)
{
    auto* combo = new QComboBox(table->viewport());
    {
        // The blocker lasts only for this block, so neither addItems nor setCurrentIndex emits a
        // signal, and the returned combo box emits signals as usual.
        const QSignalBlocker blocker(combo);
        combo->addItems(entries);
        combo->setCurrentIndex(current);
    }
    if (sizedToCell)
        sizeToCell(table, row, column, combo);
    return combo;
}

void sizeToCell(QTableWidget* table, int row, int column, QWidget* widget)
{
    // Uses the column's width and the row's height as they are at this moment; a later change to
    // either is left to the table's layout.
    widget->resize(table->columnWidth(column), table->rowHeight(row));
}

QStringList comboEntries(const QComboBox* combo)
{
    QStringList entries;
    entries.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    return entries;
}

} // namespace tablecells
