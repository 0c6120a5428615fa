#pragma once

#include <QComboBox>
#include <QHostAddress>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QUdpSocket>

#include "firmware-page.h"
#include "main-window.h"
#include "rdm-discovery.h"
#include "rdm-identify.h"

// The shell's private state, for the window tests. It holds a pointer so that
// a fixture can keep one as a member and rebind it per test. The devices
// page's own state is reached through DevicesPageTestAccess.
struct MainWindowTestAccess {
    MainWindowTestAccess(MainWindow* window) : w(window) {}
    explicit MainWindowTestAccess(MainWindow& window) : w(&window) {}
    MainWindow* w;

    // Widgets.
    QTabBar* tabBar() const { return w->tabBar; }
    QStackedWidget* pageStack() const { return w->pageStack; }
    QComboBox* nics() const { return w->nicComboBox; }
    QPushButton* refreshButton() const { return w->refreshButton; }
    QPushButton* discoverRdmButton() const { return w->discoverRdmButton; }
    QPushButton* identifyButton() const { return w->identifyButton; }
    QPushButton* rdmToggleButton() const { return w->rdmToggleButton; }
    QPushButton* loggingButton() const { return w->loggingButton; }
    QLabel* logoLabel() const { return w->logoLabel; }
    QLabel* titleLabel() const { return w->titleLabel; }
    RdmDiscovery* discovery() const { return w->rdmDiscovery; }
    RdmIdentify* identify() const { return w->rdmIdentify; }
    FirmwarePage* firmwarePage() const { return w->firmwarePage; }

    // State.
    bool& stopRequested() const { return w->stopRequested; }
    bool& discoveryRunning() const { return w->discoveryRunning; }
    QElapsedTimer& discoveryClock() const { return w->discoveryClock; }
    bool& rdmEnabled() const { return w->rdmEnabled; }
    bool& rdmWasEnabled() const { return w->rdmWasEnabled; }
    bool& identifyEnabled() const { return w->identifyEnabled; }
    // The shell's lock state; a utility run reaches it through the firmware page's signal.
    locks::State& lockState() const { return w->lockState; }
    // A utility run starting or ending, as the firmware page reports it.
    void utilityRunning(bool running) const { emit w->firmwarePage->utilityRunningChanged(running); }
    bool& discardDiscoveryResult() const { return w->discardDiscoveryResult; }
    QString& discoveryNicText() const { return w->discoveryNicText; }
    QMap<QString, QList<DeviceInfo>>& cache() const { return w->devicesByNic; }

    // The window's own steps.
    // What the firmware tab's "Discover Fixtures" does to RDM traffic.
    void toggleRdmArtPoll() const { w->toggleRdmArtPoll(); }
    // The lock table applied again from the shell's state, as any change of it does.
    void applyLocks() const { w->applyLocks(); }

    // A discovery as the discovery button starts it, on `entry`.
    void discoveryStarted(const QString& entry, bool clockStarted = false) const
    {
        w->discoveryNicText = entry;
        w->discoveryRunning = true;
        w->stopRequested = false;
        w->discoverRdmButton->setText(QStringLiteral("Stop Discovery 1/2"));
        if (clockStarted)
            w->discoveryClock.start();
        else
            w->discoveryClock.invalidate();
    }
    // The engine's end of a discovery, through the window's connection.
    void discoveryEnds(const QList<DeviceInfo>& devices) const { emit w->rdmDiscovery->devicesDiscovered(devices); }
    // A discovery result for the current interface entry, delivered through
    // the engine's signal as at the end of a discovery.
    void show(const QList<DeviceInfo>& devices) const
    {
        w->discoveryNicText = w->nicComboBox->currentText();
        w->discoveryRunning = true;
        w->discoveryClock.invalidate();
        discoveryEnds(devices);
    }
    // A cached list, as choosing an interface entry shows it.
    void showCached(const QList<DeviceInfo>& devices) const { w->showDevices(devices); }

    // The engine's bound discovery socket on `address` (not its broadcast
    // listener); null when it has none.
    QUdpSocket* boundDiscoverySocket(const QString& address) const
    {
        const QList<QUdpSocket*> sockets = w->rdmDiscovery->findChildren<QUdpSocket*>();
        for (QUdpSocket* s : sockets) {
            if (s->state() == QAbstractSocket::BoundState && s->localAddress() == QHostAddress(address))
                return s;
        }
        return nullptr;
    }
};

// An icon as a 40 px button shows it, to compare with another picture.
inline QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(40, 40)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// One of the window's own icons, by resource path.
inline QImage resourceIcon(const char* path) { return iconImage(QIcon(QString::fromLatin1(path))); }

// True when nothing holds UDP port 6454 on `address` for itself or shares it:
// a socket that does not share the port can take it.
inline bool artNetPortFree(const QString& address)
{
    QUdpSocket probe;
    const bool bound = probe.bind(QHostAddress(address), 6454, QUdpSocket::DontShareAddress);
    probe.close();
    return bound;
}
