#pragma once

#include <QObject>

// How many connections a signal of `sender` drives (QObject::receivers is
// protected).
struct SignalReceivers : QObject {
    static int count(const QObject* sender, const char* signal)
    {
        using Receivers = int (QObject::*)(const char*) const;
        const Receivers receivers = &SignalReceivers::receivers;
        return (sender->*receivers)(signal);
    }
};
