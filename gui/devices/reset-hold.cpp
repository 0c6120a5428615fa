#include "reset-hold.h"

void ResetHolds::hold(const QString& uid)
{
    if (!uid.isEmpty())
        resets.insert(uid, ++clock);
}

void ResetHolds::discoveryStarting(const QString& entry) { starting.insert(entry, ++clock); }

void ResetHolds::discoveryFiled(const QString& entry)
{
    // A list filed without a known start may have been read before any reset.
    listed.insert(entry, starting.take(entry));
}

bool ResetHolds::isHeld(const QString& uid, const QString& entry) const
{
    const auto reset = resets.constFind(uid);
    return reset != resets.cend() && listed.value(entry, 0) < *reset;
}
