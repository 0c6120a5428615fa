#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

#include "device-info.h"

// What "Reset Changes" puts back into the device table, as plain values: the
// baseline an applied cell leaves, the entries the combo boxes return to, and
// the row's record as the fixture holds it.
namespace tablereset {

// The new baseline of an applied cell, from its value now (an item's text, a
// combo box's text, the Fail Safe index in decimal, "1" or "0" for the check
// box); none when the baseline stays. The baseline keeps its type: a number
// stays a number. "(unchanged)" is no value a fixture holds, so an applied
// protocol or merge box showing it leaves the baseline as it is.
std::optional<QVariant> adoptedBaseline(int column, const QString& value, const QVariant& baseline);

// The Fail Safe entry for its baseline: the number, 0 when the text is no
// number or no entry of the `entryCount`.
int failSafeIndex(const QString& baseline, int entryCount);

// The Personalities entry for the row's current personality (1-based, as the
// CurrentPersonality cell shows it): 0 when the text is no number or below 1,
// the last entry when it is past the end; -1 for an empty list.
int personalityIndex(const QString& currentPersonality, int entryCount);

// The row's record with every field that the table shows set to its baseline
// (`baseline` maps each column to its baseline value). `base` is the record
// as the fixture holds it (the interface entry's cached record), or, without
// one, the row's own record; fields that already show as their baseline keep
// their exact value (a fail-safe mode past the list shows as "All Zero").
DeviceInfo restoredRecord(DeviceInfo base, const QMap<int, QVariant>& baseline);

} // namespace tablereset
