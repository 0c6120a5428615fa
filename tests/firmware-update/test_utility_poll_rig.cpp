// The utility's main flow and fixture poll against the simulator, inside the rig.
#include "process-pause.h"
#include "test-main.h"
#include "utility-rig.h"

#include <QUdpSocket>

namespace {
// The line printed whenever "-f" is absent. Expected outputs are built as banner, this line, one
// report per fixture, then an empty line.
const QByteArray kNoFile = "# No ALF file supplied with -f, performing fixture poll without update.\n";
} // namespace

class TestUtilityPollRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void runWithoutFile();
    void reportOnlyTwoFixtures();
    void reportsLeaveInWholePieces();
    void decision_data();
    void decision();
    void duplicateReplyReportedOnce();
    void replySize_data();
    void replySize();
    void senderOutsideNetworkIgnored();
    void addressFieldDiffersFromSender();
    void addressFieldOutsideNetworkIgnored();
    void broadcastReplyFound();
    void broadcastSocketUnavailable();
    void limitedBroadcastReplyFound_data();
    void limitedBroadcastReplyFound();
    void limitedBroadcastFromAnotherNetworkIgnored();
    void pollBoundedUnderFlood();
    void manyBroadcastRepliesWhileHeld_data();
    void manyBroadcastRepliesWhileHeld();
    void destinationStopsAtFirstFixture();
    void unknownSourceAddress();
    void multipleWithoutMulti();
    void testRunSkipsAll();

private:
    RigClient rig;
};

void TestUtilityPollRig::initTestCase() { REQUIRE_RIG(rig); }

// Runs before each test. It clears faults set with setFault so that none carries into the next
// test.
void TestUtilityPollRig::init()
{
    QVERIFY(rig.clearFaults());
    rig.clearJournal();
}

void TestUtilityPollRig::runWithoutFile()
{
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
    // Cleared again after loading so that the journal holds only the packets of the utility's own
    // run.
    rig.clearJournal();
    const UtilityRun r = runUtility({});
    QVERIFY(r.finished);
    // Even with a fixture found, a run without "-f" exits with status 1.
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") + "\n");
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 1);

    // The ArtPoll as the fixture received it: 22 bytes, EstaMan and Oem F0 7F.
    const QList<QJsonObject> polls = journalEntries(rig.journal(), "in", "ArtPoll");
    QVERIFY(!polls.isEmpty());
    for (const QJsonObject& e : polls) {
        QCOMPARE(e.value("size").toInt(), 22);
        QCOMPARE(journalHex(e), QByteArray("4172742d4e657400" "0020" "000e" "00" "00" "0000" "0000" "f07f" "f07f"));
        QVERIFY2(e.value("src").toString().startsWith("2.0.0.1:6454"), qPrintable(e.value("src").toString()));
    }
}

void TestUtilityPollRig::reportOnlyTwoFixtures()
{
    // The second fixture answers later, so the order of the reports is known.
    QJsonObject late = simFixture("2.0.0.11", "1.10.0", 0x7FF0);
    late.insert("replyDelayMs", 300);
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10"), late}), qPrintable(rig.lastError()));
    const UtilityRun r = runUtility({"-s ", "2.0.0.1"});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") +
                        expectedReport({2, 0, 0, 11}, "1.10.0", 0x7FF0) + "\n");
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 1);
}

void TestUtilityPollRig::reportsLeaveInWholePieces()
{
    // The window parses every piece of output it reads on its own, so a
    // report must never be split between two writes. Thirty fixtures answer
    // spread over a second; their reports are more than one piece.
    QList<QJsonObject> fixtures;
    for (int i = 0; i < 30; ++i) {
        QJsonObject f = simFixture(QStringLiteral("2.0.0.%1").arg(10 + i));
        f.insert("replyDelayMaxMs", 1000);
        fixtures << f;
    }
    QVERIFY2(loadFixtures(rig, fixtures), qPrintable(rig.lastError()));

    QProcess p;
    QList<QByteArray> pieces;
    // Each readyRead chunk is kept as its own piece. The piece boundaries are what the checks
    // below inspect.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] { pieces << p.readAllStandardOutput(); });
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // A 60 s cap keeps a hung utility from hanging the test. The state check that follows then
    // fails.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), {"-s ", "2.0.0.1"});
    loop.exec();
    QCOMPARE(p.state(), QProcess::NotRunning);
    // Collects anything still buffered after the process finished, so the joined output is
    // complete.
    pieces << p.readAllStandardOutput();

    const QByteArray out = pieces.join();
    QVERIFY2(out.startsWith(kUtilityBanner + kNoFile + "Fixture detected:\n"), out.constData());
    QVERIFY(out.endsWith("\n\n"));
    QCOMPARE(out.count("Fixture detected:\n"), 30);
    // Without more than 4096 bytes the output could leave in one write, and the piece checks would
    // prove nothing.
    QVERIFY2(out.size() > 4096, "the reports fit in one piece; the test shows nothing");
    // Every piece after the first begins with a report, or with the empty
    // line that ends the poll.
    int nonEmpty = 0;
    for (const QByteArray& piece : pieces) {
        if (piece.isEmpty())
            continue;
        // The first piece is exempt because it begins with the banner and the no-file line.
        if (nonEmpty++ > 0)
            QVERIFY2(piece.startsWith("Fixture detected:\n") || piece == "\n", piece.constData());
    }
    QVERIFY2(nonEmpty > 1, "the output came in one piece");
}

