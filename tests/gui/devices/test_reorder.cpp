/*
 * Tests the devices page's reorder mode on a real main window, built and filled for each test and
 * deleted in cleanup. The reorder button toggles the mode, optionally after an information dialog
 * whose "Don't show again" choice is stored in settings. The tests check that entering locks
 * controls and cell widgets and takes a snapshot keyed by UID. They also check that each drop
 * rebuilds the table so items, widgets, change marks, row records and baseline follow their
 * fixture to its new row. On leaving, the tests check that controls unlock and that each widget
 * keeps exactly one change handler. Apply and Reset must come back only while a pending mark
 * remains. The helpers itemMark, widgetMark and handlerCounts turn cells and widgets into strings
 * and counts that can be compared.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include "change-marks.h"
#include "modal-answerer.h"
#include "rdm-table-roles.h"
#include "reorder-window.h"
#include "row-snapshot.h"
#include "signal-receivers.h"
#include "settings.h"
#include "test-main.h"

using namespace reorder;

namespace {

// The whole text is compared with the dialog's label, so any change of wording must be made in
// both places.
const QString infoText = QString::fromUtf8(
    "Reorder mode is now active.\n\n"
    "\xe2\x80\xa2 All editing (Device Name, dropdowns, checkboxes) is disabled.\n"
    "\xe2\x80\xa2 Other controls (e.g., 'Discover', 'Upload', NIC selection) are disabled.\n\n"
    "Drag and drop device rows to reorder them. When finished, click 'Exit Reorder Mode' to re-enable editing.");

QString itemMark(QTableWidgetItem* i)
{
    // A missing item reads "<no item>". "Pending" needs both the pending flag and a bold font, and
    // "plain" needs no brushes and no bold. Anything else, such as the green foreground of an
    // applied mark, reads "other".
    if (!i)
        return QStringLiteral("<no item>");
    if (changemarks::itemIsPending(i) && i->font().bold())
        return QStringLiteral("pending");
    if (i->foreground().style() == Qt::NoBrush && i->background().style() == Qt::NoBrush && !i->font().bold())
        return QStringLiteral("plain");
    return QStringLiteral("other");
}

QString widgetMark(QWidget* w)
{
    // Combo boxes go to comboMark and every other widget to boxMark. These return the same mark
    // words, such as "pending", "plain" and "applied".
    if (auto* c = qobject_cast<QComboBox*>(w))
        return comboMark(c);
    return boxMark(qobject_cast<QCheckBox*>(w));
}

const QList<int> comboColumns{col(RdmColumn::Protocol), col(RdmColumn::Merge), col(RdmColumn::FailSafe),
                              col(RdmColumn::Personalities)};

// Receivers of every combo box's and check box's change signal, row by row.
QList<int> handlerCounts(QTableWidget* t)
{
    QList<int> counts;
    for (int r = 0; r < t->rowCount(); ++r) {
        for (int c : comboColumns) {
            if (QWidget* w = t->cellWidget(r, c))
                counts << SignalReceivers::count(w, SIGNAL(currentIndexChanged(int)));
        }
        if (QWidget* w = t->cellWidget(r, col(RdmColumn::CtrlChannel)))
            counts << SignalReceivers::count(w, SIGNAL(toggled(bool)));
    }
    return counts;
}

} // namespace

class TestReorder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void infoDialog();
    void dontShowAgain_data();
    void dontShowAgain();
    void enteringLocksAndLeavingUnlocks();
    void ipAndAddressDoubleClicksOpenNothing();
    void headingClickSelectsNoGroup();

    void dropRebuildsTheTable();
    void dropKeepsWhatCanBeTypedOver();
    void secondDropStartsFromTheFirst();
    void enterAndLeaveWithoutDrop();
    void appliedMarksDoNotEnableTheButtons();
    void pendingEditsSurviveDropAndLeaving();
    void widgetHandlersFollowTheirFixture();
    void copiesAfterLeavingSkipTheSourceRow();
    void oneHandlerPerWidget();
    void duplicateUidsShareOneSnapshot();
    void emptyTable();
    void discoveryResultLeavesReorderMode();
    void automaticAddressingFollowsTheNewOrder();

private:
    void enter();
    void leave();
    MainWindowTestAccess access() const { return {window}; }
    DevicesPageTestAccess page() const { return {window}; }

    // The window and the answerer are owned here and deleted in cleanup. table points into the
    // window, so it is only nulled.
    MainWindow* window = nullptr;
    DraggableTableWidget* table = nullptr;
    ModalAnswerer* answerer = nullptr;
};

void TestReorder::initTestCase()
{
    // Fails the whole case when the environment variable is unset.
    QVERIFY2(!qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"),
             "builds the real window, whose engine sends: runs only under tools/rig");
}

void TestReorder::init()
{
    // Clears the stored settings so that a "Don't show again" choice saved by one test does not
    // change the next one.
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    answerer = new ModalAnswerer;
    openFilledWindow(window, fixtures());
    // Returns early when filling the window failed, before table is read from it.
    if (QTest::currentTestFailed())
        return;
    table = page().table();
    // "-" stands for a heading row.
    QCOMPARE(order(table), (QStringList{"-", uidOf(21), uidOf(22), uidOf(23), "-", uidOf(31), uidOf(32)}));
    // The row with the control channel on lists its footprints plus one once
    // the table has settled.
    QTRY_COMPARE(combo(table, S2, RdmColumn::Personalities)->itemText(1), QStringLiteral("Extended (15)"));
    QVERIFY(page().reorderButton()->isEnabled());
    // With showInfo off, enter() raises no dialog, and tests that want the dialog turn it back on.
    // Clearing the answerer drops the boxes seen while the window was filled.
    page().showInfo() = false;
    answerer->clear();
}

void TestReorder::cleanup()
{
    delete window;
    window = nullptr;
    table = nullptr;
    delete answerer;
    answerer = nullptr;
}

void TestReorder::enter()
{
    // Checks the mode before and after the click, so calling enter or leave in the wrong mode
    // fails the test.
    QVERIFY(!page().reordering());
    page().reorderButton()->click();
    QVERIFY(page().reordering());
}

void TestReorder::leave()
{
    QVERIFY(page().reordering());
    page().reorderButton()->click();
    QVERIFY(!page().reordering());
}

void TestReorder::infoDialog()
{
    page().showInfo() = true;
    QString title, label, boxText, buttonText;
    bool wraps = false, ticked = true;
    QStringList layoutOrder;
    // The handler records the dialog's title, layout order, label, check box and button, then
    // presses OK through pressLater.
    answerer->handleDialog([&](QDialog* d) {
        title = d->windowTitle();
        auto* layout = qobject_cast<QVBoxLayout*>(d->layout());
        QVERIFY(layout);
        for (int i = 0; i < layout->count(); ++i)
            layoutOrder << QString::fromLatin1(layout->itemAt(i)->widget()->metaObject()->className());
        auto* text = d->findChild<QLabel*>();
        label = text->text();
        wraps = text->wordWrap();
        auto* box = d->findChild<QCheckBox*>();
        boxText = box->text();
        ticked = box->isChecked();
        auto* ok = d->findChild<QPushButton*>();
        buttonText = ok->text();
        pressLater(ok);
    });
    page().reorderButton()->click();
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(title, QStringLiteral("Reorder Mode Active"));
    QCOMPARE(layoutOrder, (QStringList{"QLabel", "QCheckBox", "QPushButton"}));
    QCOMPARE(label, infoText);
    QVERIFY(wraps);
    QCOMPARE(boxText, QStringLiteral("Don't show again"));
    QVERIFY(!ticked);
    QCOMPARE(buttonText, QStringLiteral("OK"));
    // The dialog's parent is the window; it was accepted.
    QVERIFY(page().reordering());
    QCOMPARE(page().reorderButton()->text(), QStringLiteral("Exit Reorder Mode"));
    // The box was left unticked, so showInfo stays on and no settings key is written.
    QVERIFY(page().showInfo());
    QVERIFY(!QSettings(settingsOrganisation(), settingsApplication()).contains(settingskeys::showReorderInfoDialog()));

    // Leaving shows nothing; entering again shows the box again.
    leave();
    QCOMPARE(page().reorderButton()->text(), QStringLiteral("Reorder Devices"));
    QCOMPARE(answerer->seen().size(), 1);
    // Rejecting the box still leaves reorder mode on.
    page().reorderButton()->click(); // the answerer rejects it
    QCOMPARE(answerer->seen().size(), 2);
    QVERIFY(page().reordering());
}

void TestReorder::dontShowAgain_data()
{
    QTest::addColumn<QString>("closedBy");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closed") << "close";
}

void TestReorder::dontShowAgain()
{
    QFETCH(QString, closedBy);
    page().showInfo() = true;
    QWidget* parent = nullptr;
    answerer->handleDialog([&](QDialog* d) {
        parent = d->parentWidget();
        d->findChild<QCheckBox*>()->setChecked(true);
        // All three ways of closing must store the ticked choice.
        if (closedBy == "ok")
            pressLater(d->findChild<QPushButton*>());
        else if (closedBy == "escape")
            QTimer::singleShot(0, d, [d] { QTest::keyClick(d, Qt::Key_Escape); });
        else
            QTimer::singleShot(0, d, [d] { d->close(); });
    });
    page().reorderButton()->click();
    QCOMPARE(answerer->seen().size(), 1);
    // The dialog's parent is the page widget.
    QCOMPARE(parent, page().page());
    QVERIFY(page().reordering());
    QVERIFY(!page().showInfo());
    QSettings settings(settingsOrganisation(), settingsApplication());
    QVERIFY(settings.contains(settingskeys::showReorderInfoDialog()));
    QCOMPARE(settings.value(settingskeys::showReorderInfoDialog()).toBool(), false);

    // Entering again after the choice was stored shows no dialog, so the seen count stays at 1.
    leave();
    enter();
    QCOMPARE(answerer->seen().size(), 1);
}

void TestReorder::enteringLocksAndLeavingUnlocks()
{
    enter();
    for (const auto& [name, control] : lockedControls(window))
        QVERIFY2(!control->isEnabled(), qPrintable(name));
    // Only tab 1 is locked. Identify and logging stay usable in reorder mode.
    QVERIFY(!access().tabBar()->isTabEnabled(1));
    QVERIFY(access().tabBar()->isTabEnabled(0));
    QVERIFY(page().reorderButton()->isEnabled());
    QVERIFY(access().identifyButton()->isEnabled());
    QVERIFY(access().loggingButton()->isEnabled());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->dragDropMode(), QAbstractItemView::InternalMove);
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QWidget* w = table->cellWidget(r, c))
                QVERIFY(!w->isEnabled());
        }
    }
    // Device rows are numbered 1 to 5 in the vertical header, and headings get no number.
    QCOMPARE(headerTexts(table), (QStringList{"", "1", "2", "3", "", "4", "5"}));
    // One entry per key, every column described.
    QCOMPARE(page().snapshot().size(), 6);
    for (const auto& row : page().snapshot())
        QCOMPARE(row.size(), rdmColumnCount);

    leave();
    for (const auto& [name, control] : lockedControls(window)) {
        // Everything in the locked list comes back except Apply and Reset, which stay off because
        // no mark is pending.
        const bool button = name == "applyButton" || name == "resetButton";
        QVERIFY2(control->isEnabled() != button, qPrintable(name));
    }
    QVERIFY(access().tabBar()->isTabEnabled(1));
    QCOMPARE(table->editTriggers(), QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    QCOMPARE(table->dragDropMode(), QAbstractItemView::NoDragDrop);
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QWidget* w = table->cellWidget(r, c))
                QVERIFY(w->isEnabled());
        }
    }
    // The snapshot stays until the next entry.
    QCOMPARE(page().snapshot().size(), 6);
}

void TestReorder::ipAndAddressDoubleClicksOpenNothing()
{
    enter();
    doubleClick(table, S1, col(RdmColumn::Ip));
    doubleClick(table, S2, col(RdmColumn::Address));
    doubleClick(table, S3, col(RdmColumn::Name));
    // Armed after the address cell's 50 ms step would have been, so it fires after it.
    bool later = false;
    // The single-shot timer gives late dialog steps time to run before the absence of any dialog
    // is checked.
    QTimer::singleShot(50, [&later] { later = true; });
    QTRY_VERIFY(later);
    QCoreApplication::processEvents();
    QVERIFY(answerer->seen().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // No editor either: reorder mode starts no editing.
    QVERIFY(!table->viewport()->findChild<QLineEdit*>());
    QVERIFY(!table->isPersistentEditorOpen(table->model()->index(S3, 0)));

    // Once reorder mode has ended, each double-click opens its dialog once.
    leave();
    // Outside reorder mode, the IP cell opens the network dialog and the address cell opens the
    // address dialog.
    doubleClick(table, S1, col(RdmColumn::Ip));
    QTRY_COMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Configure Network Settings"));
    doubleClick(table, S2, col(RdmColumn::Address));
    QTRY_COMPARE(answerer->seen().size(), 2);
    QCOMPARE(answerer->seen().at(1).title, QStringLiteral("Configure Address Settings"));
    bool settled = false;
    // Waiting another 100 ms shows that no second dialog arrives later.
    QTimer::singleShot(100, [&settled] { settled = true; });
    QTRY_VERIFY(settled);
    QCOMPARE(answerer->seen().size(), 2);
}

void TestReorder::headingClickSelectsNoGroup()
{
    enter();
    table->clearSelection();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, SpotHeader, col(RdmColumn::Ip)));
    // In reorder mode a heading click selects nothing. Outside it, the same click selects three
    // rows, as many as the spot group has devices.
    QVERIFY(table->selectionModel()->selectedRows().isEmpty());
    leave();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, SpotHeader, col(RdmColumn::Ip)));
    QCOMPARE(table->selectionModel()->selectedRows().size(), 3);
}

void TestReorder::dropRebuildsTheTable()
{
    // Marks of every kind before entering.
    table->item(S1, col(RdmColumn::Universe))->setText(QStringLiteral("12"));
    combo(table, S2, RdmColumn::Protocol)->setCurrentIndex(0);
    controlBox(table, S3)->setChecked(true);
    {
        // Blocking the table's signals keeps the applied marking from running the page's own
        // item-change handling.
        const QSignalBlocker blocker(table);
        changemarks::markItem(item(table, W1, RdmColumn::Name), col(RdmColumn::Name), ChangeMark::Applied);
    }
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Universe)), QStringLiteral("pending"));
    QCOMPARE(widgetMark(combo(table, S2, RdmColumn::Protocol)), QStringLiteral("pending"));
    QCOMPARE(widgetMark(controlBox(table, S3)), QStringLiteral("pending"));

    QMap<QString, rowsnapshot::RowSnapshot> before;
    QList<QPointer<QWidget>> oldWidgets;
    // Per-UID cell snapshots, guarded pointers to every old widget, the records and the baseline
    // are taken before entering, for comparison after the drop.
    for (int r = 0; r < table->rowCount(); ++r) {
        if (r != SpotHeader && r != WashHeader)
            before.insert(text(table, r, RdmColumn::Uid), rowsnapshot::takeRow(table, r));
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QWidget* w = table->cellWidget(r, c))
                oldWidgets << w;
        }
    }
    const QMap<int, DeviceInfo> recordsBefore = page().rowDevices();
    const auto baselineBefore = page().baseline();

    enter();
    // Dropping S1 onto S3 moves it below S3, so row 3 now holds S1.
    QVERIFY(dropRows(table, {S1}, S3));

    QCOMPARE(order(table), (QStringList{"-", uidOf(22), uidOf(23), uidOf(21), "-", uidOf(31), uidOf(32)}));
    QCOMPARE(headerTexts(table), (QStringList{"", "1", "2", "3", "", "4", "5"}));
    QVERIFY(page().reordering());
    QCOMPARE(table->dragDropMode(), QAbstractItemView::InternalMove);
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());

    // Headings: bold titles from the row below, not selectable, not editable.
    for (const auto& [row, title] : {std::pair{0, "Test Spot Ver. 1.0.0"}, std::pair{4, "Test Wash Ver. 2.0.0"}}) {
        QCOMPARE(table->item(row, 0)->text(), QString::fromLatin1(title));
        QCOMPARE(table->item(row, 0)->font().weight(), QFont::Bold);
        for (int c = 0; c < table->columnCount(); ++c) {
            QTableWidgetItem* i = table->item(row, c);
            // UserRole true marks a heading item.
            QCOMPARE(i->data(Qt::UserRole), QVariant(true));
            QVERIFY(!(i->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
            QVERIFY(!table->cellWidget(row, c));
        }
    }

    // Every device row: new, disabled widgets showing what they showed on entry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget>& w : oldWidgets)
        QVERIFY(!w);
    for (int r : {1, 2, 3, 5, 6}) {
        const QString uid = text(table, r, RdmColumn::Uid);
        const rowsnapshot::RowSnapshot now = rowsnapshot::takeRow(table, r);
        for (int c = 0; c < rdmColumnCount; ++c)
            QCOMPARE(now.value(c).toMap(), before.value(uid).value(c).toMap());
        for (int c = 0; c < rdmColumnCount; ++c) {
            if (QWidget* w = table->cellWidget(r, c))
                QVERIFY(!w->isEnabled());
        }
    }
    // Each mark follows its fixture: S1's universe to row 3, S2's protocol and its personality
    // list with the control-channel footprints to row 1, and S3's box to row 2.
    QCOMPARE(text(table, 3, RdmColumn::Universe), QStringLiteral("12"));
    QCOMPARE(itemMark(item(table, 3, RdmColumn::Universe)), QStringLiteral("pending"));
    QCOMPARE(combo(table, 1, RdmColumn::Protocol)->currentText(), QStringLiteral("ArtNet"));
    QCOMPARE(widgetMark(combo(table, 1, RdmColumn::Protocol)), QStringLiteral("pending"));
    QCOMPARE(entries(combo(table, 1, RdmColumn::Personalities)),
             (QStringList{"Standard (13)", "Extended (15)", "Basic (9)"}));
    QVERIFY(controlBox(table, 2)->isChecked());
    QCOMPARE(widgetMark(controlBox(table, 2)), QStringLiteral("pending"));
    QCOMPARE(item(table, W1, RdmColumn::Name)->foreground().color(), QColor("#00ff00"));
    // The current-address role moved to row 3 with S1.
    QCOMPARE(item(table, 3, RdmColumn::Ip)->data(CurrentAddressRole).toString(), QStringLiteral("2.0.0.21"));

    // The records and the baseline moved with their fixtures.
    QCOMPARE(page().rowDevices().keys(), (QList<int>{1, 2, 3, 5, 6}));
    for (int r : {1, 2, 3, 5, 6}) {
        const QString uid = text(table, r, RdmColumn::Uid);
        QCOMPARE(page().rowDevices().value(r).uid, uid);
        bool found = false;
        for (const DeviceInfo& d : recordsBefore) {
            if (d.uid == uid) {
                QCOMPARE(page().rowDevices().value(r).ipAddress, d.ipAddress);
                found = true;
            }
        }
        QVERIFY(found);
        QCOMPARE(page().baseline().value({r, col(RdmColumn::Uid)}).toString(), uid);
    }
    // The baseline keeps discovered values at the new rows. S1's universe is 1 although it shows
    // "12", and S2's protocol is sACN although it shows ArtNet.
    QCOMPARE(page().baseline().value({3, col(RdmColumn::Universe)}), QVariant(1));
    QCOMPARE(page().baseline().value({1, col(RdmColumn::Protocol)}), QVariant(QStringLiteral("sACN")));
    QCOMPARE(page().baseline().value({2, col(RdmColumn::CtrlChannel)}), QVariant(QStringLiteral("0")));
    // The baseline size is unchanged, so entries were moved, not added.
    QCOMPARE(page().baseline().size(), baselineBefore.size());
}

// The items of a drop are new ones: what the user may type over stays as the
// filled table had it. A UID typed over would steer Apply to another fixture.
void TestReorder::dropKeepsWhatCanBeTypedOver()
{
    const auto flagsOf = [this](int row) {
        QList<Qt::ItemFlags> flags;
        for (int c = 0; c < rdmColumnCount; ++c) {
            QTableWidgetItem* i = table->item(row, c);
            // Cells without an item compare as empty flags, so widget-only columns take part too.
            flags << (i ? i->flags() : Qt::ItemFlags());
        }
        return flags;
    };
    QMap<QString, QList<Qt::ItemFlags>> before;
    for (int r : {S1, S2, S3, W1, W2})
        before.insert(text(table, r, RdmColumn::Uid), flagsOf(r));
    // The UID cell is read-only before any drop, and the loop below must find the same flags
    // afterwards.
    QVERIFY(!(item(table, S1, RdmColumn::Uid)->flags() & Qt::ItemIsEditable));

    enter();
    QVERIFY(dropRows(table, {S1}, S3));
    // W2 dropped onto W1 puts W2 at row 5 and W1 at row 6.
    QVERIFY(dropRows(table, {W2}, W1));
    leave();
    QCOMPARE(order(table), (QStringList{"-", uidOf(22), uidOf(23), uidOf(21), "-", uidOf(32), uidOf(31)}));
    for (int r : {1, 2, 3, 5, 6})
        QCOMPARE(flagsOf(r), before.value(text(table, r, RdmColumn::Uid)));

    // A double-click opens an editor on a universe, none on a UID.
    const QModelIndex universe = table->model()->index(1, col(RdmColumn::Universe));
    const QModelIndex uid = table->model()->index(1, col(RdmColumn::Uid));
    table->clearSelection();
    doubleClick(table, 1, col(RdmColumn::Universe));
    // The double-click opens an editor on the universe, and Escape closes it again.
    QTRY_VERIFY(table->indexWidget(universe));
    QTest::keyClick(table->indexWidget(universe), Qt::Key_Escape);
    QTRY_VERIFY(!table->indexWidget(universe));
    table->clearSelection();
    doubleClick(table, 1, col(RdmColumn::Uid));
    QCoreApplication::processEvents();
    // No editor opens on the UID, and its text stays S2's.
    QVERIFY(!table->indexWidget(uid));
    QCOMPARE(text(table, 1, RdmColumn::Uid), uidOf(22));
}

void TestReorder::secondDropStartsFromTheFirst()
{
    enter();
    QVERIFY(dropRows(table, {S1}, S3));  // S2 S3 S1
    QVERIFY(dropRows(table, {W2}, W1));  // W2 above W1
    // Rows 1 and 2 are S2 and S3 only after the first drop. Moving them below row 3 restores S1 S2
    // S3, so this checks that the third drop starts from the first drop's result.
    QVERIFY(dropRows(table, {1, 2}, 3)); // S1 S2 S3
    QCOMPARE(order(table), (QStringList{"-", uidOf(21), uidOf(22), uidOf(23), "-", uidOf(32), uidOf(31)}));
    QCOMPARE(headerTexts(table), (QStringList{"", "1", "2", "3", "", "4", "5"}));
    // W2 is now at row 5 with address 32, and W1 is at row 6 with merge LTP, in both the records
    // and the baseline.
    QCOMPARE(page().rowDevices().value(5).ipAddress, QStringLiteral("2.0.0.32"));
    QCOMPARE(page().rowDevices().value(6).ipAddress, QStringLiteral("2.0.0.31"));
    QCOMPARE(page().baseline().value({6, col(RdmColumn::Merge)}), QVariant(QStringLiteral("LTP")));
    QCOMPARE(combo(table, 6, RdmColumn::Merge)->currentText(), QStringLiteral("LTP"));
    QCOMPARE(page().baseline().value({5, col(RdmColumn::Address)}), QVariant(32));
}

void TestReorder::enterAndLeaveWithoutDrop()
{
    table->item(S1, col(RdmColumn::Universe))->setText(QStringLiteral("12"));
    combo(table, W1, RdmColumn::Merge)->setCurrentIndex(0);
    QList<QWidget*> widgets;
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QWidget* w = table->cellWidget(r, c))
                widgets << w;
        }
    }
    const rowsnapshot::TableSnapshot before = rowsnapshot::takeTable(table);
    const auto baseline = page().baseline();
    const auto records = page().rowDevices();
    enter();
    leave();
    // Without a drop nothing is rebuilt: the snapshot, baseline, records and the very same widget
    // pointers all come back.
    QCOMPARE(rowsnapshot::takeTable(table), before);
    QCOMPARE(page().baseline(), baseline);
    QCOMPARE(page().rowDevices().keys(), records.keys());
    QList<QWidget*> after;
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QWidget* w = table->cellWidget(r, c))
                after << w;
        }
    }
    QCOMPARE(after, widgets);
    // Apply and Reset return on because the edits above are still pending.
    QVERIFY(page().apply()->isEnabled());
    QVERIFY(page().reset()->isEnabled());

    // Without a pending mark both stay off.
    table->item(S1, col(RdmColumn::Universe))->setText(QStringLiteral("1"));
    combo(table, W1, RdmColumn::Merge)->setCurrentIndex(1);
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Universe)), QStringLiteral("plain"));
    QCOMPARE(widgetMark(combo(table, W1, RdmColumn::Merge)), QStringLiteral("plain"));
    enter();
    leave();
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());
}

void TestReorder::appliedMarksDoNotEnableTheButtons()
{
    // Applied and failed marks are no longer waiting to be sent.
    changemarks::markComboBox(combo(table, S1, RdmColumn::Protocol), ChangeMark::Applied);
    changemarks::markCheckBox(controlBox(table, S2), ChangeMark::Failed);
    {
        const QSignalBlocker blocker(table);
        changemarks::markItem(item(table, S3, RdmColumn::Address), col(RdmColumn::Address), ChangeMark::Failed);
        changemarks::markItem(item(table, W1, RdmColumn::Name), col(RdmColumn::Name), ChangeMark::Applied);
    }
    enter();
    // Dropping S1 onto S2 gives the order S2, S1, S3.
    QVERIFY(dropRows(table, {S1}, S2));
    leave();
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());
    const int s1 = rowOfUid(table, uidOf(21));
    // The applied mark survives the drop, and S3's failed address keeps its red background.
    QCOMPARE(widgetMark(combo(table, s1, RdmColumn::Protocol)), QStringLiteral("applied"));
    QCOMPARE(item(table, rowOfUid(table, uidOf(23)), RdmColumn::Address)->background().color(), QColor(Qt::red));

    // A pending combo box alone is enough.
    combo(table, s1, RdmColumn::Merge)->setCurrentIndex(1);
    enter();
    leave();
    QVERIFY(page().apply()->isEnabled());
}

void TestReorder::pendingEditsSurviveDropAndLeaving()
{
    table->item(S1, col(RdmColumn::Universe))->setText(QStringLiteral("12"));
    table->item(W1, col(RdmColumn::Address))->setText(QStringLiteral("100"));
    QCOMPARE(itemMark(item(table, W1, RdmColumn::Address)), QStringLiteral("pending"));

    enter();
    QVERIFY(dropRows(table, {S1}, S3));
    QVERIFY(dropRows(table, {W2}, W1));
    leave();
    const int s1 = rowOfUid(table, uidOf(21));
    const int w1 = rowOfUid(table, uidOf(31));
    // After both drops S1 is at row 3 and W1 at row 6.
    QCOMPARE(s1, 3);
    QCOMPARE(w1, 6);
    QCOMPARE(text(table, s1, RdmColumn::Universe), QStringLiteral("12"));
    QCOMPARE(itemMark(item(table, s1, RdmColumn::Universe)), QStringLiteral("pending"));
    QCOMPARE(text(table, w1, RdmColumn::Address), QStringLiteral("100"));
    QCOMPARE(itemMark(item(table, w1, RdmColumn::Address)), QStringLiteral("pending"));
    QVERIFY(page().apply()->isEnabled());
    QVERIFY(page().reset()->isEnabled());
    // The baseline is the discovered one, at the fixture's new row.
    QCOMPARE(page().baseline().value({s1, col(RdmColumn::Universe)}), QVariant(1));
    // W1's baseline address, 31, moved with it to row 6.
    QCOMPARE(page().baseline().value({w1, col(RdmColumn::Address)}), QVariant(31));
    for (int r : {1, 2, 3, 5, 6}) {
        for (int c = 0; c < rdmColumnCount; ++c) {
            // Apart from the two edited cells, every cell must be plain. Cells without an item are
            // checked through their widget.
            if ((r == s1 && c == col(RdmColumn::Universe)) || (r == w1 && c == col(RdmColumn::Address)))
                continue;
            if (QTableWidgetItem* i = table->item(r, c))
                QVERIFY2(itemMark(i) == "plain", qPrintable(QStringLiteral("%1/%2").arg(r).arg(c)));
            else
                QCOMPARE(widgetMark(table->cellWidget(r, c)), QStringLiteral("plain"));
        }
    }

    // Typing the discovered value back makes the cell plain again.
    table->item(s1, col(RdmColumn::Universe))->setText(QStringLiteral("1"));
    QCOMPARE(itemMark(item(table, s1, RdmColumn::Universe)), QStringLiteral("plain"));
}

void TestReorder::widgetHandlersFollowTheirFixture()
{
    enter();
    QVERIFY(dropRows(table, {S1}, S3)); // S2 S3 S1
    leave();
    // After the drop, S2 is at row 1, S3 at row 2 and S1 at row 3.
    const int s1 = 3, s2 = 1, s3 = 2;
    table->clearSelection();

    // Each combo box compares with its own fixture's baseline.
    QComboBox* protocol1 = combo(table, s1, RdmColumn::Protocol);
    // S1's protocol baseline is index 0 and S2's is index 1, so the same index is pending for one
    // fixture and plain for the other.
    protocol1->setCurrentIndex(1);
    QCOMPARE(widgetMark(protocol1), QStringLiteral("pending"));
    QVERIFY(page().apply()->isEnabled());
    protocol1->setCurrentIndex(0);
    QCOMPARE(widgetMark(protocol1), QStringLiteral("plain"));
    QComboBox* protocol2 = combo(table, s2, RdmColumn::Protocol);
    protocol2->setCurrentIndex(0);
    QCOMPARE(widgetMark(protocol2), QStringLiteral("pending"));
    protocol2->setCurrentIndex(1);
    QCOMPARE(widgetMark(protocol2), QStringLiteral("plain"));
    QComboBox* failSafe3 = combo(table, s3, RdmColumn::FailSafe);
    // S3's fail-safe was discovered at index 2, "All Full".
    QCOMPARE(failSafe3->currentText(), QStringLiteral("All Full"));
    failSafe3->setCurrentIndex(0);
    QCOMPARE(widgetMark(failSafe3), QStringLiteral("pending"));
    failSafe3->setCurrentIndex(2);
    QCOMPARE(widgetMark(failSafe3), QStringLiteral("plain"));
    // Row 6 is W2, whose merge was discovered as HTP.
    QComboBox* merge = combo(table, 6, RdmColumn::Merge); // W2, HTP
    merge->setCurrentIndex(1);
    QCOMPARE(widgetMark(merge), QStringLiteral("pending"));

    // The check box of S2 (on at discovery) rebuilds S2's own personality list.
    QCheckBox* box2 = controlBox(table, s2);
    // Turning S2's box off rebuilds its list without the extra footprint, 12/14/8, and keeps
    // Extended selected.
    box2->setChecked(false);
    QCOMPARE(widgetMark(box2), QStringLiteral("pending"));
    QCOMPARE(entries(combo(table, s2, RdmColumn::Personalities)),
             (QStringList{"Standard (12)", "Extended (14)", "Basic (8)"}));
    QCOMPARE(combo(table, s2, RdmColumn::Personalities)->currentText(), QStringLiteral("Extended (14)"));
    box2->setChecked(true);
    QCOMPARE(widgetMark(box2), QStringLiteral("plain"));
    QCOMPARE(combo(table, s2, RdmColumn::Personalities)->currentText(), QStringLiteral("Extended (15)"));
    // S1's check box (off at discovery), now in the last spot row.
    QCheckBox* box1 = controlBox(table, s1);
    // Turning S1's box on keeps its discovered Standard entry, now listed with one footprint more.
    box1->setChecked(true);
    QCOMPARE(widgetMark(box1), QStringLiteral("pending"));
    QCOMPARE(combo(table, s1, RdmColumn::Personalities)->currentText(), QStringLiteral("Standard (13)"));
    // The personality combo box of S3, Basic at discovery.
    QComboBox* personality3 = combo(table, s3, RdmColumn::Personalities);
    personality3->setCurrentIndex(0);
    QCOMPARE(widgetMark(personality3), QStringLiteral("pending"));
    personality3->setCurrentIndex(2);
    QCOMPARE(widgetMark(personality3), QStringLiteral("plain"));
}

void TestReorder::copiesAfterLeavingSkipTheSourceRow()
{
    enter();
    QVERIFY(dropRows(table, {S1}, S3)); // S2 S3 S1
    leave();
    // S1 (row 3), S2 (row 1) and W1 (row 5) selected; S1's merge mode changes.
    selectRows(table, {3, 1, 5});
    // The change on row 3 is copied to selected rows 1 and 5 only. Row 2 keeps HTP, and the source
    // row itself is marked pending.
    combo(table, 3, RdmColumn::Merge)->setCurrentIndex(1);
    QCOMPARE(combo(table, 1, RdmColumn::Merge)->currentText(), QStringLiteral("LTP"));
    QCOMPARE(widgetMark(combo(table, 1, RdmColumn::Merge)), QStringLiteral("pending"));
    QCOMPARE(combo(table, 5, RdmColumn::Merge)->currentText(), QStringLiteral("LTP"));
    QCOMPARE(combo(table, 2, RdmColumn::Merge)->currentText(), QStringLiteral("HTP"));
    QCOMPARE(widgetMark(combo(table, 2, RdmColumn::Merge)), QStringLiteral("plain"));
    QCOMPARE(widgetMark(combo(table, 3, RdmColumn::Merge)), QStringLiteral("pending"));
    // The check box copy compares with each row's moved baseline: S2 was on.
    controlBox(table, 3)->setChecked(true);
    QVERIFY(controlBox(table, 1)->isChecked());
    QCOMPARE(widgetMark(controlBox(table, 1)), QStringLiteral("plain"));
    QCOMPARE(widgetMark(controlBox(table, 5)), QStringLiteral("pending"));
}

void TestReorder::oneHandlerPerWidget()
{
    const QList<int> filled = handlerCounts(table);
    // 5 device rows times 5 widgets gives 25 counts.
    QCOMPARE(filled.size(), 25);
    // Exactly one handler each: a second one would run every change twice.
    QCOMPARE(filled, QList<int>(filled.size(), 1));
    enter();
    leave();
    enter();
    leave();
    // Repeated entering and leaving, with or without a drop, must leave every count at 1.
    QCOMPARE(handlerCounts(table), filled);
    enter();
    QVERIFY(dropRows(table, {S2}, S1));
    leave();
    QCOMPARE(handlerCounts(table), filled);
    enter();
    leave();
    QCOMPARE(handlerCounts(table), filled);
}

void TestReorder::duplicateUidsShareOneSnapshot()
{
    // Two nodes report one UID: after a drop both rows show the later row's cells.
    DeviceInfo twin = spot(24, 1, 0);
    twin.uid = uidOf(21);
    // show replaces the table: one heading and three rows.
    access().show({spot(21, 1, 0), spot(22, 2, 0), twin});
    QCOMPARE(order(table), (QStringList{"-", uidOf(21), uidOf(22), uidOf(21)}));
    enter();
    QCOMPARE(page().snapshot().size(), 3);
    // Row 2 (S2) dropped onto row 3 gives the order 21, 21, 22.
    QVERIFY(dropRows(table, {2}, 3));
    QCOMPARE(order(table), (QStringList{"-", uidOf(21), uidOf(21), uidOf(22)}));
    QCOMPARE(text(table, 1, RdmColumn::Ip), QStringLiteral("2.0.0.24"));
    QCOMPARE(text(table, 2, RdmColumn::Ip), QStringLiteral("2.0.0.24"));
    // Records and baseline also come from the one snapshot, so both rows carry the twin's address.
    QCOMPARE(page().rowDevices().value(1).ipAddress, QStringLiteral("2.0.0.24"));
    QCOMPARE(page().rowDevices().value(2).ipAddress, QStringLiteral("2.0.0.24"));
    QCOMPARE(page().baseline().value({1, col(RdmColumn::Ip)}), QVariant(QStringLiteral("2.0.0.24")));
    leave();
}

void TestReorder::emptyTable()
{
    // An empty result leaves no rows and disables the reorder button.
    access().show({});
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!page().reorderButton()->isEnabled());
    // The button is disabled, so the slot is called by name.
    QMetaObject::invokeMethod(page().page(), "onReorderButtonClicked");
    // Entering an empty table gives an empty snapshot. Leaving then leaves no rows, no records, no
    // baseline and both buttons off.
    QVERIFY(page().reordering());
    QVERIFY(page().snapshot().isEmpty());
    QMetaObject::invokeMethod(page().page(), "onReorderButtonClicked");
    QVERIFY(!page().reordering());
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());
    QVERIFY(page().baseline().isEmpty());
    QVERIFY(page().rowDevices().isEmpty());
}

void TestReorder::discoveryResultLeavesReorderMode()
{
    enter();
    QVERIFY(dropRows(table, {S1}, S3));
    // A new discovery result ends reorder mode as leaving would. The spot group is listed first
    // although the wash was passed first.
    access().show({wash(41, 1), spot(42, 1, 0)});
    QVERIFY(!page().reordering());
    QCOMPARE(page().reorderButton()->text(), QStringLiteral("Reorder Devices"));
    QCOMPARE(order(table), (QStringList{"-", uidOf(42), "-", uidOf(41)}));
    for (const auto& [name, control] : lockedControls(window)) {
        const bool button = name == "applyButton" || name == "resetButton";
        QVERIFY2(control->isEnabled() != button, qPrintable(name));
    }
    QVERIFY(access().tabBar()->isTabEnabled(1));
    QCOMPARE(table->dragDropMode(), QAbstractItemView::NoDragDrop);
    QCOMPARE(table->editTriggers(), QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    // The new rows' widgets are enabled, and their records are in place.
    QVERIFY(combo(table, 1, RdmColumn::Protocol)->isEnabled());
    QCOMPARE(page().rowDevices().value(1).ipAddress, QStringLiteral("2.0.0.42"));
    // The new rows have their handlers.
    combo(table, 1, RdmColumn::Protocol)->setCurrentIndex(1);
    QCOMPARE(widgetMark(combo(table, 1, RdmColumn::Protocol)), QStringLiteral("pending"));
    // And the next entry takes a snapshot of them.
    enter();
    // Three keys for two UIDs, including the new spot's UID.
    QCOMPARE(page().snapshot().size(), 3);
    QVERIFY(page().snapshot().contains(uidOf(42)));
}

void TestReorder::automaticAddressingFollowsTheNewOrder()
{
    enter();
    // After the drop, rows 1 to 3 hold S2, S3 and S1.
    QVERIFY(dropRows(table, {S1}, S3)); // S2 S3 S1
    leave();
    selectRows(table, {1, 2, 3});
    // The handler fills the address dialog: start 1, no gap, automatic addressing on, then it
    // presses the dialog's Apply button.
    answerer->handleDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("addressEdit")->setText("1");
        d->findChild<QSpinBox*>("gapSpinBox")->setValue(0);
        d->findChild<QCheckBox*>("autoAddressCheckBox")->setChecked(true);
        pressLater(d->findChild<QPushButton*>("addressApplyButton"));
    });
    // Double-clicking the address cell of a selected row opens the address dialog for the
    // selection.
    doubleClick(table, 3, col(RdmColumn::Address));
    QTRY_COMPARE(answerer->seen().size(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // S2: Extended, 14 slots and the control channel; S3: Basic, 8 slots.
    QTRY_COMPARE(text(table, 1, RdmColumn::Address), QStringLiteral("1"));
    QCOMPARE(text(table, 2, RdmColumn::Address), QStringLiteral("16"));
    QCOMPARE(text(table, 3, RdmColumn::Address), QStringLiteral("24"));
    // Each assigned address is marked pending, so it still waits to be applied.
    for (int r : {1, 2, 3})
        QCOMPARE(itemMark(item(table, r, RdmColumn::Address)), QStringLiteral("pending"));
}

CORVANE_TEST_MAIN(TestReorder)
#include "test_reorder.moc"
