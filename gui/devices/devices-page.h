#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <optional>

#include "apply-plan.h"
#include "device-info.h"
#include "rdm-identify.h"
#include "reset-hold.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSettings;
class QTableWidgetItem;
class DraggableTableWidget;
class MaxLengthDelegate;
class NameItemDelegate;
class RdmPatch;
namespace addressing {
struct Plan;
}
namespace locks {
struct State;
}

// The RDM Devices tab: the device table with its filling, change marks,
// editing and its copies to the other selected rows, addressing, Apply, Reset
// and reorder mode. It sends the changes through a change object of its own.
//
// The shell (MainWindow) runs discovery and identify and keeps each interface
// entry's last list; it talks to the page only through the public part below.
// Members and slots are grouped by concern; each group's bodies live in the
// file named in its heading. Widgets carry their member name as object name.
// Tests reach private state through DevicesPageTestAccess.
class DevicesPage : public QWidget {
    Q_OBJECT
    friend struct DevicesPageTestAccess;

public:
    // The shell's buttons that sit on this page. The shell builds, connects
    // and reads them; the page only lays them out.
    struct ShellButtons {
        QPushButton* rdmToggle = nullptr;
        QPushButton* identify = nullptr;
        QPushButton* discover = nullptr;
    };

    // Reads the column widths and the reorder information box's setting.
    DevicesPage(const ShellButtons& shellButtons, const QSettings& settings, QWidget* parent = nullptr);
    ~DevicesPage() override;

    // Shows the list of interface entry `entry` in the table: fills the rows,
    // sets the baseline and the buttons, and ends reorder mode first. Returns
    // the list as filtered for the table; it is what the page takes for the
    // fixtures' own values from now on, and what the shell caches under the
    // entry.
    QList<DeviceInfo> showDevices(QList<DeviceInfo> devices, const QString& entry);
    // Empties the table (and, with clearRecords, its baseline and row
    // records); nothing is left to reorder, apply or reset.
    void clearTable(bool clearRecords);
    // A discovery starts on `entry`, and the one that last started there files
    // its list under it: a list read after a fixture was reset to its
    // defaults shows the fixture where it is now.
    void noteDiscoveryStarting(const QString& entry);
    void noteDiscoveryFiled(const QString& entry);

    // Identify's view of the rows as they are now, and a source that reads
    // them when it is called (for a pass that runs later).
    QList<IdentifyRow> identifyRows() const;
    IdentifyRowSource identifyRowsLater() const;

    // The table's column widths, written when the window closes.
    void saveColumnWidths(QSettings& settings) const;

    // The lock table applied to the page's controls. Reset and Apply are off
    // while a lock holds them; once it lets go they come back on, and the end
    // of reorder mode then sets them as the cells say.
    void applyLocks(const locks::State& state);

signals:
    // Reorder mode began or ended.
    void reorderModeChanged(bool on);
    // The first of the running Apply walks began, or the last one ended.
    void applyWalkRunningChanged(bool running);
    // The table's selection changed (identify follows it).
    void selectionChanged();
    // Apply handed a change to a fixture: `record` is its row's record
    // afterwards. Every list that holds the fixture must learn what it holds
    // now, or a later ArtAddress from that list would undo the change.
    void changeApplied(const DeviceInfo& record, const applyplan::Step& step);
    // The IP dialog's reset of fixture `uid` to its default network settings
    // goes out right after this: a fixture in its locate indication must be
    // told to return to normal first, at the address it is leaving.
    void fixtureAboutToBeReset(const QString& uid);

    // ---- Construction (devices-page.cpp) ----
private:
    QLabel* remainingCharsLabel = nullptr;
    MaxLengthDelegate* nameLengthDelegate = nullptr;
    // The name column's delegate from the first filling on.
    NameItemDelegate* nameDelegate = nullptr;
    // The change object that Apply and the IP dialog send through.
    RdmPatch* rdmPatch = nullptr;
    // Controls the last applyLocks held off.
    QSet<QWidget*> lockedControls;

    // ---- Filling, row handlers and row headers (devices-page-filling.cpp) ----
private:
    void updateRowHeaders();
    void updatePersonalityComboForRow(int row);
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
    QMap<int, DeviceInfo> rowDevices;                   // record of each device row
    // The list last shown, as the fixtures hold it (Apply keeps it in step);
    // none once the table was emptied.
    std::optional<QList<DeviceInfo>> shownRecords;

    // ---- Cell editing, propagation and addressing (devices-page-editing.cpp) ----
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
    // Keeps the hidden Footprint cell on the personality the row shows now,
    // which automatic addressing counts with.
    void followPersonalityFootprint(int row);
    // In reorder mode, a change made to a cell also goes into the snapshot
    // that rows are rebuilt from.
    void keepReorderSnapshot(int row, int column, const QVariantMap& values);
    // The address dialog and what it gives, 50 ms after the double-click.
    void runAddressDialog(int row);
    void giveAddresses(const addressing::Plan& plan, bool automatic);
    QString addressingMisfitText(const addressing::Plan& plan) const;

    // The fixtures whose network settings the IP dialog reset to their
    // defaults. Their rows in a list read before the reset carry
    // FixtureResetRole on the IP item: Apply and identify send them nothing.
    ResetHolds resetHolds;
    // Marks the rows of a fixture just reset, when the list shown holds it back.
    void holdResetRows(const QString& uid);
    // The interface entry whose list the table shows.
    QString shownEntry;

    // ---- Apply and reset (devices-page-apply.cpp) ----
private slots:
    void onTableResetButtonClicked();
    void onApplyButtonClicked();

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
    // The list shown, as the fixtures hold it; null once the table was emptied.
    QList<DeviceInfo>* shownDevicesCache();

    // Apply walks still visiting rows. Reordering meanwhile would move rows
    // under the walk, so "Reorder Devices" waits until the last one has ended.
    int applyWalksRunning = 0;

    // ---- Reorder mode (devices-page-reorder.cpp) ----
private slots:
    void onReorderButtonClicked();
    void onRowsReordered();
    void activateReorderMode();
    void deactivateReorderMode();

private:
    // The information box shown before entering; remembers "Don't show again".
    void showReorderInfo();
    void setCellWidgetsEnabled(bool enabled);
    // One change handler per combo box and check box, bound to its row's number now.
    void bindRowHandlers();

    bool reorderModeActive = false;
    QMap<QString, QMap<int, QVariant>> savedRowState;  // CellSnapshot of every cell, by row key
    bool showReorderInfoDialog = true;
    // The row keys in table order as entering or the last drop left them: the
    // baseline moves from these rows to the rows that show the same key after a drop.
    QStringList reorderRowKeys;
};
