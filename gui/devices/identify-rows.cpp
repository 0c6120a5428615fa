/*
 * Turns the device table's cells into plain IdentifyRow values for the identify engine, one for
 * each table row in table order. A row that cannot be addressed is marked rather than dropped, so
 * every entry's row index still matches its table row. readLater wraps the same read in a callable
 * that keeps only a guarded pointer: the cells are read when the callable runs, and the result is
 * an empty list once the table is destroyed.
 */
#include "identify-rows.h"

#include <QPointer>
#include <QSet>
#include <QTableWidget>

#include "rdm-columns.h"
#include "rdm-table-roles.h"

namespace identifyrows {
namespace {

// The fixture's current address: the IP cell may hold an edit not yet applied.
QString currentAddress(const QTableWidgetItem* ip)
{
    const QString address = ip->data(CurrentAddressRole).toString();
    return address.isEmpty() ? ip->text() : address;
}

// Parsed as a decimal int and masked to 16 bits: "70000" gives 70000 & 0xFFFF = 4464, "-1" gives
// 65535, and "abc" or a number beyond int range gives 0.
quint16 universeOf(const QString& text)
{
    bool ok = false;
    const int universe = text.toInt(&ok, 10);
    return ok ? quint16(universe & 0xFFFF) : 0;
}

} // namespace

QList<IdentifyRow> fromTable(const QTableWidget* table)
{
    QList<IdentifyRow> rows;
    if (!table)
        return rows;
    // Selection is gathered per row before the walk, so a row counts as selected when any one of
    // its cells is, whatever the column.
    QSet<int> selected;
    for (const QTableWidgetItem* item : table->selectedItems())
        selected.insert(item->row());

    for (int r = 0; r < table->rowCount(); ++r) {
        IdentifyRow row;
        row.row = r;
        row.selected = selected.contains(r);
        const QTableWidgetItem* name = table->item(r, col(RdmColumn::Name));
        const QTableWidgetItem* ip = table->item(r, col(RdmColumn::Ip));
        const QTableWidgetItem* uid = table->item(r, col(RdmColumn::Uid));
        const QTableWidgetItem* universe = table->item(r, col(RdmColumn::Universe));
        const QTableWidgetItem* shortName = table->item(r, col(RdmColumn::ShortName));
        // A missing item is checked before the reset mark. Rows of either kind keep an empty uid
        // and address, so nothing is sent to them.
        if (!(name && ip && uid && universe && shortName)) {
            row.skip = IdentifyRow::Skip::MissingData;
        } else if (ip->data(FixtureResetRole).toBool()) {
            row.skip = IdentifyRow::Skip::FixtureReset;
        } else {
            row.uid = uid->text();
            row.address = currentAddress(ip);
            row.universe = universeOf(universe->text());
        }
        rows << row;
    }
    return rows;
}

IdentifyRowSource readLater(QTableWidget* table)
{
    const QPointer<QTableWidget> guarded(table);
    return [guarded]() { return fromTable(guarded.data()); };
}

} // namespace identifyrows
