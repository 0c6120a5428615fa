#include "DraggableTableWidget.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPointer>
#include <algorithm>

DraggableTableWidget::DraggableTableWidget(QWidget* parent) : QTableWidget(parent)
{
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

DraggableTableWidget::~DraggableTableWidget() = default;

bool DraggableTableWidget::isSubheaderRow(int row) const
{
    const QTableWidgetItem* first = item(row, 0);
    return first && first->data(Qt::UserRole).toBool();
}

void DraggableTableWidget::dropEvent(QDropEvent* event)
{
    const int rows = rowCount();
    const int columns = columnCount();

    const QModelIndex under = indexAt(event->position().toPoint());
    const int dropRow = under.isValid() ? under.row() : rows;

    QList<int> moved;
    if (QItemSelectionModel* selection = selectionModel()) {
        const QModelIndexList selectedRowIndexes = selection->selectedRows(0);
        for (const QModelIndex& index : selectedRowIndexes) {
            if (!isSubheaderRow(index.row()))
                moved.append(index.row());
        }
    }
    if (moved.isEmpty()) {
        QTableWidget::dropEvent(event);
        return;
    }

    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    const int first = moved.first();
    const int last = moved.last();

    // The drag-and-drop machinery has no further use for the drop.
    auto finishDrag = [this]() {
        stopAutoScroll();
        setState(QAbstractItemView::NoState);
        viewport()->update();
    };

    // Rows of one group only: a subheader between the moved rows means they
    // come from two groups, and such a drop is refused. It is accepted without
    // a move action so that the drag source does not clear the selected cells
    // after the drag.
    for (int row = first + 1; row < last; ++row) {
        if (isSubheaderRow(row)) {
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
            finishDrag();
            return;
        }
    }

    int insertion = (dropRow == first - 1) ? dropRow : dropRow + 1;

    int groupStart = 0;
    for (int row = first; row >= 0; --row) {
        if (isSubheaderRow(row)) {
            groupStart = row + 1;
            break;
        }
    }
    int groupEnd = rows;
    for (int row = last + 1; row < rows; ++row) {
        if (isSubheaderRow(row)) {
            groupEnd = row;
            break;
        }
    }
    int target = std::min(std::max(insertion, groupStart), groupEnd);

    struct TakenRow {
        QList<QTableWidgetItem*> items;
        QList<QPointer<QWidget>> widgets;
    };
    QList<TakenRow> taken;
    taken.reserve(moved.size());
    for (int row : moved) {
        TakenRow t;
        for (int column = 0; column < columns; ++column) {
            t.items.append(takeItem(row, column));
            QWidget* widget = cellWidget(row, column);
            // Removing a row hands its cell widgets to deleteLater. The view is
            // told to forget the widget first (its bookkeeping for a vanished
            // editor), so the removal leaves it alone; nothing else is changed.
            if (widget)
                editorDestroyed(widget);
            t.widgets.append(widget);
        }
        taken.append(t);
    }

    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        removeRow(*it);
        if (*it < target)
            --target;
    }

    // Should a deletion have been scheduled all the same, it is withdrawn: the
    // widgets go on living in the new rows.
    for (const TakenRow& t : taken) {
        for (const QPointer<QWidget>& widget : t.widgets) {
            if (widget)
                QCoreApplication::removePostedEvents(widget, QEvent::DeferredDelete);
        }
    }

    for (int i = 0; i < taken.size(); ++i) {
        const int row = target + i;
        insertRow(row);
        const TakenRow& t = taken.at(i);
        for (int column = 0; column < columns; ++column) {
            if (QTableWidgetItem* cell = t.items.at(column))
                setItem(row, column, cell);
        }
        for (int column = 0; column < columns; ++column) {
            if (QWidget* widget = t.widgets.at(column))
                setCellWidget(row, column, widget);
        }
    }

    // After an accepted move the drag source clears (or removes) whatever is
    // selected; nothing may stay selected, or those rows would be wiped.
    clearSelection();

    event->acceptProposedAction();
    finishDrag();
    emit rowsReordered();
    clearSelection();
}
