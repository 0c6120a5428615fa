#pragma once

// The real window in the rig, for the tests that apply edits to simulated
// fixtures: the test loads its fixtures, then the window's own first
// discovery finds them. A test class derives from RigWindowTest, opens the
// window in init() and closes it in cleanup().
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "apply-window.h"
#include "log-lines.h"
#include "modal-answerer.h"
#include "rig-client.h"
#include "window-gestures.h"
#include "window-rig.h"

namespace applytest {

class RigWindowTest : public QObject {
protected:
    // For initTestCase.
    void requireRig() { REQUIRE_WINDOW_RIG(rig); }

    // Builds the window and waits until its own first discovery has ended.
    // Callers check QTest::currentTestFailed() afterwards.
    void openRigWindow()
    {
        answerer = new ModalAnswerer;
        windowtable::openWindow(window);
        if (QTest::currentTestFailed())
            return;
        a = MainWindowTestAccess{window};
        dp = DevicesPageTestAccess{window};
        t = dp.table();
    }

    // What happens from here on is the test's own: the journal and the boxes
    // seen start empty, and the window's trace lines are kept.
    void startTest()
    {
        rig.clearJournal();
        answerer->clear();
        trace = new LogLines;
    }

    void closeRigWindow()
    {
        delete trace;
        trace = nullptr;
        delete window;
        window = nullptr;
        delete answerer;
        answerer = nullptr;
    }

    // Picks `entry` in the interface list from its popup, as a person does.
    void pickEntry(const QString& entry)
    {
        const int index = a.nics()->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        gestures::pickInPopup(a.nics(), index, false);
        QCOMPARE(a.nics()->currentText(), entry);
        settleRows();
    }

    // A filling of the table re-runs each row's personality list 200 ms
    // later; a cell typed into before then races with it, which no person's
    // hands are quick enough for. Called after each filling.
    void settleRows() { QTest::qWait(500); }

    // Types `value` into the cell as a person does (a double-click, the
    // editor's text replaced, Enter); the cell shows it then.
    void typeInto(int row, RdmColumn column, const QString& value)
    {
        gestures::typeIntoCell(t, row, column, value);
        QCOMPARE(windowtable::text(t, row, column).trimmed(), value);
    }

    // Resets the row's fixture to its default network settings from its IP
    // dialog: the reset box ticked, OK, the "Success" box answered.
    void resetByIpDialog(int row)
    {
        answerer->handleDialog([](QDialog* d) {
            QTest::mouseClick(d->findChild<QCheckBox*>("resetCheckBox"), Qt::LeftButton);
            // The "Success" box opens inside the click: pressed from the dialog's own loop.
            QPushButton* ok = d->findChild<QPushButton*>("okButton");
            QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        });
        answerer->answer(QMessageBox::Ok);
        const int seen = int(answerer->seen().size());
        windowtable::doubleClick(t, row, col(RdmColumn::Ip));
        QTRY_COMPARE(answerer->seen().size(), seen + 2);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(answerer->seen().at(seen + 1).title, QStringLiteral("Success"));
    }

    // Everything sent so far has reached the simulator.
    void settle() { QVERIFY(windowrig::syncJournal(rig)); }

    // Clicks "Apply Changes" and waits until the walk has passed every row,
    // any box it raised has been answered and what it sent has reached the
    // simulator.
    void clickApply()
    {
        const int before = LogLines::count(allRowsProcessed);
        QVERIFY2(dp.apply()->isEnabled(), "Apply Changes is enabled");
        QTest::mouseClick(dp.apply(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(LogLines::count(allRowsProcessed) > before, 20000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        settle();
    }

    RigClient rig;
    MainWindow* window = nullptr;
    MainWindowTestAccess a{nullptr};
    DevicesPageTestAccess dp;
    QTableWidget* t = nullptr;
    ModalAnswerer* answerer = nullptr;
    LogLines* trace = nullptr;
};

} // namespace applytest
