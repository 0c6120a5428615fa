// The device table's selection belongs to the user: only a click on a row or
// a heading changes it. Buttons, focus moving through the window, a pick in a
// combo box, a click on a check box and a double-click edit leave it as it
// was, and an edit made in one of several selected rows reaches the others.
// Every gesture is a real mouse or keyboard event on the real window. Builds
// the real window, whose engine sends, so it runs in an empty rig.
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "apply-window.h"
#include "editing-window.h"
#include "modal-answerer.h"
#include "test-main.h"
#include "window-gestures.h"

using namespace editing;
using gestures::selectedRows;

namespace {

QString itemColumn(QTableWidget* t, RdmColumn c)
{
    QStringList out;
    for (int r : deviceRows)
        out.append(QStringLiteral("%1=%2/%3").arg(r).arg(text(t, r, c).trimmed(), itemMark(item(t, r, c))));
    return out.join(QLatin1Char(' '));
}

QString boxColumn(QTableWidget* t)
{
    QStringList out;
    for (int r : deviceRows) {
        QCheckBox* box = controlBox(t, r);
        out.append(QStringLiteral("%1=%2/%3").arg(r).arg(box && box->isChecked() ? "on" : "off", boxMark(box)));
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestSelection : public WindowTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buttonClicksKeepTheSelection_data();
    void buttonClicksKeepTheSelection();
    void focusMovingThroughTheWindow();
    void comboPick_data();
    void comboPick();
    void boxClick_data();
    void boxClick();
    void pressBesideTheBoxChangesNothing();
    void doubleClickEdit_data();
    void doubleClickEdit();
    void doubleClickKeepsTheSelection_data();
    void doubleClickKeepsTheSelection();
    void doubleClickOnHeadingOrNumberKeepsTheSelection_data();
    void doubleClickOnHeadingOrNumberKeepsTheSelection();
    void rowAndHeadingClicksStillSelect();

private:
    LogLines* trace = nullptr;
};

void TestSelection::init()
{
    openEditingWindow();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(gestures::activate(window));
    trace = new LogLines;
}

void TestSelection::cleanup()
{
    delete trace;
    trace = nullptr;
    closeEditingWindow();
}

void TestSelection::buttonClicksKeepTheSelection_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("apply, two rows") << "applyButton" << QList<int>{S2, W1};
    QTest::newRow("apply, the first row") << "applyButton" << QList<int>{S1};
    QTest::newRow("apply, nothing") << "applyButton" << QList<int>{};
    QTest::newRow("reset, two rows") << "resetButton" << QList<int>{S2, W1};
    QTest::newRow("reset, nothing") << "resetButton" << QList<int>{};
}

void TestSelection::buttonClicksKeepTheSelection()
{
    QFETCH(QString, button);
    QFETCH(QList<int>, selected);

    gestures::clickRows(table, selected);
    QCOMPARE(selectedRows(table), selected);
    // An edit to send or take back, made in an unselected row.
    gestures::pickInPopup(combo(table, S3, RdmColumn::Merge), 1, false);
    QCOMPARE(selectedRows(table), selected);

    auto* pressed = window->findChild<QPushButton*>(button);
    const int walksBefore = LogLines::count(applytest::allRowsProcessed);
    gestures::clickButton(pressed);
    // The button that had the focus is disabled now: the focus has moved on.
    QVERIFY(!pressed->isEnabled());
    QVERIFY(!pressed->hasFocus());
    QCOMPARE(selectedRows(table), selected);
    if (button == QLatin1String("applyButton")) {
        QTRY_VERIFY_WITH_TIMEOUT(LogLines::count(applytest::allRowsProcessed) > walksBefore, 20000);
        QCOMPARE(applytest::cellMark(table, S3, RdmColumn::Merge), QStringLiteral("applied"));
    } else {
        QCOMPARE(combo(table, S3, RdmColumn::Merge)->currentText(), QStringLiteral("HTP"));
    }
    QCOMPARE(selectedRows(table), selected);

    // The keyboard then goes on from wherever the focus went.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(selectedRows(table), selected);
}

void TestSelection::focusMovingThroughTheWindow()
{
    // Tab walks the focus through every control of the page, the table's
    // combo boxes and check boxes among them.
    gestures::clickRows(table, {S1, W2});
    access().discoverRdmButton()->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> cellWidgetsVisited;
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now && now->parentWidget() == table->viewport())
            cellWidgetsVisited.insert(now);
        QCOMPARE(selectedRows(table), (QList<int>{S1, W2}));
    }
    // Tab does leave the table's cells for its widgets, or this proves nothing.
    QVERIFY(cellWidgetsVisited.size() >= 5);
}

