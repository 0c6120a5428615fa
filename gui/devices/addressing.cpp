/*
 * Computes DMX start-address plans for selected fixtures. fits and refuse serve both fixed and
 * automatic: they check each fixture against 1..512 in ascending displayed order. On the first
 * misfit they empty the plan and record the row and the address span it would take. The other
 * helpers turn cell texts into display orders and footprints.
 */
#include "addressing.h"

#include <algorithm>

namespace addressing {

bool isStartAddress(qint64 address) { return address >= firstStartAddress && address <= lastStartAddress; }

QList<int> dialogRows(const QList<int>& selected, int row)
{
    return selected.contains(row) ? selected : QList<int>{row};
}

int displayOrder(bool hasHeaderItem, const QString& headerText, int row)
{
    if (!hasHeaderItem)
        return row;
    bool ok = false;
    const int number = headerText.toInt(&ok, 10);
    return ok ? number : 0;
}

int footprintSlots(const QString& text)
{
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    return ok && count > 0 ? count : 0;
}

namespace {

bool fits(qint64 start, const Fixture& f)
{
    return isStartAddress(start) && lastSlot(start, f.footprint, f.controlChannel) <= lastStartAddress;
}

void refuse(Plan& plan, qint64 start, const Fixture& f)
{
    plan.assignments.clear();
    plan.misfitRow = f.row;
    plan.misfitAddress = start;
    plan.misfitLastSlot = lastSlot(start, f.footprint, f.controlChannel);
}

QList<Fixture> inDisplayOrder(QList<Fixture> fixtures)
{
    std::stable_sort(fixtures.begin(), fixtures.end(),
                     [](const Fixture& a, const Fixture& b) { return a.order < b.order; });
    return fixtures;
}

} // namespace

qint64 lastSlot(qint64 start, int footprint, bool controlChannel)
{
    const qint64 taken = qint64(qMax(0, footprint)) + (controlChannel ? 1 : 0);
    // At least one slot is counted, so a zero footprint without control channel ends at its start:
    // start 10 with footprint 0 gives 10, while footprint 4 with control channel gives 10 + 5 - 1
    // = 14.
    return start + qMax<qint64>(1, taken) - 1;
}

Plan fixed(int address, const QList<Fixture>& fixtures)
{
    Plan plan;
    for (const Fixture& f : inDisplayOrder(fixtures)) {
        if (!fits(address, f)) {
            refuse(plan, address, f);
            return plan;
        }
    }
    // Assignments follow the order given, not displayed order; displayed order only decides which
    // misfit is reported.
    for (const Fixture& f : fixtures)
        plan.assignments.append({f.row, address, 0, address});
    return plan;
}

Plan automatic(int start, int gap, QList<Fixture> fixtures)
{
    Plan plan;
    plan.gap = qMax(0, gap);
    // 64 bits: footprints come from fixture texts and may be absurdly large.
    qint64 next = start;
    for (const Fixture& f : inDisplayOrder(std::move(fixtures))) {
        if (!fits(next, f)) {
            refuse(plan, next, f);
            return plan;
        }
        const int address = int(next);
        // Example: start 1, gap 2, footprint 10 with control channel makes next 1 + 2 + 10 + 1 =
        // 14.
        next += qint64(plan.gap) + qMax(0, f.footprint) + (f.controlChannel ? 1 : 0);
        plan.assignments.append({f.row, address, qMax(0, f.footprint), next});
    }
    return plan;
}

} // namespace addressing
