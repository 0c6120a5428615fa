#include "draggable-table-widget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "rdm-table-roles.h"

DraggableTableWidget::DraggableTableWidget(QWidget* parent) : QTableWidget(parent)
{
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->viewport()->installEventFilter(this);
}

DraggableTableWidget::~DraggableTableWidget() = default;

bool DraggableTableWidget::isSubheaderRow(int row) const
{
    const QTableWidgetItem* first = item(row, 0);
    return first && hasSubheaderMark(*first);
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

QModelIndex DraggableTableWidget::cellOfWidget(const QWidget* widget) const
{
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (cellWidget(r, c) == widget)
                return model()->index(r, c);
        }
    }
    return {};
}

bool DraggableTableWidget::event(QEvent* event)
{
    // Losing the focus to a cell widget, the base class makes that widget's
    // cell current with the selection command of a programmatic change,
    // which in multi-selection toggles the row. The cell is made current here
    // first, without touching the selection.
    if (event->type() == QEvent::FocusOut) {
        if (QWidget* focus = QApplication::focusWidget()) {
            const QModelIndex cell = cellOfWidget(focus);
            if (cell.isValid() && selectionModel())
                selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        }
    }
    return QTableWidget::event(event);
}

bool DraggableTableWidget::eventFilter(QObject* object, QEvent* event)
{
    // A press on a row's number toggles the row; a double-click there takes
    // that back, as on a cell.
    if (object == verticalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const int section = verticalHeader()->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress) {
                pressedSection = section;
                selectionAtPress = selectionModel() ? selectionModel()->selection() : QItemSelection();
            } else if (section >= 0 && section == pressedSection) {
                restoreSelectionAtPress();
            }
        }
        return QTableWidget::eventFilter(object, event);
    }
    // The base class makes a cell widget that takes the focus current with
    // the selection command of a programmatic change, which in multi-selection
    // toggles the widget's row: a pick in a combo box, a click on a check box,
    // or the focus passing on from a button that was just disabled.
    if (event->type() == QEvent::FocusIn && object != this && object != viewport()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            const QModelIndex cell = cellOfWidget(widget);
            if (cell.isValid()) {
                if (QItemSelectionModel* selection = selectionModel())
                    selection->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
                return false;
            }
        }
    }
    return QTableWidget::eventFilter(object, event);
}

void DraggableTableWidget::mousePressEvent(QMouseEvent* event)
{
    pressedCell = indexAt(event->position().toPoint());
    selectionAtPress = selectionModel() ? selectionModel()->selection() : QItemSelection();
    QTableWidget::mousePressEvent(event);
}

void DraggableTableWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of the double-click toggled its row, or its group for a
    // heading; the double-click is an edit, so the selection goes back to what
    // it was before that click.
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid() && cell == QModelIndex(pressedCell))
        restoreSelectionAtPress();
    QTableWidget::mouseDoubleClickEvent(event);
}

void DraggableTableWidget::restoreSelectionAtPress()
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    // Compared by rows: the same rows may be held in ranges cut otherwise.
    const auto rowsOf = [](const QModelIndexList& indexes) {
        QSet<int> rows;
        for (const QModelIndex& index : indexes)
            rows.insert(index.row());
        return rows;
    };
    if (rowsOf(selection->selectedIndexes()) != rowsOf(selectionAtPress.indexes()))
        selection->select(selectionAtPress, QItemSelectionModel::ClearAndSelect);
}
