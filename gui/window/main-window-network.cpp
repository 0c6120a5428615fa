#include "main-window.h"

#include <QComboBox>
#include <QDebug>
#include <QIcon>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "draggable-table-widget.h"
#include "firmware-page.h"
#include "identify-rows.h"
#include "nic-list.h"
#include "rdm-discovery.h"
#include "rdm-identify.h"

// Interfaces, RDM traffic, discovery start and stop, identify.
// Labels, style sheets and log lines in this file are the window's own, word for word.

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
        emptyDeviceTable(false);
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

void MainWindow::applyLock(QWidget* control)
{
    control->setEnabled(!locks::isLocked(control->objectName(), lockState));
}

void MainWindow::applyLocks()
{
    lockState.reorderMode = rearrangeModeActive;
    lockState.rdmOn = rdmEnabled;
    for (QWidget* control : {static_cast<QWidget*>(nicComboBox), static_cast<QWidget*>(refreshButton),
                             static_cast<QWidget*>(rdmToggleButton), static_cast<QWidget*>(discoverRdmButton),
                             static_cast<QWidget*>(identifyButton)})
        applyLock(control);
    tabBar->setTabEnabled(pageStack->indexOf(firmwarePage), !locks::isLocked(QStringLiteral("firmwareTab"), lockState));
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
    emptyDeviceTable(true);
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
        emptyDeviceTable(true);
}

void MainWindow::emptyDeviceTable(bool clearRecords)
{
    deviceTable->setRowCount(0);
    if (clearRecords) {
        discoveredValues.clear();
        rowDevices.clear();
    }
    // Nothing left to reorder, apply or reset.
    reorderButton->setEnabled(false);
    applyButton->setEnabled(false);
    resetButton->setEnabled(false);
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
        rdmIdentify->identifyFixtures(nullptr, identifyrows::fromTable(deviceTable));
        disconnect(identifySelectionConnection);
        identifySelectionConnection = connect(deviceTable->selectionModel(), &QItemSelectionModel::selectionChanged,
                                              this, &MainWindow::onIdentifySelectionChanged);
    } else {
        identifyButton->setIcon(QIcon(QStringLiteral(":/res/icons/identify-off.png")));
        identifyButton->setStyleSheet(QStringLiteral("background-color: rgb(46,52,64);"));
        disconnect(identifySelectionConnection);
        rdmIdentify->turnOffIdentify(nullptr, identifyrows::readLater(deviceTable));
    }
}

void MainWindow::returnFixturesToNormal()
{
    if (!identifyEnabled && !rdmIdentify->turnOffPending())
        return;
    disconnect(identifySelectionConnection);
    identifyEnabled = false;
    qDebug() << "Identify state:" << identifyEnabled;
    rdmIdentify->turnOffIdentifyNow(identifyrows::fromTable(deviceTable));
}

void MainWindow::onIdentifySelectionChanged(const QItemSelection&, const QItemSelection&)
{
    if (identifyEnabled)
        rdmIdentify->identifyFixtures(nullptr, identifyrows::fromTable(deviceTable));
}
