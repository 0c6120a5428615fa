#pragma once

// The real window for the apply and reset tests: the marks of its cells, the
// trace lines it writes, and the edits the user makes.
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

#include "change-marks.h"
#include "log-lines.h"
#include "rdm-table-roles.h"
#include "window-table.h"

namespace applytest {

using namespace windowtable;

inline const QString allRowsProcessed = QStringLiteral("All rows processed.");

// Clicks "Apply Changes" and waits until the walk has passed every row.
inline void applyAndWait(DevicesPageTestAccess& dp)
{
    const int before = LogLines::count(allRowsProcessed);
    QVERIFY(dp.apply()->isEnabled());
    dp.apply()->click();
    QTRY_VERIFY_WITH_TIMEOUT(LogLines::count(allRowsProcessed) > before, 20000);
}

// An item's look: "plain", "pending", "applied", "failed", "failed on red" or "other".
inline QString itemMark(const QTableWidgetItem* i)
{
    if (!i)
        return QStringLiteral("<no item>");
    const QBrush fg = i->foreground();
    const QBrush bg = i->background();
    const int weight = i->font().weight();
    if (fg.style() == Qt::NoBrush && bg.style() == Qt::NoBrush && weight == QFont::Normal)
        return QStringLiteral("plain");
    if (fg.style() != Qt::SolidPattern)
        return QStringLiteral("other");
    if (fg.color() == QColor(Qt::yellow) && weight == QFont::Bold && bg.style() == Qt::NoBrush)
        return QStringLiteral("pending");
    if (fg.color() == QColor(QStringLiteral("#00ff00")) && weight == QFont::Normal && bg.style() == Qt::NoBrush)
        return QStringLiteral("applied");
    if (fg.color() == QColor(Qt::red)) {
        if (bg.style() == Qt::NoBrush)
            return QStringLiteral("failed");
        if (bg.style() == Qt::SolidPattern && bg.color() == QColor(Qt::red))
            return QStringLiteral("failed on red");
    }
    return QStringLiteral("other");
}

// The mark of any cell of a row, by column.
inline QString cellMark(QTableWidget* t, int row, RdmColumn c)
{
    QWidget* w = t->cellWidget(row, col(c));
    if (auto* cb = qobject_cast<QComboBox*>(w))
        return comboMark(cb);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return boxMark(box);
    return itemMark(t->item(row, col(c)));
}

// An edit of an item as a committed editor makes it: the table's signals live.
inline void editItem(QTableWidget* t, int row, RdmColumn c, const QString& value)
{
    QTableWidgetItem* i = item(t, row, c);
    QVERIFY(i);
    i->setText(value);
}

// A choice in a combo box as the user makes it: its handler runs.
inline void choose(QTableWidget* t, int row, RdmColumn c, int index)
{
    QComboBox* cb = combo(t, row, c);
    QVERIFY(cb);
    QVERIFY(index < cb->count());
    cb->setCurrentIndex(index);
}

inline QString baselineText(DevicesPageTestAccess& dp, int row, RdmColumn c)
{
    return dp.baseline().value({row, col(c)}).toString();
}

// The fields the table shows, of a record, in the form the table shows them.
inline QStringList shownFields(const DeviceInfo& d)
{
    // Personality 0, or one past the list, shows the first entry.
    const int personality =
        d.currentPersonality != 0 && d.currentPersonality - 1 < d.personalityNames.size() ? d.currentPersonality : 1;
    return {d.longName.isEmpty() ? d.shortName : d.longName,
            d.ipAddress,
            QString::number(d.universe),
            d.protocol,
            d.mergeMode,
            QString::number(d.dmxStartAddress),
            QString::number(d.failSafeMode < 4 ? d.failSafeMode : 0),
            d.controlChannel == 1 ? "1" : "0",
            QString::number(personality)};
}

// The same fields as a row of the table shows them now.
inline QStringList shownFields(QTableWidget* t, int row)
{
    QComboBox* failSafe = combo(t, row, RdmColumn::FailSafe);
    QCheckBox* box = controlBox(t, row);
    return {text(t, row, RdmColumn::Name).trimmed(),
            text(t, row, RdmColumn::Ip),
            text(t, row, RdmColumn::Universe),
            combo(t, row, RdmColumn::Protocol) ? combo(t, row, RdmColumn::Protocol)->currentText() : "<none>",
            combo(t, row, RdmColumn::Merge) ? combo(t, row, RdmColumn::Merge)->currentText() : "<none>",
            text(t, row, RdmColumn::Address),
            failSafe ? QString::number(failSafe->currentIndex()) : "<none>",
            box ? (box->isChecked() ? "1" : "0") : "<none>",
            combo(t, row, RdmColumn::Personalities)
                ? QString::number(combo(t, row, RdmColumn::Personalities)->currentIndex() + 1)
                : "<none>"};
}

} // namespace applytest
