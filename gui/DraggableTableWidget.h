#pragma once

#include <QTableWidget>

class QDropEvent;

// The device table: rows can be dragged within the table while the owner has
// switched internal moves on. Subheader rows (Qt::UserRole true on the column-0
// item) never move, and moved rows stay inside their group.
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

private:
    bool isSubheaderRow(int row) const;
};
