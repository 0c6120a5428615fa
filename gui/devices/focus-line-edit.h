#pragma once

#include <QDebug>
#include <QFocusEvent>
#include <QLineEdit>

// Line edit that tells when it gains or loses the keyboard focus; the name
// column's editor uses it so the window can show the character count while
// the user edits.
class FocusLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FocusLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    ~FocusLineEdit() override = default;

signals:
    void focusGained();
    void focusLost();

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        qDebug() << "FocusLineEdit: focus in event";
        emit focusGained();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        emit focusLost();
    }
};
