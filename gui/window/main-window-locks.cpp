#include "main-window.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

#include "devices-page.h"

// Which controls are held off, from one table (control-locks.h). The shell
// keeps the state; whenever one of its inputs changes, every control hears
// the table again.

namespace {
constexpr int firmwareTab = 1;
} // namespace

void MainWindow::onReorderModeChanged(bool on)
{
    lockState.reorderMode = on;
    applyLocks();
}

void MainWindow::applyLocks()
{
    for (QWidget* control : {static_cast<QWidget*>(nicComboBox), static_cast<QWidget*>(refreshButton),
                             static_cast<QWidget*>(rdmToggleButton), static_cast<QWidget*>(discoverRdmButton),
                             static_cast<QWidget*>(identifyButton)})
        control->setEnabled(!locks::isLocked(control->objectName(), lockState));
    tabBar->setTabEnabled(firmwareTab, !locks::isLocked(QStringLiteral("firmwareTab"), lockState));
    devicesPage->applyLocks(lockState);
    // The firmware tab's controls; its own run also holds the interface list.
    updateInputEnableState();
}
