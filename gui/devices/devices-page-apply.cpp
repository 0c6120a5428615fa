#include "devices-page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QTimer>

#include "draggable-table-widget.h"
#include "apply-plan.h"
#include "change-marks.h"
#include "device-rows.h"
#include "patch-packets.h"
#include "plain-message.h"
#include "rdm-columns.h"
#include "rdm-patch.h"
#include "rdm-table-roles.h"
#include "row-records.h"
#include "table-cells.h"
#include "table-reset.h"

// Applying the marked edits to the fixtures, and resetting them. The trace
// lines reach "operations.log" in logging mode, where people search for them.

using applyplan::Change;
using applyplan::Step;

namespace {
constexpr int rowIntervalMs = 50;
} // namespace

// ---- Apply ----

void DevicesPage::onApplyButtonClicked()
{
    // Reorder mode may have moved rows: each row's record follows its UID.
    QList<std::optional<QString>> uids;
    QList<int> rows;
    for (int r = 0; r < deviceTable->rowCount(); ++r) {
        const QTableWidgetItem* uid = deviceTable->item(r, col(RdmColumn::Uid));
        uids.append(uid ? std::optional<QString>(uid->text()) : std::nullopt);
        rows.append(r);
    }
    rowDevices = rowrecords::rekeyByUid(rowDevices, uids);

    // Rows whose fixture was reset to its defaults are held back: one box
    // tells of them all.
    QList<applyplan::HeldBackRow> heldBack;
    for (int r : rows) {
        if (!rowDevices.contains(r))
            continue;
        const applyplan::RowCells cells = applyCells(r);
        if (applyplan::mayReachFixture(cells) || applyplan::planRow(cells).isEmpty())
            continue;
        const QTableWidgetItem* header = deviceTable->verticalHeaderItem(r);
        const QTableWidgetItem* name = deviceTable->item(r, col(RdmColumn::Name));
        heldBack.append({header ? header->text() : QString(), name ? name->text().trimmed() : QString()});
    }

    // The first row goes out before the click returns.
    if (!rows.isEmpty()) {
        if (applyWalksRunning++ == 0)
            emit applyWalkRunningChanged(true);
        reorderButton->setEnabled(false);
        applyStep(rows, 0);
    }
    applyButton->setEnabled(false);
    resetButton->setEnabled(false);
    if (!heldBack.isEmpty())
        plainmessage::warning(this, QStringLiteral("Warning"), applyplan::heldBackText(heldBack));
}

void DevicesPage::applyStep(const QList<int>& rows, int position)
{
    if (position >= rows.size()) {
        qDebug() << "All rows processed.";
        if (--applyWalksRunning == 0) {
            reorderButton->setEnabled(deviceTable->rowCount() > 0);
            emit applyWalkRunningChanged(false);
        }
        return;
    }
    // Whatever row has this number now, with the records held now.
    const int row = rows.at(position);
    qDebug() << "Processing row:" << row;
    if (rowDevices.contains(row))
        applyRow(row);
    QTimer::singleShot(rowIntervalMs, this, [this, rows, position] { applyStep(rows, position + 1); });
}

applyplan::RowCells DevicesPage::applyCells(int row) const
{
    const auto text = [this, row](RdmColumn c) -> std::optional<applyplan::TextCell> {
        const QTableWidgetItem* item = deviceTable->item(row, col(c));
        if (!item)
            return std::nullopt;
        return applyplan::TextCell{item->text(), changemarks::itemCarriesMark(item)};
    };
    const auto combo = [this, row](RdmColumn c) -> std::optional<applyplan::ComboCell> {
        const auto* box = qobject_cast<const QComboBox*>(deviceTable->cellWidget(row, col(c)));
        if (!box)
            return std::nullopt;
        return applyplan::ComboCell{box->currentText(), box->currentIndex(),
                                    changemarks::styleIsPending(box->styleSheet())};
    };

    applyplan::RowCells cells;
    cells.name = text(RdmColumn::Name);
    cells.universe = text(RdmColumn::Universe);
    cells.protocol = combo(RdmColumn::Protocol);
    cells.merge = combo(RdmColumn::Merge);
    cells.ip = text(RdmColumn::Ip);
    cells.address = text(RdmColumn::Address);
    cells.failSafe = combo(RdmColumn::FailSafe);
    if (const auto* box = qobject_cast<const QCheckBox*>(deviceTable->cellWidget(row, col(RdmColumn::CtrlChannel))))
        cells.controlChannel = applyplan::CheckCell{box->isChecked(), changemarks::styleIsPending(box->styleSheet())};
    cells.personality = combo(RdmColumn::Personalities);
    if (const QTableWidgetItem* ip = deviceTable->item(row, col(RdmColumn::Ip)))
        cells.fixtureReset = ip->data(FixtureResetRole).toBool();
    return cells;
}

