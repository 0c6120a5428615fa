#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// The interface list of the window: which entries it shows, in which order,
// and which one is current after filling.

// One network interface as the platform reports it.
struct NicInterface {
    QString name;
    bool up = false;
    bool loopback = false;
    QList<QHostAddress> addresses;  // in the platform's order, every protocol
};

// One entry of the list: an IPv4 address and the name of its interface.
struct NicEntry {
    QString text;
    QString interfaceName;
};

struct NicChoice {
    QList<NicEntry> entries;
    int current = -1;  // -1 when there is no entry
};

// One entry per IPv4 address of every interface that is up, in the platform's
// order, except that loopback interfaces come after all others (Linux lists
// `lo` first, which would make 127.0.0.1 the entry a fresh start discovers on).
// The first entry is current unless an address begins with "2.": then the
// first entry of the last interface holding such an address is.
NicChoice chooseNicEntries(const QList<NicInterface>& interfaces);

// The platform's interfaces, from QNetworkInterface.
QList<NicInterface> platformInterfaces();
