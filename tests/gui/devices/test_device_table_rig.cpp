// The device table filled by real discoveries of simulated fixtures: the
// table of the twelve-fixture rig, the per-interface cache shown again, the
// "Network Interference" box against fixtures that answer fast or slowly,
// and nodes without a MAC address. Runs in the rig only.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

#include "draggable-table-widget.h"
#include "main-window.h"
#include "devices-page-access.h"
#include "main-window-access.h"
#include "modal-answerer.h"
#include "rdm-columns.h"
#include "rig-client.h"
#include "test-main.h"
#include "window-table.h"

namespace {

const QString interferenceTitle = QStringLiteral("Network Interference");

QString cellText(QTableWidget* t, int row, RdmColumn c)
{
    QTableWidgetItem* item = t->item(row, col(c));
    return item ? item->text() : QString();
}

QString comboText(QTableWidget* t, int row, RdmColumn c)
{
    auto* combo = qobject_cast<QComboBox*>(t->cellWidget(row, col(c)));
    return combo ? combo->currentText() : QStringLiteral("<no combo>");
}

QStringList column(QTableWidget* t, RdmColumn c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out.append(cellText(t, r, c));
    return out;
}

int boxesTitled(const ModalAnswerer& answerer, const QString& title)
{
    int n = 0;
    for (const ModalAnswerer::Seen& s : answerer.seen())
        n += s.title == title ? 1 : 0;
    return n;
}

QJsonObject fixtureJson(const QString& ip, const QString& mac = QString())
{
    QJsonObject f{{"ip", ip}, {"model", "Corvane Spot 300"}, {"firmware", "1.2.3"}};
    if (!mac.isEmpty())
        f.insert("mac", mac);
    return f;
}

QJsonObject rigOf(const QJsonArray& fixtures, const QJsonObject& defaults = QJsonObject())
{
    return QJsonObject{{"defaults", defaults}, {"fixtures", fixtures}};
}

} // namespace

class TestDeviceTableRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twelveFixtures();
    void cacheShownAgainAfterSwitching();
    void resultFiledUnderTheEntryItStartedOn();
    void interferenceBox_data();
    void interferenceBox();
    void noBoxAfterTheUsersStop();
    void allZeroMacsBothGetRows();

private:
    // Starts a discovery with the discovery button and waits for its end.
    void discover();
    void waitUntilIdle();

    RigClient rig;
    MainWindow* window = nullptr;
    MainWindowTestAccess a{nullptr};
    DevicesPageTestAccess dp;
    ModalAnswerer* answerer = nullptr;
};

void TestDeviceTableRig::initTestCase()
{
    QVERIFY2(rig.isAvailable(), qPrintable(rig.lastError()));
}

void TestDeviceTableRig::init()
{
    // The window's own first discovery runs on an empty network.
    QVERIFY2(rig.loadJson(rigOf({})), qPrintable(rig.lastError()));
    answerer = new ModalAnswerer;
    window = new MainWindow;
    a = MainWindowTestAccess{window};
    dp = DevicesPageTestAccess{window};
    if (a.nics()->count() == 0) {
        // A failure in init runs no cleanup.
        cleanup();
        QFAIL("the interface list is empty: no discovery can be started from the window");
    }
    waitUntilIdle();
    answerer->clear();
}

void TestDeviceTableRig::cleanup()
{
    delete window;
    window = nullptr;
    delete answerer;
    answerer = nullptr;
    rig.clearFaults();
}

void TestDeviceTableRig::waitUntilIdle()
{
    // The first discovery starts 100 ms after the window is built.
    QTest::qWait(300);
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
}

