/*
 * Reads the two-byte version field of an ALF firmware file, formats it as a tag and label, and
 * decides whether a fixture already runs that version.
 */
#include "alf-version.h"

#include <QFile>
#include <QFileInfo>

AlfVersion alfVersionFromField(quint8 high, quint8 low)
{
    // Example: bytes 02 2D give major 2, minor 45 / 10 = 4 and patch 45 % 10 = 5, shown as v2.4.5.
    return AlfVersion{high, low / 10, low % 10};
}

std::optional<AlfVersion> readAlfVersion(const QString& path, AlfVersionFailure* failure)
{
    auto fail = [failure](AlfVersionFailure why) {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(AlfVersionFailure::CannotOpen);
    QByteArray field;
    // A failed seek leaves field empty, so it is reported as TooShort, the same as a file under
    // four bytes.
    if (file.seek(2))
        field = file.read(2);
    if (field.size() < 2)
        return fail(AlfVersionFailure::TooShort);
    if (failure)
        *failure = AlfVersionFailure::None;
    return alfVersionFromField(quint8(field[0]), quint8(field[1]));
}

QString alfVersionTag(const AlfVersion& v)
{
    return QStringLiteral("v%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
}

QString targetVersionText(const std::optional<AlfVersion>& v)
{
    return QStringLiteral("Target Version: ") + (v ? alfVersionTag(*v) : QStringLiteral("(none)"));
}

bool skipsAsUpToDate(const QString& targetTag, const QString& fixtureVersion, bool versionCheckSkipped)
{
    if (versionCheckSkipped || targetTag.isEmpty())
        return false;
    return QStringLiteral("v") + fixtureVersion == targetTag;
}
