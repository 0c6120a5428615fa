// Interface choice with two interfaces on the PC side, only one of them in
// 2.0.0.0/8 (the rig adds the second one). The fixtures' link also carries
// 10.8.0.1/16, listed before 2.0.0.1/8, so taking the first usable entry would
// poll from the wrong address.
#include "test-main.h"
#include "utility-rig.h"

class TestUtilityIfacesRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pollGoesOutOnTwoNetwork();
    void sourceAddressSelectsInterface();
    void missingSourceAddress();

private:
    RigClient rig;
};

void TestUtilityIfacesRig::initTestCase()
{
    REQUIRE_RIG(rig);
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
}

void TestUtilityIfacesRig::pollGoesOutOnTwoNetwork()
{
    // The rig gave the PC side exactly these addresses (CMakeLists.txt).
    QCOMPARE(rig.pcIp(), QStringLiteral("10.8.0.1"));
    rig.clearJournal();
    const UtilityRun r = runUtility({});
    QVERIFY(r.finished);
    QVERIFY2(r.out.contains("    ip=2.0.0.10\n"), r.out.constData());
    QCOMPARE(r.err, QByteArray());
    const QList<QJsonObject> polls = journalEntries(rig.journal(), "in", "ArtPoll");
    QCOMPARE(polls.size(), 1);
    QVERIFY2(polls.first().value("src").toString().startsWith("2.0.0.1:6454"), qPrintable(polls.first().value("src").toString()));
    QVERIFY2(polls.first().value("dst").toString().startsWith("2.255.255.255"), qPrintable(polls.first().value("dst").toString()));
}

void TestUtilityIfacesRig::sourceAddressSelectsInterface()
{
    // The other interface's address: the poll is broadcast there and the
    // fixtures, all in 2.0.0.0/8, never hear it.
    rig.clearJournal();
    const UtilityRun r = runUtility({"-s", "10.9.0.1"});
    QVERIFY(r.finished);
    QVERIFY2(!r.out.contains("Fixture detected:"), r.out.constData());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 1);
    QVERIFY(journalEntries(rig.journal(), "in", "ArtPoll").isEmpty());
}

void TestUtilityIfacesRig::missingSourceAddress()
{
    const UtilityRun r = runUtility({"-s ", "10.9.0.2"});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + "# No ALF file supplied with -f, performing fixture poll without update.\n");
    QCOMPARE(r.err, QByteArray("Error: Unable to find matching network interface\n"));
    QCOMPARE(r.status, 1);
}

CORVANE_TEST_MAIN_CORE(TestUtilityIfacesRig)
#include "test_utility_ifaces_rig.moc"
