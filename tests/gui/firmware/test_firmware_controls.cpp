// The RDM tab's controls while the firmware tab's utility runs: "RDM: ON/OFF",
// "Discover RDM Devices" and the identify button are disabled for the whole
// run, detection and upload alike, and enabled again afterwards as they were;
// a run that ends with the RDM Devices tab showing brings RDM traffic back as
// returning to the tab would. The test program runs as a copy beside a
// stand-in corvane-artnet that waits until the test lets it end. Runs under
// tools/rig.
#include <QApplication>
#include <QtTest>

#include "editing-window.h"
#include "standin-window.h"
#include "test-main.h"
#include "window-gestures.h"

using namespace editing;

class TestFirmwareControls : public StandInWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void disabledForTheRun_data();
    void disabledForTheRun();
    void reorderModeDuringTheRun();

private:
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(QLatin1String(name)); }
    // "rdm discover identify" as enabled (1) or not (0).
    QString rdmControls() const
    {
        return QStringLiteral("%1%2%3")
            .arg(int(access().rdmToggleButton()->isEnabled()))
            .arg(int(access().discoverRdmButton()->isEnabled()))
            .arg(int(access().identifyButton()->isEnabled()));
    }
    // Fills the firmware table with one fixture through a detection run.
    void detectOne();
};

void TestFirmwareControls::initTestCase() { requireStandIn(); }

void TestFirmwareControls::init()
{
    openStandInWindow(fixtures());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rdmControls(), QStringLiteral("111"));
}

void TestFirmwareControls::cleanup() { closeStandInWindow(); }

void TestFirmwareControls::detectOne()
{
    QVERIFY(standIn.play(StandInPlay().print(
        fwtext::testRun(fwtext::report("2.0.0.10", "1.2.3", "Spot", "upgrade-required")))));
    button("discoverFixturesButton")->click();
    QCOMPARE(window->findChild<QTableWidget*>(QStringLiteral("firmwareTable"))->rowCount(), 1);
}

void TestFirmwareControls::disabledForTheRun_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("rdmOnLeaving");  // RDM traffic as the RDM tab was left
    QTest::addColumn<int>("tabAtTheEnd");
    QTest::addColumn<bool>("rdmAfter");
    QTest::addColumn<QString>("controlsAfter");

    for (bool upload : {false, true}) {
        const char* run = upload ? "upload" : "detection";
        QTest::addRow("%s ending on the RDM tab", run) << upload << true << 0 << true << "111";
        QTest::addRow("%s ending on the firmware tab", run) << upload << true << 1 << false << "110";
        QTest::addRow("%s ending on the RDM tab, RDM off before", run) << upload << false << 0 << false << "110";
    }
}

void TestFirmwareControls::disabledForTheRun()
{
    QFETCH(bool, upload);
    QFETCH(bool, rdmOnLeaving);
    QFETCH(int, tabAtTheEnd);
    QFETCH(bool, rdmAfter);
    QFETCH(QString, controlsAfter);

    QTabBar* tabs = access().tabBar();
    if (!rdmOnLeaving) {
        QTest::mouseClick(access().rdmToggleButton(), Qt::LeftButton);
        QVERIFY(!access().rdmEnabled());
    }
    gestures::clickTab(tabs, 1);
    if (upload) {
        detectOne();
        // Back on the RDM tab and again to the firmware tab, RDM as before the run.
        gestures::clickTab(tabs, 0);
        if (rdmOnLeaving)
            QVERIFY(access().rdmEnabled());
        gestures::clickTab(tabs, 1);
        auto* firmwareTable = window->findChild<QTableWidget*>(QStringLiteral("firmwareTable"));
        QTest::mouseClick(firmwareTable->viewport(), Qt::LeftButton, {},
                          firmwareTable->visualRect(firmwareTable->model()->index(0, 1)).center());
        QVERIFY(button("uploadButton")->isEnabled());
    }
    QVERIFY(standIn.play(StandInPlay().waitFor(QStringLiteral("end"))));

    QStringList whileRunning;
    QString discoveryButtonText;
    StepsWhileRunning steps;
    steps.when([&] { return firmware().firmwareChildRunning(); },
               [&] {
                   whileRunning << rdmControls();
                   // Clicks on them change nothing, on the RDM tab too.
                   gestures::clickTab(tabs, 0);
                   for (QPushButton* b : {access().rdmToggleButton(), access().discoverRdmButton(),
                                          access().identifyButton()})
                       QTest::mouseClick(b, Qt::LeftButton);
                   whileRunning << rdmControls();
                   discoveryButtonText = access().discoverRdmButton()->text();
                   QVERIFY(!access().rdmEnabled());
                   QVERIFY(!access().discoveryRunning());
                   QVERIFY(!access().identifyEnabled());
                   if (tabAtTheEnd == 1)
                       gestures::clickTab(tabs, 1);
                   standIn.release(QStringLiteral("end"));
               });
    button(upload ? "uploadButton" : "discoverFixturesButton")->click();
    QVERIFY(steps.allDone());
    QCOMPARE(whileRunning, (QStringList{"000", "000"}));
    QCOMPARE(discoveryButtonText, QStringLiteral("Discover RDM Devices"));

    QVERIFY(!firmware().firmwareChildRunning());
    QCOMPARE(tabs->currentIndex(), tabAtTheEnd);
    QCOMPARE(access().rdmEnabled(), rdmAfter);
    QCOMPARE(access().rdmToggleButton()->text(), rdmAfter ? QStringLiteral("RDM: ON") : QStringLiteral("RDM: OFF"));
    QCOMPARE(rdmControls(), controlsAfter);

    // Usable again: identify and discovery do what they say.
    if (!rdmAfter) {
        QTest::mouseClick(access().rdmToggleButton(), Qt::LeftButton);
        QVERIFY(access().rdmEnabled());
    }
    QTest::mouseClick(access().identifyButton(), Qt::LeftButton);
    QVERIFY(access().identifyEnabled());
}

void TestFirmwareControls::reorderModeDuringTheRun()
{
    // Reorder mode entered and left during the run: leaving keeps them off;
    // entered again and still on when the run ends: the RDM switch and the
    // discovery button wait for its end, identify follows RDM traffic.
    QTabBar* tabs = access().tabBar();
    gestures::clickTab(tabs, 1);
    QVERIFY(standIn.play(StandInPlay().waitFor(QStringLiteral("end"))));
    QStringList seen;
    StepsWhileRunning steps;
    steps.when([&] { return firmware().firmwareChildRunning(); },
               [&] {
                   gestures::clickTab(tabs, 0);
                   QTest::mouseClick(page().reorderButton(), Qt::LeftButton);
                   QVERIFY(page().reordering());
                   QTest::mouseClick(page().reorderButton(), Qt::LeftButton);
                   QVERIFY(!page().reordering());
                   seen << rdmControls();
                   QTest::mouseClick(page().reorderButton(), Qt::LeftButton);
                   QVERIFY(page().reordering());
                   standIn.release(QStringLiteral("end"));
               });
    button("discoverFixturesButton")->click();
    QVERIFY(steps.allDone());
    QCOMPARE(seen, QStringList{"000"});
    // The run ended on the RDM tab: RDM traffic is back, identify with it.
    QVERIFY(access().rdmEnabled());
    QCOMPARE(rdmControls(), QStringLiteral("001"));
    QTest::mouseClick(page().reorderButton(), Qt::LeftButton);
    QVERIFY(!page().reordering());
    QCOMPARE(rdmControls(), QStringLiteral("111"));
}

CORVANE_STANDIN_TEST_MAIN(TestFirmwareControls)
#include "test_firmware_controls.moc"
