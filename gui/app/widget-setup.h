#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QTableWidget>

// Small steps that the window, its pages and the dialogs all take when they
// build their widgets.

// Every widget a test or the lock table finds carries its member name as object name.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A heading: bold type at `pointSize`.
inline void setBoldPointSize(QLabel* label, int pointSize)
{
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::Bold);
    label->setFont(font);
}

// Removes every row of the table. Its cell widgets are taken out first: row
// removal alone leaves them in the view's list of persistent editors, and an
// editor born later at the address of one of them, once deleted, is taken for
// it and never closes on Enter or a click elsewhere.
inline void removeAllRows(QTableWidget* table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QWidget* widget = table->cellWidget(row, column)) {
                table->removeCellWidget(row, column);
                widget->hide();
            }
        }
    }
    table->setRowCount(0);
}
