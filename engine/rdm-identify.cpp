#include "rdm-identify.h"

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QTableWidget>
#include <QTimer>

#include "patch-packets.h"
#include "rdm-columns.h"
#include "rdm-patch.h"
#include "rdm-table-roles.h"

// Debug lines in this file are read by tests and by people reading the log:
// keep them word for word.

namespace {

struct RowItems {
    QTableWidgetItem* name;
    QTableWidgetItem* ip;
    QTableWidgetItem* uid;
    QTableWidgetItem* universe;
    QTableWidgetItem* shortName;
};

bool takeRowItems(QTableWidget* table, int row, RowItems* items)
{
    items->name = table->item(row, col(RdmColumn::Name));
    items->ip = table->item(row, col(RdmColumn::Ip));
    items->uid = table->item(row, col(RdmColumn::Uid));
    items->universe = table->item(row, col(RdmColumn::Universe));
    items->shortName = table->item(row, col(RdmColumn::ShortName));
    if (!(items->name && items->ip && items->uid && items->universe && items->shortName)) {
        qDebug() << "Skipping row" << row << "due to missing data.";
        return false;
    }
    if (items->ip->data(FixtureResetRole).toBool()) {
        qDebug() << "Skipping row" << row << "whose fixture was reset to its default network settings.";
        return false;
    }
    return true;
}

// The fixture's current address: the IP cell may hold an edit not yet applied.
QString currentAddress(const QTableWidgetItem* ip)
{
    const QString address = ip->data(CurrentAddressRole).toString();
    return address.isEmpty() ? ip->text() : address;
}

DeviceInfo recordFromRow(const RowItems& items)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = items.uid->text();
    d.ipAddress = currentAddress(items.ip);
    bool ok = false;
    const int universe = items.universe->text().toInt(&ok, 10);
    d.universe = ok ? quint16(universe & 0xFFFF) : 0;
    d.longName = items.name->text();
    d.shortName = items.shortName->text();
    return d;
}

// Only the indication is switched: the packet leaves universe and names as
// the fixture has them, whatever the cells hold.
void sendIndication(const DeviceInfo& device, uchar command)
{
    RdmPatch patch;
    patch.sendArtAddressLocatePacket(device, command);
}

} // namespace

RdmIdentify::RdmIdentify(QObject* parent) : QObject(parent) {}
RdmIdentify::~RdmIdentify() = default;

void RdmIdentify::identifyFixtures(QUdpSocket*, QTableWidget* table)
{
    // Fixtures just set to locate must not be set back by an earlier switch-off.
    ++identifyGeneration;
    pendingTurnOffs = 0;
    if (!table)
        return;

    QSet<int> selectedRows;
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    for (const QTableWidgetItem* item : selected)
        selectedRows.insert(item->row());
    qDebug() << "Selected Rows:" << selectedRows;

    for (int row = 0; row < table->rowCount(); ++row) {
        RowItems items;
        if (!takeRowItems(table, row, &items))
            continue;
        const DeviceInfo device = recordFromRow(items);
        const bool isSelected = selectedRows.contains(row);
        const uchar command = isSelected ? patchpackets::AcLedLocate : patchpackets::AcLedNormal;
        qDebug() << "Row:" << row << "UID:" << device.uid << "IP:" << device.ipAddress
                 << "Universe:" << device.universe << "Selected:" << isSelected
                 << "Command:" << QStringLiteral("0x%1").arg(uint(command), 2, 16, QLatin1Char('0'));
        sendIndication(device, command);
    }
}

void RdmIdentify::turnOffIdentify(QUdpSocket*, QTableWidget* table)
{
    const quint64 generation = identifyGeneration;
    const QPointer<QTableWidget> guardedTable(table);
    ++pendingTurnOffs;
    // The context object cancels the pass when this object goes first.
    QTimer::singleShot(turnOffDelayMs, Qt::CoarseTimer, this, [this, generation, guardedTable]() {
        if (generation != identifyGeneration)
            return;
        --pendingTurnOffs;
        if (guardedTable)
            sendNormalToAll(guardedTable.data());
    });
}

void RdmIdentify::turnOffIdentifyNow(QTableWidget* table)
{
    ++identifyGeneration;
    pendingTurnOffs = 0;
    if (table)
        sendNormalToAll(table);
}

void RdmIdentify::sendNormalToAll(QTableWidget* table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        RowItems items;
        if (!takeRowItems(table, row, &items))
            continue;
        const DeviceInfo device = recordFromRow(items);
        qDebug() << "Row:" << row << "Turning off identify for UID:" << device.uid;
        sendIndication(device, patchpackets::AcLedNormal);
    }
}
