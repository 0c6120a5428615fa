#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QString>

#include "control-locks.h"
#include "device-info.h"
#include "row-records.h"

class QCloseEvent;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSettings;
class QStackedWidget;
class QTabBar;
class QWidget;
class DevicesPage;
class FirmwarePage;
class RdmDiscovery;
class RdmIdentify;

// The program's one window: the shell around the RDM devices tab (a
// DevicesPage) and the firmware update tab (a FirmwarePage). The shell keeps
// the header, the interface list, RDM traffic, discovery, identify, logging
// and which controls are locked; the tables are the pages'.
//
// Members and slots are grouped by concern; each group's bodies live in the
// file named in its heading. Widgets carry their member name as object name.
// Tests reach private state through MainWindowTestAccess.
class MainWindow : public QMainWindow {
    Q_OBJECT
    friend struct MainWindowTestAccess;

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Puts a firmware file path into the path field (the field then reads its version).
    void setFilePath(QString path);

protected:
    void closeEvent(QCloseEvent* event) override;

    // ---- Construction and closing (main-window.cpp) ----
private:
    QWidget* buildHeader(QWidget* parent);
    QHBoxLayout* buildTopRow(QWidget* parent, const QSettings& settings);
    // The RDM switch, identify and the discovery button, which the devices
    // page lays out.
    void buildRdmShellButtons();

    QLabel* logoLabel = nullptr;
    QLabel* titleLabel = nullptr;
    DevicesPage* devicesPage = nullptr;

    // ---- Logging mode (main-window-logging.cpp) ----
private slots:
    void onDebugButtonClicked();

private:
    QPushButton* loggingButton = nullptr;

    // ---- Interfaces, RDM traffic, tab memory (main-window-network.cpp) ----
private slots:
    void refreshNICs();
    void onTabBarClicked(int index);
    void onNICChanged(int index);
    void toggleRdmArtPoll();

private:
    void loadNetworkInterfaces();

    QTabBar* tabBar = nullptr;
    QStackedWidget* pageStack = nullptr;
    FirmwarePage* firmwarePage = nullptr;
    QComboBox* nicComboBox = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* rdmToggleButton = nullptr;
    RdmDiscovery* rdmDiscovery = nullptr;
    bool rdmEnabled = true;         // RDM traffic on
    bool rdmWasEnabled = false;     // rdmEnabled as it was when the RDM tab was last left

    // ---- Locks (main-window-locks.cpp) ----
private slots:
    // Reorder mode began or ended on the devices page.
    void onReorderModeChanged(bool on);
    // The devices page's first Apply walk began, or its last one ended. While
    // one runs nothing may empty or refill the table under it.
    void onApplyWalkRunningChanged(bool running);

private:
    // The firmware tab is about to start a utility run: RDM traffic goes off,
    // since the utility needs port 6454 for itself.
    void onUtilityRunStarting();
    // The firmware tab's utility starts or ends a run. While it holds port
    // 6454 the RDM switch, the discovery button and identify are disabled; a
    // run that ends with the RDM tab showing brings RDM traffic back as
    // returning to the tab would.
    void setUtilityRunning(bool running);
    // The lock table applied to the shell's controls and handed to both
    // pages; called whenever the utility, reorder mode or RDM traffic changes.
    void applyLocks();
    // The lock table applied to one of the shell's controls, RDM traffic as it is now.
    void applyLock(QWidget* control);

    // What holds controls off now: a utility run, reorder mode, RDM off.
    locks::State lockState;

    // ---- Discovery and each entry's last list (main-window-discovery.cpp) ----
private slots:
    void toggleRdmDiscovery();
    // The engine's result: ends the discovery's bookkeeping (button text,
    // discoveryRunning), files the list under discoveryNicText and shows it
    // when that entry is still current.
    void onDevicesDiscovered(const QList<DeviceInfo>& devices);

private:
    // Apply handed a change to a fixture: every entry's list that holds it
    // follows, and so does the running discovery's list when it is filed.
    void onChangeApplied(const DeviceInfo& record, const applyplan::Step& step);
    // The discovery button's stop; with discardResult the partial list is
    // neither shown nor cached.
    void stopRunningDiscovery(bool discardResult);
    // Shows a list in the devices page and caches what it shows under the
    // current entry. No discovery bookkeeping; onNICChanged shows cached lists
    // through it.
    void showDevices(QList<DeviceInfo> devices);
    // The "Network Interference" box, for a result with fixtures that ends
    // within 500 ms of a discovery start the user did not stop.
    void warnIfInterfered(const QList<DeviceInfo>& shown);
    // After the discovery's start: when its socket could not be bound to the
    // entry's address (the address has left the machine), the discovery ends
    // at once, nothing is filed for the entry, and a box says what to do.
    void endDiscoveryWithoutSocket();

    QPushButton* discoverRdmButton = nullptr;
    bool stopRequested = false;     // the last discovery toggle stopped a running discovery
    bool discoveryRunning = false;  // a discovery is in progress
    QElapsedTimer discoveryClock;   // started when a discovery starts
    QMap<QString, QList<DeviceInfo>> devicesByNic;  // last result per interface entry text
    // The interface entry text on which the running (or last) discovery started:
    // its result is filed under this entry, whatever entry is current when it ends.
    QString discoveryNicText;
    // Set by a stop whose partial result must be neither shown nor cached
    // (RDM traffic switched off during a discovery); the result handler clears it.
    bool discardDiscoveryResult = false;
    // What Apply handed the fixtures since the running discovery started, in
    // order: that discovery may have read a fixture before its change, and a
    // later ArtAddress from its list would undo it. Copied into the list when
    // it is filed.
    QList<rowrecords::AppliedChange> appliedSinceDiscoveryStart;

    // ---- Identify (main-window-identify.cpp) ----
private slots:
    void onIdentifyButtonClicked();
    void onIdentifySelectionChanged();

private:
    // The window closes (also as the logging switch's restart quits) before
    // identify's turn-off pass would come: with identify on or that pass
    // pending, every fixture gets its normal indication now.
    void returnFixturesToNormal();
    // The devices page resets a fixture to its default network settings next:
    // one that identify put into locate returns to normal first.
    void onFixtureAboutToBeReset(const QString& uid);
    // Apply gave a fixture a new address: identify finds it there.
    void followAppliedAddress(const DeviceInfo& record, const applyplan::Step& step);

    QPushButton* identifyButton = nullptr;
    RdmIdentify* rdmIdentify = nullptr;
    bool identifyEnabled = false;
    QMetaObject::Connection identifySelectionConnection;
};
