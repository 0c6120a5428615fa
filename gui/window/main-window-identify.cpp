#include "main-window.h"

#include <QDebug>
#include <QIcon>
#include <QPushButton>

#include "apply-plan.h"
#include "devices-page.h"
#include "rdm-discovery.h"
#include "rdm-identify.h"

// Identify: the selected rows' fixtures locate, the others do not; switched
// off, every fixture returns to normal. Log lines in this file reach
// "operations.log" in logging mode, where people search for them.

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
        rdmIdentify->identifyFixtures(devicesPage->identifyRows());
        disconnect(identifySelectionConnection);
        identifySelectionConnection =
            connect(devicesPage, &DevicesPage::selectionChanged, this, &MainWindow::onIdentifySelectionChanged);
    } else {
        identifyButton->setIcon(QIcon(QStringLiteral(":/res/icons/identify-off.png")));
        identifyButton->setStyleSheet(QStringLiteral("background-color: rgb(46,52,64);"));
        disconnect(identifySelectionConnection);
        rdmIdentify->turnOffIdentify(devicesPage->identifyRowsLater());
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
        rdmIdentify->identifyFixtures(devicesPage->identifyRows());
}

void MainWindow::onFixtureAboutToBeReset(const QString& uid) { rdmIdentify->returnToNormalNow(uid); }

void MainWindow::followAppliedAddress(const DeviceInfo& record, const applyplan::Step& step)
{
    if (step.change == applyplan::Change::Network)
        rdmIdentify->fixtureMoved(record.uid, record.ipAddress);
}
