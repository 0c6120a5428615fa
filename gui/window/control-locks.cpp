#include "control-locks.h"

#include <QList>
#include <QPair>

namespace locks {
namespace {

// The table. Reorder mode also holds the firmware tab itself off; the RDM tab's
// Reset and Apply have their own rule besides (an edit enables them).
const QList<QPair<QString, Reasons>>& table()
{
    static const QList<QPair<QString, Reasons>> rows = {
        // The header row: the utility and the table's rows depend on the
        // interface; a pick or a refresh refills the table.
        {QStringLiteral("nicComboBox"), UtilityRun | ReorderMode | ApplyWalk},
        {QStringLiteral("refreshButton"), UtilityRun | ReorderMode | ApplyWalk},
        {QStringLiteral("firmwareTab"), ReorderMode},
        // The RDM tab.
        {QStringLiteral("rdmToggleButton"), UtilityRun | ReorderMode},
        {QStringLiteral("discoverRdmButton"), UtilityRun | ReorderMode | ApplyWalk},
        {QStringLiteral("identifyButton"), UtilityRun | RdmOff},
        {QStringLiteral("resetButton"), ReorderMode},
        {QStringLiteral("applyButton"), ReorderMode},
        // The firmware tab.
        {QStringLiteral("firmwarePathEdit"), UtilityRun | ReorderMode},
        {QStringLiteral("browseButton"), UtilityRun | ReorderMode},
        {QStringLiteral("skipVersionCheckBox"), UtilityRun},
        {QStringLiteral("discoverFixturesButton"), UtilityRun},
        {QStringLiteral("selectAllFixturesButton"), UtilityRun},
        {QStringLiteral("uploadButton"), UtilityRun},
        {QStringLiteral("firmwareTable"), UtilityRun},
    };
    return rows;
}

} // namespace

Reasons reasonsFor(const QString& objectName)
{
    for (const auto& row : table()) {
        if (row.first == objectName)
            return row.second;
    }
    return NoReason;
}

Reasons activeReasons(const State& state)
{
    Reasons active = NoReason;
    if (state.utilityRunning)
        active |= UtilityRun;
    if (state.reorderMode)
        active |= ReorderMode;
    if (!state.rdmOn)
        active |= RdmOff;
    if (state.applyWalk)
        active |= ApplyWalk;
    return active;
}

bool isLocked(const QString& objectName, const State& state)
{
    return (reasonsFor(objectName) & activeReasons(state)) != 0;
}

QStringList lockedControls()
{
    QStringList names;
    for (const auto& row : table())
        names << row.first;
    return names;
}

} // namespace locks
