/*
 * Paints and reads the four change marks on device-table cells. Text items carry a mark in their
 * foreground brush and font weight, while combo and check boxes carry it in a style sheet.
 * markCell picks between these by whether the cell holds a widget. itemIsPending, itemIsApplied
 * and the style tests recognise marks by the same colours, so the colours written here and the
 * ones tested must change together.
 */
#include "change-marks.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "rdm-columns.h"

namespace changemarks {

// The style sheets of the four marks.
QString comboBoxStyle(ChangeMark mark)
{
    // Plain clears the sheet; the other marks set only the text colour that styleIsPending and
    // styleIsApplied look for.
    switch (mark) {
    case ChangeMark::Plain:
        return QString();
    case ChangeMark::Pending:
        return QStringLiteral("QComboBox { color: #ffff00; }");
    case ChangeMark::Applied:
        return QStringLiteral("QComboBox { color: #00ff00; }");
    case ChangeMark::Failed:
        return QStringLiteral("QComboBox { color: red; }");
    }
    return QString();
}

QString checkBoxStyle(ChangeMark mark)
{
    switch (mark) {
    // Plain still centres the check box in its cell, and every mark keeps the auto margins.
    case ChangeMark::Plain:
        return QStringLiteral("margin-left: auto; margin-right: auto;");
    case ChangeMark::Pending:
        return QStringLiteral("QCheckBox { color: #ffff00; margin-left: auto; margin-right: auto; }");
    case ChangeMark::Applied:
        return QStringLiteral("QCheckBox { color: #00ff00; margin-left: auto; margin-right: auto;}");
    case ChangeMark::Failed:
        return QStringLiteral("QCheckBox { color: red; margin-left: auto; margin-right: auto;}");
    }
    return QString();
}

namespace {
const QColor pendingColour(Qt::yellow); // #ffff00
const QColor appliedColour(QStringLiteral("#00ff00"));

void setWeight(QTableWidgetItem* item, QFont::Weight weight)
{
    QFont font = item->font();
    font.setWeight(weight);
    item->setFont(font);
}
} // namespace

void markItem(QTableWidgetItem* item, int column, ChangeMark mark)
{
    if (!item)
        return;
    switch (mark) {
    case ChangeMark::Plain:
        // No brush at all, so the table's palette colours the text again.
        item->setData(Qt::ForegroundRole, QVariant());
        item->setData(Qt::BackgroundRole, QVariant());
        setWeight(item, QFont::Normal);
        break;
    case ChangeMark::Pending:
        item->setForeground(QBrush(pendingColour, Qt::SolidPattern));
        setWeight(item, QFont::Bold);
        break;
    case ChangeMark::Applied:
        item->setForeground(QBrush(appliedColour, Qt::SolidPattern));
        setWeight(item, QFont::Normal);
        break;
    // Failed keeps the font weight the item had, so a pending cell stays bold. Only Ip and Address
    // cells also get a red background, which Plain later clears.
    case ChangeMark::Failed:
        item->setForeground(QBrush(QColor(Qt::red), Qt::SolidPattern));
        if (column == col(RdmColumn::Ip) || column == col(RdmColumn::Address))
            item->setBackground(QBrush(QColor(Qt::red), Qt::SolidPattern));
        break;
    }
}

void markComboBox(QComboBox* combo, ChangeMark mark)
{
    // Setting even the same sheet again re-polishes the widget.
    if (combo && combo->styleSheet() != comboBoxStyle(mark))
        combo->setStyleSheet(comboBoxStyle(mark));
}

void markCheckBox(QCheckBox* box, ChangeMark mark)
{
    if (box && box->styleSheet() != checkBoxStyle(mark))
        box->setStyleSheet(checkBoxStyle(mark));
}

void markCell(QTableWidget* table, int row, int column, ChangeMark mark)
{
    if (!table)
        return;
    if (QWidget* widget = table->cellWidget(row, column)) {
        // A cell widget of another class is left as it is, and the item under it is not touched
        // either.
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            markComboBox(combo, mark);
        else if (auto* box = qobject_cast<QCheckBox*>(widget))
            markCheckBox(box, mark);
        return;
    }
    markItem(table->item(row, column), column, mark);
}

ChangeMark markAgainst(const QString& value, const QVariant& baseline)
{
    // Example: value "12" against baseline int 12 gives Plain; against "13" it gives Pending.
    return value == baseline.toString() ? ChangeMark::Plain : ChangeMark::Pending;
}

bool itemCarriesMark(const QTableWidgetItem* item)
{
    if (!item)
        return false;
    const QColor colour = item->foreground().color();
    const bool transparent = colour == QColor(Qt::transparent);
    // An item with no foreground brush reads as opaque black, so black and transparent count as
    // unmarked; any other colour, the failed red included, counts as a mark.
    const bool opaqueBlack = colour.red() == 0 && colour.green() == 0 && colour.blue() == 0 && colour.alpha() == 255;
    return !transparent && !opaqueBlack;
}

bool itemIsPending(const QTableWidgetItem* item)
{
    return item && item->foreground().style() != Qt::NoBrush && item->foreground().color() == pendingColour;
}

bool itemIsApplied(const QTableWidgetItem* item)
{
    return item && item->foreground().style() != Qt::NoBrush && item->foreground().color() == appliedColour;
}

bool styleIsPending(const QString& styleSheet)
{
    // The substring test matches the Pending sheets of both combo and check boxes. styleIsApplied
    // matches the bare colour, which only the Applied sheets contain.
    return styleSheet.contains(QStringLiteral("color: #ffff00"));
}

bool styleIsApplied(const QString& styleSheet)
{
    return styleSheet.contains(QStringLiteral("#00ff00"));
}

} // namespace changemarks
