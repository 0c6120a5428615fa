#pragma once

#include <Qt>

// Item data roles of the device table beyond its texts.

// On the IP cell's item: the fixture's current address, as discovered or as
// last applied. The cell's text may hold an edit that has not been applied
// yet; packets for the fixture go to this address instead. Qt::UserRole is
// taken by the subheader mark.
constexpr int CurrentAddressRole = Qt::UserRole + 1;

// On the IP cell's item: true once the fixture's network settings were reset
// to its defaults. It no longer answers at the row's address, and which one it
// took is unknown until a discovery finds it again: nothing is sent to it.
constexpr int FixtureResetRole = Qt::UserRole + 2;