void TestSelection::comboPick_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("combos");

    const int protocol = col(RdmColumn::Protocol);
    const int merge = col(RdmColumn::Merge);
    const int failSafe = col(RdmColumn::FailSafe);
    const int personality = col(RdmColumn::Personalities);

    for (bool byMouse : {false, true}) {
        const char* how = byMouse ? "mouse" : "keyboard";
        QTest::addRow("protocol in one of two, %s", how)
            << QList<int>{S1, W1} << int(W1) << protocol << 1 << byMouse
            << "1=sACN/pending 2=ArtNet/plain 3=ArtNet/plain 5=sACN/pending 6=ArtNet/plain";
        QTest::addRow("merge in one of three, %s", how)
            << QList<int>{S1, S2, S3} << int(S2) << merge << 1 << byMouse
            << "1=LTP/pending 2=LTP/pending 3=LTP/pending 5=LTP/plain 6=HTP/plain";
        QTest::addRow("fail safe in one of three, %s", how)
            << QList<int>{S1, S2, S3} << int(S3) << failSafe << 3 << byMouse
            << "1=Playback/pending 2=Playback/pending 3=Playback/pending 5=All Zero/plain 6=All Zero/plain";
        QTest::addRow("personality, first row alone, %s", how)
            << QList<int>{S1} << int(S1) << personality << 2 << byMouse
            << "1=Basic (8)/pending 2=Extended (15)/plain 3=Basic (8)/plain 5=Standard (20)/plain "
               "6=Dimmer (5)/plain";
    }
    // A pick in a row outside the selection changes that row alone.
    QTest::newRow("protocol outside a selection of two")
        << QList<int>{S1, S3} << int(S2) << protocol << 1 << false
        << "1=ArtNet/plain 2=sACN/pending 3=ArtNet/plain 5=ArtNet/plain 6=ArtNet/plain";
    QTest::newRow("protocol with nothing selected")
        << QList<int>{} << int(W2) << protocol << 1 << true
        << "1=ArtNet/plain 2=ArtNet/plain 3=ArtNet/plain 5=ArtNet/plain 6=sACN/pending";
}

void TestSelection::comboPick()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, entry);
    QFETCH(bool, byMouse);
    QFETCH(QString, combos);

    gestures::clickRows(table, selected);
    gestures::pickInPopup(combo(table, row, RdmColumn(column)), entry, byMouse);
    QCOMPARE(selectedRows(table), selected);
    QCOMPARE(comboColumn(table, RdmColumn(column)), combos);
    QVERIFY(page().apply()->isEnabled());
}

void TestSelection::boxClick_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("boxes");

    // Baselines: S2 and W2 on, the others off.
    QTest::newRow("one of three") << QList<int>{S1, S3, W1} << int(S3)
                                  << "1=on/pending 2=on/plain 3=on/pending 5=on/pending 6=on/plain";
    QTest::newRow("the first row alone") << QList<int>{S1} << int(S1)
                                         << "1=on/pending 2=on/plain 3=off/plain 5=off/plain 6=on/plain";
    QTest::newRow("outside the selection") << QList<int>{S1, S3} << int(W1)
                                           << "1=off/plain 2=on/plain 3=off/plain 5=on/pending 6=on/plain";
    QTest::newRow("nothing selected") << QList<int>{} << int(S2)
                                      << "1=off/plain 2=off/pending 3=off/plain 5=off/plain 6=on/plain";
}

void TestSelection::boxClick()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(QString, boxes);

    gestures::clickRows(table, selected);
    gestures::clickBox(controlBox(table, row));
    QCOMPARE(selectedRows(table), selected);
    QCOMPARE(boxColumn(table), boxes);
}

