#include "MainWindow.h"

// The firmware update tab: target version, the update utility as a child
// process, its output and the progress bars.

void MainWindow::browseFile() {}

void MainWindow::getVersion() {}

void MainWindow::runDiscovery() {}

void MainWindow::runUpdate() {}

void MainWindow::selectAllCells(int) {}

void MainWindow::selectAllDevices() {}

void MainWindow::updateProgressBar(const QString&, const QString&) {}

void MainWindow::addDeviceToTable(const QString&, const QString&, const QString&) {}

void MainWindow::updateInputEnableState() {}

void MainWindow::resetProgressBars() {}
