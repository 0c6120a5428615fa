#include "devices-page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QTimer>

#include "address-config-dialog.h"
#include "draggable-table-widget.h"
#include "addressing.h"
#include "change-marks.h"
#include "device-rows.h"
#include "edit-propagation.h"
#include "row-snapshot.h"
#include "network-config-dialog.h"
#include "patch-packets.h"
#include "plain-message.h"
#include "rdm-columns.h"
#include "rdm-patch.h"
#include "rdm-table-roles.h"
#include "row-records.h"
#include "table-cells.h"

// Cell edits, their copies to the other selected rows, and addressing. Nothing
// here sends: Apply does. The trace lines reach "operations.log" in logging
// mode, where people search for them.

namespace {

QString baselineText(const QMap<QPair<int, int>, QVariant>& values, int row, int column)
{
    return values.value(qMakePair(row, column)).toString();
}

// Two mask texts that name the same mask ("255.000.0.0" and "255.0.0.0") are
// no change.
bool sameMask(const QString& a, const QString& b)
{
    const std::optional<quint32> ma = patchpackets::parseIPv4(a);
    const std::optional<quint32> mb = patchpackets::parseIPv4(b);
    if (ma && mb)
        return *ma == *mb;
    return a == b;
}

} // namespace

// ---- Item edits ----

void DevicesPage::onRdmTableItemChanged(QTableWidgetItem* item)
{
    if (!item)
        return;
    enableApplyAndReset();

    const int row = item->row();
    const int column = item->column();
    const QString text = item->text();
    const QString baseline = baselineText(discoveredValues, row, column);

    // Marking writes to the item; with the table's signals live that would
    // run this handler again.
    switch (propagation::classifyItemEdit(column, text, baseline)) {
    case propagation::ItemEdit::Plain: {
        const QSignalBlocker blocker(deviceTable);
        changemarks::markItem(item, column, ChangeMark::Plain);
        // A plain cell sends nothing, so its record must not hold a copy either.
        auto record = rowDevices.find(row);
        if (record != rowDevices.end())
            propagation::restoreRecordField(*record, column, discoveredValues.value(qMakePair(row, column)));
        return;
    }
    case propagation::ItemEdit::RestoreBaseline: {
        const QSignalBlocker blocker(deviceTable);
        item->setText(baseline);
        return;
    }
    case propagation::ItemEdit::MarkOnly: {
        const QSignalBlocker blocker(deviceTable);
        changemarks::markItem(item, column, ChangeMark::Pending);
        return;
    }
    case propagation::ItemEdit::MarkAndCopy:
        break;
    }

    const QSignalBlocker blocker(deviceTable);
    const QList<int> selected = selectedTableRows();
    if (selected.size() >= 2) {
        const auto hasDeviceItem = [this, column](int r) {
            QTableWidgetItem* other = deviceTable->item(r, column);
            return other && !devicerows::isSubheaderItem(other);
        };
        for (int target : propagation::copyTargets(selected, row, hasDeviceItem)) {
            QTableWidgetItem* other = deviceTable->item(target, column);
            other->setText(text);
            changemarks::markItem(other, column, ChangeMark::Pending);
            auto record = rowDevices.find(target);
            if (record != rowDevices.end())
                propagation::copyIntoRecord(*record, column, text);
        }
    }
    changemarks::markItem(item, column, ChangeMark::Pending);
}

// ---- Widget edits copied to the other selected rows ----

void DevicesPage::propagateCheckboxChange(int column, bool checked, int sourceRow)
{
    const QString flag = devicerows::checkBoxValue(checked);
    const auto isDeviceRow = [this](int r) { return !devicerows::isSubheaderRow(deviceTable, r); };
    for (int target : propagation::copyTargets(selectedTableRows(), sourceRow, isDeviceRow)) {
        auto* box = qobject_cast<QCheckBox*>(deviceTable->cellWidget(target, column));
        if (!box)
            continue;
        const QSignalBlocker blocker(box);
        box->setChecked(checked);
        changemarks::markCheckBox(
            box, changemarks::markAgainst(flag, discoveredValues.value(qMakePair(target, column))));
    }
}

