#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

#include "device-info.h"
#include "rdm-columns.h"

class QTableWidget;
class QTableWidgetItem;

// What the device table shows for a discovery result, as plain values: which
// records get a row, how they are grouped under subheader rows, and what every
// cell of a device row holds. The window turns these into items and widgets.
namespace devicerows {

// --- Which records get a row ------------------------------------------------

// Model and version are known and not the engine's placeholders.
bool hasUsableModelAndVersion(const DeviceInfo& device);

// A MAC address that tells nodes apart: not empty and not all zeros. Nodes that
// cannot report their MAC send zeros, so those never count as repeats.
bool isIdentifyingMac(const QString& mac);

// The records that get a row, in list order: usable model and version, and
// not a repeat of the MAC address of a record kept earlier.
QList<DeviceInfo> filterDevices(const QList<DeviceInfo>& devices);

// --- Groups and rows ----------------------------------------------------------

struct DeviceGroup {
    QString model;
    QString version;
    QList<DeviceInfo> devices; // in the order of the filtered list
};

// Groups by model, then version, both in plain string order (case-sensitive,
// "1.10.0" before "1.9.0").
QList<DeviceGroup> groupDevices(const QList<DeviceInfo>& filtered);

// "<model> Ver. <version>", built in one pass so a "%1" in a name stays as it is.
QString subheaderText(const QString& model, const QString& version);

// One row of the table as filling lays it out.
struct TableRow {
    bool subheader = false;
    QString title;     // subheader rows
    DeviceInfo device; // device rows
};
QList<TableRow> tableRows(const QList<DeviceGroup>& groups);

// Vertical header texts: device rows numbered 1, 2, 3... across groups,
// subheader rows empty.
QStringList rowHeaderTexts(const QList<bool>& subheaderRows);

// A row is a subheader row when its column-0 item carries the subheader mark
// (SubheaderRole); a row without that item is a device row.
bool isSubheaderItem(const QTableWidgetItem* item);
bool isSubheaderRow(const QTableWidget* table, int row);

// --- Cells of a device row ------------------------------------------------------

const QStringList& protocolEntries();   // "ArtNet", "sACN", "(unchanged)"
const QStringList& mergeEntries();      // "HTP", "LTP", "(unchanged)"
const QStringList& failSafeEntries();   // "All Zero", "Hold Last", "All Full", "Playback"

// White space at the end cut off.
QString withoutTrailingSpace(const QString& text);

// Column 0: the long name, or the short name when the long one is empty.
QString nameText(const DeviceInfo& device);
// Column 15: the short name, or the long name when the short one is empty.
QString shortNameText(const DeviceInfo& device);

// The entry equal to `text` (exact, case-sensitive), else the last one
// ("(unchanged)" for protocol and merge mode).
int entryIndex(const QStringList& entries, const QString& text);
// The fail-safe entry of a mode; modes past "Playback" show "All Zero".
int failSafeIndex(quint8 mode);
// Only 1 means on.
bool controlChannelOn(quint8 value);

// Personality entries as filling shows them: "<name> (<footprint text>)", or
// the name alone when the personality has no footprint text.
QStringList personalityEntries(const DeviceInfo& device);
// As rebuilt after the control channel changes: the footprint read as a
// number, plus 1 for the control channel's own slot when it is on.
QStringList personalityEntries(const DeviceInfo& device, bool controlChannel);
// The entry of the record's current personality; the first one when it is 0
// or past the list.
int personalityIndex(const DeviceInfo& device);
// After a rebuild the entry the user picked stays when the list still has it;
// otherwise the record's own personality.
int personalityIndexAfterRebuild(const DeviceInfo& device, int pickedIndex, int entryCount);
// Column 14: the footprint text of entry `index`, empty when there is none.
QString footprintText(const DeviceInfo& device, int index);

// How each column is shown.
enum class CellKind { Text, ReadOnlyText, Combo, CheckBox };
CellKind cellKind(int column);

// Everything filling puts into one device row, and the baseline of each cell.
struct DeviceRowCells {
    std::array<QString, rdmColumnCount> texts; // text columns
    int protocolIndex = 0;
    int mergeIndex = 0;
    int failSafeIndex = 0;
    bool controlChannel = false;
    QStringList personalities;
    int personalityIndex = 0;
    std::array<QVariant, rdmColumnCount> baseline; // QString or int, per column
};
DeviceRowCells deviceRowCells(const DeviceInfo& device);

// The value a combo box, check box or item is compared with its baseline by.
inline QString checkBoxValue(bool checked) { return checked ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace devicerows
