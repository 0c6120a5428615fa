#include "devices-page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QTimer>

#include "change-marks.h"
#include "device-rows.h"
#include "draggable-table-widget.h"
#include "name-item-delegate.h"
#include "rdm-columns.h"
#include "rdm-table-roles.h"
#include "table-cells.h"
#include "widget-setup.h"

// Filling the device table from a list, its row handlers and row headers.

namespace {
constexpr int controlChannelRerunMs = 200;
constexpr int nameLimit = 63;
constexpr int nameIndent = 15;

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}
} // namespace

QList<DeviceInfo> DevicesPage::showDevices(QList<DeviceInfo> devices, const QString& entry)
{
    // Reorder mode's snapshot would not know the new rows.
    if (reorderModeActive)
        onReorderButtonClicked();

    // The first filling takes the name column over; later ones keep its delegate.
    if (!nameDelegate) {
        nameDelegate = new NameItemDelegate(nameLimit, nameIndent, this);
        deviceTable->setItemDelegateForColumn(col(RdmColumn::Name), nameDelegate);
    }
    shownEntry = entry;

    deviceTable->blockSignals(true);
    removeAllRows(deviceTable);
    discoveredValues.clear();
    rowDevices.clear();

    const QList<DeviceInfo> filtered = devicerows::filterDevices(devices);
    devices.clear();
    const QList<devicerows::TableRow> rows = devicerows::tableRows(devicerows::groupDevices(filtered));
    deviceTable->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).subheader)
            tablecells::putSubheaderRow(deviceTable, r, rows.at(r).title);
        else
            addDeviceRow(r, rows.at(r).device);
    }
    deviceTable->blockSignals(false);

    updateRowHeaders();
    for (int c = 1; c < deviceTable->columnCount(); ++c)
        deviceTable->resizeColumnToContents(c);

    // Made once, by the first filling: every item change reaches the handler once.
    connect(deviceTable, &QTableWidget::itemChanged, this, &DevicesPage::onRdmTableItemChanged, Qt::UniqueConnection);

    shownRecords = filtered;

    reorderButton->setEnabled(deviceTable->rowCount() > 0 && applyWalksRunning == 0);
    applyButton->setEnabled(false);
    resetButton->setEnabled(false);
    return filtered;
}

void DevicesPage::addDeviceRow(int row, const DeviceInfo& device)
{
    const devicerows::DeviceRowCells cells = devicerows::deviceRowCells(device);

    for (int c = 0; c < rdmColumnCount; ++c) {
        switch (devicerows::cellKind(c)) {
        case devicerows::CellKind::Text:
            deviceTable->setItem(row, c, new QTableWidgetItem(cells.texts[c]));
            break;
        case devicerows::CellKind::ReadOnlyText:
            deviceTable->setItem(row, c, readOnlyItem(cells.texts[c]));
            break;
        case devicerows::CellKind::Combo:
        case devicerows::CellKind::CheckBox:
            break;
        }
        discoveredValues.insert({row, c}, cells.baseline[c]);
    }
    // Identify sends to the address the fixture has now, not to an IP edit not yet applied.
    deviceTable->item(row, col(RdmColumn::Ip))->setData(CurrentAddressRole, device.ipAddress);
    // A list read before the fixture was reset names an address it has left.
    if (resetHolds.isHeld(device.uid, shownEntry))
        deviceTable->item(row, col(RdmColumn::Ip))->setData(FixtureResetRole, true);

    // Widgets are born in the viewport, where the table keeps its cell widgets:
    // moving them there afterwards polishes each one again, which took most of
    // the time of filling a large table.
    auto addCombo = [this, row](RdmColumn column, const QStringList& entries, int current) {
        QComboBox* combo = tablecells::newComboCell(deviceTable, row, col(column), entries, current, true);
        deviceTable->setCellWidget(row, col(column), combo);
        connectComboHandler(combo, row, col(column));
    };
    addCombo(RdmColumn::Protocol, devicerows::protocolEntries(), cells.protocolIndex);
    addCombo(RdmColumn::Merge, devicerows::mergeEntries(), cells.mergeIndex);
    addCombo(RdmColumn::FailSafe, devicerows::failSafeEntries(), cells.failSafeIndex);
    addCombo(RdmColumn::Personalities, cells.personalities, cells.personalityIndex);

    auto* box = new QCheckBox(deviceTable->viewport());
    box->setChecked(cells.controlChannel);
    changemarks::markCheckBox(box, ChangeMark::Plain);
    tablecells::sizeToCell(deviceTable, row, col(RdmColumn::CtrlChannel), box);
    deviceTable->setCellWidget(row, col(RdmColumn::CtrlChannel), box);
    // Once the row has settled, its personality list is shown for the box's state.
    QTimer::singleShot(controlChannelRerunMs, this, [this, row, guard = QPointer<QCheckBox>(box)] {
        // A table emptied or filled again meanwhile holds other widgets, or none.
        if (!guard || deviceTable->cellWidget(row, col(RdmColumn::CtrlChannel)) != guard)
            return;
        controlChannelChanged(guard, row, guard->isChecked());
    });
    connectControlChannelHandler(box, row);

    rowDevices.insert(row, device);
}

