#include "MainWindow.h"

// Filling the device table from a result, its row handlers and row headers.

void MainWindow::onDevicesDiscovered(const QList<DeviceInfo>&) {}

void MainWindow::showDevices(QList<DeviceInfo>) {}

void MainWindow::updateRowHeaders() {}

void MainWindow::updatePersonalityComboForRow(int) {}
