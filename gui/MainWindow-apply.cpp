#include "MainWindow.h"

// Applying the marked edits to the fixtures, and resetting them.

void MainWindow::onTablePatchButtonClicked() {}

void MainWindow::onTableResetButtonClicked() {}
