/*
 * Computes the values a reset writes back from plain inputs: the new baseline of an applied cell,
 * the combo box entry that matches a baseline, and a device record whose table fields are restored
 * from the baseline map.
 */
#include "table-reset.h"

#include "device-rows.h"
#include "patch-packets.h"
#include "rdm-columns.h"

namespace tablereset {

using devicerows::withoutTrailingSpace;

std::optional<QVariant> adoptedBaseline(int column, const QString& value, const QVariant& baseline)
{
    // Footprint never adopts a baseline; Protocol and Merge adopt one only when patchpackets
    // recognises the value as a command, and every other column adopts it.
    switch (static_cast<RdmColumn>(column)) {
    case RdmColumn::Footprint:
        return std::nullopt;
    case RdmColumn::Protocol:
        if (!patchpackets::protocolCommand(value))
            return std::nullopt;
        break;
    case RdmColumn::Merge:
        if (!patchpackets::mergeCommand(value))
            return std::nullopt;
        break;
    default:
        break;
    }
    // An Int baseline stays an Int when the text parses as decimal: "12" becomes 12, while "12a"
    // is stored as a string.
    if (baseline.typeId() == QMetaType::Int) {
        bool ok = false;
        const int number = value.toInt(&ok, 10);
        if (ok)
            return QVariant(number);
    }
    return QVariant(value);
}

int failSafeIndex(const QString& baseline, int entryCount)
{
    bool ok = false;
    const int index = baseline.toInt(&ok, 10);
    // Example: "3" with 5 entries gives 3; "7" or "-1" gives 0.
    return ok && index >= 0 && index < entryCount ? index : 0;
}

int personalityIndex(const QString& currentPersonality, int entryCount)
{
    if (entryCount <= 0)
        return -1;
    bool ok = false;
    // The 1-based text becomes a 0-based index and is clamped: with 4 entries, "2" gives 1, "9"
    // gives 3 and "0" gives 0.
    const int index = currentPersonality.toInt(&ok, 10) - 1;
    if (!ok || index < 0)
        return 0;
    return index < entryCount ? index : entryCount - 1;
}

DeviceInfo restoredRecord(DeviceInfo d, const QMap<int, QVariant>& baseline)
{
    const auto value = [&baseline](RdmColumn c) -> std::optional<QString> {
        const auto it = baseline.constFind(col(c));
        if (it == baseline.cend())
            return std::nullopt;
        return it->toString();
    };

    // A name the delegate padded with blanks is the name without them.
    if (const auto name = value(RdmColumn::Name); name && name->trimmed() != devicerows::nameText(d).trimmed()) {
        // The field the Name column shows, as editing copies a name into it.
        if (d.longName.isEmpty())
            d.shortName = withoutTrailingSpace(*name);
        else
            d.longName = withoutTrailingSpace(*name);
    }
    // IP, protocol and merge are copied whenever the baseline holds them; the numeric fields are
    // written only when their text differs from the record's own number.
    if (const auto ip = value(RdmColumn::Ip))
        d.ipAddress = *ip;
    if (const auto universe = value(RdmColumn::Universe); universe && *universe != QString::number(d.universe))
        d.universe = quint16(universe->toUInt());
    if (const auto protocol = value(RdmColumn::Protocol))
        d.protocol = *protocol;
    if (const auto merge = value(RdmColumn::Merge))
        d.mergeMode = *merge;
    if (const auto address = value(RdmColumn::Address); address && *address != QString::number(d.dmxStartAddress))
        d.dmxStartAddress = quint16(address->toUInt());
    if (const auto failSafe = value(RdmColumn::FailSafe);
        failSafe && *failSafe != QString::number(devicerows::failSafeIndex(d.failSafeMode)))
        d.failSafeMode = quint8(failSafe->toUInt());
    if (const auto control = value(RdmColumn::CtrlChannel)) {
        // Only the text "1" reads as on, and controlChannel is rewritten only when devicerows
        // reads the record's on/off state differently.
        const bool on = *control == QLatin1String("1");
        if (on != devicerows::controlChannelOn(d.controlChannel))
            d.controlChannel = on ? 1 : 0;
    }
    if (const auto personality = value(RdmColumn::CurrentPersonality);
        personality && *personality != QString::number(d.currentPersonality))
        d.currentPersonality = quint8(personality->toUInt());
    return d;
}

} // namespace tablereset
