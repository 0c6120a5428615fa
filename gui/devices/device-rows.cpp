/*
 * Turns discovery records into plain values for the device table. Records with placeholder model
 * or version, or a repeat of an identifying MAC, are dropped. The rest are grouped by model and
 * then version, and laid out as one subheader row followed by that group's device rows. Each
 * device row's cells get their texts, combo entries and indexes, the check box state and a
 * baseline that later edits are compared with. Index helpers fall back to a fixed entry, so values
 * the lists do not know still select something.
 */
#include "device-rows.h"

#include <QMap>
#include <QSet>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "rdm-table-roles.h"

namespace devicerows {

// The engine's placeholders, which rows are filtered by, and the texts of the table.
namespace {
// Compared exactly and case-sensitively, so only these spellings count as placeholders.
const QString unknownModel = QStringLiteral("Unknown Model");
const QString unknownVersion = QStringLiteral("Unknown Version");
} // namespace

bool hasUsableModelAndVersion(const DeviceInfo& device)
{
    // Both fields must pass; a record with model "X" and an empty version gets no row.
    return !device.deviceModel.isEmpty() && device.deviceModel != unknownModel
           && !device.firmwareVersion.isEmpty() && device.firmwareVersion != unknownVersion;
}

bool isIdentifyingMac(const QString& mac)
{
    // Any character other than '0', ':' or '-' makes the address identifying: "00:00:00:00:00:00"
    // and "" give false, while "00:1A:00:00:00:00" gives true.
    for (const QChar c : mac) {
        if (c != QLatin1Char('0') && c != QLatin1Char(':') && c != QLatin1Char('-'))
            return true;
    }
    return false;
}

QList<DeviceInfo> filterDevices(const QList<DeviceInfo>& devices)
{
    QList<DeviceInfo> kept;
    QSet<QString> macs;
    for (const DeviceInfo& device : devices) {
        if (!hasUsableModelAndVersion(device))
            continue;
        // Non-identifying addresses bypass the set, so every all-zero record stays. Among
        // identifying ones the first record wins, and the match is exact text, so "aa:bb" and
        // "AA:BB" both stay.
        if (isIdentifyingMac(device.macAddress)) {
            if (macs.contains(device.macAddress))
                continue;
            macs.insert(device.macAddress);
        }
        kept.append(device);
    }
    return kept;
}

QList<DeviceGroup> groupDevices(const QList<DeviceInfo>& filtered)
{
    // QMap orders its keys by QString's operator<, which compares UTF-16 code units.
    QMap<QString, QMap<QString, QList<DeviceInfo>>> byModel;
    // Appending keeps each inner list in filtered order, even though the maps reorder models and
    // versions.
    for (const DeviceInfo& device : filtered)
        byModel[device.deviceModel][device.firmwareVersion].append(device);

    QList<DeviceGroup> groups;
    // Iterating both maps yields ascending keys, so an uppercase "B" comes before a lowercase "a".
    for (auto model = byModel.cbegin(); model != byModel.cend(); ++model) {
        for (auto version = model->cbegin(); version != model->cend(); ++version)
            groups.append({model.key(), version.key(), version.value()});
    }
    return groups;
}

QString subheaderText(const QString& model, const QString& version)
{
    // Both arguments are substituted together, so a model named "%2" is not replaced by the
    // version.
    return QStringLiteral("%1 Ver. %2").arg(model, version);
}

QList<TableRow> tableRows(const QList<DeviceGroup>& groups)
{
    QList<TableRow> rows;
    for (const DeviceGroup& group : groups) {
        // A subheader row keeps a default DeviceInfo; only its title is used.
        TableRow header;
        header.subheader = true;
        header.title = subheaderText(group.model, group.version);
        rows.append(header);
        for (const DeviceInfo& device : group.devices) {
            TableRow row;
            row.device = device;
            rows.append(row);
        }
    }
    return rows;
}

QStringList rowHeaderTexts(const QList<bool>& subheaderRows)
{
    QStringList texts;
    texts.reserve(subheaderRows.size());
    // The count runs across groups: [true, false, false, true, false] gives "", "1", "2", "", "3".
    int number = 1;
    for (const bool subheader : subheaderRows)
        texts.append(subheader ? QString() : QString::number(number++));
    return texts;
}

bool isSubheaderItem(const QTableWidgetItem* item)
{
    return item && hasSubheaderMark(*item);
}

bool isSubheaderRow(const QTableWidget* table, int row)
{
    // A null table or a row with no column-0 item gives false, so such a row counts as a device
    // row.
    return table && isSubheaderItem(table->item(row, col(RdmColumn::Name)));
}

const QStringList& protocolEntries()
{
    static const QStringList entries{QStringLiteral("ArtNet"), QStringLiteral("sACN"),
                                     QStringLiteral("(unchanged)")};
    return entries;
}

const QStringList& mergeEntries()
{
    static const QStringList entries{QStringLiteral("HTP"), QStringLiteral("LTP"), QStringLiteral("(unchanged)")};
    return entries;
}

const QStringList& failSafeEntries()
{
    static const QStringList entries{QStringLiteral("All Zero"), QStringLiteral("Hold Last"),
                                     QStringLiteral("All Full"), QStringLiteral("Playback")};
    return entries;
}

QString withoutTrailingSpace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QString nameText(const DeviceInfo& device)
{
    return withoutTrailingSpace(device.longName.isEmpty() ? device.shortName : device.longName);
}

QString shortNameText(const DeviceInfo& device)
{
    return withoutTrailingSpace(device.shortName.isEmpty() ? device.longName : device.shortName);
}

int entryIndex(const QStringList& entries, const QString& text)
{
    const qsizetype i = entries.indexOf(text);
    // An unknown text picks the last entry. With an empty list the result is -1.
    return int(i >= 0 ? i : entries.size() - 1);
}

int failSafeIndex(quint8 mode)
{
    // Modes 0 to 3 map to their own entry, and 4 or above falls back to 0.
    return mode < failSafeEntries().size() ? mode : 0;
}

bool controlChannelOn(quint8 value)
{
    // Values such as 2 or 255 count as off.
    return value == 1;
}

namespace {
// The footprint of entry i, when the personality has one.
QString footprintAt(const DeviceInfo& device, qsizetype i)
{
    // The footprint list may be shorter than the name list; the missing entries give an empty
    // text.
    return i < device.personalityFootprints.size() ? device.personalityFootprints.at(i) : QString();
}
} // namespace

QStringList personalityEntries(const DeviceInfo& device)
{
    QStringList entries;
    entries.reserve(device.personalityNames.size());
    for (qsizetype i = 0; i < device.personalityNames.size(); ++i) {
        const QString footprint = footprintAt(device, i);
        entries.append(footprint.isEmpty() ? device.personalityNames.at(i)
                                           : device.personalityNames.at(i) + QStringLiteral(" (%1)").arg(footprint));
    }
    return entries;
}

QStringList personalityEntries(const DeviceInfo& device, bool controlChannel)
{
    QStringList entries;
    entries.reserve(device.personalityNames.size());
    for (qsizetype i = 0; i < device.personalityNames.size(); ++i) {
        const QString footprint = footprintAt(device, i);
        if (footprint.isEmpty()) {
            entries.append(device.personalityNames.at(i));
            continue;
        }
        // Widened so that a footprint of INT_MAX plus the control slot stays positive.
        const qint64 channels = qint64(footprint.toInt()) + (controlChannel ? 1 : 0);
        entries.append(device.personalityNames.at(i) + QStringLiteral(" (%1)").arg(channels));
    }
    return entries;
}

int personalityIndex(const DeviceInfo& device)
{
    // The current personality is 1-based: 3 selects entry 2. The != 0 test keeps 0 from turning
    // into -1, and any value past the list selects entry 0.
    const int p = int(device.currentPersonality) - 1;
    return device.currentPersonality != 0 && p < device.personalityNames.size() ? p : 0;
}

int personalityIndexAfterRebuild(const DeviceInfo& device, int pickedIndex, int entryCount)
{
    // Example: a pick of 4 with only 3 entries falls back to the record's own personality.
    return pickedIndex >= 0 && pickedIndex < entryCount ? pickedIndex : personalityIndex(device);
}

QString footprintText(const DeviceInfo& device, int index)
{
    // A combo box with no selection reports -1, which gives an empty text here.
    return index >= 0 ? footprintAt(device, index) : QString();
}

CellKind cellKind(int column)
{
    // A column outside the enum matches no case and falls through to Text.
    switch (RdmColumn(column)) {
    case RdmColumn::Name:
    case RdmColumn::Universe:
    case RdmColumn::CurrentPersonality:
    case RdmColumn::Footprint:
    case RdmColumn::ShortName:
        return CellKind::Text;
    case RdmColumn::Ip:
    case RdmColumn::MacAddress:
    case RdmColumn::DeviceModel:
    case RdmColumn::Version:
    case RdmColumn::Uid:
    case RdmColumn::Address:
        return CellKind::ReadOnlyText;
    case RdmColumn::Protocol:
    case RdmColumn::Merge:
    case RdmColumn::FailSafe:
    case RdmColumn::Personalities:
        return CellKind::Combo;
    case RdmColumn::CtrlChannel:
        return CellKind::CheckBox;
    }
    return CellKind::Text;
}

DeviceRowCells deviceRowCells(const DeviceInfo& device)
{
    DeviceRowCells cells;
    // The cell and its baseline hold the same string.
    auto text = [&cells](RdmColumn c, const QString& value) {
        cells.texts[col(c)] = value;
        cells.baseline[col(c)] = value;
    };
    // The cell shows text but the baseline holds an int. markAgainst reads it back as text, so 5
    // and "5" compare equal.
    auto number = [&cells](RdmColumn c, int value) {
        cells.texts[col(c)] = QString::number(value);
        cells.baseline[col(c)] = value;
    };

    text(RdmColumn::Name, nameText(device));
    text(RdmColumn::Ip, device.ipAddress);
    text(RdmColumn::MacAddress, device.macAddress);
    text(RdmColumn::DeviceModel, device.deviceModel);
    text(RdmColumn::Version, device.firmwareVersion);
    text(RdmColumn::Uid, device.uid);
    number(RdmColumn::Universe, device.universe);
    number(RdmColumn::Address, device.dmxStartAddress);
    number(RdmColumn::CurrentPersonality, device.currentPersonality);
    text(RdmColumn::ShortName, shortNameText(device));

    // A text that matches no entry shows "(unchanged)"; the baseline keeps the record's own text.
    cells.protocolIndex = entryIndex(protocolEntries(), device.protocol);
    cells.baseline[col(RdmColumn::Protocol)] = device.protocol;
    cells.mergeIndex = entryIndex(mergeEntries(), device.mergeMode);
    cells.baseline[col(RdmColumn::Merge)] = device.mergeMode;

    cells.failSafeIndex = failSafeIndex(device.failSafeMode);
    // The baseline is the shown index, not the raw mode, so a mode of 7 has the baseline "0".
    cells.baseline[col(RdmColumn::FailSafe)] = QString::number(cells.failSafeIndex);

    cells.controlChannel = controlChannelOn(device.controlChannel);
    // The baseline is "1" or "0", the same form checkBoxValue gives when edits are compared.
    cells.baseline[col(RdmColumn::CtrlChannel)] = checkBoxValue(cells.controlChannel);

    cells.personalities = personalityEntries(device);
    cells.personalityIndex = personalityIndex(device);
    cells.baseline[col(RdmColumn::Personalities)] =
        cells.personalities.value(cells.personalityIndex); // empty when there are no personalities

    // This runs after personalityIndex has been set, so the footprint matches the entry the combo
    // box shows.
    text(RdmColumn::Footprint, footprintText(device, cells.personalityIndex));
    return cells;
}

} // namespace devicerows
