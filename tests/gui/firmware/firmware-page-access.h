#pragma once

#include <QTimer>

#include "firmware-page.h"

// The firmware tab's private state, for the tests that need more than its
// widgets (found by object name) and its public interface.
struct FirmwarePageTestAccess {
    explicit FirmwarePageTestAccess(FirmwarePage* page) : p(page) {}
    FirmwarePage* p;

    bool& firmwareChildRunning() const { return p->firmwareChildRunning; }
    bool& uploadFailed() const { return p->uploadFailed; }
    QString& lastDirectory() const { return p->lastDirectory; }
    int stallTimers() const { return int(p->timers.size()); }
};