void DevicesPage::applyRow(int row)
{
    // The operations keep the record in step with the fixture: the new name
    // and universe ride on every later ArtAddress of the row, and after the
    // network settings it holds the fixture's new address.
    DeviceInfo record = rowDevices.value(row);
    QList<DeviceInfo>* cache = shownDevicesCache();
    const applyplan::RowCells cells = applyCells(row);
    const bool reachable = applyplan::mayReachFixture(cells);
    if (!reachable)
        qDebug() << "Holding back row:" << row << "whose fixture was reset to its default network settings.";
    for (const Step& step : applyplan::planRow(cells)) {
        if (!reachable) {
            markSent(row, step, record, false);
            continue;
        }
        if (step.change == Change::Network)
            qDebug() << "ip on row:" << row << step.text;
        const bool sent = sendChange(record, step);
        if (sent) {
            applyplan::noteApplied(record, step);
            if (cache)
                rowrecords::updateCachedList(*cache, record, step);
        }
        rowDevices.insert(row, record);
        markSent(row, step, record, sent);
        // Refresh and switching entries show the cached lists: they must hold
        // what the fixture now has.
        if (sent)
            emit changeApplied(record, step);
    }
}

bool DevicesPage::sendChange(DeviceInfo& record, const Step& step)
{
    RdmPatch& sender = *rdmPatch;
    switch (step.change) {
    case Change::Name:
        return sender.setLongName(record, step.text);
    case Change::Universe:
        return sender.setUniverse(record, ushort(step.value));
    case Change::Protocol:
        return sender.setProtocol(record, step.text);
    case Change::Merge:
        return sender.setMergeMode(record, step.text);
    case Change::StartAddress:
        return sender.setAddress(record, step.value);
    case Change::FailSafe:
        return sender.setFailSafeMode(record, step.value);
    case Change::ControlChannel:
        return sender.setControlChannel(record, step.value);
    case Change::Personality:
        return sender.setMode(record, step.value);
    case Change::Network:
        return sender.setFixtureNetwork(record, step.text, record.subnetMask, patchpackets::IpProgSetAddress);
    }
    return false;
}

void DevicesPage::markSent(int row, const Step& step, const DeviceInfo& record, bool sent)
{
    const ChangeMark mark = sent ? ChangeMark::Applied : ChangeMark::Failed;
    if (QWidget* widget = deviceTable->cellWidget(row, step.column)) {
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            changemarks::markComboBox(combo, mark);
        else if (auto* box = qobject_cast<QCheckBox*>(widget))
            changemarks::markCheckBox(box, mark);
    } else if (QTableWidgetItem* item = deviceTable->item(row, step.column)) {
        // The item change handler must not see these writes.
        const QSignalBlocker blocker(deviceTable);
        if (sent) {
            // A ground left by an earlier mark (red after a failure, yellow
            // from a fixed address) is gone once the value is in the fixture.
            item->setData(Qt::BackgroundRole, QVariant());
            if (step.change == Change::Network) {
                // The address as the fixture now has it; identify follows it there.
                item->setText(record.ipAddress);
                item->setData(CurrentAddressRole, record.ipAddress);
            } else if (step.change == Change::Name) {
                // The name as the fixture took it: trimmed, cut to its field.
                item->setText(applyplan::appliedBaseline(step, record).toString());
            }
        }
        changemarks::markItem(item, step.column, mark);
    }
    if (!sent)
        return;

    // A failed cell keeps its baseline, so it stays different from it.
    const QVariant baseline = applyplan::appliedBaseline(step, record);
    discoveredValues.insert({row, step.column}, baseline);
    if (step.change == Change::FailSafe)
        qDebug() << "setting og" << row << baseline.toString();
    if (step.change == Change::Personality) {
        if (QTableWidgetItem* current = deviceTable->item(row, col(RdmColumn::CurrentPersonality))) {
            const QSignalBlocker blocker(deviceTable);
            current->setText(QString::number(step.value));
        }
        discoveredValues.insert({row, col(RdmColumn::CurrentPersonality)}, step.value);
    }
}

QList<DeviceInfo>* DevicesPage::shownDevicesCache()
{
    return shownRecords ? &*shownRecords : nullptr;
}

// ---- Reset ----

void DevicesPage::onTableResetButtonClicked()
{
    const QList<DeviceInfo>* cache = shownDevicesCache();
    const QList<DeviceInfo> known = cache ? *cache : QList<DeviceInfo>();
    for (int row = 0; row < deviceTable->rowCount(); ++row) {
        if (!devicerows::isSubheaderItem(deviceTable->item(row, col(RdmColumn::Name))))
            resetRow(row, known);
    }
    applyButton->setEnabled(false);
    resetButton->setEnabled(false);
}

