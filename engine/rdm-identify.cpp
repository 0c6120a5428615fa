/*
 * Switches fixtures between locate and normal indication and remembers, by UID, where each fixture
 * was last put into locate. identifyFixtures starts a new generation and sends locate to selected
 * rows and normal to the others. turnOffIdentify schedules a pass that reads the rows only when it
 * fires, and that pass does nothing once the generation has moved on. Every pass ends in
 * sendNormalToMissing, which returns remembered fixtures absent from the rows to normal at their
 * remembered address and forgets them. returnToNormalNow and fixtureMoved keep that memory in step
 * with changes to a fixture's address.
 */
#include "rdm-identify.h"

#include <QDebug>
#include <QSet>
#include <QTimer>

#include "patch-packets.h"
#include "rdm-patch.h"

// Debug lines in this file reach "operations.log" in logging mode, where
// people search for them.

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
    // A Skip value outside the three listed cases falls through to here and is treated as skipped.
    return true;
}

// Fields other than UID, address and universe keep the blank record's values.
DeviceInfo recordOf(const QString& uid, const QString& address, quint16 universe)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = uid;
    d.ipAddress = address;
    d.universe = universe;
    return d;
}

DeviceInfo recordOf(const IdentifyRow& row) { return recordOf(row.uid, row.address, row.universe); }

// Only the indication is switched: the packet leaves universe and names as
// the fixture has them.
void sendIndication(const DeviceInfo& device, uchar command)
{
    // Each indication builds its own RdmPatch, which creates its own socket; both go away when the
    // function returns.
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
    // Passes scheduled earlier now see a changed generation and do nothing, so the count restarts
    // at zero.
    pendingTurnOffs = 0;

    QSet<int> selectedRows;
    for (const IdentifyRow& row : rows) {
        if (row.selected)
            selectedRows.insert(row.row);
    }
    qDebug() << "Selected Rows:" << selectedRows;

    // Only rows that are not skipped count as present, so a remembered fixture whose row is
    // skipped gets normal at its remembered address. Example: A is selected, B is not, and C is
    // remembered with no row. A is remembered, B gets normal and is forgotten, C gets normal and
    // is forgotten, leaving only A.
    QSet<QString> present;
    for (const IdentifyRow& row : rows) {
        if (skipped(row))
            continue;
        const DeviceInfo device = recordOf(row);
        const uchar command = row.selected ? patchpackets::AcLedLocate : patchpackets::AcLedNormal;
        qDebug() << "Row:" << row.row << "UID:" << device.uid << "IP:" << device.ipAddress
                 << "Universe:" << device.universe << "Selected:" << row.selected
                 << "Command:" << QStringLiteral("0x%1").arg(uint(command), 2, 16, QLatin1Char('0'));
        sendIndication(device, command);
        // A fixture without a UID cannot be told from another: nothing to remember.
        if (row.uid.isEmpty())
            continue;
        present.insert(row.uid);
        // A selected row overwrites the remembered address, so a later normal goes where the
        // latest locate went.
        if (row.selected)
            located.insert(row.uid, Located{row.address, row.universe});
        else
            located.remove(row.uid);
    }
    // A fixture whose row has gone is in no selected row: it must not locate.
    sendNormalToMissing(present);
}

void RdmIdentify::turnOffIdentify(IdentifyRowSource rows)
{
    // A stale pass returns without decrementing, because the counter was already reset when the
    // generation changed.
    const quint64 generation = identifyGeneration;
    ++pendingTurnOffs;
    // The context object cancels the pass when this object goes first.
    QTimer::singleShot(turnOffDelayMs, Qt::CoarseTimer, this, [this, generation, rows = std::move(rows)]() {
        if (generation != identifyGeneration)
            return;
        --pendingTurnOffs;
        // With no source, only the remembered fixtures get normal, and all of them are forgotten.
        sendNormalToAll(rows ? rows() : QList<IdentifyRow>());
    });
}

void RdmIdentify::turnOffIdentifyNow(const QList<IdentifyRow>& rows)
{
    ++identifyGeneration;
    pendingTurnOffs = 0;
    sendNormalToAll(rows);
}

void RdmIdentify::returnToNormalNow(const QString& uid)
{
    const auto fixture = located.constFind(uid);
    if (uid.isEmpty() || fixture == located.constEnd())
        return;
    const Located where = *fixture;
    // The entry is erased before sending, so a later pass does not send normal to the old address
    // again.
    located.erase(fixture);
    sendNormalTo(uid, where, "(before it leaves its address)");
}

void RdmIdentify::fixtureMoved(const QString& uid, const QString& address)
{
    const auto fixture = located.find(uid);
    // An unknown UID is ignored, and the remembered universe is kept.
    if (fixture != located.end())
        fixture->address = address;
}

void RdmIdentify::sendNormalToAll(const QList<IdentifyRow>& rows)
{
    QSet<QString> present;
    for (const IdentifyRow& row : rows) {
        if (skipped(row))
            continue;
        const DeviceInfo device = recordOf(row);
        qDebug() << "Row:" << row.row << "Turning off identify for UID:" << device.uid;
        sendIndication(device, patchpackets::AcLedNormal);
        if (!row.uid.isEmpty()) {
            present.insert(row.uid);
            located.remove(row.uid);
        }
    }
    sendNormalToMissing(present);
}

void RdmIdentify::sendNormalToMissing(const QSet<QString>& present)
{
    for (auto it = located.begin(); it != located.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        const QString uid = it.key();
        const Located where = it.value();
        // erase returns the next iterator, which keeps the loop valid while removing entries.
        it = located.erase(it);
        sendNormalTo(uid, where, "(no row in the table)");
    }
}

void RdmIdentify::sendNormalTo(const QString& uid, const Located& fixture, const char* why)
{
    qDebug() << "Turning off identify for UID:" << uid << "IP:" << fixture.address << why;
    sendIndication(recordOf(uid, fixture.address, fixture.universe), patchpackets::AcLedNormal);
}
