#include "MainWindow.h"

#include <QTableWidgetItem>

// Cell edits, their copies to the other selected rows, and addressing.

void MainWindow::onRdmTableItemChanged(QTableWidgetItem*) {}

void MainWindow::onRdmTableNameCellDoubleClicked(int, int) {}

void MainWindow::onRdmTableIpCellDoubleClicked(int, int) {}

void MainWindow::onRdmTableAddressCellDoubleClicked(int, int) {}

void MainWindow::onRdmDeviceTableCellClicked(int, int) {}

void MainWindow::propagateCheckboxChange(int, bool, int) {}

void MainWindow::propagateComboBoxChange(int, const QString&, int) {}