void DevicesPage::resetRow(int row, const QList<DeviceInfo>& known)
{
    for (int c = 0; c < rdmColumnCount; ++c)
        adoptAppliedValue(row, c);

    // Editing has copied other rows' edits into this record, and every later
    // ArtAddress would program them: it goes back to what the fixture holds.
    if (rowDevices.contains(row)) {
        QMap<int, QVariant> baseline;
        for (int c = 0; c < rdmColumnCount; ++c) {
            const auto it = discoveredValues.constFind({row, c});
            if (it != discoveredValues.cend())
                baseline.insert(c, *it);
        }
        const QTableWidgetItem* uid = deviceTable->item(row, col(RdmColumn::Uid));
        const std::optional<DeviceInfo> fixture = rowrecords::findByUid(known, uid ? uid->text() : QString());
        rowDevices.insert(row, tablereset::restoredRecord(fixture ? *fixture : rowDevices.value(row), baseline));
    }

    for (int c = 0; c < rdmColumnCount; ++c)
        resetCell(row, c);
}

void DevicesPage::adoptAppliedValue(int row, int column)
{
    QString value;
    if (QWidget* widget = deviceTable->cellWidget(row, column)) {
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (!changemarks::styleIsApplied(combo->styleSheet()))
                return;
            value = column == col(RdmColumn::FailSafe) ? QString::number(combo->currentIndex()) : combo->currentText();
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            if (!changemarks::styleIsApplied(box->styleSheet()))
                return;
            value = devicerows::checkBoxValue(box->isChecked());
        } else {
            return;
        }
    } else {
        const QTableWidgetItem* item = deviceTable->item(row, column);
        if (!changemarks::itemIsApplied(item))
            return;
        value = item->text();
    }
    const QPair<int, int> key{row, column};
    if (const auto adopted = tablereset::adoptedBaseline(column, value, discoveredValues.value(key)))
        discoveredValues.insert(key, *adopted);
}

void DevicesPage::resetCell(int row, int column)
{
    const QPair<int, int> key{row, column};
    const QString baseline = discoveredValues.value(key).toString();

    // Written with every signal blocked: a handler would copy the value into
    // the other selected rows, which reset has already passed or will pass.
    switch (static_cast<RdmColumn>(column)) {
    case RdmColumn::CtrlChannel: {
        auto* box = qobject_cast<QCheckBox*>(deviceTable->cellWidget(row, column));
        if (!box)
            return;
        {
            const QSignalBlocker blocker(box);
            box->setChecked(baseline == QLatin1String("1"));
        }
        changemarks::markCheckBox(box, ChangeMark::Plain);
        // The personality list shows the footprints for the box's state.
        updatePersonalityComboForRow(row);
        return;
    }
    case RdmColumn::Personalities: {
        auto* combo = qobject_cast<QComboBox*>(deviceTable->cellWidget(row, column));
        if (!combo || !deviceTable->item(row, col(RdmColumn::CurrentPersonality)))
            return;
        const QString current = discoveredValues.value({row, col(RdmColumn::CurrentPersonality)}).toString();
        const int index = tablereset::personalityIndex(current, combo->count());
        {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(index);
        }
        changemarks::markComboBox(combo, ChangeMark::Plain);
        // Automatic addressing counts with the footprint of the personality shown.
        QTableWidgetItem* footprint = deviceTable->item(row, col(RdmColumn::Footprint));
        const auto record = rowDevices.constFind(row);
        if (footprint && record != rowDevices.cend()) {
            const QSignalBlocker blocker(deviceTable);
            footprint->setText(devicerows::footprintText(*record, index));
        }
        return;
    }
    case RdmColumn::FailSafe:
    case RdmColumn::Protocol:
    case RdmColumn::Merge: {
        auto* combo = qobject_cast<QComboBox*>(deviceTable->cellWidget(row, column));
        if (!combo)
            return;
        int index = 0;
        if (column == col(RdmColumn::FailSafe)) {
            index = tablereset::failSafeIndex(baseline, combo->count());
        } else {
            index = devicerows::entryIndex(tablecells::comboEntries(combo), baseline);
        }
        {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(index);
        }
        changemarks::markComboBox(combo, ChangeMark::Plain);
        return;
    }
    case RdmColumn::Footprint:
        return;
    default: {
        QTableWidgetItem* item = deviceTable->item(row, column);
        // A cell without a baseline keeps its text rather than losing it.
        if (!item || !discoveredValues.contains(key))
            return;
        const QSignalBlocker blocker(deviceTable);
        item->setText(baseline);
        changemarks::markItem(item, column, ChangeMark::Plain);
        return;
    }
    }
}