// The rows treat file version 0x0117 as equal to the fixture's 1.2.3, so 0x0118 is one above and
// 0x0116 one below. "-i" turns up-to-date into upgrade-required, but it never turns incompatible
// into anything else. File version 0 is upgrade-required even against 25.25.5. An OEM of 0x7FF0
// gives upgrade-required although it is not in the file's table, while 0x4321 gives incompatible.
void TestUtilityPollRig::decision_data()
{
    QTest::addColumn<int>("esta");
    QTest::addColumn<int>("oem");
    QTest::addColumn<QString>("fixtureVersion");
    QTest::addColumn<int>("fileVersion");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("higher") << 0x7FF0 << 0x1234 << "1.2.3" << 0x0118 << false << QByteArray("upgrade-required");
    QTest::newRow("equal") << 0x7FF0 << 0x1234 << "1.2.3" << 0x0117 << false << QByteArray("up-to-date");
    QTest::newRow("equal -i") << 0x7FF0 << 0x1234 << "1.2.3" << 0x0117 << true << QByteArray("upgrade-required");
    QTest::newRow("lower") << 0x7FF0 << 0x1234 << "1.2.3" << 0x0116 << false << QByteArray("up-to-date");
    QTest::newRow("lower -i") << 0x7FF0 << 0x1234 << "1.2.3" << 0x0116 << true << QByteArray("upgrade-required");
    QTest::newRow("file version 0") << 0x7FF0 << 0x1234 << "25.25.5" << 0 << false << QByteArray("upgrade-required");
    QTest::newRow("OEM 0x7FF0") << 0x7FF0 << 0x7FF0 << "1.2.3" << 0x0118 << false << QByteArray("upgrade-required");
    QTest::newRow("OEM not in list") << 0x7FF0 << 0x4321 << "1.2.3" << 0x0118 << false << QByteArray("incompatible");
    QTest::newRow("OEM not in list -i") << 0x7FF0 << 0x4321 << "1.2.3" << 0x0118 << true << QByteArray("incompatible");
    QTest::newRow("other ESTA code") << 0x1111 << 0x1234 << "1.2.3" << 0x0118 << true << QByteArray("incompatible");
}

void TestUtilityPollRig::decision()
{
    QFETCH(int, esta);
    QFETCH(int, oem);
    QFETCH(QString, fixtureVersion);
    QFETCH(int, fileVersion);
    QFETCH(bool, ignore);
    QFETCH(QByteArray, status);

    // The fixture gets the row's version, OEM and ESTA code. The file's OEM table is 0, 0x1234,
    // 0x5678.
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10", fixtureVersion, oem, esta)}), qPrintable(rig.lastError()));
    AlfSpec s;
    s.version = quint16(fileVersion);
    s.oemTable = {0, 0x1234, 0x5678};
    QVERIFY(writeFile("decision.alf", makeAlf(s)));
    // "-t" keeps anything from being uploaded, and "-d" limits the poll to 2.0.0.10.
    QStringList args{"-t", "-f", "decision.alf", "-s ", "2.0.0.1", "-d", "2.0.0.10"};
    if (ignore)
        args.prepend("-i");
    const UtilityRun r = runUtility(args);
    QVERIFY(r.finished);
    QVERIFY2(r.out.contains("Fixture detected:\n    ip=2.0.0.10\n"), r.out.constData());
    QVERIFY2(r.out.contains("    longName=Corvane Spot at 2.0.0.10\n    upgradeStatus=" + status + "\n\n"),
             r.out.constData());
    // Only upgrade-required leaves a fixture to update: "1 fixtures to update", a skip line and
    // status 0. Every other status ends with "no fixture to update" and status 1.
    if (status == "upgrade-required") {
        QVERIFY(r.out.endsWith("\n1 fixtures to update\n########################################\n"
                               "Skipped update of fixture at 2.0.0.10 due to -t flag\n"));
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.status, 0);
    } else {
        QVERIFY(r.out.endsWith("upgradeStatus=" + status + "\n\n"));
        QCOMPARE(r.err, QByteArray("Error: no fixture to update.\n"));
        QCOMPARE(r.status, 1);
    }
    // No row, not even upgrade-required, may send firmware to the fixture.
    QVERIFY(journalEntries(rig.journal(), "in", "ArtFirmwareMaster").isEmpty());
}