void DevicesPage::propagateComboBoxChange(int column, const QString& text, int sourceRow)
{
    const bool personality = column == col(RdmColumn::Personalities);
    if (personality)
        followPersonalityFootprint(sourceRow);

    const auto isDeviceRow = [this](int r) { return !devicerows::isSubheaderRow(deviceTable, r); };
    for (int target : propagation::copyTargets(selectedTableRows(), sourceRow, isDeviceRow)) {
        auto* combo = qobject_cast<QComboBox*>(deviceTable->cellWidget(target, column));
        if (!combo)
            continue;
        const int entry = propagation::comboEntryForCopy(column, tablecells::comboEntries(combo), text);
        if (entry < 0)
            continue;
        {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(entry);
            changemarks::markComboBox(combo, ChangeMark::Pending);
        }
        if (personality)
            followPersonalityFootprint(target);

        keepReorderSnapshot(target, column,
                            {{rowsnapshot::keys::currentIndex(), combo->currentIndex()},
                             {rowsnapshot::keys::style(), combo->styleSheet()}});
    }
}

void DevicesPage::followPersonalityFootprint(int row)
{
    auto* combo = qobject_cast<QComboBox*>(deviceTable->cellWidget(row, col(RdmColumn::Personalities)));
    QTableWidgetItem* footprint = deviceTable->item(row, col(RdmColumn::Footprint));
    const auto record = rowDevices.constFind(row);
    if (!combo || !footprint || record == rowDevices.constEnd())
        return;
    const QString text = devicerows::footprintText(*record, combo->currentIndex());
    if (footprint->text() == text)
        return;
    {
        // A hidden helper cell: no mark, no copy to other rows.
        const QSignalBlocker blocker(deviceTable);
        footprint->setText(text);
    }
    keepReorderSnapshot(row, col(RdmColumn::Footprint), {{rowsnapshot::keys::text(), text}});
}

void DevicesPage::keepReorderSnapshot(int row, int column, const QVariantMap& values)
{
    // Reorder mode rebuilds rows from its snapshot after every drop.
    if (!reorderModeActive)
        return;
    if (const QTableWidgetItem* uid = deviceTable->item(row, col(RdmColumn::Uid)))
        rowsnapshot::updateCell(savedRowState, uid->text(), column, values);
}

// ---- Selection ----

QList<int> DevicesPage::selectedTableRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : deviceTable->selectionModel()->selectedRows(0))
        rows.append(index.row());
    return rows;
}

void DevicesPage::onRdmDeviceTableCellClicked(int row, int)
{
    if (!devicerows::isSubheaderItem(deviceTable->item(row, col(RdmColumn::Name))))
        return;
    QItemSelectionModel* selection = deviceTable->selectionModel();
    QAbstractItemModel* model = deviceTable->model();
    const int lastColumn = deviceTable->columnCount() - 1;
    selection->select(QItemSelection(model->index(row, 0), model->index(row, lastColumn)),
                      QItemSelectionModel::Deselect);

    int last = row;
    while (last + 1 < deviceTable->rowCount() && !devicerows::isSubheaderRow(deviceTable, last + 1))
        ++last;
    if (last == row)
        return;

    bool allSelected = true;
    for (int r = row + 1; r <= last && allSelected; ++r)
        allSelected = selection->isRowSelected(r, QModelIndex());
    // One change for the whole group, so identify follows it at once.
    selection->select(QItemSelection(model->index(row + 1, 0), model->index(last, lastColumn)),
                      (allSelected ? QItemSelectionModel::Deselect : QItemSelectionModel::Select)
                          | QItemSelectionModel::Rows);
}

// ---- Address ----

void DevicesPage::onRdmTableAddressCellDoubleClicked(int row, int column)
{
    if (column != col(RdmColumn::Address) || devicerows::isSubheaderRow(deviceTable, row))
        return;
    QTableWidgetItem* address = deviceTable->item(row, column);
    if (!address || !(address->flags() & Qt::ItemIsEnabled))
        return;
    QTimer::singleShot(50, this, [this, row] { runAddressDialog(row); });
}

