#pragma once

#include <QItemDelegate>

// Name editor with a limit, in characters and in bytes of UTF-8 (the fixture's
// field counts bytes), that reports how much is left.
class MaxLengthDelegate : public QItemDelegate {
    Q_OBJECT
public:
    MaxLengthDelegate(int maxLength, QObject* parent = nullptr);
    ~MaxLengthDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

signals:
    void remainingCharactersChanged(int remaining);
    void editingStarted();
    void editingFinished();

private:
    int maxLength;
};
