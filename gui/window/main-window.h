#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>

#include "apply-plan.h"
#include "device-info.h"
#include "firmware-output.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QHBoxLayout;
class QItemSelection;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QVBoxLayout;
class QWidget;
class DraggableTableWidget;
class MaxLengthDelegate;
class RdmDiscovery;
class RdmIdentify;
namespace addressing {
struct Plan;
}

// The program's one window: the RDM devices tab and the firmware update tab.
//
// Members and slots are grouped by concern; each group's bodies live in the
// file named in its heading. Widgets carry their member name as object name.
// Tests reach private state through a `MainWindowTestAccess` that each test
// program defines for itself.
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
    QWidget* buildRdmPage(const QSettings& settings);

    QLabel* logoLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* remainingCharsLabel = nullptr;
    MaxLengthDelegate* nameLengthDelegate = nullptr;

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
    void onIdentifySelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void toggleRdmDiscovery();
    void toggleRdmArtPoll();

private:
    void loadNetworkInterfaces();
    // The discovery button's stop; with discardResult the partial list is
    // neither shown nor cached.
    void stopRunningDiscovery(bool discardResult);
    // Empties the device table (and, with clearRecords, its baseline and row
    // records); nothing is left to reorder, apply or reset.
    void emptyDeviceTable(bool clearRecords);
    // The firmware tab's utility starts or ends a run. While it holds port
    // 6454 the RDM switch, the discovery button and identify are disabled; a
    // run that ends with the RDM tab showing brings RDM traffic back as
    // returning to the tab would.
    void setUtilityRunning(bool running);
    // Enables the RDM switch, the discovery button and identify as the
    // utility, reorder mode and RDM traffic allow.
    void updateRdmControls();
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
    // The interface entry text on which the running (or last) discovery started:
    // its result is filed under this entry, whatever entry is current when it ends.
    QString discoveryNicText;
    // Set by a stop whose partial result must be neither shown nor cached
    // (RDM traffic switched off during a discovery); the result handler clears it.
    bool discardDiscoveryResult = false;

    // ---- Device table (main-window-device-table.cpp) ----
private slots:
    // The engine's result: ends the discovery's bookkeeping (button text,
    // discoveryRunning), files the list under discoveryNicText and shows it
    // when that entry is still current.
    void onDevicesDiscovered(const QList<DeviceInfo>& devices);

private:
    // Shows a list in the table: fills the rows, sets the baseline, caches the
    // filtered list under the current entry and sets the buttons. No discovery
    // bookkeeping; onNICChanged shows cached lists through it.
    void showDevices(QList<DeviceInfo> devices);
    void updateRowHeaders();
    void updatePersonalityComboForRow(int row);

    // The "Network Interference" box, for a result with fixtures that ends
    // within 500 ms of a discovery start the user did not stop.
    void warnIfInterfered(const QList<DeviceInfo>& shown);
    void addSubheaderRow(int row, const QString& title);
    void addDeviceRow(int row, const DeviceInfo& device);
    void connectComboHandler(QComboBox* combo, int row, int column);
    void connectControlChannelHandler(QCheckBox* box, int row);
    // Marks a control-channel box against its baseline and rebuilds the row's
    // personality list for the state given. Enables Apply and Reset when the
    // state differs from the baseline.
    void controlChannelChanged(QCheckBox* box, int row, bool checked);
    void rebuildPersonalityCombo(int row, bool controlChannel);
    void enableApplyAndReset();

    DraggableTableWidget* deviceTable = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* reorderButton = nullptr;
    QMap<QPair<int, int>, QVariant> discoveredValues;  // baseline cell values by (row, column)
    QMap<QString, QList<DeviceInfo>> devicesByNic;     // last result per interface entry text
    QMap<int, DeviceInfo> rowDevices;                   // record of each device row

    // ---- Cell editing, propagation and addressing (main-window-editing.cpp) ----
private slots:
    void onRdmTableItemChanged(QTableWidgetItem* item);
    void onRdmTableIpCellDoubleClicked(int row, int column);
    void onRdmTableAddressCellDoubleClicked(int row, int column);
    void onRdmDeviceTableCellClicked(int row, int column);

private:
    // Called by the row handlers of the check boxes and combo boxes after they
    // have marked their own cell.
    void propagateCheckboxChange(int column, bool checked, int sourceRow);
    void propagateComboBoxChange(int column, const QString& text, int sourceRow);

    // The selected rows, in the order the selection model gives them.
    QList<int> selectedTableRows() const;
    // The address and IP dialogs act on the double-clicked row: it joins the selection.
    void selectRowIfNotSelected(int row);
    // Keeps the hidden Footprint cell on the personality the row shows now,
    // which automatic addressing counts with.
    void followPersonalityFootprint(int row);
    // The address dialog and what it gives, 50 ms after the double-click.
    void runAddressDialog(int row);
    void giveAddresses(const addressing::Plan& plan, bool automatic);
    QString addressingMisfitText(const addressing::Plan& plan) const;

    // UIDs of the fixtures whose network settings the IP dialog reset to their
    // defaults, each until a discovery finds it again. Their rows carry
    // FixtureResetRole on the IP item: Apply and identify send them nothing.
    QSet<QString> resetFixtures;

    // ---- Apply and reset (main-window-apply.cpp) ----
private slots:
    void onTableResetButtonClicked();
    void onTablePatchButtonClicked();

private:
    // One step of an apply walk over the row numbers taken at the click: the
    // row at `position`, then the next one 50 ms later.
    void applyStep(const QList<int>& rows, int position);
    // Sends the row's edited cells and marks them applied or failed.
    void applyRow(int row);
    applyplan::RowCells applyCells(int row) const;
    bool sendChange(DeviceInfo& record, const applyplan::Step& step);
    void markSent(int row, const applyplan::Step& step, const DeviceInfo& record, bool sent);
    // Applied values become the baseline, then every cell, and the record,
    // go back to it. Nothing is copied to the other selected rows.
    void resetRow(int row, const QList<DeviceInfo>& known);
    void adoptAppliedValue(int row, int column);
    void resetCell(int row, int column);
    // The cached list of the interface entry whose fixtures the table shows.
    QList<DeviceInfo>* shownDevicesCache();

    // Apply walks still visiting rows. Reordering meanwhile would move rows
    // under the walk, so "Reorder Devices" waits until the last one has ended.
    int applyWalksRunning = 0;

    // ---- Reorder mode (main-window-reorder.cpp) ----
private slots:
    void onRearrangeButtonClicked();
    void onRowsReordered();
    void activateRearrangeMode();
    void deactivateRearrangeMode();

private:
    // The information box shown before entering; remembers "Don't show again".
    void showRearrangeInfo();
    // The controls that reorder mode switches off, besides tab 1.
    QList<QWidget*> rearrangeLockedControls() const;
    void setCellWidgetsEnabled(bool enabled);
    // One change handler per combo box and check box, bound to its row's number now.
    void bindRowHandlers();

    bool rearrangeModeActive = false;
    QMap<QString, QMap<int, QVariant>> savedRowState;  // CellSnapshot of every cell, by row key
    bool showRearrangeInfoDialog = true;
    // The row keys in table order as entering or the last drop left them: the
    // baseline moves from these rows to the rows that show the same key after a drop.
    QStringList rearrangeRowKeys;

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
