// "Reorder Devices" while "Apply Changes" walks the rows 50 ms apart: the
// button stays disabled from the click to the end of the last walk, also when
// a second walk starts or the table is filled again meanwhile. Builds the real
// window, whose engine sends, so it runs in an empty rig.
#include "apply-window.h"
#include "editing-window.h"
#include "modal-answerer.h"
#include "test-main.h"
#include "window-gestures.h"

using namespace editing;

namespace {

// Whether "Reorder Devices" was enabled at each step of an apply walk, in
// order, and the walks' ends, noted from the walk's own trace lines as they
// are written.
struct WalkLog {
    explicit WalkLog(QPushButton* reorder) : button(reorder)
    {
        lines.onLine = [this](const QString& msg) {
            if (msg.startsWith(QLatin1String("Processing row:")))
                enabledAtSteps.append(button->isEnabled());
            else if (msg == QLatin1String("All rows processed."))
                ++ends;
        };
    }
    int steps() const { return int(enabledAtSteps.size()); }

    QPushButton* button;
    QList<bool> enabledAtSteps;
    int ends = 0;
    LogLines lines; // last, so that it goes first
};

} // namespace

class TestApplyWalk : public WindowTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reorderWaitsForTheWalk_data();
    void reorderWaitsForTheWalk();
};

void TestApplyWalk::init()
{
    openEditingWindow();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(gestures::activate(window));
    QVERIFY(page().reorderButton()->isEnabled());
}

void TestApplyWalk::cleanup() { closeEditingWindow(); }

void TestApplyWalk::reorderWaitsForTheWalk_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("walks");
    QTest::newRow("one walk") << QString() << 1;
    QTest::newRow("a second walk from the third row on") << "second walk" << 2;
    QTest::newRow("the table filled again at the third row") << "refill" << 1;
}

void TestApplyWalk::reorderWaitsForTheWalk()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, walks);

    QPushButton* reorder = page().reorderButton();
    gestures::pickInPopup(combo(table, S1, RdmColumn::Merge), 1, false);
    WalkLog log(reorder);
    gestures::clickButton(page().apply());
    QVERIFY(!reorder->isEnabled());
    QCOMPARE(log.steps(), 1);  // the first row goes out within the click

    QTRY_VERIFY(log.steps() >= 3);
    if (meanwhile == QLatin1String("second walk")) {
        gestures::pickInPopup(combo(table, W1, RdmColumn::Merge), 0, false);
        gestures::clickButton(page().apply());
    } else if (meanwhile == QLatin1String("refill")) {
        access().showCached(fixtures());
    }
    // A click on the disabled button does nothing.
    QTest::mouseClick(reorder, Qt::LeftButton, {}, reorder->rect().center());
    QVERIFY(!page().reordering());
    QVERIFY(!reorder->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(log.ends == walks, 20000);
    // Every step of every walk saw the button disabled; the last end enabled it.
    QVERIFY(log.steps() >= table->rowCount());
    QCOMPARE(log.enabledAtSteps.count(true), 0);
    QVERIFY(reorder->isEnabled());
    gestures::clickButton(reorder);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(page().reordering());
}

CORVANE_TEST_MAIN(TestApplyWalk)
#include "test_apply_walk.moc"
