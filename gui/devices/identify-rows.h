#pragma once

#include <QList>

#include "rdm-identify.h"

class QTableWidget;

// What identify needs of the device table, read from its cells: the engine
// takes plain rows and never sees the table.
namespace identifyrows {

// Every row of the table, in table order. A row lacking one of the Name, IP,
// UID, Universe and ShortName items is marked as missing data; a row whose IP
// item carries FixtureResetRole as reset. The address is the IP item's
// CurrentAddressRole, or its text when the role is empty; the universe is the
// Universe text as a decimal number, its low 16 bits (0 when it is no number
// or lies beyond 32 bits). A row is selected when any of its items is.
QList<IdentifyRow> fromTable(const QTableWidget* table);

// fromTable, read when called: for a pass that runs later, when the table may
// have been filled again or reordered. No rows once the table is gone.
IdentifyRowSource readLater(QTableWidget* table);

} // namespace identifyrows
