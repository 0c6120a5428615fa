#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

#include "device-info.h"

// What "Apply Changes" sends for one row of the device table, as plain values:
// the window reads the row's cells into RowCells, sends each Step through the
// program's RdmPatch, and takes the new baseline of a sent cell from here.
namespace applyplan {

// The kinds of change, in the order a row sends them. The network settings go
// last: once the fixture has its new address, nothing sent to the old one
// would arrive.
enum class Change {
    Name,
    Universe,
    Protocol,
    Merge,
    StartAddress,
    FailSafe,
    ControlChannel,
    Personality,
    Network,
};

// A text item. `marked`: it carries any mark but plain (pending, applied or
// failed), which is what makes Apply send an item.
struct TextCell {
    QString text;
    bool marked = false;
};

// A combo box; sent only while it carries the pending mark.
struct ComboCell {
    QString text;
    int index = -1;
    bool pending = false;
};

struct CheckCell {
    bool checked = false;
    bool pending = false;
};

// The cells of one row that Apply reads; a cell without its item, or whose
// widget is of another class, stays empty.
struct RowCells {
    std::optional<TextCell> name;
    std::optional<TextCell> universe;
    std::optional<ComboCell> protocol;
    std::optional<ComboCell> merge;
    std::optional<TextCell> ip;
    std::optional<TextCell> address;
    std::optional<ComboCell> failSafe;
    std::optional<CheckCell> controlChannel;
    std::optional<ComboCell> personality;
    // The IP dialog reset the fixture to its default network settings and no
    // discovery has found it since.
    bool fixtureReset = false;
};

// One operation on the row's record.
struct Step {
    Change change = Change::Name;
    int column = 0;  // the table column whose cell it comes from
    QString text;    // Name, Protocol, Merge: the cell's text; Network: the new address; Personality: the entry's text
    int value = 0;   // Universe, StartAddress; FailSafe: the entry index; ControlChannel: 0 or 1; Personality: 1-based
};

// The operations a row needs, in sending order.
QList<Step> planRow(const RowCells& cells);

// Whether the row's operations may be sent. A fixture reset to its default
// network settings no longer answers at the row's address, and which address
// it took is unknown: its operations are held back, each counted as failed,
// until a discovery finds it again.
bool mayReachFixture(const RowCells& cells);

// A row whose operations one Apply held back, as the box names it: its
// displayed number and its name.
struct HeldBackRow {
    QString number;
    QString name;
};

// The text of the one box that tells of the rows one Apply held back.
QString heldBackText(const QList<HeldBackRow>& rows);

// The universe cell as a number: 0 when it is no decimal number or above 65535.
quint16 universeValue(const QString& text);
// The start address cell as a number: 0 when it is no decimal number.
int startAddressValue(const QString& text);

// Whether the operation hands anything to the fixture: "(unchanged)" in the
// protocol or merge combo box sends nothing.
bool reachesFixture(const Step& step);

// After the operation reported success: what the record must also know that
// the operation itself does not store (the merge mode now in the fixture).
void noteApplied(DeviceInfo& record, const Step& step);

// The cell's new baseline after the operation succeeded; `record` is the
// row's record afterwards. Name, protocol, merge mode and address take the
// record's value, which is what the fixture now holds (the name as its field
// took it, without the editor's blanks; the dotted address without leading
// zeros; the protocol or merge mode it had when "(unchanged)" was sent). The
// Name and Ip cells are given this text as well.
QVariant appliedBaseline(const Step& step, const DeviceInfo& record);

} // namespace applyplan
