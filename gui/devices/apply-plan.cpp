/*
 * Turns a snapshot of one device-table row's cells into the ordered operations Apply sends.
 * Afterwards it tells the caller whether each operation reaches the fixture, what the record must
 * also store and which baseline the cell goes back to. planRow appends a Step for each marked text
 * cell and each pending combo or check cell, in the order of the Change enum. mayReachFixture and
 * heldBackText cover rows reset to default network settings, and universeValue and
 * startAddressValue parse cell texts for the steps.
 */
#include "apply-plan.h"

#include "device-rows.h"
#include "patch-packets.h"
#include "rdm-columns.h"

namespace applyplan {

namespace {

Step textStep(Change change, RdmColumn column, const QString& text)
{
    Step s;
    s.change = change;
    s.column = col(column);
    s.text = text;
    return s;
}

Step valueStep(Change change, RdmColumn column, int value, const QString& text = QString())
{
    Step s = textStep(change, column, text);
    s.value = value;
    return s;
}

// An absent cell counts as unmarked, so a row missing an item, or holding a widget of another
// class, sends nothing for that column.
bool marked(const std::optional<TextCell>& cell) { return cell && cell->marked; }
bool pending(const std::optional<ComboCell>& cell) { return cell && cell->pending; }

} // namespace

QList<Step> planRow(const RowCells& cells)
{
    QList<Step> steps;
    if (marked(cells.name))
        steps.append(textStep(Change::Name, RdmColumn::Name, cells.name->text));
    if (marked(cells.universe))
        steps.append(valueStep(Change::Universe, RdmColumn::Universe, universeValue(cells.universe->text)));
    if (pending(cells.protocol))
        steps.append(textStep(Change::Protocol, RdmColumn::Protocol, cells.protocol->text));
    if (pending(cells.merge))
        steps.append(textStep(Change::Merge, RdmColumn::Merge, cells.merge->text));
    if (marked(cells.address))
        steps.append(valueStep(Change::StartAddress, RdmColumn::Address, startAddressValue(cells.address->text)));
    if (pending(cells.failSafe))
        steps.append(valueStep(Change::FailSafe, RdmColumn::FailSafe, cells.failSafe->index));
    if (cells.controlChannel && cells.controlChannel->pending)
        steps.append(valueStep(Change::ControlChannel, RdmColumn::CtrlChannel, cells.controlChannel->checked ? 1 : 0));
    // The personality index is sent 1-based: the first entry (index 0) goes out as 1, and an index
    // of -1 would send 0.
    if (pending(cells.personality))
        steps.append(valueStep(Change::Personality, RdmColumn::Personalities, cells.personality->index + 1,
                               cells.personality->text));
    // A pending IP cell may carry a new subnet mask alone; it is sent all the same.
    if (marked(cells.ip))
        steps.append(textStep(Change::Network, RdmColumn::Ip, cells.ip->text));
    return steps;
}

bool mayReachFixture(const RowCells& cells) { return !cells.fixtureReset; }

QString heldBackText(const QList<HeldBackRow>& rows)
{
    if (rows.isEmpty())
        return {};
    if (rows.size() == 1) {
        return QStringLiteral("Device %1 \"%2\" was reset to its default IP address and subnet mask, so its changes "
                              "have not been sent. A discovery will find it at its new address.")
            .arg(rows.first().number, rows.first().name);
    }
    QStringList lines{QStringLiteral("These fixtures were reset to their default IP address and subnet mask, so "
                                     "their changes have not been sent:")};
    for (const HeldBackRow& r : rows)
        lines << QStringLiteral("Device %1 \"%2\"").arg(r.number, r.name);
    lines << QStringLiteral("A discovery will find them at their new addresses.");
    return lines.join(QLatin1Char('\n'));
}

quint16 universeValue(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // Text above 65535, such as "70000", or text that is no number yields 0 rather than a
    // truncated value.
    return ok && value <= 0xFFFF ? quint16(value) : 0;
}

int startAddressValue(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

bool reachesFixture(const Step& step)
{
    // A protocol or merge text for which no command is found sends nothing, so it counts as not
    // reaching the fixture; every other change does reach it.
    switch (step.change) {
    case Change::Protocol:
        return patchpackets::protocolCommand(step.text).has_value();
    case Change::Merge:
        return patchpackets::mergeCommand(step.text).has_value();
    default:
        return true;
    }
}

// Only a Merge step that reached the fixture changes the record: the LTP command stores "LTP", and
// any other merge command stores "HTP".
void noteApplied(DeviceInfo& record, const Step& step)
{
    // The merge operation sends the mode without keeping it; the record
    // follows the fixture, so the table shows it again after a refill.
    if (step.change == Change::Merge && reachesFixture(step))
        record.mergeMode = patchpackets::mergeCommand(step.text) == patchpackets::AcMergeLtp0 ? QStringLiteral("LTP")
                                                                                            : QStringLiteral("HTP");
}

QVariant appliedBaseline(const Step& step, const DeviceInfo& record)
{
    switch (step.change) {
    case Change::Name:
        return devicerows::nameText(record);
    case Change::Universe:
    case Change::StartAddress:
        // Universe and start address go back to the number sent, so this baseline is an int while
        // the others are strings.
        return step.value;
    case Change::Protocol:
        return record.protocol;
    case Change::Merge:
        return record.mergeMode;
    case Change::FailSafe:
        // The fail-safe baseline is the entry index as text: index 2 gives "2".
        return QString::number(step.value);
    case Change::ControlChannel:
        return step.value == 1 ? QStringLiteral("1") : QStringLiteral("0");
    case Change::Personality:
        return step.text;
    case Change::Network:
        return record.ipAddress;
    }
    return QVariant();
}

} // namespace applyplan
