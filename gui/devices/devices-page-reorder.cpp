#include "devices-page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "draggable-table-widget.h"
#include "rdm-columns.h"
#include "row-snapshot.h"
#include "settings.h"
#include "widget-setup.h"

// Reorder mode: device rows dragged within their group. Entering takes a
// snapshot of every cell; every drop builds the table again from it in the
// new order, and the row records and the baseline follow their fixtures by
// UID, so edits made before entering can still be applied or reset after
// leaving.

void DevicesPage::onReorderButtonClicked()
{
    if (reorderModeActive) {
        deactivateReorderMode();
        reorderButton->setText(QStringLiteral("Reorder Devices"));
        return;
    }
    if (showReorderInfoDialog)
        showReorderInfo();
    activateReorderMode();
    reorderButton->setText(QStringLiteral("Exit Reorder Mode"));
}

void DevicesPage::showReorderInfo()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Reorder Mode Active"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(QStringLiteral("Reorder mode is now active.\n\n"
                                           "\u2022 All editing (Device Name, dropdowns, checkboxes) is disabled.\n"
                                           "\u2022 Other controls (e.g., 'Discover', 'Upload', NIC selection) are "
                                           "disabled.\n\n"
                                           "Drag and drop device rows to reorder them. When finished, click 'Exit "
                                           "Reorder Mode' to re-enable editing."),
                            &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* dontShowAgain = new QCheckBox(QStringLiteral("Don't show again"), &dialog);
    layout->addWidget(dontShowAgain);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(ok);
    dialog.exec();

    // However the box was closed.
    if (dontShowAgain->isChecked()) {
        showReorderInfoDialog = false;
        QSettings(settingsOrganisation(), settingsApplication()).setValue(settingskeys::showReorderInfoDialog(), false);
    }
}

void DevicesPage::activateReorderMode()
{
    reorderModeActive = true;
    // The shell switches off what reorder mode holds, here and elsewhere.
    emit reorderModeChanged(true);

    deviceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click on a heading would select its group, and the IP and address
    // dialogs would change cells.
    disconnect(deviceTable, &QTableWidget::cellClicked, this, &DevicesPage::onRdmDeviceTableCellClicked);
    disconnect(deviceTable, &QTableWidget::cellDoubleClicked, this, &DevicesPage::onRdmTableAddressCellDoubleClicked);
    disconnect(deviceTable, &QTableWidget::cellDoubleClicked, this, &DevicesPage::onRdmTableIpCellDoubleClicked);
    // A drop puts the moved items back into the table: no edit, and the
    // baseline they would be compared with is still by the old row numbers.
    disconnect(deviceTable, &QTableWidget::itemChanged, this, &DevicesPage::onRdmTableItemChanged);

    savedRowState = rowsnapshot::takeTable(deviceTable);
    reorderRowKeys = rowsnapshot::rowKeys(deviceTable);

    setCellWidgetsEnabled(false);
    deviceTable->setDragDropMode(QAbstractItemView::InternalMove);
    updateRowHeaders();
}

void DevicesPage::onRowsReordered()
{
    if (!reorderModeActive)
        return;

    const QStringList keys = rowsnapshot::rowKeys(deviceTable);
    {
        const QSignalBlocker blocker(deviceTable);
        removeAllRows(deviceTable);
        for (const QString& key : keys) {
            const auto row = savedRowState.constFind(key);
            if (row != savedRowState.cend())
                rowsnapshot::appendRow(deviceTable, *row, false);
        }
        rowsnapshot::nameGroupHeadings(deviceTable);
    }
    updateRowHeaders();

    // What was filed by row number follows its fixture to its new row.
    const QStringList newKeys = rowsnapshot::rowKeys(deviceTable);
    rowDevices = rowsnapshot::recordsFollowingUids(rowDevices, rowsnapshot::rowUids(deviceTable));
    discoveredValues = rowsnapshot::moveBaseline(discoveredValues, reorderRowKeys, newKeys);
    reorderRowKeys = newKeys;
}

void DevicesPage::deactivateReorderMode()
{
    reorderModeActive = false;
    // What reorder mode held comes back on, unless another lock (the firmware
    // tab's utility run) still holds it.
    emit reorderModeChanged(false);

    connect(deviceTable, &QTableWidget::cellClicked, this, &DevicesPage::onRdmDeviceTableCellClicked,
            Qt::UniqueConnection);
    connect(deviceTable, &QTableWidget::cellDoubleClicked, this, &DevicesPage::onRdmTableAddressCellDoubleClicked,
            Qt::UniqueConnection);
    connect(deviceTable, &QTableWidget::cellDoubleClicked, this, &DevicesPage::onRdmTableIpCellDoubleClicked,
            Qt::UniqueConnection);
    connect(deviceTable, &QTableWidget::itemChanged, this, &DevicesPage::onRdmTableItemChanged, Qt::UniqueConnection);
    deviceTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    deviceTable->setDragDropMode(QAbstractItemView::NoDragDrop);

    setCellWidgetsEnabled(true);
    // The baseline is not taken from the cells: it has followed its fixtures
    // through every drop, so edits still pending stay edits.
    bindRowHandlers();
    updateRowHeaders();

    const bool pending = rowsnapshot::hasPendingCell(deviceTable);
    applyButton->setEnabled(pending);
    resetButton->setEnabled(pending);
}

void DevicesPage::setCellWidgetsEnabled(bool enabled)
{
    for (int r = 0; r < deviceTable->rowCount(); ++r) {
        for (int c = 0; c < deviceTable->columnCount(); ++c) {
            if (QWidget* widget = deviceTable->cellWidget(r, c))
                widget->setEnabled(enabled);
        }
    }
}

void DevicesPage::bindRowHandlers()
{
    const int combos[] = {col(RdmColumn::Protocol), col(RdmColumn::Merge), col(RdmColumn::FailSafe),
                          col(RdmColumn::Personalities)};
    for (int r = 0; r < deviceTable->rowCount(); ++r) {
        for (int c : combos) {
            if (auto* combo = qobject_cast<QComboBox*>(deviceTable->cellWidget(r, c))) {
                disconnect(combo, &QComboBox::currentIndexChanged, this, nullptr);
                connectComboHandler(combo, r, c);
            }
        }
        if (auto* box = qobject_cast<QCheckBox*>(deviceTable->cellWidget(r, col(RdmColumn::CtrlChannel)))) {
            disconnect(box, &QAbstractButton::toggled, this, nullptr);
            connectControlChannelHandler(box, r);
        }
    }
}
