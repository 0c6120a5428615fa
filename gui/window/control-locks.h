#pragma once

#include <QString>
#include <QStringList>

// Which controls the window switches off, and why, as one table. The shell
// keeps the state and hands it to both pages; each page applies it to its own
// controls, the shell to the header row and the tab bar. A page's own rule (a
// selection for Upload, rows for Reorder) comes on top of this table.
namespace locks {

// What can hold a control off.
enum Reason : unsigned {
    NoReason = 0,
    UtilityRun = 1u << 0,   // a corvane-artnet child holds port 6454
    ReorderMode = 1u << 1,  // rows are being moved: nothing may change them or what they show
    RdmOff = 1u << 2,       // RDM traffic is switched off
    ApplyWalk = 1u << 3,    // Apply is still visiting rows: nothing may empty or refill the table
};
using Reasons = unsigned;

// The window's state as far as the table cares.
struct State {
    bool utilityRunning = false;
    bool reorderMode = false;
    bool rdmOn = true;
    bool applyWalk = false;
};

// The reasons that hold the named control off (by object name), whether or
// not they hold now; NoReason for a control the table does not know.
Reasons reasonsFor(const QString& objectName);
// The reasons that hold now.
Reasons activeReasons(const State& state);
// True when the state holds the named control off.
bool isLocked(const QString& objectName, const State& state);
// Every control the table knows, by object name.
QStringList lockedControls();

} // namespace locks
