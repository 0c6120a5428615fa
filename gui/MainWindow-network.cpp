/*
 * Holds the window's handlers for network interfaces, RDM traffic, discovery and identify; each
 * body is empty, so calling any of them changes nothing.
 */
#include "MainWindow.h"

#include <QItemSelection>

// Interfaces, RDM traffic, discovery start and stop, identify.

void MainWindow::loadNetworkInterfaces() {}

void MainWindow::refreshNICs() {}

void MainWindow::onNICChanged(int) {}

void MainWindow::toggleRdmArtPoll() {}

void MainWindow::onTabBarClicked(int) {}

void MainWindow::toggleRdmDiscovery() {}

void MainWindow::onIdentifyButtonClicked() {}

void MainWindow::onIdentifySelectionChanged(const QItemSelection&, const QItemSelection&) {}
