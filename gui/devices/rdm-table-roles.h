#pragma once

#include <Qt>
#include <QVariant>

// Item data roles of the device table beyond its texts.

// On every item of a subheader (group heading) row: true. Device rows carry
// nothing under it.
constexpr int SubheaderRole = Qt::UserRole;

// The one reader of the subheader mark: an item or a model index (anything
// with data(role)) of a subheader row.
template <typename Cell>
bool hasSubheaderMark(const Cell& cell)
{
    return cell.data(SubheaderRole).toBool();
}

// On the IP cell's item: the fixture's current address, as discovered or as
// last applied. The cell's text may hold an edit that has not been applied
// yet; packets for the fixture go to this address instead.
constexpr int CurrentAddressRole = Qt::UserRole + 1;

// On the IP cell's item: true once the fixture's network settings were reset
// to its defaults. It no longer answers at the row's address, and which one it
// took is unknown until a discovery finds it again: nothing is sent to it.
constexpr int FixtureResetRole = Qt::UserRole + 2;