void DevicesPage::runAddressDialog(int row)
{
    if (row < 0 || row >= deviceTable->rowCount())
        return;

    // The selection stays the user's; it only tells which rows the dialog acts on.
    const QList<int> rows = addressing::dialogRows(selectedTableRows(), row);
    const QStringList keysBefore = rowsnapshot::rowKeys(deviceTable);

    int current = 0;
    if (QTableWidgetItem* address = deviceTable->item(row, col(RdmColumn::Address)))
        current = address->text().toInt();
    AddressConfigDialog dialog(int(rows.size()), current, this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const int address = dialog.getNewAddress();
    if (address == -1)
        return;
    // The table lives on while the dialog is open: a result shown meanwhile
    // has other fixtures in these rows.
    const QStringList keysNow = rowsnapshot::rowKeys(deviceTable);
    for (int r : rows) {
        if (r >= keysNow.size() || keysNow.at(r) != keysBefore.value(r))
            return;
    }

    QList<addressing::Fixture> fixtures;
    for (int r : rows) {
        addressing::Fixture f;
        f.row = r;
        QTableWidgetItem* header = deviceTable->verticalHeaderItem(r);
        f.order = addressing::displayOrder(header != nullptr, header ? header->text() : QString(), r);
        followPersonalityFootprint(r);
        if (QTableWidgetItem* footprint = deviceTable->item(r, col(RdmColumn::Footprint)))
            f.footprint = addressing::footprintSlots(footprint->text());
        auto* control = qobject_cast<QCheckBox*>(deviceTable->cellWidget(r, col(RdmColumn::CtrlChannel)));
        f.controlChannel = control && control->isChecked();
        fixtures.append(f);
    }
    const bool automatic = dialog.isAutoAddressChecked();
    const addressing::Plan plan = automatic ? addressing::automatic(address, dialog.getGap(), fixtures)
                                            : addressing::fixed(address, fixtures);
    if (!plan.fits()) {
        plainmessage::warning(this, QStringLiteral("Warning"), addressingMisfitText(plan));
        return;
    }
    giveAddresses(plan, automatic);
}

void DevicesPage::giveAddresses(const addressing::Plan& plan, bool automatic)
{
    if (plan.assignments.isEmpty())
        return;
    {
        const QSignalBlocker blocker(deviceTable);
        for (const addressing::Assignment& a : plan.assignments) {
            QTableWidgetItem* item = deviceTable->item(a.row, col(RdmColumn::Address));
            if (!item)
                continue;
            item->setText(QString::number(a.address));
            changemarks::markItem(item, col(RdmColumn::Address), ChangeMark::Pending);
            if (automatic) {
                qDebug() << "gap:" << plan.gap;
                qDebug() << "nextAddress:" << a.nextAddress;
                qDebug() << "footprint:" << a.footprint;
                qDebug() << "rowIndex:" << a.row;
                qDebug() << "-- ";
            } else {
                // A fixed address also shows on a yellow ground.
                item->setBackground(QColor(Qt::yellow));
                qDebug() << "yellos";
            }
        }
    }
    // The addresses are edits like any other: Apply sends them, Reset takes them back.
    enableApplyAndReset();
}

QString DevicesPage::addressingMisfitText(const addressing::Plan& plan) const
{
    QString number;
    if (QTableWidgetItem* header = deviceTable->verticalHeaderItem(plan.misfitRow))
        number = header->text();
    QString name;
    if (QTableWidgetItem* item = deviceTable->item(plan.misfitRow, col(RdmColumn::Name)))
        name = item->text().trimmed();
    return QStringLiteral("Device %1 \"%2\" would take DMX addresses %3 to %4; a fixture's addresses run from %5 "
                          "to %6. No address has been changed.")
        // One pass: a name may itself hold "%3".
        .arg(number, name, QString::number(plan.misfitAddress), QString::number(plan.misfitLastSlot),
             QString::number(addressing::firstStartAddress), QString::number(addressing::lastStartAddress));
}

// ---- IP address and subnet mask ----

void DevicesPage::holdResetRows(const QString& uid)
{
    if (!resetHolds.isHeld(uid, shownEntry))
        return;
    const QSignalBlocker blocker(deviceTable);
    const QStringList uids = rowsnapshot::rowUids(deviceTable);
    for (int r = 0; r < uids.size(); ++r) {
        QTableWidgetItem* ip = deviceTable->item(r, col(RdmColumn::Ip));
        if (ip && uids.at(r) == uid)
            ip->setData(FixtureResetRole, true);
    }
}

void DevicesPage::onRdmTableIpCellDoubleClicked(int row, int column)
{
    // The dialog acts on its own row; the selection stays as it is.
    if (column != col(RdmColumn::Ip) || devicerows::isSubheaderRow(deviceTable, row))
        return;

    QTableWidgetItem* ip = deviceTable->item(row, column);
    if (!ip || !(ip->flags() & Qt::ItemIsEnabled))
        return;
    if (!rowDevices.contains(row)) {
        QMessageBox::warning(this, QStringLiteral("Error"),
                             QStringLiteral("Device information not found for the selected row."), QMessageBox::Ok);
        return;
    }
    const DeviceInfo record = rowDevices.value(row);
    NetworkConfigDialog dialog(ip->text(), record.subnetMask, record, rdmPatch, this);
    // The fixture has left the address the row shows: a second reset sent
    // there would reach nothing, or another device that took the address.
    if (ip->data(FixtureResetRole).toBool())
        dialog.refuseReset();
    // Identify leaves a reset fixture out from then on: one it put into
    // locate goes back to normal first, while it still answers here.
    connect(&dialog, &NetworkConfigDialog::resetAboutToBeSent, this,
            [this, uid = record.uid] { emit fixtureAboutToBeReset(uid); });
    // The fixture has left the address the row shows, for one it alone knows;
    // so it has in a list shown while the dialog was open. Held at once: a
    // pass of identify may run while the "Success" box is open.
    connect(&dialog, &NetworkConfigDialog::resetSent, this, [this, uid = record.uid] {
        resetHolds.hold(uid);
        holdResetRows(uid);
    });
    const int result = dialog.exec();

    // The table lives on while the dialog is open; a new result may have
    // replaced the row meanwhile.
    ip = deviceTable->item(row, column);
    QTableWidgetItem* uid = deviceTable->item(row, col(RdmColumn::Uid));
    if (result != QDialog::Accepted || !ip || !rowDevices.contains(row) || !uid || uid->text() != record.uid)
        return;

    const QString baseline = baselineText(discoveredValues, row, column);
    // The mask the fixture holds: a typed mask is a change only against that,
    // not against one typed into an earlier dialog and still waiting.
    QString fixtureMask = rowDevices.value(row).subnetMask;
    if (const QList<DeviceInfo>* cache = shownDevicesCache()) {
        if (const std::optional<DeviceInfo> fixture = rowrecords::findByUid(*cache, record.uid))
            fixtureMask = fixture->subnetMask;
    }

    if (dialog.isResetChecked()) {
        ip->setText(record.ipAddress);
        // Also when the text stayed: a pending mask change is void after the
        // reset, in the cell and in the record.
        DeviceInfo voided = rowDevices.value(row);
        voided.subnetMask = fixtureMask;
        rowDevices.insert(row, voided);
        const QSignalBlocker blocker(deviceTable);
        changemarks::markItem(ip, column, changemarks::markAgainst(ip->text(), baseline));
        // Also for a fixture without a UID, which no list can name.
        ip->setData(FixtureResetRole, true);
        return;
    }

    const QString newIp = dialog.getNewIp();
    const QString newMask = dialog.getNewSubnet();
    // The dialog's own reading (leading zeros are decimal); a second parser
    // that read "010" as octal would refuse what the dialog accepted.
    if (!NetworkConfigDialog::isValidNewAddress(newIp, newMask)) {
        QMessageBox::warning(this, QStringLiteral("Invalid IP Address"),
                             QStringLiteral("The entered IP address is invalid."), QMessageBox::Ok);
        return;
    }
    if (!NetworkConfigDialog::isValidSubnetMask(newMask)) {
        QMessageBox::warning(this, QStringLiteral("Invalid Subnet Mask"),
                             QStringLiteral("The entered subnet mask is invalid."), QMessageBox::Ok);
        return;
    }

    const bool maskChanged = !sameMask(newMask, fixtureMask);
    ip->setText(newIp);
    DeviceInfo updated = rowDevices.value(row);
    updated.subnetMask = newMask;
    rowDevices.insert(row, updated);
    if (maskChanged) {
        // Apply sends the Ip cell with the record's mask: a new mask alone
        // must mark the cell, or it would never reach the fixture.
        const QSignalBlocker blocker(deviceTable);
        changemarks::markItem(ip, column, ChangeMark::Pending);
        enableApplyAndReset();
    } else if (ip->text() == baseline && changemarks::itemIsPending(ip)) {
        // Pending for a mask alone, and the mask is the fixture's again.
        const QSignalBlocker blocker(deviceTable);
        changemarks::markItem(ip, column, ChangeMark::Plain);
        enableApplyAndReset();
    }
}
