#pragma once

#include <QString>

// The per-user settings store: QSettings(settingsOrganisation(), settingsApplication()).
// Nothing keeps it open: each use builds its own object.
inline QString settingsOrganisation() { return QStringLiteral("Lumivex"); }
inline QString settingsApplication() { return QStringLiteral("Dexpatch beta"); }

// Keys of the store. Settings files people already have hold them: a key
// renamed here would lose what they stored. Defaults are given where each is read.
namespace settingskeys {
inline QString debugMode() { return QStringLiteral("DebugMode"); }
inline QString debugModeCounter() { return QStringLiteral("debugModeCounter"); }
// Whether "Reorder Devices" first shows its information box.
inline QString showReorderInfoDialog() { return QStringLiteral("ShowRearrangeInfoDialog"); }
inline QString windowSize() { return QStringLiteral("MainWindow/size"); }
inline QString windowPos() { return QStringLiteral("MainWindow/pos"); }
inline QString columnWidth(int column) { return QStringLiteral("RdmDeviceTable/Column%1Width").arg(column); }
inline QString lastDirectory() { return QStringLiteral("lastDirectory"); }
} // namespace settingskeys
