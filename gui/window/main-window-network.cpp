#include "main-window.h"

#include <QComboBox>
#include <QDebug>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>

#include "device-rows.h"
#include "devices-page.h"
#include "firmware-page.h"
#include "nic-list.h"
#include "rdm-discovery.h"
#include "rdm-identify.h"

// Interfaces, RDM traffic, discovery start, stop and result, identify.
// Labels, style sheets, box texts and log lines in this file are the window's
// own, word for word.

namespace {
constexpr int interferenceWindowMs = 500;
} // namespace

void MainWindow::loadNetworkInterfaces()
{
    const NicChoice choice = chooseNicEntries(platformInterfaces());
    for (const NicEntry& entry : choice.entries)
        nicComboBox->insertItem(nicComboBox->count(), entry.text, entry.interfaceName);
    if (choice.current >= 0)
        nicComboBox->setCurrentIndex(choice.current);
    rdmDiscovery->interfaceName = nicComboBox->currentData(Qt::UserRole).toString();
    qDebug() << "interface name: " << rdmDiscovery->interfaceName;
}

void MainWindow::refreshNICs()
{
    {
        // Refilled quietly; the table then follows the entry that ends up current, once.
        const QSignalBlocker blocker(nicComboBox);
        nicComboBox->clear();
        loadNetworkInterfaces();
    }
    onNICChanged(nicComboBox->currentIndex());
}

void MainWindow::onNICChanged(int)
{
    rdmDiscovery->interfaceName = nicComboBox->currentData(Qt::UserRole).toString();
    const auto cached = devicesByNic.constFind(nicComboBox->currentText());
    if (cached != devicesByNic.constEnd()) {
        // A copy: the cache may be refilled while the list is shown.
        showDevices(QList<DeviceInfo>(*cached));
    } else {
        devicesPage->clearTable(false);
    }
}

void MainWindow::toggleRdmArtPoll()
{
    if (rdmEnabled) {
        // A discovery on a closed socket would never end on its own; nothing
        // it found so far counts.
        if (discoveryRunning)
            stopRunningDiscovery(true);
        rdmEnabled = false;
        rdmToggleButton->setText(QStringLiteral("RDM: OFF"));
        rdmToggleButton->setStyleSheet(QStringLiteral("background-color: #4C566A;"));
        // Through the switching-off branch even when identify is off already,
        // so every fixture gets the normal indication.
        identifyEnabled = true;
        onIdentifyButtonClicked();
        lockState.rdmOn = false;
        applyLock(identifyButton);
        qDebug() << "ArtPoll timer stopped, RDM is OFF.";
        rdmDiscovery->closeSocket();
        return;
    }
    if (lockState.utilityRunning) {
        // The update utility needs port 6454 for itself.
        qDebug() << "RDM stays OFF while the update utility runs.";
        return;
    }
    rdmEnabled = true;
    rdmToggleButton->setText(QStringLiteral("RDM: ON"));
    rdmToggleButton->setStyleSheet(QStringLiteral("background-color: #81A1C1;"));
    lockState.rdmOn = true;
    applyLock(identifyButton);
    rdmDiscovery->openSocket();
    qDebug() << "ArtPoll timer started, RDM is ON.";
}

void MainWindow::onUtilityRunStarting()
{
    if (rdmEnabled) {
        qDebug() << "turning auto search off";
        toggleRdmArtPoll();
    }
}

void MainWindow::setUtilityRunning(bool running)
{
    lockState.utilityRunning = running;
    applyLocks();
    if (!running && pageStack->currentIndex() == 0 && rdmWasEnabled && !rdmEnabled)
        toggleRdmArtPoll();
}

void MainWindow::onReorderModeChanged(bool on)
{
    lockState.reorderMode = on;
    applyLocks();
}

void MainWindow::applyLock(QWidget* control)
{
    control->setEnabled(!locks::isLocked(control->objectName(), lockState));
}