void TestSelection::pressBesideTheBoxChangesNothing()
{
    // The box sits in the middle of its cell. A click beside it, still on the
    // box's widget, goes on to the view, which hands the focus to the box:
    // neither ticks it nor changes the selection.
    gestures::clickRows(table, {S2});
    QCheckBox* box = controlBox(table, S1);
    const QPoint beside(2, box->height() / 2);
    QVERIFY(!gestures::indicatorCentre(box).isNull());
    QVERIFY(qAbs(gestures::indicatorCentre(box).x() - beside.x()) > 10);
    QTest::mouseClick(box, Qt::LeftButton, {}, beside);
    QVERIFY(!box->isChecked());
    QCOMPARE(selectedRows(table), (QList<int>{S2}));
    QTest::mouseDClick(box, Qt::LeftButton, {}, beside);
    QCOMPARE(selectedRows(table), (QList<int>{S2}));
}

void TestSelection::doubleClickEdit_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cells");

    const int universe = col(RdmColumn::Universe);
    const int name = col(RdmColumn::Name);

    // Universes at filling: S1 1, S2 2, S3 3, W1 3, W2 0.
    QTest::newRow("universe in one of two")
        << QList<int>{S1, S3} << int(S3) << universe << "7"
        << "1=7/pending 2=2/plain 3=7/pending 5=3/plain 6=0/plain";
    QTest::newRow("universe in one of three, first row")
        << QList<int>{S1, S2, W2} << int(S1) << universe << "7"
        << "1=7/pending 2=7/pending 3=3/plain 5=3/plain 6=7/pending";
    QTest::newRow("universe outside the selection")
        << QList<int>{S1, S3} << int(W1) << universe << "7"
        << "1=1/plain 2=2/plain 3=3/plain 5=7/pending 6=0/plain";
    QTest::newRow("name in one of two")
        << QList<int>{S2, W1} << int(W1) << name << "Front"
        << "1=Test Spot 21/plain 2=Front/pending 3=Test Spot 23/plain 5=Front/pending 6=Test Wash 32/plain";
    QTest::newRow("name with nothing selected")
        << QList<int>{} << int(S3) << name << "Front"
        << "1=Test Spot 21/plain 2=Test Spot 22/plain 3=Front/pending 5=Test Wash 31/plain 6=Test Wash 32/plain";
}

void TestSelection::doubleClickEdit()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, cells);

    gestures::clickRows(table, selected);
    gestures::typeIntoCell(table, row, RdmColumn(column), typed);
    QCOMPARE(itemColumn(table, RdmColumn(column)), cells);
    QCOMPARE(selectedRows(table), selected);
    // The name cell's own step comes 50 ms after the double-click; armed
    // later, this fires after it.
    bool later = false;
    QTimer::singleShot(100, [&later] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(selectedRows(table), selected);
}

