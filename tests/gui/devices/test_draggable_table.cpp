/*
 * Sends synthetic drag-enter, drag-move and drop events to the viewport of DraggableTableWidget.
 * Each test then checks the row order, the rowsReordered signal, and that every row's items and
 * cell widgets moved with it. fill builds each table from a short layout list, where a subheader
 * row starts a new group. A drop is expected to move the selected device rows only within their
 * own group, and is refused as a move when the selection spans groups. init gives each test a
 * fresh, shown table and cleanup destroys it and runs pending deletions, so the QPointer fields in
 * RowObjects show which widgets survived.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "draggable-table-widget.h"
#include "test-main.h"

namespace {

// Columns of the test table: a name item, a combo box, a second item and a check box.
constexpr int nameColumn = 0;
constexpr int comboColumn = 1;
constexpr int textColumn = 2;
constexpr int checkColumn = 3;
constexpr int columnCount = 4;
// Tells dropPoint to aim 40 pixels below the last row, into empty viewport space.
constexpr int belowLastRow = -1;

// "#S1" is a subheader row, "=X" a device row whose column-0 item holds false
// under Qt::UserRole, anything else a plain device row.
void fill(DraggableTableWidget& table, const QStringList& layout)
{
    // The row count is set first, so that setItem and setCellWidget can address every row of the
    // layout.
    table.setColumnCount(columnCount);
    table.setRowCount(int(layout.size()));
    for (int row = 0; row < layout.size(); ++row) {
        QString name = layout.at(row);
        // A subheader row gets an item in every column, each holding true under Qt::UserRole and
        // made neither selectable nor editable. The name, without the #, goes in column 0 only,
        // and the row has no cell widgets.
        if (name.startsWith('#')) {
            for (int column = 0; column < columnCount; ++column) {
                auto* item = new QTableWidgetItem(column == 0 ? name.mid(1) : QString());
                item->setData(Qt::UserRole, true);
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
                table.setItem(row, column, item);
            }
            continue;
        }
        // A device row gets a name item, an item reading the name plus -ip, and a combo box and
        // check box both named after the row, so a moved widget can be matched back to its row.
        auto* nameItem = new QTableWidgetItem;
        if (name.startsWith('=')) {
            name = name.mid(1);
            // A row written =X holds an explicit false under Qt::UserRole, while a plain row holds
            // nothing in that role. The no-subheader rows expect both kinds to move as device
            // rows.
            nameItem->setData(Qt::UserRole, false);
        }
        nameItem->setText(name);
        table.setItem(row, nameColumn, nameItem);
        table.setItem(row, textColumn, new QTableWidgetItem(name + "-ip"));
        auto* combo = new QComboBox(&table);
        combo->addItems({name, "other"});
        combo->setObjectName(name);
        table.setCellWidget(row, comboColumn, combo);
        auto* check = new QCheckBox(&table);
        check->setObjectName(name);
        table.setCellWidget(row, checkColumn, check);
    }
}

// Reads the column-0 texts in row order. A missing name item shows up as ?, so a lost item is
// visible in any comparison.
QStringList rowNames(const QTableWidget& table)
{
    QStringList names;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* item = table.item(row, nameColumn);
        names << (item ? item->text() : QStringLiteral("?"));
    }
    return names;
}

// Turns a fill layout into the names rowNames reports for that layout before any move, by removing
// one leading # or =.
QStringList stripMarks(QStringList layout)
{
    for (QString& name : layout) {
        if (name.startsWith('#') || name.startsWith('='))
            name.remove(0, 1);
    }
    return layout;
}

// Clears once, then adds whole rows through the selection model. The order of rows does not
// matter: {4, 2} selects the same rows as {2, 4}.
void selectRows(QTableWidget& table, const QList<int>& rows)
{
    table.clearSelection();
    for (int row : rows)
        table.selectionModel()->select(table.model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Returns the centre of the column-0 cell of the row. For belowLastRow it returns a point 40
// pixels under the last row's bottom edge, which the 500-pixel table from init leaves room for.
QPoint dropPoint(const QTableWidget& table, int row)
{
    if (row == belowLastRow) {
        const QRect last = table.visualRect(table.model()->index(table.rowCount() - 1, 0));
        return QPoint(last.center().x(), last.bottom() + 40);
    }
    return table.visualRect(table.model()->index(row, 0)).center();
}

// The outcome of a synthetic drop: whether the drop event was accepted, and the action it ended
// with. A refused drag-enter leaves the defaults, false and IgnoreAction.
struct DropResult {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A drag as the table itself starts it: the table's own mime data for its
// selected rows, moved and dropped on the viewport at `pos`.
DropResult dropAt(DraggableTableWidget& table, QPoint pos, const QModelIndexList& dragged,
                  QAbstractItemView::DragDropMode mode = QAbstractItemView::InternalMove)
{
    // The table's own model encodes the dragged indexes, as a real drag from the table would. The
    // unique_ptr frees the mime data after the events, which only borrow it.
    std::unique_ptr<QMimeData> mime(table.model()->mimeData(dragged));
    // Without a real drag the enter has no source, which internal-move mode
    // refuses; it is made in drag-and-drop mode so that the application hands
    // the following move and drop to the viewport.
    table.setDragDropMode(QAbstractItemView::DragDrop);
    QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &enter);
    // The requested mode is put back before the move and drop, the two events whose handling the
    // tests examine.
    table.setDragDropMode(mode);
    // If the enter is refused, the viewport receives no move or drop at all.
    if (!enter.isAccepted())
        return {};
    QDragMoveEvent move(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

// Drags exactly the selected indexes onto the given row, in the default internal-move mode.
DropResult dropSelectionAt(DraggableTableWidget& table, int row)
{
    return dropAt(table, dropPoint(table, row), table.selectionModel()->selectedIndexes());
}

// What the base view does after a drag it started ends in an accepted move
// (its drag-and-drop overwrite mode is on for tables): every selected cell
// loses its data.
void clearSelectedAsDragSource(QTableWidget& table)
{
    // If overwrite mode were off, this emulation would not match the base view. QVERIFY then
    // records a failure and returns from the helper.
    QVERIFY(table.dragDropOverwriteMode());
    const QModelIndexList selected = table.selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        // Every role the cell holds is replaced with an invalid QVariant and written back in one
        // setItemData call.
        QMap<int, QVariant> roles = table.model()->itemData(index);
        for (auto it = roles.begin(); it != roles.end(); ++it)
            it.value() = QVariant();
        table.model()->setItemData(index, roles);
    }
}

// The objects of one device row. The item pointers are only compared for identity. The QPointers
// to the cell widgets become null if a widget is deleted.
struct RowObjects {
    QTableWidgetItem* name = nullptr;
    QTableWidgetItem* text = nullptr;
    QPointer<QWidget> combo;
    QPointer<QWidget> check;
};

// Keys device rows by name and skips any row without a combo widget, that is, the subheaders.
// Names in a layout must be unique, because QMap::insert replaces an earlier row with a later one.
QMap<QString, RowObjects> rowObjects(const QTableWidget& table)
{
    QMap<QString, RowObjects> objects;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!table.cellWidget(row, comboColumn))
            continue;
        RowObjects o;
        o.name = table.item(row, nameColumn);
        o.text = table.item(row, textColumn);
        o.combo = table.cellWidget(row, comboColumn);
        o.check = table.cellWidget(row, checkColumn);
        objects.insert(o.name->text(), o);
    }
    return objects;
}

// Group S1 holds A, B, C and D and group S2 holds E, in rows 0 to 6. Most row numbers in the tests
// below refer to this layout.
const QStringList workedExample = {"#S1", "A", "B", "C", "D", "#S2", "E"};

} // namespace

// All tests share the table member. QtTest calls init before and cleanup after each test function,
// and for each data row.
class TestDraggableTable : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructedWithoutDragging();
    void dropMovesRowsWithinTheirGroup_data();
    void dropMovesRowsWithinTheirGroup();
    void dropAcrossGroupsIsRefused_data();
    void dropAcrossGroupsIsRefused();
    void dropAcrossGroupsNeverReachesTheBase();
    void dropWithoutSelectedDeviceRowsGoesToTheBase();
    void nothingStaysSelectedForTheDragSource();
    void movedWidgetsAreStillDeletedLater();
    void secondDropMovesTheSameWidgetsAgain();
    void receiverMayRebuildTheTable();

private:
    std::unique_ptr<DraggableTableWidget> table;
};

// Extended selection allows several rows to be selected at once. Showing the table and waiting for
// exposure gives the rows real visual rects for dropPoint and the geometry checks.
void TestDraggableTable::init()
{
    table = std::make_unique<DraggableTableWidget>();
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->resize(500, 500);
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.get()));
}

// The table is deleted before DeferredDelete is flushed, so any deleteLater still pending runs now
// instead of during the next test.
void TestDraggableTable::cleanup()
{
    table.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A new table must start with dragging off, MoveAction as the default drop action and whole-row
// selection. dropAt sets the drag mode itself.
void TestDraggableTable::constructedWithoutDragging()
{
    DraggableTableWidget fresh;
    QCOMPARE(fresh.dragDropMode(), QAbstractItemView::NoDragDrop);
    QCOMPARE(fresh.defaultDropAction(), Qt::MoveAction);
    QCOMPARE(fresh.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(fresh.rowCount(), 0);
    QWidget parent;
    DraggableTableWidget child(&parent);
    QCOMPARE(child.parentWidget(), &parent);
}

// Each row gives a fill layout, the selected rows, the target row and the expected names after the
// drop. Example: B and C dropped on D leave A and D in S1 and land after D, giving S1 A D B C.
void TestDraggableTable::dropMovesRowsWithinTheirGroup_data()
{
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QStringList>("result");

    const QStringList ex = workedExample;
    const QList<int> bc = {2, 3};
    // The worked example: B and C selected.
    QTest::newRow("on A, directly above B") << ex << bc << 1 << QStringList{"S1", "B", "C", "A", "D", "S2", "E"};
    // A drop on the group's own subheader puts the rows at the top of the group.
    QTest::newRow("on S1") << ex << bc << 0 << QStringList{"S1", "B", "C", "A", "D", "S2", "E"};
    QTest::newRow("on D") << ex << bc << 4 << QStringList{"S1", "A", "D", "B", "C", "S2", "E"};
    // A drop on a row of another group, or below the last row, puts the rows at the end of their
    // own group, just before S2.
    QTest::newRow("on E, next group") << ex << bc << 6 << QStringList{"S1", "A", "D", "B", "C", "S2", "E"};
    QTest::newRow("below the last row") << ex << bc << belowLastRow
                                        << QStringList{"S1", "A", "D", "B", "C", "S2", "E"};
    // A drop on one of the dragged rows keeps the order, but it still counts as an accepted move
    // with exactly one signal, as the test checks for every row.
    QTest::newRow("on C, one of the moved rows") << ex << bc << 3 << stripMarks(ex);

    // Further edge cases.
    QTest::newRow("on B, first of the moved rows") << ex << bc << 2 << stripMarks(ex);
    QTest::newRow("on S2, the next subheader") << ex << bc << 5 << QStringList{"S1", "A", "D", "B", "C", "S2", "E"};
    QTest::newRow("single row onto the row below swaps")
        << ex << QList<int>{1} << 2 << QStringList{"S1", "B", "A", "C", "D", "S2", "E"};
    QTest::newRow("single row onto the row above swaps")
        << ex << QList<int>{2} << 1 << QStringList{"S1", "B", "A", "C", "D", "S2", "E"};
    // Unlike the adjacent cases above, C dropped on A lands after A, not before it.
    QTest::newRow("single row two rows up goes below the drop row")
        << ex << QList<int>{3} << 1 << QStringList{"S1", "A", "C", "B", "D", "S2", "E"};
    // A and C come out, leaving B and D, then land after D in table order: S1 B D A C.
    QTest::newRow("scattered rows gather below the drop row")
        << ex << QList<int>{1, 3} << 4 << QStringList{"S1", "B", "D", "A", "C", "S2", "E"};
    // The selection {4, 2} still drags B before D, in table order, and places both at the top of
    // the group.
    QTest::newRow("scattered rows gather at the group top")
        << ex << QList<int>{4, 2} << 0 << QStringList{"S1", "B", "D", "A", "C", "S2", "E"};
    QTest::newRow("whole group onto itself") << ex << QList<int>{1, 2, 3, 4} << 2 << stripMarks(ex);
    // The subheader in the selection does not move; only A moves, and it lands after D.
    QTest::newRow("selected subheader stays")
        << ex << QList<int>{0, 1} << 4 << QStringList{"S1", "B", "C", "D", "A", "S2", "E"};

    const QStringList two = {"#S1", "A", "B", "#S2", "C", "D"};
    QTest::newRow("last group, below the last row")
        << two << QList<int>{4} << belowLastRow << QStringList{"S1", "A", "B", "S2", "D", "C"};
    // D dropped on A in the first group goes to the top of its own group, just after S2.
    QTest::newRow("last group, drop above the group goes to its top")
        << two << QList<int>{5} << 1 << QStringList{"S1", "A", "B", "S2", "D", "C"};
    // C dropped on the other group's subheader S1 leaves every row in place.
    QTest::newRow("last group, on a foreign subheader above") << two << QList<int>{4} << 0 << stripMarks(two);
    QTest::newRow("first group, below the last row goes to its end")
        << two << QList<int>{1} << belowLastRow << QStringList{"S1", "B", "A", "S2", "C", "D"};
    QTest::newRow("first group, on the other group's row")
        << two << QList<int>{1} << 4 << QStringList{"S1", "B", "A", "S2", "C", "D"};

    const QStringList lone = {"#S1", "A", "#S2", "B", "C"};
    // A group with a single row has nowhere to go, so every drop leaves the table as it was.
    QTest::newRow("one-row group, drop below") << lone << QList<int>{1} << 4 << stripMarks(lone);
    QTest::newRow("one-row group, drop on its subheader") << lone << QList<int>{1} << 0 << stripMarks(lone);
    QTest::newRow("one-row group, drop below the last row")
        << lone << QList<int>{1} << belowLastRow << stripMarks(lone);

    // With no subheaders the whole table is one group. B holds an explicit false under
    // Qt::UserRole and moves like any other device row.
    const QStringList plain = {"A", "=B", "C"};
    QTest::newRow("no subheaders, below the last row")
        << plain << QList<int>{0} << belowLastRow << QStringList{"B", "C", "A"};
    QTest::newRow("no subheaders, false marks a device row")
        << plain << QList<int>{1} << 0 << QStringList{"B", "A", "C"};
}

void TestDraggableTable::dropMovesRowsWithinTheirGroup()
{
    QFETCH(QStringList, layout);
    QFETCH(QList<int>, selected);
    QFETCH(int, dropRow);
    QFETCH(QStringList, result);

    fill(*table, layout);
    // The objects are captured by name before the drop, so their identity can be checked
    // afterwards.
    const QMap<QString, RowObjects> before = rowObjects(*table);
    selectRows(*table, selected);

    QStringList atSignal;
    QSignalSpy spy(table.get(), &DraggableTableWidget::rowsReordered);
    // The lambda records the row order while the signal is being emitted, which shows the rows are
    // already in their new places at that moment.
    connect(table.get(), &DraggableTableWidget::rowsReordered, this,
            [&]() { atSignal = rowNames(*table); });

    const DropResult drop = dropSelectionAt(*table, dropRow);
    QVERIFY(drop.accepted);
    QCOMPARE(drop.action, Qt::MoveAction);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(atSignal, result);
    QCOMPARE(rowNames(*table), result);
    QVERIFY(!table->selectionModel()->hasSelection());

    // Let pending deletions run: every moved item and widget must be the same
    // object, alive, in its own column of its row's new place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    int deviceRows = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString name = table->item(row, nameColumn)->text();
        // A row whose name is not in before is a subheader and must have no cell widgets.
        if (!before.contains(name)) {
            QVERIFY(!table->cellWidget(row, comboColumn));
            QVERIFY(!table->cellWidget(row, checkColumn));
            continue;
        }
        ++deviceRows;
        const RowObjects& o = before[name];
        // QVERIFY2 names the row if either QPointer has gone null, that is, if the widget was
        // deleted.
        QVERIFY2(o.combo && o.check, qPrintable(name));
        QCOMPARE(table->item(row, nameColumn), o.name);
        QCOMPARE(table->item(row, textColumn), o.text);
        QCOMPARE(table->item(row, textColumn)->text(), name + "-ip");
        QCOMPARE(table->cellWidget(row, comboColumn), o.combo.data());
        QCOMPARE(table->cellWidget(row, checkColumn), o.check.data());
        QCOMPARE(o.combo->objectName(), name);
        QVERIFY(o.combo->isVisible());
        QVERIFY(o.check->isVisible());
        // The combo must sit exactly over its new cell, which shows the view has moved it along
        // with its row.
        QCOMPARE(o.combo->geometry(), table->visualRect(table->model()->index(row, comboColumn)));
    }
    // Counting the device rows catches a row that was lost or duplicated.
    QCOMPARE(deviceRows, before.size());
}

// Each selection holds E from S2 together with a row of S1.
void TestDraggableTable::dropAcrossGroupsIsRefused_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("dropRow");
    QTest::newRow("B and E onto A") << QList<int>{2, 6} << 1;
    QTest::newRow("D and E below the last row") << QList<int>{4, 6} << belowLastRow;
    QTest::newRow("A and E onto C") << QList<int>{1, 6} << 3;
    QTest::newRow("D and E onto S2") << QList<int>{4, 6} << 5;
}

// B and E are dropped on D (row 4) in plain drag-and-drop mode.
void TestDraggableTable::dropAcrossGroupsNeverReachesTheBase()
{
    // In plain drag-and-drop mode the base would write the dragged cells over
    // the ones under the drop; the refused drop must leave every cell alone.
    fill(*table, workedExample);
    selectRows(*table, {2, 6});
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    const DropResult drop = dropAt(*table, dropPoint(*table, 4), table->selectionModel()->selectedIndexes(),
                                   QAbstractItemView::DragDrop);
    // The drop event is accepted, but not as a move.
    QVERIFY(drop.accepted);
    QVERIFY(drop.action != Qt::MoveAction);
    // No dataChanged signal at all, so not even D's cells were overwritten.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rowNames(*table), stripMarks(workedExample));
    QCOMPARE(table->item(4, textColumn)->text(), QStringLiteral("D-ip"));
}

void TestDraggableTable::dropAcrossGroupsIsRefused()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, dropRow);
    fill(*table, workedExample);
    const QMap<QString, RowObjects> before = rowObjects(*table);
    selectRows(*table, selected);
    QSignalSpy spy(table.get(), &DraggableTableWidget::rowsReordered);
    // The insert and remove spies catch a move that was started and then undone, which a check of
    // rowNames alone would miss.
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(table->model(), &QAbstractItemModel::rowsRemoved);

    const DropResult drop = dropSelectionAt(*table, dropRow);
    QVERIFY(drop.accepted);
    // Not a move, so the drag source clears nothing after the drag.
    QVERIFY(drop.action != Qt::MoveAction);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(rowNames(*table), stripMarks(workedExample));
    QCOMPARE(table->rowCount(), 7);
    // Unlike after an accepted move, the selection is left as it was.
    QCOMPARE(table->selectionModel()->selectedRows().size(), selected.size());
    // After DeferredDelete is flushed, every widget must still be alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const RowObjects& o : before)
        QVERIFY(o.combo && o.check);
}

void TestDraggableTable::dropWithoutSelectedDeviceRowsGoesToTheBase()
{
    fill(*table, workedExample);
    table->clearSelection();
    QSignalSpy spy(table.get(), &DraggableTableWidget::rowsReordered);
    // Mime data of a device row that is not selected: the base's own drop
    // handling refuses a drop from outside the table in internal-move mode.
    const QModelIndexList dragged = {table->model()->index(2, 0)};
    const DropResult drop = dropAt(*table, dropPoint(*table, 4), dragged);
    // The drop event comes back unaccepted, and no signal fires.
    QVERIFY(!drop.accepted);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(rowNames(*table), stripMarks(workedExample));

    // Only subheader rows selected (they are not selectable here, so force it
    // with a selectable subheader).
    table->item(5, 0)->setFlags(table->item(5, 0)->flags() | Qt::ItemIsSelectable);
    for (int column = 0; column < columnCount; ++column)
        table->item(5, column)->setFlags(table->item(5, column)->flags() | Qt::ItemIsSelectable);
    // Only S2 is selected, so the selection contains no device row.
    selectRows(*table, {5});
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    // Dragged onto A in internal-move mode, this drop is refused as well.
    const DropResult second = dropSelectionAt(*table, 1);
    QVERIFY(!second.accepted);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(rowNames(*table), stripMarks(workedExample));

    // Where the base accepts such a drop (plain drag and drop), it is the base
    // that carries it out: the dragged cell's data lands on the cell under the
    // drop, and no rows move.
    table->clearSelection();
    // Only B's -ip cell is dragged, onto D's -ip cell. With nothing selected, no rows are moved.
    const QModelIndexList cellOfB = {table->model()->index(2, textColumn)};
    const DropResult base = dropAt(*table, table->visualRect(table->model()->index(4, textColumn)).center(),
                                   cellOfB, QAbstractItemView::DragDrop);
    QVERIFY(base.accepted);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(rowNames(*table), stripMarks(workedExample));
    // D's -ip cell now reads B-ip, while the name column, and so rowNames, stays the same.
    QCOMPARE(table->item(4, textColumn)->text(), QStringLiteral("B-ip"));
}

void TestDraggableTable::nothingStaysSelectedForTheDragSource()
{
    fill(*table, workedExample);
    selectRows(*table, {2, 3});
    // A receiver that selects a row must not expose it to the drag source's
    // clearing after the accepted move.
    connect(table.get(), &DraggableTableWidget::rowsReordered, this, [&]() { table->selectRow(6); });
    // B and C are dropped on D, and the receiver selects E while the signal is emitted.
    const DropResult drop = dropSelectionAt(*table, 4);
    QCOMPARE(drop.action, Qt::MoveAction);
    QVERIFY(!table->selectionModel()->hasSelection());

    // The selection is empty, so the emulated clearing wipes nothing, and every -ip cell still
    // matches its row's name.
    clearSelectedAsDragSource(*table);
    const QStringList moved = {"S1", "A", "D", "B", "C", "S2", "E"};
    QCOMPARE(rowNames(*table), moved);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->cellWidget(row, comboColumn))
            QCOMPARE(table->item(row, textColumn)->text(), moved.at(row) + "-ip");
    }

    // The emulation does wipe what is selected.
    table->selectRow(1);
    clearSelectedAsDragSource(*table);
    QCOMPARE(table->item(1, textColumn)->text(), QString());
}

void TestDraggableTable::movedWidgetsAreStillDeletedLater()
{
    // Withdrawing the deletion that the move scheduled must not keep the
    // widgets alive once the table really drops their rows.
    fill(*table, workedExample);
    const QMap<QString, RowObjects> before = rowObjects(*table);
    selectRows(*table, {2, 3});
    // Flushing deferred deletions right after the move must leave B's combo and C's check alive.
    QCOMPARE(dropSelectionAt(*table, 4).action, Qt::MoveAction);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(before["B"].combo && before["C"].check);

    // setRowCount(0) removes every row. After the flush every QPointer must be null, so the
    // widgets were really deleted.
    table->setRowCount(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const RowObjects& o : before) {
        QVERIFY(!o.combo);
        QVERIFY(!o.check);
    }
}

void TestDraggableTable::secondDropMovesTheSameWidgetsAgain()
{
    fill(*table, workedExample);
    const QMap<QString, RowObjects> before = rowObjects(*table);
    QSignalSpy spy(table.get(), &DraggableTableWidget::rowsReordered);
    selectRows(*table, {2, 3});
    QCOMPARE(dropSelectionAt(*table, 4).action, Qt::MoveAction); // S1 A D B C S2 E
    // processEvents between the two drops lets anything the first move posted run before the
    // second drop.
    QCoreApplication::processEvents();
    selectRows(*table, {3});
    // Row 3 now holds B. Dropped on A, two rows up, it lands after A, as in the single-row case of
    // the data table.
    QCOMPARE(dropSelectionAt(*table, 1).action, Qt::MoveAction); // S1 A B D C S2 E
    QCOMPARE(spy.count(), 2);
    QCOMPARE(rowNames(*table), (QStringList{"S1", "A", "B", "D", "C", "S2", "E"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString name = table->item(row, nameColumn)->text();
        if (!before.contains(name))
            continue;
        QVERIFY(before[name].combo && before[name].check);
        QCOMPARE(table->cellWidget(row, comboColumn), before[name].combo.data());
        QCOMPARE(table->cellWidget(row, checkColumn), before[name].check.data());
        // After the second move, each check box also sits exactly over its new cell.
        QCOMPARE(before[name].check->geometry(), table->visualRect(table->model()->index(row, checkColumn)));
    }
}

void TestDraggableTable::receiverMayRebuildTheTable()
{
    // The window rebuilds every row from its snapshot inside the signal.
    fill(*table, workedExample);
    const QMap<QString, RowObjects> before = rowObjects(*table);
    selectRows(*table, {2, 3});
    connect(table.get(), &DraggableTableWidget::rowsReordered, this, [&]() {
        const QStringList order = rowNames(*table);
        table->setRowCount(0);
        QStringList layout;
        for (const QString& name : order)
            layout << (name.startsWith('S') ? "#" + name : name);
        fill(*table, layout);
    });
    // B and C are dropped on E, so before the rebuild they are at the end of S1.
    const DropResult drop = dropSelectionAt(*table, 6);
    QCOMPARE(drop.action, Qt::MoveAction);
    QCOMPARE(rowNames(*table), (QStringList{"S1", "A", "D", "B", "C", "S2", "E"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Every original widget is gone, having been replaced by the rebuild.
    for (const RowObjects& o : before)
        QVERIFY(!o.combo && !o.check);
    const QMap<QString, RowObjects> after = rowObjects(*table);
    // Five new device rows, A to E, each with live widgets.
    QCOMPARE(after.size(), 5);
    for (const RowObjects& o : after)
        QVERIFY(o.combo && o.check);
}

CORVANE_TEST_MAIN(TestDraggableTable)
#include "test_draggable_table.moc"
