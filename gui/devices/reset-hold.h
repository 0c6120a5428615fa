#pragma once

#include <QMap>
#include <QString>

// The fixtures that the IP dialog reset to their default network settings.
// Such a fixture has left the address that every list read before the reset
// names, for one only a discovery can tell. A list is an interface entry's:
// the row of a held fixture in it is held back (Apply and identify send it
// nothing) until a discovery on that entry, started after the reset, has
// filed a new list; its rows come from the network as it is now. Showing an
// entry's list again from the cache (Refresh, a pick in the interface list)
// changes nothing, and neither does a discovery that started before the
// reset or one on another entry.
class ResetHolds {
public:
    // The fixture `uid` was reset now. An empty UID names no fixture.
    void hold(const QString& uid);
    // A discovery starts on `entry`.
    void discoveryStarting(const QString& entry);
    // The discovery that last started on `entry` filed its list there.
    void discoveryFiled(const QString& entry);
    // Whether the fixture's row in the list of `entry` is held back.
    bool isHeld(const QString& uid, const QString& entry) const;

private:
    // Events in the order they happened.
    quint64 clock = 0;
    // By UID: when the fixture was reset.
    QMap<QString, quint64> resets;
    // By entry: when its running discovery started.
    QMap<QString, quint64> starting;
    // By entry: when the discovery whose list it holds started; 0 for none.
    QMap<QString, quint64> listed;
};
