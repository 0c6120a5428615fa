#pragma once

#include <QIntValidator>
#include <QLineEdit>
#include <QStyledItemDelegate>

// Editor of the universe column: only whole numbers from 0 to 9999 can be typed.
class NumericDelegate : public QStyledItemDelegate {
public:
    explicit NumericDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    ~NumericDelegate() override = default;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setValidator(new QIntValidator(0, 9999, editor));
        return editor;
    }
};
