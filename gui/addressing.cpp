/*
 * Plans start addresses for table rows. fixed gives every row the same address; automatic lays the
 * fixtures out one after another in display order, each taking its footprint, an optional control
 * channel and the gap. Either plan stops at the first address outside
 * firstStartAddress..lastStartAddress and reports that row and address as the misfit, keeping no
 * assignments.
 */
#include "addressing.h"

#include <algorithm>

namespace addressing {

bool isStartAddress(qint64 address) { return address >= firstStartAddress && address <= lastStartAddress; }

// A row without a header item uses its index; a header text that is not a decimal number orders as
// 0.
int displayOrder(bool hasHeaderItem, const QString& headerText, int row)
{
    if (!hasHeaderItem)
        return row;
    bool ok = false;
    const int number = headerText.toInt(&ok, 10);
    return ok ? number : 0;
}

// Text that is not numeric, or is zero or negative, counts as no slots.
int footprintSlots(const QString& text)
{
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    return ok && count > 0 ? count : 0;
}

Plan fixed(int address, const QList<int>& rows)
{
    Plan plan;
    if (!isStartAddress(address)) {
        if (!rows.isEmpty()) {
            plan.misfitRow = rows.first();
            plan.misfitAddress = address;
        }
        return plan;
    }
    for (int row : rows)
        plan.assignments.append({row, address, 0, address});
    return plan;
}

// Equal orders keep their input order. Example: start 1, gap 2, footprints 10 and 4, with a
// control channel on the first, give addresses 1 and 14, and next values of 14 and 20.
Plan automatic(int start, int gap, QList<Fixture> fixtures)
{
    std::stable_sort(fixtures.begin(), fixtures.end(),
                     [](const Fixture& a, const Fixture& b) { return a.order < b.order; });
    Plan plan;
    plan.gap = qMax(0, gap);
    // 64 bits: footprints come from fixture texts and may be absurdly large.
    qint64 next = start;
    for (const Fixture& f : fixtures) {
        if (!isStartAddress(next)) {
            plan.assignments.clear();
            plan.misfitRow = f.row;
            plan.misfitAddress = next;
            return plan;
        }
        const int address = int(next);
        next += qint64(plan.gap) + qMax(0, f.footprint) + (f.controlChannel ? 1 : 0);
        plan.assignments.append({f.row, address, qMax(0, f.footprint), next});
    }
    return plan;
}

} // namespace addressing
