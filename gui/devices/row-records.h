#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

#include "apply-plan.h"
#include "device-info.h"

// The records behind the device table's rows, found by the fixture's UID:
// re-keyed to the rows before Apply, and kept in step with the interface
// entry's cached list as changes are applied.
namespace rowrecords {

// The record of each row, following its UID (`rowUids[r]` is the text of row
// r's UID item, none when the row has no such item). A row whose own record
// carries its UID keeps it; another row takes the last record with that UID,
// in row order (never for an empty UID). Rows without a UID item or without a
// matching record get none.
QMap<int, DeviceInfo> rekeyByUid(const QMap<int, DeviceInfo>& records,
                                 const QList<std::optional<QString>>& rowUids);

// Copies into `cached` what the applied change handed to the fixture, taken
// from the row's record after the operation. An ArtAddress carries both names
// (with the bytes they went as) and the universe of the record, whatever its
// command.
void copyApplied(DeviceInfo& cached, const DeviceInfo& record, const applyplan::Step& step);

// The same for every record of the list with the record's UID; false when
// there is none. Records without a UID are never matched.
bool updateCachedList(QList<DeviceInfo>& cached, const DeviceInfo& record, const applyplan::Step& step);

// updateCachedList for every list (each interface entry's): a fixture may be
// listed by several entries. The number of lists that hold the fixture.
int updateCachedLists(QMap<QString, QList<DeviceInfo>>& lists, const DeviceInfo& record,
                      const applyplan::Step& step);

// A change that Apply handed to a fixture, as the page reports it: the row's
// record after the operation, and the operation.
struct AppliedChange {
    DeviceInfo record;
    applyplan::Step step;
};

// A list read by a discovery, with the changes handed to the fixtures since
// that discovery started (in the order they went out) copied in: the
// discovery may have read a fixture before its change. A fixture read after
// it already holds the same values.
QList<DeviceInfo> withChangesApplied(QList<DeviceInfo> list, const QList<AppliedChange>& changes);

// The record with this UID in the list, or none.
std::optional<DeviceInfo> findByUid(const QList<DeviceInfo>& list, const QString& uid);

} // namespace rowrecords