void TestSelection::doubleClickKeepsTheSelection_data()
{
    // Every cell a double-click reaches, its dialog or editor closed either
    // way: the selection is the one before, and the dialog acts on the picked
    // rows when the double-clicked row is one of them, else on that row alone.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("count");  // the address dialog's device count
    QTest::addColumn<QString>("cells");

    const int ip = col(RdmColumn::Ip);
    const int address = col(RdmColumn::Address);
    const int name = col(RdmColumn::Name);
    const int universe = col(RdmColumn::Universe);
    const int mac = col(RdmColumn::MacAddress);
    const QString ips = "1=2.0.0.21/plain 2=2.0.0.22/plain 3=2.0.0.23/plain 5=2.0.0.31/plain 6=2.0.0.32/plain";
    const QString addresses = "1=21/plain 2=22/plain 3=23/plain 5=31/plain 6=32/plain";

    // The IP dialog: 2.0.0.99 typed when accepted.
    QTest::newRow("ip, unpicked row, cancelled") << QList<int>{S3} << int(S2) << ip << false << "" << ips;
    QTest::newRow("ip, unpicked row, accepted")
        << QList<int>{S3} << int(S2) << ip << true << ""
        << "1=2.0.0.21/plain 2=2.0.0.99/pending 3=2.0.0.23/plain 5=2.0.0.31/plain 6=2.0.0.32/plain";
    QTest::newRow("ip, picked row of three, cancelled") << QList<int>{S1, S2, S3} << int(S2) << ip << false << ""
                                                        << ips;
    QTest::newRow("ip, picked row of three, accepted")
        << QList<int>{S1, S2, S3} << int(S2) << ip << true << ""
        << "1=2.0.0.21/plain 2=2.0.0.99/pending 3=2.0.0.23/plain 5=2.0.0.31/plain 6=2.0.0.32/plain";
    QTest::newRow("ip, the picked row alone, accepted")
        << QList<int>{W1} << int(W1) << ip << true << ""
        << "1=2.0.0.21/plain 2=2.0.0.22/plain 3=2.0.0.23/plain 5=2.0.0.99/pending 6=2.0.0.32/plain";
    QTest::newRow("ip, nothing picked, cancelled") << QList<int>{} << int(W2) << ip << false << "" << ips;

    // The address dialog: fixed address 100 when accepted.
    QTest::newRow("address, unpicked row, cancelled")
        << QList<int>{S3} << int(W1) << address << false << "Number of devices selected: 1" << addresses;
    QTest::newRow("address, unpicked row, accepted")
        << QList<int>{S3} << int(W1) << address << true << "Number of devices selected: 1"
        << "1=21/plain 2=22/plain 3=23/plain 5=100/pending on yellow 6=32/plain";
    QTest::newRow("address, picked row of three, cancelled")
        << QList<int>{S1, S3, W2} << int(S3) << address << false << "Number of devices selected: 3" << addresses;
    QTest::newRow("address, picked row of three, accepted")
        << QList<int>{S1, S3, W2} << int(S3) << address << true << "Number of devices selected: 3"
        << "1=100/pending on yellow 2=22/plain 3=100/pending on yellow 5=31/plain 6=100/pending on yellow";
    QTest::newRow("address, the picked row alone, accepted")
        << QList<int>{S2} << int(S2) << address << true << "Number of devices selected: 1"
        << "1=21/plain 2=100/pending on yellow 3=23/plain 5=31/plain 6=32/plain";
    QTest::newRow("address, nothing picked, accepted")
        << QList<int>{} << int(S1) << address << true << "Number of devices selected: 1"
        << "1=100/pending on yellow 2=22/plain 3=23/plain 5=31/plain 6=32/plain";

    // Cells edited in place (the editor closed with Escape) and one that opens nothing.
    const QString names =
        "1=Test Spot 21/plain 2=Test Spot 22/plain 3=Test Spot 23/plain 5=Test Wash 31/plain 6=Test Wash 32/plain";
    QTest::newRow("name, picked row of two") << QList<int>{S1, S2} << int(S2) << name << false << "" << names;
    QTest::newRow("name, unpicked row") << QList<int>{S1} << int(S3) << name << false << "" << names;
    QTest::newRow("universe, unpicked row") << QList<int>{S1} << int(W1) << universe << false << ""
                                            << "1=1/plain 2=2/plain 3=3/plain 5=3/plain 6=0/plain";
    QTest::newRow("mac, picked row of two")
        << QList<int>{S1, S3} << int(S3) << mac << false << ""
        << "1=02:7F:F0:00:00:15/plain 2=02:7F:F0:00:00:16/plain 3=02:7F:F0:00:00:17/plain "
           "5=02:7F:F0:00:00:1F/plain 6=02:7F:F0:00:00:20/plain";
    QTest::newRow("mac, unpicked row")
        << QList<int>{S1} << int(S2) << mac << false << ""
        << "1=02:7F:F0:00:00:15/plain 2=02:7F:F0:00:00:16/plain 3=02:7F:F0:00:00:17/plain "
           "5=02:7F:F0:00:00:1F/plain 6=02:7F:F0:00:00:20/plain";
}

