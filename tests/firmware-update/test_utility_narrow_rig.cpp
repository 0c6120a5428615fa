// The utility on a /24 network (2.0.0.1/24, the rig side 2.0.0.254/24): the
// broadcast listener follows the interface's own mask, also with "-d".
#include "test-main.h"
#include "utility-rig.h"

class TestUtilityNarrowRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void broadcastReplyWithDestination_data();
    void broadcastReplyWithDestination();

private:
    RigClient rig;
};

void TestUtilityNarrowRig::initTestCase() { REQUIRE_RIG(rig); }

void TestUtilityNarrowRig::init()
{
    QVERIFY(rig.clearFaults());
    // Its replies go to 2.0.0.255, the broadcast address of its /24 network.
    QJsonObject f = simFixture("2.0.0.10", "1.0.0");
    f.insert("mask", "255.255.255.0");
    f.insert("pollReply", "broadcast");
    QVERIFY2(loadFixtures(rig, {f}), qPrintable(rig.lastError()));
    rig.clearJournal();
}

void TestUtilityNarrowRig::broadcastReplyWithDestination_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("fileVersion");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QByteArray>("err");
    const QByteArray uploaded = "    progress=F - LG\n# Firmware uploaded successfully\n";
    // The fixture runs 1.0.0: a file of that version is up to date.
    QTest::newRow("detection with -d") << QStringList{"-t", "-f", "narrow.alf", "-s ", "2.0.0.1", "-d", "2.0.0.10"}
                                       << 0x0100 << QByteArray("upgradeStatus=up-to-date\n\n")
                                       << QByteArray("Error: no fixture to update.\n");
    QTest::newRow("upload, as the window runs it")
        << QStringList{"-i", "-f", "narrow.alf", "-m", "-s ", "2.0.0.1", "-d", "2.0.0.10"} << 0x0100 << uploaded
        << QByteArray();
    QTest::newRow("without -d") << QStringList{"-f", "narrow.alf"} << 0x0200 << uploaded << QByteArray();
}

void TestUtilityNarrowRig::broadcastReplyWithDestination()
{
    QFETCH(QStringList, args);
    QFETCH(int, fileVersion);
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, err);
    AlfSpec s;
    s.version = quint16(fileVersion);
    s.oemTable = {0x1234};
    s.data = patternData(3 * 512 - 530, 7);
    QVERIFY(writeFile("narrow.alf", makeAlf(s)));
    const UtilityRun r = runUtility(args);
    QVERIFY(r.finished);
    // No complaint about a listener on 2.255.255.255, and the fixture found.
    QCOMPARE(r.err, err);
    QVERIFY2(r.out.contains("Fixture detected:\n    ip=2.0.0.10\n"), r.out.constData());
    QVERIFY2(r.out.endsWith(tail), r.out.constData());
    const QList<QJsonObject> sent = journalEntries(rig.journal(), "out", "ArtPollReply");
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().value("dst").toString(), QStringLiteral("2.0.0.255:6454"));
}

CORVANE_TEST_MAIN_CORE(TestUtilityNarrowRig)
#include "test_utility_narrow_rig.moc"