void TestUtilityPollRig::duplicateReplyReportedOnce()
{
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
    // The fault makes the fixture send its reply twice. The journal confirms two were sent, while
    // the output holds a single report.
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtPollReply"}, {"duplicate", true}}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const UtilityRun r = runUtility({});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") + "\n");
    QCOMPARE(journalEntries(rig.journal(), "out", "ArtPollReply").size(), 2);
}

void TestUtilityPollRig::replySize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("reported");
    // Per these rows, 206 bytes is too short and is dropped without any error, while 207 bytes is
    // accepted.
    QTest::newRow("206 bytes") << 206 << false;
    QTest::newRow("207 bytes") << 207 << true;
}

void TestUtilityPollRig::replySize()
{
    QFETCH(int, size);
    QFETCH(bool, reported);
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtPollReply"}, {"truncate", size}}), qPrintable(rig.lastError()));
    const UtilityRun r = runUtility({"-d", "2.0.0.10"});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + (reported ? expectedReport({2, 0, 0, 10}, "1.2.3") : QByteArray()) + "\n");
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 1);
}

void TestUtilityPollRig::senderOutsideNetworkIgnored()
{
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtPollReply"}, {"fromIp", "10.0.0.10"}}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const UtilityRun r = runUtility({});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + "\n");
    QCOMPARE(r.err, QByteArray());
    const QList<QJsonObject> sent = journalEntries(rig.journal(), "out", "ArtPollReply");
    QVERIFY(!sent.isEmpty());
    QVERIFY2(sent.first().value("src").toString().startsWith("10.0.0.10"), qPrintable(sent.first().value("src").toString()));
}

void TestUtilityPollRig::addressFieldDiffersFromSender()
{
    // Sent from 2.0.0.99, naming 2.0.0.10: reported with the field's address.
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtPollReply"}, {"fromIp", "2.0.0.99"}}), qPrintable(rig.lastError()));
    const UtilityRun r = runUtility({});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") + "\n");
    QCOMPARE(r.err, QByteArray());
}

void TestUtilityPollRig::addressFieldOutsideNetworkIgnored()
{
    // A reply that would point an upload at 10.0.0.10.
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10", "1.2.3", 0x7FF0)}), qPrintable(rig.lastError()));
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtPollReply"}, {"corrupt", QJsonObject{{"offset", 10}, {"value", 10}}}}),
             qPrintable(rig.lastError()));
    AlfSpec s;
    // Per decision's rows, version 0 is always upgrade-required, so only the address check keeps
    // an upload from starting.
    s.version = 0;
    QVERIFY(writeFile("any.alf", makeAlf(s)));
    const UtilityRun r = runUtility({"-f", "any.alf", "-s", "2.0.0.1", "-d", "2.0.0.10"});
    QVERIFY(r.finished);
    QVERIFY2(!r.out.contains("Fixture detected:"), r.out.constData());
    QCOMPARE(r.err, QByteArray("Error: reply from 2.0.0.10 names the address 10.0.0.10 outside the network, ignored\n"
                               "Error: no fixture to update.\n"));
    QCOMPARE(r.status, 1);
    // Besides the error, no firmware packet reached the fixture.
    QVERIFY(journalEntries(rig.journal(), "in", "ArtFirmwareMaster").isEmpty());
}

