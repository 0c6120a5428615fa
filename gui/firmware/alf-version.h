#pragma once

#include <QString>
#include <optional>

// The target version of an ALF file as the firmware tab shows it.
struct AlfVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The file's version field (offset 2: major, then minor x 10 + patch). The
// minor number is shown in decimal, as the utility prints it: 01 64 is 1.10.0.
AlfVersion alfVersionFromField(quint8 high, quint8 low);

enum class AlfVersionFailure { None, CannotOpen, TooShort };

// Reads the version field of the file at `path`. Nothing when the path is not
// a regular file (a FIFO would block the window), cannot be opened or is too
// short to hold the field; `failure` then says which.
std::optional<AlfVersion> readAlfVersion(const QString& path, AlfVersionFailure* failure = nullptr);

// "v1.10.0"
QString alfVersionTag(const AlfVersion& v);

// "Target Version: v1.10.0", or "Target Version: (none)" without a version.
QString targetVersionText(const std::optional<AlfVersion>& v);

// A row is skipped when the box "Skip Version Check" is not ticked and the
// fixture's version, with "v" before it, equals the file's tag. Without a
// readable file version (empty tag) no row is skipped.
bool skipsAsUpToDate(const QString& targetTag, const QString& fixtureVersion, bool versionCheckSkipped);
