#pragma once

// What a person does with the device table and the window's buttons, as
// real mouse and keyboard events: clicks on rows, a pick in a combo box's
// popup, a click on a check box, typing into a cell opened by a double-click.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include "window-table.h"

namespace gestures {

using windowtable::selectedRows;

// Clicks on the MAC cells of these rows, one after another, from no selection:
// a click toggles its row.
inline void clickRows(QTableWidget* t, const QList<int>& rows)
{
    t->clearSelection();
    for (int r : rows)
        windowtable::click(t, r, col(RdmColumn::MacAddress));
}

inline void clickButton(QPushButton* button)
{
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Clicks tab `index` of a tab bar; it becomes the current tab.
inline void clickTab(QTabBar* bar, int index)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(bar->currentIndex(), index);
}

// Opens the combo box with a click and chooses entry `index` in its popup,
// with the arrow keys and Return, or with a click on the entry.
inline void pickInPopup(QComboBox* box, int index, bool byMouse)
{
    QVERIFY(box);
    QVERIFY(index >= 0 && index < box->count());
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    if (byMouse) {
        // The popup takes no release within a double-click interval of opening
        // under the pointer; the pick comes later, as a person's would.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QRect entry = view->visualRect(view->model()->index(index, box->modelColumn()));
        QTest::mouseMove(view->viewport(), entry.center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, entry.center());
    } else {
        const int from = view->currentIndex().row();
        for (int i = from; i < index; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        for (int i = from; i > index; --i)
            QTest::keyClick(view, Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
    }
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentIndex(), index);
}

// The point of a check box that a click ticks: the middle of its indicator.
inline QPoint indicatorCentre(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
}

inline void clickBox(QCheckBox* box)
{
    QVERIFY(box);
    const bool before = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton, {}, indicatorCentre(box));
    QCOMPARE(box->isChecked(), !before);
}

// Double-clicks the cell, selects what its editor holds, types `text` and Enter.
inline void typeIntoCell(QTableWidget* t, int row, RdmColumn column, const QString& text)
{
    windowtable::doubleClick(t, row, col(column));
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = t->viewport()->findChild<QLineEdit*>()) != nullptr && editor->isVisible());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!t->viewport()->findChild<QLineEdit*>() || !t->viewport()->findChild<QLineEdit*>()->isVisible());
}

// Makes the window the active one, so that focus moves as it does on a desktop.
inline bool activate(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

} // namespace gestures
