#include "main-window.h"

#include <QComboBox>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

#include "device-rows.h"
#include "devices-page.h"
#include "rdm-discovery.h"
#include "row-records.h"

// Discovery start, stop and result, and each interface entry's last list.
// Log lines in this file reach "operations.log" in logging mode, where people
// search for them; the button labels are the ones the user's guide names.

namespace {
constexpr int interferenceWindowMs = 500;
} // namespace

void MainWindow::toggleRdmDiscovery()
{
    stopRequested = discoveryRunning;
    if (discoveryRunning) {
        stopRunningDiscovery(false);
        return;
    }
    if (lockState.utilityRunning) {
        qDebug() << "No RDM discovery while the update utility runs.";
        return;
    }
    if (lockState.applyWalk) {
        qDebug() << "No RDM discovery while Apply visits the rows.";
        return;
    }
    if (!rdmEnabled)
        toggleRdmArtPoll();
    devicesPage->clearTable(true);
    discoveryNicText = nicComboBox->currentText();
    discoverRdmButton->setText(QStringLiteral("Stop Discovery"));
    discoveryRunning = true;
    appliedSinceDiscoveryStart.clear();
    discoveryClock.start();
    devicesPage->noteDiscoveryStarting(discoveryNicText);
    rdmDiscovery->setNicIpAddress(discoveryNicText);
    rdmDiscovery->startDiscoveryProcess();
    endDiscoveryWithoutSocket();
}

void MainWindow::endDiscoveryWithoutSocket()
{
    if (rdmDiscovery->isSocketBound())
        return;
    // Nothing can answer on a socket that is not there: an empty list now
    // would pass for a network without fixtures.
    const QString address = discoveryNicText;
    stopRunningDiscovery(true);
    QMessageBox::warning(this, QStringLiteral("Error"),
                         QStringLiteral("Discovery could not use the address %1: it may no longer belong to this "
                                        "computer. Click \"Refresh\" to read the interfaces again, then pick the "
                                        "one that faces the fixtures.")
                             .arg(address),
                         QMessageBox::Ok);
}

void MainWindow::stopRunningDiscovery(bool discardResult)
{
    stopRequested = true;
    discardDiscoveryResult = discardResult;
    // The engine hands over what it found before it returns; the result
    // handler files it under the entry the discovery started on.
    rdmDiscovery->stopDiscovery();
    discardDiscoveryResult = false;
    discoverRdmButton->setText(QStringLiteral("Discover RDM Devices"));
    discoveryRunning = false;
    // A partial result is kept in the cache but not shown. Another entry's
    // list, shown since, stays, and so does a list that Apply is visiting.
    if (nicComboBox->currentText() == discoveryNicText && !lockState.applyWalk)
        devicesPage->clearTable(true);
}

void MainWindow::onDevicesDiscovered(const QList<DeviceInfo>& devices)
{
    // The discovery has ended, whether or not its list is shown.
    discoverRdmButton->setText(QStringLiteral("Discover RDM Devices"));
    discoveryRunning = false;
    const QList<rowrecords::AppliedChange> applied = std::exchange(appliedSinceDiscoveryStart, {});
    if (discardDiscoveryResult) {
        discardDiscoveryResult = false;
        return;
    }

    // Filed under the entry the discovery ran on, even when another is current
    // now, holding what the fixtures were handed while it ran.
    const QString entry = discoveryNicText;
    const QList<DeviceInfo> filtered = rowrecords::withChangesApplied(devicerows::filterDevices(devices), applied);
    if (entry == nicComboBox->currentText() && lockState.applyWalk) {
        // Refilling now would drop the rest of the walk, and the list was read
        // before the walk's changes reached the fixtures: the table and the
        // list it keeps in step stay.
        qDebug() << "Discovery result not shown: Apply is visiting the rows.";
        return;
    }
    devicesByNic.insert(entry, filtered);
    devicesPage->noteDiscoveryFiled(entry);
    if (entry != nicComboBox->currentText())
        return;

    warnIfInterfered(filtered);
    // The box's event loop may have let the entry change meanwhile.
    if (entry == nicComboBox->currentText())
        showDevices(filtered);
}

void MainWindow::warnIfInterfered(const QList<DeviceInfo>& shown)
{
    // Nothing to warn about for an empty network: replies only count for the
    // request they answer, so an early end without fixtures says nothing about
    // other controllers.
    if (stopRequested || shown.isEmpty() || !discoveryClock.isValid()
        || discoveryClock.elapsed() >= interferenceWindowMs)
        return;
    QMessageBox::warning(
        this, QStringLiteral("Network Interference"),
        QStringLiteral("Please check if there are other RDM Controllers / Consoles currently running on the same network"),
        QMessageBox::Ok, QMessageBox::NoButton);
}

void MainWindow::showDevices(QList<DeviceInfo> devices)
{
    const QString entry = nicComboBox->currentText();
    devicesByNic.insert(entry, devicesPage->showDevices(std::move(devices), entry));
}

void MainWindow::onChangeApplied(const DeviceInfo& record, const applyplan::Step& step)
{
    // Refresh and switching entries show the cached lists: each must hold
    // what the fixture now has, not only the list of the entry it was applied from.
    rowrecords::updateCachedLists(devicesByNic, record, step);
    // The running discovery's list is not among them yet.
    if (discoveryRunning)
        appliedSinceDiscoveryStart.append({record, step});
}
