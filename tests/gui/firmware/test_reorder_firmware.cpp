// Reorder mode beside a running firmware utility: the test program runs as a
// copy beside a stand-in corvane-artnet that waits until the test lets it end.
// Runs under tools/rig.
#include <QApplication>
#include <QtTest>

#include "reorder-window.h"
#include "standin-window.h"
#include "test-main.h"

using namespace reorder;

namespace {

const char* const firmwareControls[] = {"nicComboBox",         "refreshButton",           "firmwarePathEdit",
                                        "browseButton",        "skipVersionCheckBox",     "discoverFixturesButton",
                                        "selectAllFixturesButton", "uploadButton"};

} // namespace

class TestReorderFirmware : public StandInWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leavingKeepsTheFirmwareLock();
    void childEndingKeepsReorderLocks();

private:
    QWidget* widget(const char* name) const { return window->findChild<QWidget*>(QLatin1String(name)); }
    QList<bool> firmwareControlsEnabled() const
    {
        QList<bool> enabled;
        for (const char* name : firmwareControls)
            enabled << widget(name)->isEnabled();
        return enabled;
    }
};

void TestReorderFirmware::initTestCase() { requireStandIn(); }

void TestReorderFirmware::init() { openStandInWindow(fixtures(), StandInPlay().waitFor(QStringLiteral("end"))); }

void TestReorderFirmware::cleanup() { closeStandInWindow(); }

// Entering and leaving reorder mode while the utility runs: leaving hands the
// interface list and the firmware controls back to the tab's own lock.
void TestReorderFirmware::leavingKeepsTheFirmwareLock()
{
    QList<bool> afterLeaving;
    bool tabEnabled = false;
    StepsWhileRunning steps;
    steps.when([&] { return firmware().firmwareChildRunning(); },
               [&] {
                   page().reorderButton()->click();
                   QVERIFY(page().reordering());
                   page().reorderButton()->click();
                   QVERIFY(!page().reordering());
                   afterLeaving = firmwareControlsEnabled();
                   tabEnabled = access().tabBar()->isTabEnabled(1);
                   standIn.release(QStringLiteral("end"));
               });
    qobject_cast<QPushButton*>(widget("discoverFixturesButton"))->click();
    QVERIFY(steps.allDone());
    QCOMPARE(afterLeaving, QList<bool>(8, false));
    QVERIFY(tabEnabled);
    // The run's end unlocks them.
    QVERIFY(!firmware().firmwareChildRunning());
    QVERIFY(widget("nicComboBox")->isEnabled());
    QVERIFY(widget("discoverFixturesButton")->isEnabled());
}

// The utility ends while reorder mode is on: the controls reorder mode holds
// stay off until it ends.
void TestReorderFirmware::childEndingKeepsReorderLocks()
{
    StepsWhileRunning steps;
    steps.when([&] { return firmware().firmwareChildRunning(); },
               [&] {
                   page().reorderButton()->click();
                   standIn.release(QStringLiteral("end"));
               });
    qobject_cast<QPushButton*>(widget("discoverFixturesButton"))->click();
    QVERIFY(steps.allDone());
    QVERIFY(!firmware().firmwareChildRunning());
    QVERIFY(page().reordering());
    for (const auto& [name, control] : lockedControls(window))
        QVERIFY2(!control->isEnabled(), qPrintable(name));
    QVERIFY(!access().tabBar()->isTabEnabled(1));

    page().reorderButton()->click();
    for (const char* name : {"nicComboBox", "refreshButton", "firmwarePathEdit", "browseButton",
                             "discoverFixturesButton", "rdmToggleButton", "discoverRdmButton"})
        QVERIFY2(widget(name)->isEnabled(), name);
    QVERIFY(access().tabBar()->isTabEnabled(1));
}

CORVANE_STANDIN_TEST_MAIN(TestReorderFirmware)
#include "test_reorder_firmware.moc"
