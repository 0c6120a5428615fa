#pragma once

#include <QList>
#include <QString>

// DMX start addresses for the selected rows of the device table: one fixed
// address for all, or automatic addressing, where each fixture starts after
// the slots of the one before it in displayed order. A fixture must fit the
// universe whole: its last slot may not lie past 512.
namespace addressing {

constexpr int firstStartAddress = 1;
constexpr int lastStartAddress = 512;

bool isStartAddress(qint64 address);

// The last DMX address a fixture takes when it starts at `start`: its
// footprint, plus its control channel's own slot. A fixture whose footprint
// is unknown takes at least its start address.
qint64 lastSlot(qint64 start, int footprint, bool controlChannel);

// One selected device row.
struct Fixture {
    int row = -1;                // table row
    int order = 0;               // its displayed number (the row index when it shows none)
    int footprint = 0;           // slots of the personality the row shows now
    bool controlChannel = false; // one more slot after the footprint
};

struct Assignment {
    int row = -1;
    int address = 0;
    // What automatic addressing added up for the next fixture.
    int footprint = 0;
    qint64 nextAddress = 0;
};

struct Plan {
    // In the order the addresses are given out; empty when something does not fit.
    QList<Assignment> assignments;
    // The first fixture in displayed order that would not fit 1..512, with the
    // first and last address it would take.
    int misfitRow = -1;
    qint64 misfitAddress = 0;
    qint64 misfitLastSlot = 0;
    // The gap automatic addressing left between fixtures.
    int gap = 0;

    bool fits() const { return misfitRow < 0; }
};

// The rows the address dialog of a double-clicked row acts on: the selected
// rows, in selection order, when the row is among them; else that row alone,
// as an edit in a row that is not selected stays in that row.
QList<int> dialogRows(const QList<int>& selected, int row);

// The displayed number of a row: its header text as a decimal number (0 when
// it is none), or the row index when the row has no header item.
int displayOrder(bool hasHeaderItem, const QString& headerText, int row);

// Slots of a footprint cell's text: 0 when it is empty, no number or negative.
int footprintSlots(const QString& text);

// Every fixture gets `address`, in the order given. Nothing is given out when
// any of them would not fit.
Plan fixed(int address, const QList<Fixture>& fixtures);

// Rows in ascending displayed order (the order of selection does not count):
// the first gets `start`, each next one the previous start + gap + footprint
// (+1 with the control channel). Nothing is given out when any of them would
// not fit.
Plan automatic(int start, int gap, QList<Fixture> fixtures);

} // namespace addressing