void TestDeviceTableRig::discover()
{
    QVERIFY(!a.discoveryRunning());
    a.discoverRdmButton()->click();
    QVERIFY(a.discoveryRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Discover RDM Devices"));
    // Let a box that the end raised be answered.
    QTest::qWait(100);
}

void TestDeviceTableRig::twelveFixtures()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/twelve.json")));
    discover();
    QTableWidget* t = dp.table();

    QCOMPARE(column(t, RdmColumn::Name),
             (QStringList{"Corvane Spot 300 Ver. 1.2.3", "Corvane Spot 300 1", "Corvane Spot 300 2",
                          "Corvane Spot 300 5", "Corvane Spot 300 Ver. 1.3.0", "Corvane Spot 300 3",
                          "Corvane Spot 300 4", "Corvane Strobe 1k Ver. 1.2.3", "Corvane Strobe 1k 1",
                          "Corvane Strobe 1k Ver. 1.3.0", "Corvane Strobe 1k 2", "Corvane Strobe 1k 3",
                          "Corvane Wash 600 Ver. 1.2.3", "Corvane Wash 600 1", "Corvane Wash 600 4",
                          "Corvane Wash 600 Ver. 1.3.0", "Corvane Wash 600 2", "Corvane Wash 600 3"}));
    QCOMPARE(windowtable::headerTexts(t), (QStringList{"", "1", "2", "3", "", "4", "5", "", "6", "", "7", "8", "",
                                              "9", "10", "", "11", "12"}));
    QCOMPARE(column(t, RdmColumn::Ip),
             (QStringList{"", "2.0.0.10", "2.0.0.11", "2.0.0.14", "", "2.0.0.12", "2.0.0.13", "", "2.0.0.19", "",
                          "2.0.0.20", "2.0.0.21", "", "2.0.0.15", "2.0.0.18", "", "2.0.0.16", "2.0.0.17"}));
    QCOMPARE(cellText(t, 1, RdmColumn::Uid), QStringLiteral("7ff00100000a"));
    QCOMPARE(cellText(t, 1, RdmColumn::MacAddress), QStringLiteral("02:7F:F0:00:0A:01"));
    QCOMPARE(cellText(t, 3, RdmColumn::Universe), QStringLiteral("1"));
    QCOMPARE(cellText(t, 2, RdmColumn::Address), QStringLiteral("41"));
    QCOMPARE(cellText(t, 1, RdmColumn::ShortName), QStringLiteral("Spot 1"));
    QCOMPARE(comboText(t, 5, RdmColumn::Protocol), QStringLiteral("sACN"));
    QCOMPARE(comboText(t, 16, RdmColumn::Merge), QStringLiteral("LTP"));
    QCOMPARE(comboText(t, 8, RdmColumn::FailSafe), QStringLiteral("All Full"));
    QCOMPARE(comboText(t, 1, RdmColumn::Personalities), QStringLiteral("Extended (24)"));
    QCOMPARE(cellText(t, 1, RdmColumn::CurrentPersonality), QStringLiteral("2"));
    QCOMPARE(cellText(t, 1, RdmColumn::Footprint), QStringLiteral("24"));
    auto* ticked = qobject_cast<QCheckBox*>(t->cellWidget(6, col(RdmColumn::CtrlChannel)));
    QVERIFY(ticked && ticked->isChecked());
    // After its re-run the ticked row counts the control channel's own slot.
    QTRY_COMPARE(comboText(t, 6, RdmColumn::Personalities), QStringLiteral("Pixel (41)"));
    QCOMPARE(comboText(t, 13, RdmColumn::Personalities), QStringLiteral("RGBW Dimmer (5)"));

    QCOMPARE(dp.rowDevices().size(), 12);
    QCOMPARE(a.cache().value(a.nics()->currentText()).size(), 12);
    QVERIFY(dp.reorderButton()->isEnabled());
    QVERIFY(!dp.apply()->isEnabled());
}

void TestDeviceTableRig::cacheShownAgainAfterSwitching()
{
    const int rigEntry = a.nics()->findText(rig.pcIp());
    const int otherEntry = a.nics()->findText(QStringLiteral("127.0.0.1"));
    QVERIFY(rigEntry >= 0 && otherEntry >= 0);
    QCOMPARE(a.nics()->currentIndex(), rigEntry);
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/twelve.json")));
    discover();
    const QStringList shown = column(dp.table(), RdmColumn::Uid);
    QCOMPARE(dp.table()->rowCount(), 18);

    a.nics()->setCurrentIndex(otherEntry);
    QCOMPARE(dp.table()->rowCount(), 0);

    rig.clearJournal();
    a.nics()->setCurrentIndex(rigEntry);
    QCOMPARE(column(dp.table(), RdmColumn::Uid), shown);
    QCOMPARE(dp.rowDevices().size(), 12);
    QVERIFY(dp.reorderButton()->isEnabled());
    // Shown from the cache: nothing was asked of the fixtures.
    QTest::qWait(200);
    for (const QJsonObject& e : rig.journal())
        QVERIFY2(e.value("dir").toString() != QStringLiteral("in"), qPrintable(QJsonDocument(e).toJson()));
    QCOMPARE(boxesTitled(*answerer, interferenceTitle), 0);
}

void TestDeviceTableRig::resultFiledUnderTheEntryItStartedOn()
{
    const int rigEntry = a.nics()->findText(rig.pcIp());
    const int otherEntry = a.nics()->findText(QStringLiteral("127.0.0.1"));
    QVERIFY(rigEntry >= 0 && otherEntry >= 0);
    // Slow answers keep the discovery running while the entry changes.
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/twelve.json")));
    QVERIFY(rig.setFault("*", QJsonObject{{"reply", "ArtRdm"}, {"delayMs", 20}}));
    a.discoverRdmButton()->click();
    QVERIFY(a.discoveryRunning());
    a.nics()->setCurrentIndex(otherEntry);
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);

    // Filed under the entry it ran on, not shown under the other one.
    QCOMPARE(dp.table()->rowCount(), 0);
    QCOMPARE(a.cache().value(rig.pcIp()).size(), 12);
    QVERIFY(!a.cache().contains(QStringLiteral("127.0.0.1")));
    a.nics()->setCurrentIndex(rigEntry);
    QCOMPARE(dp.table()->rowCount(), 18);
}

