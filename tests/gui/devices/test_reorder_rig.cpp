// Reorder mode of the real window against twelve simulated fixtures: what is
// sent after rows have been moved reaches each fixture by its UID. Runs only
// under tools/rig.
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include "change-marks.h"
#include "modal-answerer.h"
#include "rdm-table-roles.h"
#include "reorder-window.h"
#include "row-snapshot.h"
#include "rig-client.h"
#include "settings.h"
#include "test-main.h"
#include "window-rig.h"

using namespace reorder;

namespace {

QString uidOfIp(const QString& ip)
{
    // twelve.json: "7ff0:0100000a" for 2.0.0.10 (spots), 02.. washes, 03.. strobes.
    const int host = ip.section('.', 3).toInt();
    const int model = host <= 14 ? 1 : host <= 18 ? 2 : 3;
    return QStringLiteral("7ff00%1%2").arg(model).arg(host, 6, 16, QLatin1Char('0'));
}

int rowOfIp(QTableWidget* t, const QString& ip) { return rowOfUid(t, uidOfIp(ip)); }

// The rows of the group that `row` belongs to.
QList<int> groupOf(QTableWidget* t, int row)
{
    int first = row;
    while (first > 0 && !t->item(first - 1, 0)->data(Qt::UserRole).toBool())
        --first;
    QList<int> rows;
    for (int r = first; r < t->rowCount() && !t->item(r, 0)->data(Qt::UserRole).toBool(); ++r)
        rows << r;
    return rows;
}

} // namespace

class TestReorderRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identifyAfterDropGoesToTheRealAddress();
    void applyAfterDropsReachesEachFixtureByUid();
    void resetAfterDropsReturnsTheDiscoveredValues();
    void automaticAddressingAfterReorderIsApplied();

private:
    // Drops the row of fixture `ip` so that it changes its place in its group.
    void moveWithinGroup(const QString& ip);
    void ipByDialog(int row, const QString& ip);
    void addressByDialog(int row, int address, bool automatic);
    // Universe of 2.0.0.10 typed, address of 2.0.0.15 from the dialog, protocol
    // of 2.0.0.11 chosen; then both groups reordered in reorder mode.
    void editThenReorder();
    // What each fixture holds now, field by field, for the fields a change sets.
    QMap<QString, QJsonObject> fixtureSettings();
    QStringList locating();
    MainWindowTestAccess access() const { return {window}; }
    DevicesPageTestAccess page() const { return {window}; }

    RigClient rig;
    MainWindow* window = nullptr;
    DraggableTableWidget* table = nullptr;
    ModalAnswerer* answerer = nullptr;
};

void TestReorderRig::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"),
             "builds the real window, whose engine sends: runs only under tools/rig");
    QVERIFY2(rig.isAvailable(), qPrintable(rig.lastError()));
}

void TestReorderRig::init()
{
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    QVERIFY2(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/twelve.json")), qPrintable(rig.lastError()));
    rig.clearJournal();
    answerer = new ModalAnswerer;
    window = new MainWindow;
    window->resize(1600, 1000);
    window->show();
    table = page().table();
    // The window's own first discovery finds the twelve fixtures.
    QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() == 18 && !access().discoveryRunning(), 30000);
    page().showInfo() = false;
    answerer->clear();
}

void TestReorderRig::cleanup()
{
    delete window;
    window = nullptr;
    table = nullptr;
    delete answerer;
    answerer = nullptr;
}

void TestReorderRig::moveWithinGroup(const QString& ip)
{
    const int row = rowOfIp(table, ip);
    QVERIFY(row > 0);
    const QList<int> group = groupOf(table, row);
    QVERIFY(group.size() >= 2);
    const int target = row == group.last() ? group.first() : group.last();
    QVERIFY(dropRows(table, {row}, target));
    QVERIFY(rowOfIp(table, ip) != row);
    QVERIFY(groupOf(table, rowOfIp(table, ip)) == group);
}

void TestReorderRig::ipByDialog(int row, const QString& ip)
{
    newAddressByDialog(table, *answerer, row, ip, "255.0.0.0");
}

void TestReorderRig::addressByDialog(int row, int address, bool automatic)
{
    answerer->handleDialog([=](QDialog* d) {
        d->findChild<QLineEdit*>("addressEdit")->setText(QString::number(address));
        d->findChild<QSpinBox*>("gapSpinBox")->setValue(0);
        d->findChild<QCheckBox*>("autoAddressCheckBox")->setChecked(automatic);
        pressLater(d->findChild<QPushButton*>("addressApplyButton"));
    });
    doubleClickIntoDialog(table, *answerer, row, RdmColumn::Address);
}

