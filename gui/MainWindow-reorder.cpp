#include "MainWindow.h"

// Reorder mode: rows moved within their group by drag and drop.

void MainWindow::onRearrangeButtonClicked() {}

void MainWindow::activateRearrangeMode() {}

void MainWindow::deactivateRearrangeMode() {}

void MainWindow::onRowsReordered() {}
