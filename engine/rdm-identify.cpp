#include "rdm-identify.h"

#include <QDebug>
#include <QSet>
#include <QTimer>

#include "patch-packets.h"
#include "rdm-patch.h"

// Debug lines in this file are read by tests and by people reading the log:
// keep them word for word.

namespace {

bool skipped(const IdentifyRow& row)
{
    switch (row.skip) {
    case IdentifyRow::Skip::No:
        return false;
    case IdentifyRow::Skip::MissingData:
        qDebug() << "Skipping row" << row.row << "due to missing data.";
        return true;
    case IdentifyRow::Skip::FixtureReset:
        qDebug() << "Skipping row" << row.row << "whose fixture was reset to its default network settings.";
        return true;
    }
    return true;
}

DeviceInfo recordOf(const IdentifyRow& row)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = row.uid;
    d.ipAddress = row.address;
    d.universe = row.universe;
    return d;
}

// Only the indication is switched: the packet leaves universe and names as
// the fixture has them.
void sendIndication(const DeviceInfo& device, uchar command)
{
    RdmPatch patch;
    patch.sendArtAddressLocatePacket(device, command);
}

} // namespace

RdmIdentify::RdmIdentify(QObject* parent) : QObject(parent) {}
RdmIdentify::~RdmIdentify() = default;

void RdmIdentify::identifyFixtures(const QList<IdentifyRow>& rows)
{
    // Fixtures just set to locate must not be set back by an earlier switch-off.
    ++identifyGeneration;
    pendingTurnOffs = 0;

    QSet<int> selectedRows;
    for (const IdentifyRow& row : rows) {
        if (row.selected)
            selectedRows.insert(row.row);
    }
    qDebug() << "Selected Rows:" << selectedRows;

    for (const IdentifyRow& row : rows) {
        if (skipped(row))
            continue;
        const DeviceInfo device = recordOf(row);
        const uchar command = row.selected ? patchpackets::AcLedLocate : patchpackets::AcLedNormal;
        qDebug() << "Row:" << row.row << "UID:" << device.uid << "IP:" << device.ipAddress
                 << "Universe:" << device.universe << "Selected:" << row.selected
                 << "Command:" << QStringLiteral("0x%1").arg(uint(command), 2, 16, QLatin1Char('0'));
        sendIndication(device, command);
    }
}

void RdmIdentify::turnOffIdentify(IdentifyRowSource rows)
{
    const quint64 generation = identifyGeneration;
    ++pendingTurnOffs;
    // The context object cancels the pass when this object goes first.
    QTimer::singleShot(turnOffDelayMs, Qt::CoarseTimer, this, [this, generation, rows = std::move(rows)]() {
        if (generation != identifyGeneration)
            return;
        --pendingTurnOffs;
        if (rows)
            sendNormalToAll(rows());
    });
}

void RdmIdentify::turnOffIdentifyNow(const QList<IdentifyRow>& rows)
{
    ++identifyGeneration;
    pendingTurnOffs = 0;
    sendNormalToAll(rows);
}

void RdmIdentify::sendNormalToAll(const QList<IdentifyRow>& rows)
{
    for (const IdentifyRow& row : rows) {
        if (skipped(row))
            continue;
        const DeviceInfo device = recordOf(row);
        qDebug() << "Row:" << row.row << "Turning off identify for UID:" << device.uid;
        sendIndication(device, patchpackets::AcLedNormal);
    }
}
