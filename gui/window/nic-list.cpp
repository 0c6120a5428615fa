/*
 * Builds the window's interface list. platformInterfaces copies what QNetworkInterface reports
 * into plain NicInterface values, so chooseNicEntries can be tried on any made-up list.
 * chooseNicEntries drops interfaces that are down, moves loopback interfaces last, gives each IPv4
 * address its own entry, and picks the current entry.
 */
#include "nic-list.h"

#include <QNetworkInterface>

NicChoice chooseNicEntries(const QList<NicInterface>& interfaces)
{
    // Pointers into the argument, used only within this call.
    QList<const NicInterface*> ordered;
    for (const NicInterface& nic : interfaces) {
        if (nic.up && !nic.loopback)
            ordered.append(&nic);
    }
    for (const NicInterface& nic : interfaces) {
        if (nic.up && nic.loopback)
            ordered.append(&nic);
    }

    NicChoice choice;
    for (const NicInterface* nic : ordered) {
        int firstOfInterface = -1;
        for (const QHostAddress& address : nic->addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QString text = address.toString();
            choice.entries.append({text, nic->name});
            if (firstOfInterface < 0)
                firstOfInterface = int(choice.entries.size()) - 1;
            // The first IPv4 entry overall is the default choice.
            if (choice.current < 0)
                choice.current = 0;
            if (text.startsWith(QLatin1String("2.")))
                choice.current = firstOfInterface;
        }
    }
    return choice;
}

QList<NicInterface> platformInterfaces()
{
    QList<NicInterface> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : all) {
        NicInterface nic;
        nic.name = interface.name();
        // Down interfaces and those without addresses stay in the result; chooseNicEntries filters
        // them out.
        nic.up = interface.flags().testFlag(QNetworkInterface::IsUp);
        nic.loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            nic.addresses.append(entry.ip());
        result.append(nic);
    }
    return result;
}
