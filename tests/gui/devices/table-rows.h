#pragma once

#include <QFont>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "rdm-columns.h"

// A bold subheader row as the window puts above each model group: items in
// every column, all marked with Qt::UserRole true, none selectable or editable.
inline void addSubheader(QTableWidget* t, const QString& title)
{
    const int row = t->rowCount();
    t->insertRow(row);
    for (int c = 0; c < rdmColumnCount; ++c) {
        auto* item = new QTableWidgetItem(c == 0 ? title : QString());
        item->setData(Qt::UserRole, true);
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable & ~Qt::ItemIsEditable);
        if (c == 0) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        t->setItem(row, c, item);
    }
}