void TestDeviceTableRig::interferenceBox_data()
{
    QTest::addColumn<QJsonObject>("rigJson");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("boxes");

    const QJsonArray one{fixtureJson("2.0.0.10")};
    // Five RDM steps of at least 150 ms each: the discovery takes 750 ms or more.
    const QJsonObject slowRdm{{"reply", "ArtRdm"}, {"delayMs", 150}};
    QTest::newRow("fixtures, over quickly") << rigOf(one) << QJsonObject() << 2 << 1;
    QTest::newRow("fixtures, 500 ms or more") << rigOf(one) << slowRdm << 2 << 0;
    // The same two through the rig's own delays: poll replies well inside the
    // poll window, and RDM answers as slow as on a long DMX line.
    QTest::newRow("rig-wide poll-reply delay, over quickly")
        << rigOf(one, QJsonObject{{"replyDelayMs", 40}}) << QJsonObject() << 2 << 1;
    QTest::newRow("rig-wide RDM delay, 500 ms or more")
        << rigOf(one, QJsonObject{{"rdmDelayMs", 150}}) << QJsonObject() << 2 << 0;
    // The 500 ms line itself, from both sides. Poll window 100 ms, then five
    // RDM answers that each wait 42 ms: the discovery lasts 310 ms or more and
    // ends well before 500 ms. Each waiting 82 ms: 510 ms or more.
    QTest::newRow("ends between 300 and 499 ms")
        << rigOf(one, QJsonObject{{"rdmDelayMs", 42}}) << QJsonObject() << 2 << 1;
    QTest::newRow("ends just past 500 ms")
        << rigOf(one, QJsonObject{{"rdmDelayMs", 82}}) << QJsonObject() << 2 << 0;
    QTest::newRow("empty network") << rigOf({}) << QJsonObject() << 0 << 0;
    // Every poll reply comes after the poll window: nothing found, and the end comes early.
    QTest::newRow("fixtures answering too late")
        << rigOf(one, QJsonObject{{"replyDelayMs", 300}}) << QJsonObject() << 0 << 0;
}

void TestDeviceTableRig::interferenceBox()
{
    QFETCH(QJsonObject, rigJson);
    QFETCH(QJsonObject, fault);
    QFETCH(int, rows);
    QFETCH(int, boxes);

    QVERIFY2(rig.loadJson(rigJson), qPrintable(rig.lastError()));
    if (!fault.isEmpty())
        QVERIFY(rig.setFault("*", fault));
    discover();
    QCOMPARE(boxesTitled(*answerer, interferenceTitle), boxes);
    QCOMPARE(answerer->seen().size(), boxes);
    QCOMPARE(dp.table()->rowCount(), rows);
}

void TestDeviceTableRig::noBoxAfterTheUsersStop()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/twelve.json")));
    QVERIFY(rig.setFault("*", QJsonObject{{"reply", "ArtRdm"}, {"delayMs", 150}}));
    a.discoverRdmButton()->click();
    // Stopped once the fixtures are being read.
    QTRY_VERIFY_WITH_TIMEOUT(a.discoverRdmButton()->text().startsWith(QStringLiteral("Stop Discovery ")), 10000);
    a.discoverRdmButton()->click();
    QVERIFY(!a.discoveryRunning());
    QTest::qWait(300);
    QCOMPARE(boxesTitled(*answerer, interferenceTitle), 0);
    QCOMPARE(dp.table()->rowCount(), 0);
    QVERIFY(a.cache().contains(rig.pcIp()));
}

void TestDeviceTableRig::allZeroMacsBothGetRows()
{
    QVERIFY(rig.loadJson(rigOf({fixtureJson("2.0.0.10", "00:00:00:00:00:00"),
                                fixtureJson("2.0.0.11", "00:00:00:00:00:00"),
                                fixtureJson("2.0.0.12", "02:00:00:00:00:0C"),
                                fixtureJson("2.0.0.13", "02:00:00:00:00:0C")})));
    discover();
    QCOMPARE(column(dp.table(), RdmColumn::Ip), (QStringList{"", "2.0.0.10", "2.0.0.11", "2.0.0.12"}));
    QCOMPARE(column(dp.table(), RdmColumn::MacAddress),
             (QStringList{"", "00:00:00:00:00:00", "00:00:00:00:00:00", "02:00:00:00:00:0C"}));
}

CORVANE_TEST_MAIN(TestDeviceTableRig)
#include "test_device_table_rig.moc"