QMap<QString, QJsonObject> TestReorderRig::fixtureSettings()
{
    QMap<QString, QJsonObject> settings;
    for (const QJsonValue& v : rig.state().value("fixtures").toArray()) {
        const QJsonObject f = v.toObject();
        QJsonObject kept;
        for (const char* field : {"portAddress", "startAddress", "protocol", "mergeMode", "personality", "failSafe",
                                  "controlChannel", "longName", "shortName", "mask"})
            kept.insert(QLatin1String(field), f.value(QLatin1String(field)));
        settings.insert(f.value("ip").toString(), kept);
    }
    return settings;
}

void TestReorderRig::editThenReorder()
{
    table->clearSelection();
    item(table, rowOfIp(table, "2.0.0.10"), RdmColumn::Universe)->setText(QStringLiteral("7"));
    table->clearSelection();
    addressByDialog(rowOfIp(table, "2.0.0.15"), 300, false);
    table->clearSelection();
    combo(table, rowOfIp(table, "2.0.0.11"), RdmColumn::Protocol)->setCurrentIndex(1);
    QVERIFY(changemarks::itemIsPending(item(table, rowOfIp(table, "2.0.0.10"), RdmColumn::Universe)));
    QVERIFY(changemarks::itemIsPending(item(table, rowOfIp(table, "2.0.0.15"), RdmColumn::Address)));

    page().reorderButton()->click();
    moveWithinGroup("2.0.0.10");
    moveWithinGroup("2.0.0.15");
    moveWithinGroup("2.0.0.16");
    page().reorderButton()->click();
    QVERIFY(!page().reordering());

    // The edits are still edits, on their own fixtures' rows.
    QCOMPARE(text(table, rowOfIp(table, "2.0.0.10"), RdmColumn::Universe), QStringLiteral("7"));
    QVERIFY(changemarks::itemIsPending(item(table, rowOfIp(table, "2.0.0.10"), RdmColumn::Universe)));
    QCOMPARE(text(table, rowOfIp(table, "2.0.0.15"), RdmColumn::Address), QStringLiteral("300"));
    QVERIFY(changemarks::itemIsPending(item(table, rowOfIp(table, "2.0.0.15"), RdmColumn::Address)));
    QComboBox* protocol = combo(table, rowOfIp(table, "2.0.0.11"), RdmColumn::Protocol);
    QCOMPARE(protocol->currentText(), QStringLiteral("sACN"));
    QVERIFY(changemarks::styleIsPending(protocol->styleSheet()));
    QVERIFY(page().apply()->isEnabled());
    QVERIFY(page().reset()->isEnabled());
}

QStringList TestReorderRig::locating() { return windowrig::locatingFixtures(rig, QStringLiteral("ip")); }

// The IP cell of 2.0.0.10 holds an address not applied yet, which is 2.0.0.11's:
// after a drop identify still reaches 2.0.0.10 at its real address.
void TestReorderRig::identifyAfterDropGoesToTheRealAddress()
{
    ipByDialog(rowOfIp(table, "2.0.0.10"), "2.0.0.11");
    const int edited = rowOfIp(table, "2.0.0.10");
    QCOMPARE(text(table, edited, RdmColumn::Ip), QStringLiteral("2.0.0.11"));
    QVERIFY(changemarks::itemIsPending(item(table, edited, RdmColumn::Ip)));

    page().reorderButton()->click();
    moveWithinGroup("2.0.0.10");
    const int moved = rowOfIp(table, "2.0.0.10");
    QCOMPARE(text(table, moved, RdmColumn::Ip), QStringLiteral("2.0.0.11"));

    // Identify on, in reorder mode, with that row alone selected.
    selectRows(table, {moved});
    rig.clearJournal();
    access().identifyButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(locating(), QStringList{"2.0.0.10"}, 10000);
    // Every fixture has had its indication: none other locates.
    QTRY_VERIFY_WITH_TIMEOUT(journalEntries(rig.journal(), "in", "ArtAddress").size() >= windowrig::twelveFixtureIps.size(), 10000);
    QVERIFY(rig.request(QJsonObject{{"cmd", "sync"}}).value("ok").toBool());
    QCOMPARE(locating(), QStringList{"2.0.0.10"});
    QCOMPARE(item(table, moved, RdmColumn::Ip)->data(CurrentAddressRole).toString(), QStringLiteral("2.0.0.10"));

    // After leaving, the selection still decides, by the real addresses.
    page().reorderButton()->click();
    QVERIFY(!page().reordering());
    const int row11 = rowOfIp(table, "2.0.0.11");
    selectRows(table, {row11});
    QTRY_COMPARE_WITH_TIMEOUT(locating(), QStringList{"2.0.0.11"}, 10000);
    selectRows(table, {rowOfIp(table, "2.0.0.10")});
    QTRY_COMPARE_WITH_TIMEOUT(locating(), QStringList{"2.0.0.10"}, 10000);
    access().identifyButton()->click();
}

