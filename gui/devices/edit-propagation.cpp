#include "edit-propagation.h"

#include "device-rows.h"
#include "rdm-columns.h"
#include "table-reset.h"

namespace propagation {

ItemEdit classifyItemEdit(int column, const QString& text, const QString& baseline)
{
    if (text == baseline)
        return ItemEdit::Plain;
    if (column == col(RdmColumn::Name) && text.size() > nameLimit)
        return ItemEdit::RestoreBaseline;
    if (column == col(RdmColumn::Ip))
        return ItemEdit::MarkOnly;
    return ItemEdit::MarkAndCopy;
}

QList<int> copyTargets(const QList<int>& selectedRows, int sourceRow, const std::function<bool(int)>& isDeviceRow)
{
    QList<int> targets;
    if (!selectedRows.contains(sourceRow))
        return targets;
    for (int row : selectedRows) {
        if (row != sourceRow && isDeviceRow(row))
            targets.append(row);
    }
    return targets;
}

void copyIntoRecord(DeviceInfo& record, int column, const QString& text)
{
    if (column == col(RdmColumn::Name)) {
        // The editor pads a name with blanks to the field's length; every
        // ArtAddress carries the record's names, so the blanks would reach
        // the fixture.
        const QString name = devicerows::withoutTrailingSpace(text);
        if (record.longName.isEmpty())
            record.shortName = name;
        else
            record.longName = name;
    } else if (column == col(RdmColumn::Universe)) {
        bool ok = false;
        const ushort universe = text.toUShort(&ok, 10);
        record.universe = ok ? universe : 0;
    } else if (column == col(RdmColumn::Address)) {
        bool ok = false;
        const int address = text.toInt(&ok, 10);
        record.dmxStartAddress = quint16(ok ? address : 0);
    }
}

void restoreRecordField(DeviceInfo& record, int column, const QVariant& baseline)
{
    // Only the fields a copy writes, and only against a baseline that exists.
    if (!baseline.isValid())
        return;
    if (column != col(RdmColumn::Name) && column != col(RdmColumn::Universe) && column != col(RdmColumn::Address))
        return;
    record = tablereset::restoredRecord(record, {{column, baseline}});
}

QString personalityName(const QString& entryText)
{
    const qsizetype cut = entryText.indexOf(QStringLiteral(" ("));
    return (cut < 0 ? entryText : entryText.left(cut)).trimmed();
}

int comboEntryForCopy(int column, const QStringList& entries, const QString& text)
{
    if (column == col(RdmColumn::Personalities)) {
        const QString name = personalityName(text);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (personalityName(entries.at(i)) == name)
                return int(i);
        }
        // Another model's mode list: choosing its last mode would switch the
        // fixture to a mode nobody picked.
        return -1;
    }
    const qsizetype found = entries.indexOf(text);
    if (found >= 0)
        return int(found);
    return int(entries.size()) - 1;
}

} // namespace propagation
