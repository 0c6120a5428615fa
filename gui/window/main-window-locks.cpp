#include "main-window.h"

#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

#include "devices-page.h"
#include "firmware-page.h"

// What holds controls off: the firmware tab's utility runs, reorder mode and
// RDM traffic, applied through the one lock table. Log lines in this file
// reach "operations.log" in logging mode, where people search for them.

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

void MainWindow::onApplyWalkRunningChanged(bool running)
{
    lockState.applyWalk = running;
    applyLocks();
}

void MainWindow::applyLock(QWidget* control)
{
    lockState.rdmOn = rdmEnabled;
    control->setEnabled(!locks::isLocked(control->objectName(), lockState));
}

void MainWindow::applyLocks()
{
    for (QWidget* control : {static_cast<QWidget*>(nicComboBox), static_cast<QWidget*>(refreshButton),
                             static_cast<QWidget*>(rdmToggleButton), static_cast<QWidget*>(discoverRdmButton),
                             static_cast<QWidget*>(identifyButton)})
        applyLock(control);
    tabBar->setTabEnabled(pageStack->indexOf(firmwarePage), !locks::isLocked(QStringLiteral("firmwareTab"), lockState));
    devicesPage->applyLocks(lockState);
    firmwarePage->applyLocks(lockState);
}