void DevicesPage::connectComboHandler(QComboBox* combo, int row, int column)
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, row, column](int index) {
        const QString text = combo->currentText();
        // Fail Safe's baseline is its index.
        const QString value = column == col(RdmColumn::FailSafe) ? QString::number(index) : text;
        changemarks::markComboBox(combo, changemarks::markAgainst(value, discoveredValues.value({row, column})));
        enableApplyAndReset();
        propagateComboBoxChange(column, text, row);
    });
}

void DevicesPage::connectControlChannelHandler(QCheckBox* box, int row)
{
    connect(box, &QAbstractButton::toggled, this, [this, box, row](bool checked) {
        controlChannelChanged(box, row, checked);
        propagateCheckboxChange(col(RdmColumn::CtrlChannel), checked, row);
    });
}

void DevicesPage::controlChannelChanged(QCheckBox* box, int row, bool checked)
{
    const ChangeMark mark = changemarks::markAgainst(devicerows::checkBoxValue(checked),
                                                     discoveredValues.value({row, col(RdmColumn::CtrlChannel)}));
    changemarks::markCheckBox(box, mark);
    if (mark == ChangeMark::Pending)
        enableApplyAndReset();
    rebuildPersonalityCombo(row, checked);
}

void DevicesPage::enableApplyAndReset()
{
    applyButton->setEnabled(true);
    resetButton->setEnabled(true);
}

void DevicesPage::updatePersonalityComboForRow(int row)
{
    auto* box = qobject_cast<QCheckBox*>(deviceTable->cellWidget(row, col(RdmColumn::CtrlChannel)));
    if (!box)
        return;
    rebuildPersonalityCombo(row, box->isChecked());
}

void DevicesPage::rebuildPersonalityCombo(int row, bool controlChannel)
{
    const auto record = rowDevices.constFind(row);
    if (record == rowDevices.cend())
        return;
    auto* combo = qobject_cast<QComboBox*>(deviceTable->cellWidget(row, col(RdmColumn::Personalities)));
    if (!combo || !qobject_cast<QCheckBox*>(deviceTable->cellWidget(row, col(RdmColumn::CtrlChannel))))
        return;
    const DeviceInfo device = *record;

    // The mark and the baseline stay as they are; so does the entry the user
    // picked, which Apply would otherwise send in place of the shown choice.
    const QSignalBlocker blocker(combo);
    const int picked = combo->currentIndex();
    combo->clear();
    combo->addItems(devicerows::personalityEntries(device, controlChannel));
    combo->setCurrentIndex(devicerows::personalityIndexAfterRebuild(device, picked, combo->count()));
}

void DevicesPage::updateRowHeaders()
{
    QList<bool> subheaders;
    subheaders.reserve(deviceTable->rowCount());
    for (int r = 0; r < deviceTable->rowCount(); ++r)
        subheaders.append(devicerows::isSubheaderRow(deviceTable, r));
    const QStringList texts = devicerows::rowHeaderTexts(subheaders);
    for (int r = 0; r < deviceTable->rowCount(); ++r) {
        // A new header item is made with its text: each change to a header
        // makes the header view lay itself out again.
        if (QTableWidgetItem* header = deviceTable->verticalHeaderItem(r))
            header->setData(Qt::DisplayRole, texts.at(r));
        else
            deviceTable->setVerticalHeaderItem(r, new QTableWidgetItem(texts.at(r)));
    }
}
