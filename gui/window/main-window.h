#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QString>

#include "control-locks.h"
#include "device-info.h"
#include "firmware-output.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class QWidget;
class DevicesPage;
class RdmDiscovery;
class RdmIdentify;

// The program's one window: the shell around the RDM devices tab (a
// DevicesPage) and the firmware update tab. The shell keeps the header, the
// interface list, RDM traffic, discovery, identify, logging and which
// controls are locked; the device table is the page's.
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
    QWidget* buildFirmwarePage();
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

    // ---- Interfaces, RDM traffic, discovery control, identify (main-window-network.cpp) ----
private slots:
    void refreshNICs();
    void onTabBarClicked(int index);
    void onNICChanged(int index);
    void onIdentifyButtonClicked();
    void onIdentifySelectionChanged();
    void toggleRdmDiscovery();
    void toggleRdmArtPoll();
    // The engine's result: ends the discovery's bookkeeping (button text,
    // discoveryRunning), files the list under discoveryNicText and shows it
    // when that entry is still current.
    void onDevicesDiscovered(const QList<DeviceInfo>& devices);
    // Apply changed the records of the list shown: the current entry's cache follows.
    void onShownRecordsChanged(const QList<DeviceInfo>& records);

private:
    void loadNetworkInterfaces();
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
    // The firmware tab's utility starts or ends a run. While it holds port
    // 6454 the lock table holds the RDM switch, the discovery button and
    // identify off; a run that ends with the RDM tab showing brings RDM
    // traffic back as returning to the tab would.
    void setUtilityRunning(bool running);
    // The window closes (also as the logging switch's restart quits) before
    // identify's turn-off pass would come: with identify on or that pass
    // pending, every fixture gets its normal indication now.
    void returnFixturesToNormal();

    QTabBar* tabBar = nullptr;
    QStackedWidget* pageStack = nullptr;
    QComboBox* nicComboBox = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* discoverRdmButton = nullptr;
    QPushButton* identifyButton = nullptr;
    QPushButton* rdmToggleButton = nullptr;
    RdmDiscovery* rdmDiscovery = nullptr;
    RdmIdentify* rdmIdentify = nullptr;
    bool stopRequested = false;     // the last discovery toggle stopped a running discovery
    bool discoveryRunning = false;  // a discovery is in progress
    QElapsedTimer discoveryClock;   // started when a discovery starts
    bool rdmEnabled = true;         // RDM traffic on
    bool rdmWasEnabled = false;     // rdmEnabled as it was when the RDM tab was last left
    bool identifyEnabled = false;
    QMetaObject::Connection identifySelectionConnection;
    QMap<QString, QList<DeviceInfo>> devicesByNic;  // last result per interface entry text
    // The interface entry text on which the running (or last) discovery started:
    // its result is filed under this entry, whatever entry is current when it ends.
    QString discoveryNicText;
    // Set by a stop whose partial result must be neither shown nor cached
    // (RDM traffic switched off during a discovery); the result handler clears it.
    bool discardDiscoveryResult = false;

    // ---- Locks (main-window-locks.cpp) ----
private slots:
    // Reorder mode began or ended on the devices page.
    void onReorderModeChanged(bool on);

private:
    // The one place the lock state reaches the controls: the shell's own (by
    // the lock table), then each page's.
    void applyLocks();

    // What holds controls off now: the utility run, reorder mode, RDM traffic.
    locks::State lockState;

    // ---- Firmware tab (main-window-firmware.cpp) ----
private slots:
    void runDiscovery();
    void runUpdate();
    void getVersion();
    void browseFile();
    void selectAllCells(int index);
    void selectAllDevices();
    void updateProgressBar(const QString& output, const QString& ip);
    void addDeviceToTable(const QString& name, const QString& ip, const QString& version);
    void updateInputEnableState();

private:
    void resetProgressBars();
    // The discovery run's output handler: rows for the fixtures that need the file.
    void parseDiscoveryOutput(DiscoveryOutputParser& parser, const QString& output);
    // A stall timer's timeout: no output for 5000 ms while the bar had moved.
    void onUploadStalled(const QString& ip);
    // Whether a utility run may start now (none running, a file chosen); the
    // utility needs port 6454 for itself, so RDM traffic goes off first.
    bool prepareUtilityRun();
    void applyUploadStep(const QString& ip, const UploadOutputStep& step, bool outputArrived);
    // The end of one fixture's upload decides its mark: success needs the
    // success line and exit status 0.
    void finishUpload(const QString& ip, bool exitedCleanly);
    void markUploadDone(const QString& ip);
    void markUploadFailed(const QString& ip);
    int firmwareRowOf(const QString& ip) const;  // the first row showing this address, or -1
    QProgressBar* progressBarOf(const QString& ip) const;
    // closeEvent asks this first: while an upload runs the window stays open.
    bool refuseCloseDuringUpload();

    QPushButton* discoverFixturesButton = nullptr;
    QPushButton* uploadButton = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* selectAllFixturesButton = nullptr;
    QLineEdit* firmwarePathEdit = nullptr;
    QLabel* skipVersionLabel = nullptr;
    QLabel* targetVersionLabel = nullptr;
    QCheckBox* skipVersionCheckBox = nullptr;
    QTableWidget* firmwareTable = nullptr;
    bool uploadFailed = false;
    bool inhibitInputs = false;
    // A corvane-artnet child runs: it needs port 6454, so nothing re-opens the
    // engine's socket, and only the firmware tab unlocks its controls again.
    bool firmwareChildRunning = false;
    QMap<QString, int> blockCounts;     // block count per fixture IP
    QMap<QString, int> uploadProgress;  // "-" characters seen per fixture IP
    QString lastDirectory;
    bool uploadInProgress = false;
    QString firmwareTargetTag;                        // "v1.10.0" of the file; empty when unreadable
    QString uploadTargetTag;                          // the tag as the running upload run took it
    QMap<QString, UploadOutputParser> uploadOutputs;  // the output of each fixture's upload run
    QMap<QString, QTimer*> timers;                    // stall timers per fixture IP, reused across runs
};