void MainWindow::applyLocks()
{
    lockState.rdmOn = rdmEnabled;
    for (QWidget* control : {static_cast<QWidget*>(nicComboBox), static_cast<QWidget*>(refreshButton),
                             static_cast<QWidget*>(rdmToggleButton), static_cast<QWidget*>(discoverRdmButton),
                             static_cast<QWidget*>(identifyButton)})
        applyLock(control);
    tabBar->setTabEnabled(pageStack->indexOf(firmwarePage), !locks::isLocked(QStringLiteral("firmwareTab"), lockState));
    devicesPage->applyLocks(lockState);
    firmwarePage->applyLocks(lockState);
}

void MainWindow::onTabBarClicked(int index)
{
    if (pageStack->currentIndex() == 0 && index != 0) {
        rdmWasEnabled = rdmEnabled;
        pageStack->setCurrentIndex(index);
        return;
    }
    pageStack->setCurrentIndex(index);
    // Not while the update utility still runs: it keeps the port until it ends.
    if (index == 0 && rdmWasEnabled && !rdmEnabled && !lockState.utilityRunning)
        toggleRdmArtPoll();
}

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
    if (!rdmEnabled)
        toggleRdmArtPoll();
    devicesPage->clearTable(true);
    discoveryNicText = nicComboBox->currentText();
    discoverRdmButton->setText(QStringLiteral("Stop Discovery"));
    discoveryRunning = true;
    discoveryClock.start();
    rdmDiscovery->setNicIpAddress(discoveryNicText);
    rdmDiscovery->startDiscoveryProcess();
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
    // list, shown since, stays.
    if (nicComboBox->currentText() == discoveryNicText)
        devicesPage->clearTable(true);
}

void MainWindow::onDevicesDiscovered(const QList<DeviceInfo>& devices)
{
    // The discovery has ended, whether or not its list is shown.
    discoverRdmButton->setText(QStringLiteral("Discover RDM Devices"));
    discoveryRunning = false;
    if (discardDiscoveryResult) {
        discardDiscoveryResult = false;
        return;
    }

    // Filed under the entry the discovery ran on, even when another is current now.
    const QString entry = discoveryNicText;
    const QList<DeviceInfo> filtered = devicerows::filterDevices(devices);
    devicesByNic.insert(entry, filtered);
    devicesPage->noteAnsweringFixtures(filtered);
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
    devicesByNic.insert(nicComboBox->currentText(), devicesPage->showDevices(std::move(devices)));
}

void MainWindow::onShownRecordsChanged(const QList<DeviceInfo>& records)
{
    // Refresh and switching entries show the cached list: it must hold what
    // the fixtures now have.
    const auto cached = devicesByNic.find(nicComboBox->currentText());
    if (cached != devicesByNic.end())
        *cached = records;
}

void MainWindow::onIdentifyButtonClicked()
{
    // Re-created at every use of the switch; not while the update utility
    // holds the port.
    if (!lockState.utilityRunning)
        rdmDiscovery->openSocket();
    identifyEnabled = !identifyEnabled;
    qDebug() << "Identify state:" << identifyEnabled;
    if (identifyEnabled) {
        identifyButton->setIcon(QIcon(QStringLiteral(":/res/icons/identify-on.png")));
        identifyButton->setStyleSheet(QStringLiteral("background-color: rgb(83,83,83);"));
        rdmIdentify->identifyFixtures(nullptr, devicesPage->identifyRows());
        disconnect(identifySelectionConnection);
        identifySelectionConnection =
            connect(devicesPage, &DevicesPage::selectionChanged, this, &MainWindow::onIdentifySelectionChanged);
    } else {
        identifyButton->setIcon(QIcon(QStringLiteral(":/res/icons/identify-off.png")));
        identifyButton->setStyleSheet(QStringLiteral("background-color: rgb(46,52,64);"));
        disconnect(identifySelectionConnection);
        rdmIdentify->turnOffIdentify(nullptr, devicesPage->identifyRowsLater());
    }
}

void MainWindow::returnFixturesToNormal()
{
    if (!identifyEnabled && !rdmIdentify->turnOffPending())
        return;
    disconnect(identifySelectionConnection);
    identifyEnabled = false;
    qDebug() << "Identify state:" << identifyEnabled;
    rdmIdentify->turnOffIdentifyNow(devicesPage->identifyRows());
}

void MainWindow::onIdentifySelectionChanged()
{
    if (identifyEnabled)
        rdmIdentify->identifyFixtures(nullptr, devicesPage->identifyRows());
}
