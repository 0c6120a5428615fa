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
#include "control-locks.h"
#include "device-info.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QHBoxLayout;
class QItemSelection;
class QLabel;
class QPushButton;
class QSettings;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;
class DraggableTableWidget;
class FirmwarePage;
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
    // The firmware tab is about to start a utility run: RDM traffic goes off,
    // since the utility needs port 6454 for itself.
    void onUtilityRunStarting();
    // The firmware tab's utility starts or ends a run. While it holds port
    // 6454 the RDM switch, the discovery button and identify are disabled; a
    // run that ends with the RDM tab showing brings RDM traffic back as
    // returning to the tab would.
    void setUtilityRunning(bool running);
    // The lock table applied to the shell's controls and handed to the pages;
    // called whenever the utility, reorder mode or RDM traffic changes.
    void applyLocks();
    // The lock table applied to one of the shell's controls.
    void applyLock(QWidget* control);
    // The window closes (also as the logging switch's restart quits) before
    // identify's turn-off pass would come: with identify on or that pass
    // pending, every fixture gets its normal indication now.
    void returnFixturesToNormal();

    QTabBar* tabBar = nullptr;
    QStackedWidget* pageStack = nullptr;
    FirmwarePage* firmwarePage = nullptr;
    // What holds controls off now: a utility run, reorder mode, RDM off.
    locks::State lockState;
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
};
