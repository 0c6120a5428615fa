#pragma once

#include <QLabel>
#include <QPushButton>

#include "devices-page.h"
#include "draggable-table-widget.h"
#include "main-window.h"
#include "max-length-delegate.h"

// The devices page of a window, for the window tests: its widgets by their
// object names, and its private state. It holds a pointer so that a fixture
// can keep one as a member and rebind it per test.
struct DevicesPageTestAccess {
    DevicesPageTestAccess() = default;
    explicit DevicesPageTestAccess(DevicesPage* page) : p(page) {}
    // The page a window shows on its RDM Devices tab.
    DevicesPageTestAccess(MainWindow* window) : p(window ? window->findChild<DevicesPage*>() : nullptr) {}
    explicit DevicesPageTestAccess(MainWindow& window) : DevicesPageTestAccess(&window) {}
    DevicesPage* p = nullptr;

    DevicesPage* page() const { return p; }

    // Widgets, as anyone finds them.
    DraggableTableWidget* table() const { return p->findChild<DraggableTableWidget*>(QStringLiteral("deviceTable")); }
    QPushButton* apply() const { return p->findChild<QPushButton*>(QStringLiteral("applyButton")); }
    QPushButton* reset() const { return p->findChild<QPushButton*>(QStringLiteral("resetButton")); }
    QPushButton* reorderButton() const { return p->findChild<QPushButton*>(QStringLiteral("reorderButton")); }
    QLabel* remainingCharsLabel() const { return p->findChild<QLabel*>(QStringLiteral("remainingCharsLabel")); }

    // State.
    MaxLengthDelegate* nameLengthDelegate() const { return p->nameLengthDelegate; }
    RdmPatch* patch() const { return p->rdmPatch; }
    QMap<QPair<int, int>, QVariant>& baseline() const { return p->discoveredValues; }
    QMap<int, DeviceInfo>& rowDevices() const { return p->rowDevices; }
    QMap<QString, QMap<int, QVariant>>& snapshot() const { return p->savedRowState; }
    bool& showInfo() const { return p->showReorderInfoDialog; }
    bool& reordering() const { return p->reorderModeActive; }

    // The page's own steps.
    void updatePersonalityComboForRow(int row) const { p->updatePersonalityComboForRow(row); }
    void updateRowHeaders() const { p->updateRowHeaders(); }
};
