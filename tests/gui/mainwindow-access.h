/*
 * Gives the window tests direct reach into MainWindow's private widgets, engine objects and flags
 * through one wrapper bound to a window, plus a probe for the Art-Net port. Widget and engine
 * accessors return the window's own pointers, so a test acts on the live objects. State accessors
 * return references, so a test can read a flag or set it before driving the window. The wrapper
 * owns nothing and holds a reference, so the window must outlive it.
 */
#pragma once

#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QUdpSocket>

#include "DraggableTableWidget.h"
#include "MainWindow.h"
#include "MaxLengthDelegate.h"
#include "rdm-discovery.h"
#include "rdm-identify.h"

// The window's private state, for the window tests of this folder.
struct MainWindowTestAccess {
    // Binds to one window for the wrapper's whole life; since w is a reference, the wrapper cannot
    // be pointed at another window.
    explicit MainWindowTestAccess(MainWindow& window) : w(window) {}
    MainWindow& w;

    // Each getter returns the window's member pointer itself, not a copy of the widget.
    QTabBar* tabBar() const { return w.tabBar; }
    QStackedWidget* pageStack() const { return w.pageStack; }
    QComboBox* nicComboBox() const { return w.nicComboBox; }
    QPushButton* refreshButton() const { return w.refreshButton; }
    QPushButton* discoverRdmButton() const { return w.discoverRdmButton; }
    QPushButton* identifyButton() const { return w.identifyButton; }
    QPushButton* rdmToggleButton() const { return w.rdmToggleButton; }
    QPushButton* reorderButton() const { return w.reorderButton; }
    QPushButton* applyButton() const { return w.applyButton; }
    QPushButton* resetButton() const { return w.resetButton; }
    QPushButton* loggingButton() const { return w.loggingButton; }
    QLabel* remainingCharsLabel() const { return w.remainingCharsLabel; }
    QLabel* logoLabel() const { return w.logoLabel; }
    QLabel* titleLabel() const { return w.titleLabel; }
    MaxLengthDelegate* nameLengthDelegate() const { return w.nameLengthDelegate; }
    DraggableTableWidget* deviceTable() const { return w.deviceTable; }
    // boundDiscoverySocket dereferences this pointer without a check.
    RdmDiscovery* discovery() const { return w.rdmDiscovery; }
    RdmIdentify* identify() const { return w.rdmIdentify; }

    // These are non-const references, so assigning through one changes the window's flag directly;
    // nothing else in the window runs as a result.
    bool& stopRequested() { return w.stopRequested; }
    bool& discoveryRunning() { return w.discoveryRunning; }
    QElapsedTimer& discoveryClock() { return w.discoveryClock; }
    bool& rdmEnabled() { return w.rdmEnabled; }
    bool& rdmWasEnabled() { return w.rdmWasEnabled; }
    bool& identifyEnabled() { return w.identifyEnabled; }
    bool& firmwareChildRunning() { return w.firmwareChildRunning; }
    bool& discardDiscoveryResult() { return w.discardDiscoveryResult; }
    QString& discoveryNicText() { return w.discoveryNicText; }
    // Returned by reference, so a test can seed, read or clear the device lists the window holds.
    QMap<QString, QList<DeviceInfo>>& devicesByNic() { return w.devicesByNic; }
    QMap<QPair<int, int>, QVariant>& discoveredValues() { return w.discoveredValues; }
    QMap<int, DeviceInfo>& rowDevices() { return w.rowDevices; }
    bool& showRearrangeInfoDialog() { return w.showRearrangeInfoDialog; }
    QString& lastDirectory() { return w.lastDirectory; }
    bool& uploadFailed() { return w.uploadFailed; }
    bool& inhibitInputs() { return w.inhibitInputs; }
    bool& rearrangeModeActive() { return w.rearrangeModeActive; }

    // What the firmware tab's "Discover Fixtures" does to RDM traffic.
    void toggleRdmArtPoll() { w.toggleRdmArtPoll(); }

    // The engine's bound discovery socket on `address` (not its broadcast
    // listener); null when it has none.
    QUdpSocket* boundDiscoverySocket(const QString& address) const
    {
        // findChildren searches recursively, so only sockets that are QObject descendants of the
        // discovery engine are seen.
        const QList<QUdpSocket*> sockets = w.rdmDiscovery->findChildren<QUdpSocket*>();
        for (QUdpSocket* s : sockets) {
            // The local address must match exactly, so a socket bound to the any-address, or one
            // not in BoundState, is skipped.
            if (s->state() == QAbstractSocket::BoundState && s->localAddress() == QHostAddress(address))
                return s;
        }
        return nullptr;
    }
};

// True when nothing holds UDP port 6454 on `address` for itself or shares it:
// a socket that does not share the port can take it.
inline bool artNetPortFree(const QString& address)
{
    QUdpSocket probe;
    // Binding without sharing fails if any socket already holds 6454 on that address, shared or
    // not, so success means the port is free.
    const bool bound = probe.bind(QHostAddress(address), 6454, QUdpSocket::DontShareAddress);
    // Closing at once releases the port, so the probe itself never keeps the window from binding
    // it.
    probe.close();
    return bound;
}