// Edits made before entering reorder mode, and one made after leaving it, go
// to their own fixtures after the rows have moved; nothing else changes.
void TestReorderRig::applyAfterDropsReachesEachFixtureByUid()
{
    const QMap<QString, QJsonObject> before = fixtureSettings();
    editThenReorder();
    if (QTest::currentTestFailed())
        return;
    // After leaving, a combo box's handler belongs to its fixture's new row.
    table->clearSelection();
    combo(table, rowOfIp(table, "2.0.0.18"), RdmColumn::Merge)->setCurrentIndex(1);

    rig.clearJournal();
    page().apply()->click();
    QMap<QString, QJsonObject> expected = before;
    expected["2.0.0.10"]["portAddress"] = 7;
    expected["2.0.0.15"]["startAddress"] = 300;
    expected["2.0.0.11"]["protocol"] = "sACN";
    expected["2.0.0.18"]["mergeMode"] = "LTP";
    QTRY_COMPARE_WITH_TIMEOUT(fixtureSettings(), expected, 15000);
    // The walk has ended: nothing else arrives later.
    QTRY_VERIFY_WITH_TIMEOUT(page().rowDevices().size() == 12 && !page().apply()->isEnabled(), 5000);
    bool walked = false;
    QTimer::singleShot(18 * 50 + 100, [&walked] { walked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(walked, 10000);
    QVERIFY(rig.request(QJsonObject{{"cmd", "sync"}}).value("ok").toBool());
    QCOMPARE(fixtureSettings(), expected);

    // Each sent cell is marked applied on its fixture's row.
    QVERIFY(changemarks::itemIsApplied(item(table, rowOfIp(table, "2.0.0.10"), RdmColumn::Universe)));
    QVERIFY(changemarks::itemIsApplied(item(table, rowOfIp(table, "2.0.0.15"), RdmColumn::Address)));
    QVERIFY(changemarks::styleIsApplied(combo(table, rowOfIp(table, "2.0.0.11"), RdmColumn::Protocol)->styleSheet()));
    QVERIFY(changemarks::styleIsApplied(combo(table, rowOfIp(table, "2.0.0.18"), RdmColumn::Merge)->styleSheet()));
}

// The same edits and moves, then Reset: every cell shows what was discovered,
// and nothing is sent.
void TestReorderRig::resetAfterDropsReturnsTheDiscoveredValues()
{
    const QMap<QString, QJsonObject> before = fixtureSettings();
    editThenReorder();
    if (QTest::currentTestFailed())
        return;
    rig.clearJournal();
    page().reset()->click();
    QCOMPARE(text(table, rowOfIp(table, "2.0.0.10"), RdmColumn::Universe), QStringLiteral("0"));
    QCOMPARE(text(table, rowOfIp(table, "2.0.0.15"), RdmColumn::Address), QStringLiteral("1"));
    QCOMPARE(combo(table, rowOfIp(table, "2.0.0.11"), RdmColumn::Protocol)->currentText(), QStringLiteral("ArtNet"));
    QVERIFY(!rowsnapshot::hasPendingCell(table));
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < rdmColumnCount; ++c) {
            if (QTableWidgetItem* i = table->item(r, c))
                QVERIFY(!changemarks::itemCarriesMark(i));
        }
    }
    QVERIFY(rig.request(QJsonObject{{"cmd", "sync"}}).value("ok").toBool());
    QVERIFY(journalEntries(rig.journal(), "in", "ArtAddress").isEmpty());
    QVERIFY(journalEntries(rig.journal(), "in", "ArtRdm").isEmpty());
    QCOMPARE(fixtureSettings(), before);
}

// Addresses given automatically after a reorder follow the new order, and
// Apply sends each to its fixture.
void TestReorderRig::automaticAddressingAfterReorderIsApplied()
{
    page().reorderButton()->click();
    moveWithinGroup("2.0.0.10");
    page().reorderButton()->click();
    const QList<int> group = groupOf(table, rowOfIp(table, "2.0.0.10"));
    QCOMPARE(group.size(), 3);
    selectRows(table, group);
    addressByDialog(group.first(), 1, true);

    // Footprints in twelve.json: 2.0.0.10 Extended 24, 2.0.0.11 Basic 8, 2.0.0.14 Studio 20.
    const QMap<QString, int> footprint{{"2.0.0.10", 24}, {"2.0.0.11", 8}, {"2.0.0.14", 20}};
    QMap<QString, int> expected;
    int next = 1;
    for (int r : group) {
        const QString ip = text(table, r, RdmColumn::Ip);
        expected.insert(ip, next);
        QCOMPARE(text(table, r, RdmColumn::Address), QString::number(next));
        next += footprint.value(ip);
    }
    QCOMPARE(expected.size(), 3);
    QVERIFY(expected.value("2.0.0.10") > expected.value("2.0.0.11"));

    page().apply()->click();
    // Waited for with the event loop running: the rows go out 50 ms apart.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QTRY_COMPARE_WITH_TIMEOUT(rig.fixture(it.key()).value("startAddress").toInt(), it.value(), 10000);
}

CORVANE_TEST_MAIN(TestReorderRig)
#include "test_reorder_rig.moc"