void TestUtilityPollRig::broadcastReplyFound()
{
    QJsonObject f = simFixture("2.0.0.10");
    f.insert("pollReply", "broadcast");
    QVERIFY2(loadFixtures(rig, {f}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const UtilityRun r = runUtility({});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") + "\n");
    QCOMPARE(r.err, QByteArray());
    const QList<QJsonObject> sent = journalEntries(rig.journal(), "out", "ArtPollReply");
    QVERIFY(!sent.isEmpty());
    // A loose check: the reply went to some broadcast address rather than to 2.0.0.1.
    QVERIFY2(sent.first().value("dst").toString().contains("255"), qPrintable(sent.first().value("dst").toString()));
}

void TestUtilityPollRig::broadcastSocketUnavailable()
{
    // Another program holds the broadcast address's port: the utility says
    // so and still reads the replies that come by unicast.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QStringLiteral("2.255.255.255")), 6454, QUdpSocket::DontShareAddress));
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
    const UtilityRun r = runUtility({"-s ", "2.0.0.1"});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") + "\n");
    QCOMPARE(r.err, QByteArray("Error: cannot receive broadcast replies on 2.255.255.255: Address already in use; "
                               "reading unicast replies only\n"));
    QCOMPARE(r.status, 1);
}

void TestUtilityPollRig::limitedBroadcastReplyFound_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("broadcast poll") << QStringList{};
    QTest::newRow("broadcast poll from -s") << QStringList{"-s ", "2.0.0.1"};
    QTest::newRow("one fixture with -d") << QStringList{"-s ", "2.0.0.1", "-d", "2.0.0.10"};
}

void TestUtilityPollRig::limitedBroadcastReplyFound()
{
    QFETCH(QStringList, args);
    QJsonObject f = simFixture("2.0.0.10");
    f.insert("pollReply", "limited");
    QVERIFY2(loadFixtures(rig, {f, simFixture("2.0.0.11")}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const UtilityRun r = runUtility(args);
    QVERIFY(r.finished);
    QByteArray reports = expectedReport({2, 0, 0, 10}, "1.2.3");
    if (!args.contains("-d"))
        reports += expectedReport({2, 0, 0, 11}, "1.2.3");
    // Both found, each once; the order of two answers to one broadcast poll is the network's.
    QVERIFY2(r.out.startsWith(kUtilityBanner + kNoFile), r.out.constData());
    QVERIFY2(r.out.endsWith("\n\n"), r.out.constData());
    // The whole output is not compared because the order of the two reports may vary. Matching
    // length, the contained report and the count of reports together pin it down.
    QCOMPARE(r.out.size(), (kUtilityBanner + kNoFile + reports + "\n").size());
    QVERIFY2(r.out.contains(expectedReport({2, 0, 0, 10}, "1.2.3")), r.out.constData());
    QCOMPARE(r.out.count("Fixture detected:"), args.contains("-d") ? 1 : 2);
    QCOMPARE(r.err, QByteArray());
    const QList<QJsonObject> sent = journalEntries(rig.journal(), "out", "ArtPollReply");
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().value("dst").toString(), QStringLiteral("255.255.255.255:6454"));
}

void TestUtilityPollRig::limitedBroadcastFromAnotherNetworkIgnored()
{
    QJsonObject f = simFixture("2.0.0.10");
    f.insert("pollReply", "limited");
    QVERIFY2(loadFixtures(rig, {f}), qPrintable(rig.lastError()));
    // The reply comes by limited broadcast but from 10.0.0.10. It is sent, as the journal shows,
    // yet it is not reported and raises no error.
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtPollReply"}, {"fromIp", "10.0.0.10"}}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const UtilityRun r = runUtility({"-s ", "2.0.0.1"});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + "\n");
    QCOMPARE(r.err, QByteArray());
    QVERIFY(!journalEntries(rig.journal(), "out", "ArtPollReply").isEmpty());
}

void TestUtilityPollRig::pollBoundedUnderFlood()
{
    // ArtDmx frames (short ones, which the poll reads and drops) every 2 ms
    // for as long as the utility runs, in up to 13 bursts of about a second:
    // no 10 ms receive ever runs out meanwhile, so a poll that counted only
    // failed receives would last the flood and 3 s more. The poll still ends
    // while the flood is being kept up, and it has collected the whole time
    // until then: a second fixture answers two thirds into the window.
    QJsonObject late = simFixture("2.0.0.11");
    // The poll window is 3 s, as the comment above implies, so 2000 ms is two thirds of the way
    // into it.
    late.insert("replyDelayMs", 2000);
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10"), late}), qPrintable(rig.lastError()));
    rig.clearJournal();
    // Each burst is 500 frames every 2 ms, about one second. With 13 bursts the flood can run
    // about 13 s, far longer than the window.
    const QJsonObject burst{{"kind", "ArtDmx"}, {"ip", "2.0.0.10"}, {"to", "2.0.0.1"}, {"count", 500}, {"intervalMs", 2}, {"slots", 100}};
    const UtilityRun r = runUtilityUnderFlood(rig, {}, burst, 13);
    QVERIFY2(r.finished, qPrintable(rig.lastError()));
    qInfo("poll under an ArtDmx flood took %lld ms", r.elapsedMs);
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") +
                        expectedReport({2, 0, 0, 11}, "1.2.3") + "\n");
    QCOMPARE(r.status, 1);
    // Bursts still pending when the utility finished show that the poll ended while the flood went
    // on.
    QVERIFY2(r.floodBurstsLeft > 0, "the poll followed the flood instead of ending after its window");
    // The late fixture was asked by the one poll and answered late; the flood
    // went on past the poll.
    const QList<QJsonObject> journal = rig.journal();
    const QList<QJsonObject> polls = journalEntries(journal, "in", "ArtPoll");
    // One broadcast poll is received by both fixtures, which gives two journal entries.
    QCOMPARE(polls.size(), 2);
    for (const QJsonObject& e : polls)
        if (e.value("ip").toString() == "2.0.0.11")
            QCOMPARE(e.value("delayMs").toInt(), 2000);
    // Flood frames journalled after the last ArtPoll show that the flood was running while the
    // poll was open.
    const int frames = floodFramesAfterLast(journal, "ArtPoll");
    qInfo("%d flood frames after the poll", frames);
    QVERIFY2(frames > 0, "no flood while the poll ran");
}

void TestUtilityPollRig::manyBroadcastRepliesWhileHeld_data()
{
    QTest::addColumn<QString>("pollReply");
    QTest::newRow("directed broadcast") << "broadcast";
    QTest::newRow("limited broadcast") << "limited";
}

void TestUtilityPollRig::manyBroadcastRepliesWhileHeld()
{
    // 250 fixtures answer the poll by broadcast while the utility is held
    // still (a busy machine): every reply waits in its listener, which must
    // hold them all.
    QFETCH(QString, pollReply);
    constexpr int count = 250;
    QList<QJsonObject> fixtures;
    for (int i = 1; i <= count; ++i) {
        QJsonObject f = simFixture(QStringLiteral("2.0.1.%1").arg(i));
        f.insert("pollReply", pollReply);
        // Later than it takes to hold the utility once its poll has arrived.
        f.insert("replyDelayMs", 300);
        fixtures << f;
    }
    QVERIFY2(loadFixtures(rig, fixtures), qPrintable(rig.lastError()));
    rig.clearJournal();

    QProcess p;
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), QStringList{});
    QVERIFY(p.waitForStarted(10000));
    bool polled = false;
    // Waits up to 30 s for the poll to reach a fixture before the utility is paused. Pausing
    // earlier could hold back the poll itself.
    rig.waitJournal([](const QList<QJsonObject>& j) { return !journalEntries(j, "in", "ArtPoll").isEmpty(); },
                    30000, &polled);
    QVERIFY(polled);
    QVERIFY(processpause::pause(p.processId()));
    bool allSent = false;
    // While the utility is paused, waits until all 250 replies have been sent. They then sit
    // unread in its broadcast listener.
    rig.waitJournal([&](const QList<QJsonObject>& j) { return journalEntries(j, "out", "ArtPollReply").size() >= count; },
                    30000, &allSent);
    // Resumes before allSent is checked, so a failed wait does not leave the process stopped.
    QVERIFY(processpause::resume(p.processId()));
    QVERIFY(allSent);
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    const int reported = int(out.count("Fixture detected:\n"));
    qInfo("%s: %d of %d fixtures reported", qPrintable(pollReply), reported, count);
    // Each of the 250 queued replies must show up as a report.
    QCOMPARE(reported, count);
}

