#include "main-window.h"

#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "devices-page.h"
#include "nic-list.h"
#include "rdm-discovery.h"

// Interfaces, RDM traffic and tab memory. Log lines in this file reach
// "operations.log" in logging mode, where people search for them; the
// labels are the ones the user's guide names.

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
    applyLock(identifyButton);
    rdmDiscovery->openSocket();
    qDebug() << "ArtPoll timer started, RDM is ON.";
}

void MainWindow::onTabBarClicked(int index)
{
    if (pageStack->currentIndex() == 0 && index != 0) {
        // While the update utility runs, RDM is off for the run, not by the
        // user's choice: the state from before the run is what comes back.
        if (!lockState.utilityRunning)
            rdmWasEnabled = rdmEnabled;
        pageStack->setCurrentIndex(index);
        return;
    }
    pageStack->setCurrentIndex(index);
    // Not while the update utility still runs: it keeps the port until it ends.
    if (index == 0 && rdmWasEnabled && !rdmEnabled && !lockState.utilityRunning)
        toggleRdmArtPoll();
}
