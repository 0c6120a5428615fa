// No fixture is left locating when its row leaves the table after identify
// put it into locate: a new discovery that no longer lists it, or a pick of
// the other interface entry (tools/rig --pc-addr twice), whose list is empty.
// While identify is on, the table's emptying deselects the row and its pass
// sends the normal indication; the rows leave here once identify has been
// switched off (by its button or by RDM off), and its pass back to normal,
// the window's closing or identify switched on again comes after. The
// simulated fixtures of tests/rigs/patch.json show what each was told last.
// Runs in the rig only.
#include <QJsonArray>
#include <QJsonObject>

#include "interface-entries-rig.h"
#include "test-main.h"

using namespace applytest;

namespace {

using entriesrig::firstEntry;
using entriesrig::secondEntry;
const QStringList fixtures{"2.0.0.10", "2.0.0.11", "2.0.0.12", "2.0.0.13", "2.0.0.14"};
// Put into locate; its row then leaves the table.
const QString locatedIp = QStringLiteral("2.0.0.12");
// Where Apply moves it, in the case that moves it first.
const QString movedIp = QStringLiteral("2.0.0.62");

} // namespace

class TestIdentifyRowsGoneRig : public entriesrig::EntriesRigTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowGoneWhileLocating_data();
    void rowGoneWhileLocating();

private:
    // The simulated fixtures in their locate indication, by the address each was loaded at.
    QStringList locating();
};

void TestIdentifyRowsGoneRig::initTestCase() { requireRig(); }

void TestIdentifyRowsGoneRig::init() { openOnTheFirstEntry(false); }

void TestIdentifyRowsGoneRig::cleanup() { closeRigWindow(); }

QStringList TestIdentifyRowsGoneRig::locating() { return windowrig::locatingFixtures(rig, QStringLiteral("id")); }

void TestIdentifyRowsGoneRig::rowGoneWhileLocating_data()
{
    // How the row leaves: "discover" (the fixture does not answer the new
    // discovery's poll), "pick" (the other entry, never discovered), "move"
    // (Apply gives the fixture a new address while it locates, then "pick").
    // What switches identify off before: "identify" (its button) or "rdm".
    // What comes after: "pass" (identify's pass back to normal, 4.5 s after
    // it was switched off), "close" (the window closes first) or "on"
    // (identify is switched on again first, with no row selected).
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("then");
    QTest::newRow("identify off, discovery, its pass") << "discover" << "identify" << "pass";
    QTest::newRow("RDM off, discovery, its pass") << "discover" << "rdm" << "pass";
    QTest::newRow("identify off, discovery, window closed") << "discover" << "identify" << "close";
    QTest::newRow("identify off, discovery, identify on again") << "discover" << "identify" << "on";
    QTest::newRow("identify off, other entry, its pass") << "pick" << "identify" << "pass";
    QTest::newRow("RDM off, other entry, its pass") << "pick" << "rdm" << "pass";
    QTest::newRow("identify off, other entry, window closed") << "pick" << "identify" << "close";
    QTest::newRow("identify off, other entry, identify on again") << "pick" << "identify" << "on";
    QTest::newRow("moved by Apply, identify off, other entry, its pass") << "move" << "identify" << "pass";
}

void TestIdentifyRowsGoneRig::rowGoneWhileLocating()
{
    QFETCH(QString, how);
    QFETCH(QString, off);
    QFETCH(QString, then);

    const int row = windowrig::rowOfIp(t, locatedIp);
    QVERIFY(row > 0);
    const QString uid = text(t, row, RdmColumn::Uid);
    gestures::clickRows(t, {row});
    gestures::clickButton(a.identifyButton());
    QVERIFY(a.identifyEnabled());
    QTRY_COMPARE(locating(), QStringList{locatedIp});
    if (how == QLatin1String("move")) {
        newAddressByDialog(t, *answerer, row, movedIp, QStringLiteral("255.0.0.0"));
        clickApply();
        QCOMPARE(rig.fixture(movedIp).value("id").toString(), locatedIp);
        QCOMPARE(locating(), QStringList{locatedIp});
    }

    if (off == QLatin1String("identify")) {
        gestures::clickButton(a.identifyButton());
    } else {
        gestures::clickButton(a.rdmToggleButton());
        QVERIFY(!a.rdmEnabled());
    }
    QVERIFY(!a.identifyEnabled());

    if (how == QLatin1String("discover")) {
        QVERIFY(rig.setFault(locatedIp, QJsonObject{{"reply", "ArtPollReply"}, {"drop", true}}));
        gestures::clickButton(a.discoverRdmButton());
        QVERIFY(windowrig::waitIdle(a));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(windowrig::deviceRows(t), 4);
    } else {
        pickEntry(secondEntry);
        QCOMPARE(t->rowCount(), 0);
    }
    QCOMPARE(windowtable::rowOf(t, RdmColumn::Uid, uid), -1);

    if (then == QLatin1String("close")) {
        QVERIFY(window->close());
    } else if (then == QLatin1String("on")) {
        gestures::clickButton(a.identifyButton());
        QVERIFY(a.identifyEnabled());
    }
    // The pass back to normal comes 4.5 s after identify was switched off.
    QVERIFY2(QTest::qWaitFor([this] { return locating().isEmpty(); }, 15000),
             qPrintable("still locating: " + locating().join(' ')));
    settle();
    QCOMPARE(locating(), QStringList{});
    const QList<QJsonObject> journal = rig.journal();
    for (const QString& id : fixtures) {
        const QStringList told = windowrig::indications(journal, id);
        QVERIFY2(!told.isEmpty(), qPrintable(id));
        QVERIFY2(told.last() == QLatin1String("0x02"), qPrintable(id + ": " + told.join(' ')));
    }
}

CORVANE_TEST_MAIN(TestIdentifyRowsGoneRig)
#include "test_identify_rows_gone_rig.moc"