void TestUtilityPollRig::destinationStopsAtFirstFixture()
{
    // The asked fixture answers twice at once, the second answer naming
    // 2.0.0.11: a poll that went on after the first fixture would read it and
    // report 2.0.0.11 as well. 2.0.0.11 itself keeps sending ArtDmx meanwhile.
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10"), simFixture("2.0.0.11")}), qPrintable(rig.lastError()));
    // The second copy has byte 13, the last address octet, XORed with 1: 0x0a becomes 0x0b, so it
    // names 2.0.0.11.
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtPollReply"}, {"twice", QJsonObject{{"offset", 13}, {"xor", 1}}}}),
             qPrintable(rig.lastError()));
    rig.clearJournal();
    QVERIFY2(rig.send({{"kind", "ArtDmx"}, {"ip", "2.0.0.11"}, {"to", "2.0.0.1"}, {"count", 300}, {"intervalMs", 10}}),
             qPrintable(rig.lastError()));
    const UtilityRun r = runUtility({"-s ", "2.0.0.1", "-d", "2.0.0.10"});
    QVERIFY(r.finished);
    qInfo("poll with -d took %lld ms", r.elapsedMs);
    // Ends with the first fixture: the second answer is never reported.
    QCOMPARE(r.out, kUtilityBanner + kNoFile + expectedReport({2, 0, 0, 10}, "1.2.3") + "\n");
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 1);
    const QList<QJsonObject> journal = rig.journal();
    const QList<QJsonObject> polls = journalEntries(journal, "in", "ArtPoll");
    // With "-d" there is a single poll, sent by unicast to 2.0.0.10.
    QCOMPARE(polls.size(), 1);
    QVERIFY(polls.first().value("dst").toString().startsWith("2.0.0.10:"));
    // Both answers left the fixture, the one naming 2.0.0.11 second.
    const QList<QJsonObject> replies = journalEntries(journal, "out", "ArtPollReply");
    QCOMPARE(replies.size(), 2);
    QCOMPARE(QByteArray::fromHex(journalHex(replies.at(0))).mid(10, 4), QByteArray("\x02\x00\x00\x0a", 4));
    QCOMPARE(QByteArray::fromHex(journalHex(replies.at(1))).mid(10, 4), QByteArray("\x02\x00\x00\x0b", 4));
}

