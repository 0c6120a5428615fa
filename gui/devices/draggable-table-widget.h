#pragma once

#include <QItemSelection>
#include <QTableWidget>

class QDropEvent;
class QMouseEvent;

// The device table: rows can be dragged within the table while the owner has
// switched internal moves on. Subheader rows (the subheader mark on the
// column-0 item) never move, and moved rows stay inside their group.
//
// The selection decides where an edit is copied and which fixtures locate, so
// in multi-selection only the user's click on a row changes it: the focus
// entering or leaving for a cell widget (a pick in a combo box, a click on a
// check box, the focus passing on from a button just disabled) and a
// double-click (an edit, not a click; on a cell, a heading or a row's number)
// leave it alone.
class DraggableTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit DraggableTableWidget(QWidget* parent = nullptr);
    ~DraggableTableWidget() override;

signals:
    // After every drop this class carried out, also when the order stayed the same.
    void rowsReordered();

protected:
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool isSubheaderRow(int row) const;
    // The cell whose cell widget is `widget`, or an invalid index.
    QModelIndex cellOfWidget(const QWidget* widget) const;

    // The selection as it was before the last press, and where that press
    // landed: a cell, or a row's number.
    QItemSelection selectionAtPress;
    QPersistentModelIndex pressedCell;
    int pressedSection = -1;
    // A double-click on the cell or number of the last press is no click.
    void restoreSelectionAtPress();
};
