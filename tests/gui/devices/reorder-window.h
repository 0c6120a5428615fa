#pragma once

// The real window for the reorder tests: a table filled from records, its
// order and headings, and a drop of selected rows.
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTableWidget>
#include <QTimer>

#include <memory>

#include "window-table.h"

namespace reorder {

using namespace windowtable;

// Table rows after filling with fixtures(): two groups, sorted by model.
enum Row { SpotHeader = 0, S1 = 1, S2 = 2, S3 = 3, WashHeader = 4, W1 = 5, W2 = 6 };

// S1 Standard (12), S2 Extended (14) with the control channel and sACN, S3
// Basic (8) failing safe to "All Full"; W1 Standard (20) merging LTP, W2 Dimmer (4).
inline QList<DeviceInfo> fixtures()
{
    DeviceInfo s2 = spot(22, 2, 1);
    s2.protocol = QStringLiteral("sACN");
    DeviceInfo s3 = spot(23, 3, 0);
    s3.failSafeMode = 2;
    DeviceInfo w1 = wash(31, 1);
    w1.mergeMode = QStringLiteral("LTP");
    return {w1, spot(21, 1, 0), s2, wash(32, 2), s3};
}

inline QString uidOf(int host) { return QStringLiteral("7ff0000000%1").arg(host, 2, 16, QLatin1Char('0')); }

// The UID column of every row, "-" for headings: the order of the fixtures.
inline QStringList order(QTableWidget* t)
{
    QStringList uids;
    for (int r = 0; r < t->rowCount(); ++r) {
        QTableWidgetItem* first = t->item(r, 0);
        uids << (first && first->data(Qt::UserRole).toBool() ? QStringLiteral("-") : text(t, r, RdmColumn::Uid));
    }
    return uids;
}

inline int rowOfUid(QTableWidget* t, const QString& uid)
{
    for (int r = 0; r < t->rowCount(); ++r) {
        if (item(t, r, RdmColumn::Uid) && text(t, r, RdmColumn::Uid) == uid && !t->item(r, 0)->data(Qt::UserRole).toBool())
            return r;
    }
    return -1;
}

// Selects exactly these rows through the selection model: no click state of
// the table and no current cell take part.
inline void selectRows(QTableWidget* t, const QList<int>& rows)
{
    t->clearSelection();
    for (int r : rows)
        t->selectionModel()->select(t->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The selected rows dragged as the table itself would start the drag, and
// dropped on the Name cell of `target`. True when the table took the drop.
inline bool dropRows(DraggableTableWidget* t, const QList<int>& rows, int target)
{
    selectRows(t, rows);
    const QPoint pos = cellCentre(t, target, col(RdmColumn::Name));
    std::unique_ptr<QMimeData> mime(t->model()->mimeData(t->selectionModel()->selectedIndexes()));
    // Without a real drag the enter has no source, which internal-move mode
    // refuses; it is made in drag-and-drop mode so that the following move
    // and drop reach the viewport.
    const QAbstractItemView::DragDropMode mode = t->dragDropMode();
    t->setDragDropMode(QAbstractItemView::DragDrop);
    QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &enter);
    t->setDragDropMode(mode);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &drop);
    return drop.isAccepted();
}

// Everything that reorder mode switches off, besides tab 1, by object name.
inline QList<QPair<QString, QWidget*>> lockedControls(QWidget* window)
{
    QList<QPair<QString, QWidget*>> controls;
    for (const char* name : {"nicComboBox", "refreshButton", "firmwarePathEdit", "browseButton", "rdmToggleButton",
                             "discoverRdmButton", "resetButton", "applyButton"})
        controls.append({QString::fromLatin1(name), window->findChild<QWidget*>(QString::fromLatin1(name))});
    return controls;
}

} // namespace reorder
