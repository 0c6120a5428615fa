/*
 * Ties records to table rows by UID and carries applied changes into cached discovery lists.
 * rekeyByUid runs before Apply. copyApplied is the single field copier: updateCachedList,
 * updateCachedLists and withChangesApplied all reach it only through a non-empty UID match, so a
 * record without a UID never changes a cached entry.
 */
#include "row-records.h"

namespace rowrecords {

using applyplan::Change;

QMap<int, DeviceInfo> rekeyByUid(const QMap<int, DeviceInfo>& records, const QList<std::optional<QString>>& rowUids)
{
    // Walking the map in row order: of several records with one UID the last counts.
    QMap<QString, DeviceInfo> byUid;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        byUid.insert(it->uid, *it);

    QMap<int, DeviceInfo> rekeyed;
    // Example: records {0: uid "A", 2: uid "B"} with rowUids ["B", "A", none]. Row 0's own record
    // carries A, not B, so it takes row 2's record. Row 1 has no own record and takes row 0's. Row
    // 2 gets nothing. Reordered rows thus keep their fixtures' records.
    for (int row = 0; row < rowUids.size(); ++row) {
        const std::optional<QString>& uid = rowUids.at(row);
        if (!uid)
            continue;
        // Two nodes may share a UID (both without one): each keeps its own
        // record rather than both sending to the same fixture. An empty UID
        // identifies nothing, so such a row never takes another row's record.
        const auto own = records.constFind(row);
        if (own != records.cend() && own->uid == *uid) {
            rekeyed.insert(row, *own);
            continue;
        }
        if (uid->isEmpty())
            continue;
        const auto found = byUid.constFind(*uid);
        if (found != byUid.cend())
            rekeyed.insert(row, *found);
    }
    return rekeyed;
}

void copyApplied(DeviceInfo& cached, const DeviceInfo& record, const applyplan::Step& step)
{
    // A step that never reached the fixture leaves the cached record as it was.
    if (!applyplan::reachesFixture(step))
        return;
    switch (step.change) {
    case Change::Name:
    case Change::Universe:
    case Change::Protocol:
    case Change::Merge:
        cached.longName = record.longName;
        cached.shortName = record.shortName;
        cached.longNameBytes = record.longNameBytes;
        cached.shortNameBytes = record.shortNameBytes;
        cached.universe = record.universe;
        // Beyond the names and universe that every ArtAddress carries, Protocol and Merge each
        // also copy their own field, and only for their own change.
        if (step.change == Change::Protocol)
            cached.protocol = record.protocol;
        if (step.change == Change::Merge)
            cached.mergeMode = record.mergeMode;
        break;
    case Change::StartAddress:
        cached.dmxStartAddress = record.dmxStartAddress;
        break;
    case Change::FailSafe:
        cached.failSafeMode = record.failSafeMode;
        break;
    case Change::ControlChannel:
        cached.controlChannel = record.controlChannel;
        break;
    case Change::Personality:
        cached.currentPersonality = record.currentPersonality;
        break;
    case Change::Network:
        cached.ipAddress = record.ipAddress;
        cached.subnetMask = record.subnetMask;
        break;
    }
}

bool updateCachedList(QList<DeviceInfo>& cached, const DeviceInfo& record, const applyplan::Step& step)
{
    if (record.uid.isEmpty())
        return false;
    bool found = false;
    // No break: every entry with this UID in the list is updated, not just the first.
    for (DeviceInfo& entry : cached) {
        if (entry.uid == record.uid) {
            copyApplied(entry, record, step);
            found = true;
        }
    }
    return found;
}

int updateCachedLists(QMap<QString, QList<DeviceInfo>>& lists, const DeviceInfo& record,
                      const applyplan::Step& step)
{
    int updated = 0;
    // The count is of lists, not entries: a list holding the UID twice adds one.
    for (QList<DeviceInfo>& list : lists) {
        if (updateCachedList(list, record, step))
            ++updated;
    }
    return updated;
}

QList<DeviceInfo> withChangesApplied(QList<DeviceInfo> list, const QList<AppliedChange>& changes)
{
    // Changes are replayed in order, so when two touch the same field the later one wins.
    for (const AppliedChange& c : changes)
        updateCachedList(list, c.record, c.step);
    return list;
}

std::optional<DeviceInfo> findByUid(const QList<DeviceInfo>& list, const QString& uid)
{
    // An empty UID matches nothing, as in updateCachedList.
    if (uid.isEmpty())
        return std::nullopt;
    for (const DeviceInfo& d : list) {
        if (d.uid == uid)
            return d;
    }
    return std::nullopt;
}

} // namespace rowrecords
