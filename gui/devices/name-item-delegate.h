#pragma once

#include <QStyledItemDelegate>

// Delegate of the device table's name column: names are edited without their
// trailing blanks, at most `maxLength` characters and as many bytes of UTF-8
// (the fixture's field counts bytes), and written back padded to the fixed
// name length; device rows are painted indented under their group's subheader
// row.
class NameItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    NameItemDelegate(int maxLength, int indent, QObject* parent = nullptr);
    ~NameItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    int maxLength;
    int indent;
};