void TestSelection::doubleClickKeepsTheSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, accept);
    QFETCH(QString, count);
    QFETCH(QString, cells);

    gestures::clickRows(table, selected);
    QCOMPARE(selectedRows(table), selected);
    const RdmColumn c = RdmColumn(column);
    QString countSeen;
    if (c == RdmColumn::Ip) {
        answerer->handleDialog([accept](QDialog* d) {
            if (accept) {
                d->findChild<QLineEdit*>("newIpEdit")->setText("2.0.0.99");
                d->findChild<QLineEdit*>("newSubnetEdit")->setText("255.0.0.0");
            }
            pressLater(d->findChild<QPushButton*>(accept ? "okButton" : "cancelButton"));
        });
        doubleClickIntoDialog(table, *answerer, row, c);
    } else if (c == RdmColumn::Address) {
        answerer->handleDialog([accept, &countSeen](QDialog* d) {
            countSeen = d->findChild<QLabel*>("deviceCountLabel")->text();
            d->findChild<QLineEdit*>("addressEdit")->setText("100");
            d->findChild<QCheckBox*>("autoAddressCheckBox")->setChecked(false);
            pressLater(d->findChild<QPushButton*>(accept ? "addressApplyButton" : "addressCancelButton"));
        });
        doubleClickIntoDialog(table, *answerer, row, c);
    } else if (c == RdmColumn::MacAddress) {
        windowtable::doubleClick(table, row, column);
    } else {
        windowtable::doubleClick(table, row, column);
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openEditor(table)) != nullptr && editor->isVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    // The dialogs' steps come 50 ms after the double-click; armed later, this fires after them.
    bool later = false;
    QTimer::singleShot(100, [&later] { later = true; });
    QTRY_VERIFY(later);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QCOMPARE(selectedRows(table), selected);
    QCOMPARE(countSeen, count);
    QCOMPARE(itemColumn(table, c), cells);
    QCOMPARE(page().apply()->isEnabled(), accept);
}

void TestSelection::doubleClickOnHeadingOrNumberKeepsTheSelection_data()
{
    // A single click on a heading takes or leaves its whole group, one on a
    // row's number toggles the row; a double-click on either is no click.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("number");  // the row's number, not its heading cell

    QTest::newRow("heading, its group unpicked") << QList<int>{S1} << int(WashHeader) << false;
    QTest::newRow("heading, its group picked") << QList<int>{W1, W2} << int(WashHeader) << false;
    QTest::newRow("heading, part of its group picked") << QList<int>{S2, W1} << int(SpotHeader) << false;
    QTest::newRow("heading, nothing picked") << QList<int>{} << int(SpotHeader) << false;
    QTest::newRow("number, unpicked row") << QList<int>{S1} << int(S3) << true;
    QTest::newRow("number, picked row") << QList<int>{S1, W2} << int(W2) << true;
}

void TestSelection::doubleClickOnHeadingOrNumberKeepsTheSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(bool, number);

    gestures::clickRows(table, selected);
    QCOMPARE(selectedRows(table), selected);
    const QString names = itemColumn(table, RdmColumn::Name);
    if (number) {
        QHeaderView* header = table->verticalHeader();
        const QPoint p(header->width() / 2, header->sectionViewportPosition(row) + table->rowHeight(row) / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, p);
    } else {
        windowtable::doubleClick(table, row, col(RdmColumn::Name));
    }
    bool later = false;
    QTimer::singleShot(100, [&later] { later = true; });
    QTRY_VERIFY(later);
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(selectedRows(table), selected);
    QCOMPARE(itemColumn(table, RdmColumn::Name), names);
}

void TestSelection::rowAndHeadingClicksStillSelect()
{
    // The user's own clicks: a row toggles, a heading takes its group.
    windowtable::click(table, S2, col(RdmColumn::Universe));
    QCOMPARE(selectedRows(table), (QList<int>{S2}));
    windowtable::click(table, WashHeader, col(RdmColumn::Name));
    QCOMPARE(selectedRows(table), (QList<int>{S2, W1, W2}));
    windowtable::click(table, S2, col(RdmColumn::MacAddress));
    QCOMPARE(selectedRows(table), (QList<int>{W1, W2}));
    // A click on the row's number toggles it as well.
    QTest::mouseClick(table->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->verticalHeader()->width() / 2,
                             table->verticalHeader()->sectionViewportPosition(S3) + table->rowHeight(S3) / 2));
    QCOMPARE(selectedRows(table), (QList<int>{S3, W1, W2}));
}

CORVANE_TEST_MAIN(TestSelection)
#include "test_selection.moc"
