// A table emptied and filled again, as a discovery, a pick in the interface
// list or a new firmware file does it: an editor opened on a cell of the new
// rows closes on Enter, also one born at the address of a removed cell widget.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

#include "test-main.h"
#include "widget-setup.h"

namespace {

constexpr int nameColumn = 0;
constexpr int comboColumn = 1;
constexpr int checkColumn = 2;

// Rows as both pages build them: a text cell to edit beside cell widgets.
void fill(QTableWidget& table, int rowCount)
{
    table.setRowCount(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        table.setItem(row, nameColumn, new QTableWidgetItem(QStringLiteral("Fixture %1").arg(row)));
        auto* combo = new QComboBox(table.viewport());
        combo->addItems({QStringLiteral("Standard"), QStringLiteral("Extended")});
        table.setCellWidget(row, comboColumn, combo);
        table.setCellWidget(row, checkColumn, new QCheckBox(table.viewport()));
    }
}

QLineEdit* openEditor(QTableWidget& table)
{
    for (QLineEdit* editor : table.viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Hands out a line edit it was given as the next editor. The allocator does
// that at random, giving a new editor the memory of a widget freed before;
// the view tells widgets apart by address alone.
class ReusingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!next)
            return QStyledItemDelegate::createEditor(parent, option, index);
        QLineEdit* editor = next;
        next = nullptr;
        editor->setParent(parent);
        return editor;
    }
    mutable QPointer<QLineEdit> next;
};

} // namespace

class TestWidgetSetup : public QObject {
    Q_OBJECT
private slots:
    void editorAtARemovedWidgetsAddressCloses();
    void cellWidgetsGoWithTheRows();
};

void TestWidgetSetup::editorAtARemovedWidgetsAddressCloses()
{
    QTableWidget table(0, 3);
    auto* delegate = new ReusingDelegate(&table);
    table.setItemDelegateForColumn(nameColumn, delegate);
    table.resize(600, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    // A line edit among the first rows' cell widgets, kept alive after they go.
    fill(table, 6);
    QPointer<QLineEdit> former = new QLineEdit(table.viewport());
    table.setCellWidget(4, checkColumn, former);
    removeAllRows(&table);
    QCoreApplication::removePostedEvents(former, QEvent::DeferredDelete);
    QVERIFY(former);

    fill(table, 3);
    delegate->next = former;
    const QPoint p = table.visualRect(table.model()->index(1, nameColumn)).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, p);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = openEditor(table)) != nullptr);
    QCOMPARE(editor, former.data());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor(table));
    QCOMPARE(table.item(1, nameColumn)->text(), QStringLiteral("Renamed"));
}

void TestWidgetSetup::cellWidgetsGoWithTheRows()
{
    QTableWidget table(0, 3);
    fill(table, 12);
    QPointer<QWidget> combo = table.cellWidget(4, comboColumn);
    QPointer<QWidget> check = table.cellWidget(11, checkColumn);

    removeAllRows(&table);
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(table.columnCount(), 3);
    QVERIFY(combo && combo->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!combo);
    QVERIFY(!check);

    // An empty table stays empty.
    removeAllRows(&table);
    QCOMPARE(table.rowCount(), 0);
}

CORVANE_TEST_MAIN(TestWidgetSetup)
#include "test_widget_setup.moc"
