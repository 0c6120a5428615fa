// A point-to-point link, run by tools/rig: this side 2.0.0.2/31, the fixture
// at 2.0.0.3 answering to 255.255.255.255. The link has no broadcast address
// of its own, so the limited broadcast is how such a fixture reaches this side.
#include "test-main.h"
#include "utility-rig.h"

class TestUtilityLink31Rig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void detectionListsIt();
    void uploadWithTheWindowArguments_data();
    void uploadWithTheWindowArguments();

private:
    bool loadFixture(bool firmwareRepliesLimited);
    RigClient rig;
};

namespace {
// Builds the same bytes on each call: initTestCase writes them to link.alf, and
// uploadWithTheWindowArguments builds them again to compare with what the fixture stored. The data
// is 3 * 512 - 530 = 1006 bytes, and the upload test expects blockCount=3 for the resulting file.
QByteArray linkFile()
{
    AlfSpec s;
    s.version = 0x0200;
    s.oemTable = {0x1234};
    s.name = "Link test";
    s.data = patternData(3 * 512 - 530);
    return makeAlf(s);
}
} // namespace

void TestUtilityLink31Rig::initTestCase()
{
    REQUIRE_RIG(rig);
    QCOMPARE(rig.pcIp(), QStringLiteral("2.0.0.2"));
    QVERIFY(writeFile("link.alf", linkFile()));
}

bool TestUtilityLink31Rig::loadFixture(bool firmwareRepliesLimited)
{
    QJsonObject f = simFixture("2.0.0.3", "1.0.0");
    f.insert("mask", "255.255.255.254");
    f.insert("pollReply", "limited");
    if (firmwareRepliesLimited)
        f.insert("firmwareReply", "limited");
    const bool ok = loadFixtures(rig, {f});
    rig.clearJournal();
    return ok;
}

void TestUtilityLink31Rig::detectionListsIt()
{
    // The firmware tab's "Discover Fixtures": a test run from the interface address.
    QVERIFY2(loadFixture(false), qPrintable(rig.lastError()));
    // The fixture runs 1.0.0 and the file is 0x0200, so it is upgrade-required. Because of "-t"
    // the upload is only skipped, and the status is 0.
    const UtilityRun r = runUtility({"-s ", "2.0.0.2", "-t", "-i", "-f", "link.alf"});
    QVERIFY(r.finished);
    QVERIFY2(r.out.contains(expectedReport({2, 0, 0, 3}, "1.0.0", 0x1234, "upgrade-required")), r.out.constData());
    QVERIFY2(r.out.contains("Skipped update of fixture at 2.0.0.3 due to -t flag\n"), r.out.constData());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    const QList<QJsonObject> replies = journalEntries(rig.journal(), "out", "ArtPollReply");
    QVERIFY(!replies.isEmpty());
    // Every reply is checked, not just the first, so one unicast answer would fail the row.
    for (const QJsonObject& e : replies)
        QCOMPARE(e.value("dst").toString(), QStringLiteral("255.255.255.255:6454"));
}

void TestUtilityLink31Rig::uploadWithTheWindowArguments_data()
{
    QTest::addColumn<bool>("firmwareRepliesLimited");
    QTest::newRow("acknowledgements to this side") << false;
    QTest::newRow("acknowledgements by limited broadcast too") << true;
}

void TestUtilityLink31Rig::uploadWithTheWindowArguments()
{
    QFETCH(bool, firmwareRepliesLimited);
    QVERIFY2(loadFixture(firmwareRepliesLimited), qPrintable(rig.lastError()));
    const UtilityRun r = runUtility({"-i", "-f", "link.alf", "-m", "-s ", "2.0.0.2", "-d", "2.0.0.3"});
    QVERIFY(r.finished);
    QVERIFY2(r.out.endsWith("Uploading to fixture at 2.0.0.3:\n    blockCount=3\n    progress=F - LG\n"
                            "# Firmware uploaded successfully\n"),
             r.out.constData());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    const QByteArray file = linkFile();
    // The stored firmware can be longer than the file, so only the prefix of the file's length is
    // compared.
    QCOMPARE(rig.firmware("2.0.0.3").left(file.size()), file);
}

CORVANE_TEST_MAIN_CORE(TestUtilityLink31Rig)
#include "test_utility_link31_rig.moc"
