#pragma once

// The real window in the rig, for the tests that apply edits to simulated
// fixtures: the test loads its fixtures, then the window's own first
// discovery finds them. A test class derives from RigWindowTest, opens the
// window in init() and closes it in cleanup().
#include <QApplication>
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
