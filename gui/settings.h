#pragma once

#include <QString>

// The per-user settings store: QSettings(settingsOrganisation(), settingsApplication()).
// Nothing keeps it open: each use builds its own object.
inline QString settingsOrganisation() { return QStringLiteral("Lumivex"); }
inline QString settingsApplication() { return QStringLiteral("Dexpatch beta"); }