void TestUtilityPollRig::unknownSourceAddress()
{
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10")}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const UtilityRun r = runUtility({"-s", "2.0.0.77"});
    QVERIFY(r.finished);
    QCOMPARE(r.out, kUtilityBanner + kNoFile);
    QCOMPARE(r.err, QByteArray("Error: Unable to find matching network interface\n"));
    QCOMPARE(r.status, 1);
    QVERIFY(journalEntries(rig.journal(), "in", "ArtPoll").isEmpty());
}

void TestUtilityPollRig::multipleWithoutMulti()
{
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10", "1.0.0"), simFixture("2.0.0.11", "1.0.0")}),
             qPrintable(rig.lastError()));
    AlfSpec s;
    s.version = 0x0200;
    QVERIFY(writeFile("two.alf", makeAlf(s)));
    const UtilityRun r = runUtility({"-f", "two.alf"});
    QVERIFY(r.finished);
    // Both fixtures run 1.0.0 against file 0x0200, so both count as to update. Without "-m" or
    // "-d" the utility refuses and exits 1.
    QVERIFY2(r.out.endsWith("\n2 fixtures to update\n"), r.out.constData());
    QCOMPARE(r.err, QByteArray("Error: multiple fixtures detected.\n# Connect only one, or specify which to use with -d, "
                               "or use -m to allow multiple upload.\n"));
    QCOMPARE(r.status, 1);
    // The refusal comes before any upload, so no firmware packet is sent.
    QVERIFY(journalEntries(rig.journal(), "in", "ArtFirmwareMaster").isEmpty());
}

void TestUtilityPollRig::testRunSkipsAll()
{
    // Sorted by the last octet first: 2.0.1.5 before 2.0.0.6.
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.6", "1.0.0"), simFixture("2.0.1.5", "1.0.0")}),
             qPrintable(rig.lastError()));
    AlfSpec s;
    s.version = 0x0200;
    QVERIFY(writeFile("two.alf", makeAlf(s)));
    const UtilityRun r = runUtility({"-t", "-m", "-f", "two.alf"});
    QVERIFY(r.finished);
    QVERIFY2(r.out.startsWith(kUtilityBanner + "# TEST RUN MODE\nOpened ALF file two.alf: \n"), r.out.constData());
    // With "-m" each fixture gets a separator and a skip line, in the sorted order. Since nothing
    // failed, the status is 0.
    QVERIFY2(r.out.endsWith("\n2 fixtures to update\n"
                            "########################################\n"
                            "Skipped update of fixture at 2.0.1.5 due to -t flag\n"
                            "########################################\n"
                            "Skipped update of fixture at 2.0.0.6 due to -t flag\n"),
             r.out.constData());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    // The test run sends no firmware to either fixture.
    QVERIFY(journalEntries(rig.journal(), "in", "ArtFirmwareMaster").isEmpty());
}

CORVANE_TEST_MAIN_CORE(TestUtilityPollRig)
#include "test_utility_poll_rig.moc"
