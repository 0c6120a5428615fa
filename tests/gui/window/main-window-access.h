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

    // Widgets, as anyone finds them by object name.
    template <typename W>
    W* child(const char* name) const
    {
        return w->findChild<W*>(QString::fromLatin1(name));
    }
    QTabBar* tabBar() const { return child<QTabBar>("tabBar"); }
    QStackedWidget* pageStack() const { return child<QStackedWidget>("pageStack"); }
    QComboBox* nics() const { return child<QComboBox>("nicComboBox"); }
    QPushButton* refreshButton() const { return child<QPushButton>("refreshButton"); }
    QPushButton* discoverRdmButton() const { return child<QPushButton>("discoverRdmButton"); }
    QPushButton* identifyButton() const { return child<QPushButton>("identifyButton"); }
    QPushButton* rdmToggleButton() const { return child<QPushButton>("rdmToggleButton"); }
    QPushButton* loggingButton() const { return child<QPushButton>("loggingButton"); }
    QLabel* logoLabel() const { return child<QLabel>("logoLabel"); }
    QLabel* titleLabel() const { return child<QLabel>("titleLabel"); }
    // The engine's objects and the firmware page, the window's only ones of their kind.
    RdmDiscovery* discovery() const { return w->findChild<RdmDiscovery*>(); }
    RdmIdentify* identify() const { return w->findChild<RdmIdentify*>(); }
    FirmwarePage* firmwarePage() const { return w->findChild<FirmwarePage*>(); }

    // State.
    bool& stopRequested() const { return w->stopRequested; }
    bool& discoveryRunning() const { return w->discoveryRunning; }
    QElapsedTimer& discoveryClock() const { return w->discoveryClock; }
    bool& rdmEnabled() const { return w->rdmEnabled; }
    bool& rdmWasEnabled() const { return w->rdmWasEnabled; }
    bool& identifyEnabled() const { return w->identifyEnabled; }
    // The shell's lock state; a utility run reaches it through the firmware page's signal.
    locks::State& lockState() const { return w->lockState; }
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
        discoverRdmButton()->setText(QStringLiteral("Stop Discovery 1/2"));
        if (clockStarted)
            w->discoveryClock.start();
        else
            w->discoveryClock.invalidate();
    }
    // The engine's end of a discovery, through the window's connection.
    void discoveryEnds(const QList<DeviceInfo>& devices) const { emit discovery()->devicesDiscovered(devices); }
    // A discovery result for the current interface entry, delivered through
    // the engine's signal as at the end of a discovery.
    void show(const QList<DeviceInfo>& devices) const
    {
        w->discoveryNicText = nics()->currentText();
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
        const QList<QUdpSocket*> sockets = discovery()->findChildren<QUdpSocket*>();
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
