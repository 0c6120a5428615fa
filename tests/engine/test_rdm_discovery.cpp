#include <QtTest>

#include <QRandomGenerator>

#include "fake-fixtures.h"
#include "debug-lines.h"
#include "rdm-discovery.h"
#include "test-main.h"

// The discovery state machine driven by simulated fixtures behind the
// transport seam: no socket is opened and nothing goes on any network.
class TestRdmDiscovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void threeFixturesInUidOrder();
    void noFixture();
    void nodeWithoutRdmDevices();
    void lateRepliesAreNotCreditedTwice();
    void stopDuringThirdDescription();
    void restartAfterStopIgnoresLateReply();
    void restartWithinPollWindow();
    void giveUpAfterSilentIpProg();
    void nodeThatNeverSendsItsTableIsAskedUntilStopped();
    void closedSocketSendsNothing();
    void sortKeepsEmptyUidsFirst();
    void pollDestination_data();
    void pollDestination();
    void readerSurvivesGarbageInEveryPhase_data();
    void readerSurvivesGarbageInEveryPhase();
};

namespace {

FakeFixture fixture(const QString& ip, const QString& uid, const QStringList& names)
{
    FakeFixture f;
    f.ip = ip;
    f.uid = uid;
    f.personalityNames = names;
    for (int i = 0; i < names.size(); ++i)
        f.footprints << 8 * (i + 1);
    f.model = "Model " + ip.toLatin1();
    f.startAddress = quint16(100 + ip.section('.', 3).toInt());
    return f;
}

using ProgressList = QList<QPair<int, int>>;

ProgressList progressOf(const QSignalSpy& spy)
{
    ProgressList out;
    for (const QList<QVariant>& args : spy)
        out << qMakePair(args.at(0).toInt(), args.at(1).toInt());
    return out;
}

QList<DeviceInfo> emitted(const QSignalSpy& spy, int i)
{
    return spy.at(i).at(0).value<QList<DeviceInfo>>();
}

void checkComplete(const DeviceInfo& d, const FakeFixture& f)
{
    QCOMPARE(d.uid, f.uid);
    QCOMPARE(d.ipAddress, f.ip);
    QCOMPARE(d.subnetMask, QStringLiteral("255.255.0.0"));
    QCOMPARE(d.deviceModel, QString::fromLatin1(f.model));
    QCOMPARE(d.firmwareVersion, QStringLiteral("1.2.3"));
    QCOMPARE(d.dmxStartAddress, f.startAddress);
    QCOMPARE(int(d.personalityCount), f.personalityNames.size());
    QCOMPARE(d.personalityNames, f.personalityNames);
    QStringList footprints;
    for (int fp : f.footprints)
        footprints << QString::number(fp);
    QCOMPARE(d.personalityFootprints, footprints);
    QCOMPARE(d.failSafeMode, quint8(2));
    QCOMPARE(d.controlChannel, quint8(1));
}

struct Harness {
    RdmDiscovery engine;
    FakeFixtures net{&engine};
    QSignalSpy progress{&engine, &RdmDiscovery::discoveryProgressUpdated};
    QSignalSpy found{&engine, &RdmDiscovery::devicesDiscovered};
    Harness()
    {
        engine.setTransportForTesting(&net);
        engine.setNicIpAddress(QStringLiteral("2.0.0.1"));
    }
};

} // namespace

void TestRdmDiscovery::initTestCase() { registerDeviceInfoMetaTypes(); }

void TestRdmDiscovery::threeFixturesInUidOrder()
{
    DebugLines log;
    Harness h;
    const FakeFixture a = fixture("2.0.0.10", "7a7000000003", {});
    const FakeFixture b = fixture("2.0.0.11", "7a7000000001", {"Mode 1", "Mode 2"});
    const FakeFixture c = fixture("2.0.0.12", "7a7000000002", {"Basic"});
    h.net.fixtures = {a, b, c};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 5000);

    ProgressList expected;
    for (int i = 0; i < 6; ++i)
        expected << qMakePair(1, 3);
    for (int i = 0; i < 8; ++i)
        expected << qMakePair(2, 3);
    for (int i = 0; i < 7; ++i)
        expected << qMakePair(3, 3);
    QCOMPARE(progressOf(h.progress), expected);

    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 3);
    checkComplete(list.at(0), b);
    checkComplete(list.at(1), c);
    checkComplete(list.at(2), a);
    QVERIFY(log.has("Discovery Complete1:"));
    // No request was repeated: every one was answered at once.
    QCOMPARE(h.net.count("ipprog"), 3);
    QCOMPARE(h.net.count("todcontrol"), 3);
    QCOMPARE(h.net.count("rdm"), 4 + 6 + 5);
    QCOMPARE(h.net.count("rdm", b.ip, 0x00E1, 1), 1);
    QCOMPARE(h.net.count("rdm", b.ip, 0x00E1, 2), 1);
    QTest::qWait(120);
    QCOMPARE(h.found.size(), 1);
}

void TestRdmDiscovery::noFixture()
{
    DebugLines log;
    Harness h;
    QElapsedTimer clock;
    clock.start();
    h.engine.startDiscoveryProcess();
    QVERIFY(h.found.wait(2000));
    QVERIFY(clock.elapsed() >= 95);
    QCOMPARE(h.found.size(), 1);
    QVERIFY(emitted(h.found, 0).isEmpty());
    QCOMPARE(h.progress.size(), 0);
    // Without a known interface the poll is a limited broadcast.
    QCOMPARE(h.net.count("poll", "255.255.255.255"), 1);
    QVERIFY(log.has("Invalid interface: \"\""));
}

void TestRdmDiscovery::nodeWithoutRdmDevices()
{
    DebugLines log;
    Harness h;
    const FakeFixture a = fixture("2.0.0.10", "7a7000000002", {"A"});
    FakeFixture empty = fixture("2.0.0.11", "", {});
    empty.hasRdm = false;
    const FakeFixture c = fixture("2.0.0.12", "7a7000000001", {"C1", "C2"});
    h.net.fixtures = {a, empty, c};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 5000);
    // Asked once, finished at once.
    QCOMPARE(h.net.count("todcontrol", empty.ip), 1);
    QCOMPARE(h.net.count("rdm", empty.ip), 0);
    QCOMPARE(progressOf(h.progress).count(qMakePair(2, 3)), 2);
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).ipAddress, empty.ip);
    QCOMPARE(list.at(0).uid, QString());
    checkComplete(list.at(1), c);
    checkComplete(list.at(2), a);
}

void TestRdmDiscovery::lateRepliesAreNotCreditedTwice()
{
    DebugLines log;
    Harness h;
    FakeFixture slow = fixture("2.0.0.10", "7a7000000001", {"Mode 1", "Mode 2", "Mode 3"});
    slow.delayMs = 70;
    const FakeFixture fast = fixture("2.0.0.11", "7a7000000002", {"X"});
    h.net.fixtures = {slow, fast};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 10000);
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 2);
    checkComplete(list.at(0), slow);
    checkComplete(list.at(1), fast);
    // Each request went out twice (the 50 ms repeat) and both answers came back.
    QCOMPARE(h.net.count("ipprog", slow.ip), 2);
    QCOMPARE(h.net.count("todcontrol", slow.ip), 2);
    for (quint16 pid : {0x0060, 0x0080, 0xFFE2, 0xFFD5})
        QCOMPARE(h.net.count("rdm", slow.ip, pid), 2);
    for (int p = 1; p <= 3; ++p)
        QCOMPARE(h.net.count("rdm", slow.ip, 0x00E1, p), 2);
    QVERIFY(log.hasPrefix("Ignored ArtRdm reply with PID"));
    QVERIFY(log.hasPrefix("Ignored ArtIPProgReply for IP: \"2.0.0.10\""));
}

void TestRdmDiscovery::stopDuringThirdDescription()
{
    DebugLines log;
    Harness h;
    const FakeFixture a = fixture("2.0.0.10", "7a7000000001", {"A1"});
    FakeFixture b = fixture("2.0.0.11", "7a7000000002", {"B1", "B2", "B3", "B4"});
    b.delayMs = 20;
    const FakeFixture c = fixture("2.0.0.12", "7a7000000003", {"C1"});
    // Answers its poll last, so it is still waiting when discovery stops.
    FakeFixture d = fixture("2.0.0.13", "7a7000000000", {"D1"});
    d.delayMs = 40;
    h.net.fixtures = {a, b, c, d};
    bool stopped = false;
    h.net.onSend = [&](const SentRequest& r) {
        if (!stopped && r.kind == "rdm" && r.to == b.ip && r.pid == 0x00E1 && r.data == 3) {
            stopped = true;
            QTimer::singleShot(5, &h.engine, [&] { h.engine.stopDiscovery(); });
        }
    };
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 5000);
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 4);
    // d was never reached and is handed on as it stands; b is blanked in its place.
    QCOMPARE(list.at(0).ipAddress, d.ip);
    QCOMPARE(list.at(0).uid, QString());
    checkComplete(list.at(1), a);
    QCOMPARE(list.at(2).ipAddress, QString());
    QCOMPARE(list.at(2).uid, QString());
    QCOMPARE(list.at(2).personalityNames, QStringList());
    QCOMPARE(list.at(2).deviceModel, QString());
    checkComplete(list.at(3), c);
    QVERIFY(log.has("Stopped listening for discovery packets."));
    // The answer to the third description arrives after the stop and changes nothing.
    QTest::qWait(100);
    QCOMPARE(h.found.size(), 1);
    QCOMPARE(h.net.count("rdm", b.ip, 0x00E1, 4), 0);
}

void TestRdmDiscovery::restartAfterStopIgnoresLateReply()
{
    DebugLines log;
    Harness h;
    FakeFixture a = fixture("2.0.0.10", "7a7000000001", {"A1", "A2"});
    a.delayMs = 40;
    h.net.fixtures = {a};
    bool restarted = false;
    h.net.onSend = [&](const SentRequest& r) {
        // Stop and start again while the model description is on its way.
        if (!restarted && r.kind == "rdm" && r.pid == 0x0080) {
            restarted = true;
            QTimer::singleShot(5, &h.engine, [&] {
                h.engine.stopDiscovery();
                h.net.fixtures[0].delayMs = 0;
                h.engine.startDiscoveryProcess();
            });
        }
    };
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 2, 5000);
    QTest::qWait(200);
    QCOMPARE(h.found.size(), 2);
    QVERIFY(log.has("skipping phases."));
    const QList<DeviceInfo> second = emitted(h.found, 1);
    QCOMPARE(second.size(), 1);
    checkComplete(second.at(0), a);
    QCOMPARE(h.engine.stateForTesting().discoveryPhase, discovery::Phase::FinishedPhase);
}

void TestRdmDiscovery::restartWithinPollWindow()
{
    DebugLines log;
    Harness h;
    const FakeFixture a = fixture("2.0.0.10", "7a7000000001", {"A1"});
    h.net.fixtures = {a};
    // Armed before the first run's 100 ms poll window, so it always comes first,
    // however late a loaded machine runs both.
    int emittedByStop = -1;
    QTimer::singleShot(30, &h.engine, [&] {
        h.engine.stopDiscovery();
        emittedByStop = int(h.found.size());
        h.engine.startDiscoveryProcess();
    });
    h.engine.startDiscoveryProcess();
    // The first run's poll window ends 70 ms into the second one and must do nothing.
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 2, 5000);
    QCOMPARE(emittedByStop, 1);
    QTest::qWait(150);
    QCOMPARE(h.found.size(), 2);
    QCOMPARE(progressOf(h.progress), ProgressList(7, qMakePair(1, 1)));
    QCOMPARE(h.net.count("ipprog"), 1);
    const QList<DeviceInfo> list = emitted(h.found, 1);
    QCOMPARE(list.size(), 1);
    checkComplete(list.at(0), a);
}

void TestRdmDiscovery::giveUpAfterSilentIpProg()
{
    DebugLines log;
    Harness h;
    const FakeFixture good = fixture("2.0.0.10", "7a7000000002", {"G1"});
    FakeFixture silent = fixture("2.0.0.11", "7a7000000001", {"S1"});
    silent.answersIpProg = false;
    h.net.fixtures = {good, silent};
    QElapsedTimer clock;
    clock.start();
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 8000);
    // Asked again and again for the 3 s of the give-up clock, never faster than every 50 ms.
    QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(log.has("No ArtIPProg reply received for 3 seconds for IP: \"2.0.0.11\" . Stopping discovery."));
    const int asked = h.net.count("ipprog", silent.ip);
    QCOMPARE(log.countPrefix("No ArtIPProg reply received in 50ms for IP: \"2.0.0.11\""), asked - 1);
    QVERIFY2(asked >= 2 && asked <= 62, qPrintable(QString::number(asked)));
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).ipAddress, silent.ip);
    QCOMPARE(list.at(0).subnetMask, QStringLiteral("255.0.0.0"));
    checkComplete(list.at(1), good);
}

void TestRdmDiscovery::nodeThatNeverSendsItsTableIsAskedUntilStopped()
{
    DebugLines log;
    Harness h;
    FakeFixture mute = fixture("2.0.0.10", "7a7000000001", {});
    mute.answersTodControl = false;
    h.net.fixtures = {mute};
    h.engine.startDiscoveryProcess();
    // No give-up for this step: still asking well past 3 s.
    QTest::qWait(3500);
    QCOMPARE(h.found.size(), 0);
    const int askedBy = h.net.count("todcontrol");
    QVERIFY(askedBy >= 2);
    QTRY_VERIFY_WITH_TIMEOUT(h.net.count("todcontrol") > askedBy, 5000);
    QCOMPARE(h.found.size(), 0);
    QVERIFY(log.hasPrefix("No ArtTodData reply received in 100ms for IP: \"2.0.0.10\" . Resending ArtTodData packet."));
    h.engine.stopDiscovery();
    QCOMPARE(h.found.size(), 1);
    const int asked = h.net.count("todcontrol");
    QTest::qWait(120);
    QCOMPARE(h.net.count("todcontrol"), asked);
}

void TestRdmDiscovery::closedSocketSendsNothing()
{
    DebugLines log;
    Harness h;
    FakeFixture a = fixture("2.0.0.10", "7a7000000001", {});
    a.answersIpProg = false;
    h.net.fixtures = {a};
    h.net.onSend = [&](const SentRequest& r) {
        if (r.kind == "ipprog")
            h.engine.closeSocket();
    };
    h.engine.startDiscoveryProcess();
    QTRY_VERIFY_WITH_TIMEOUT(h.net.count("ipprog") == 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(log.has("Error: UDP Socket is uninitialized"), 1000);
    QTest::qWait(150);
    QCOMPARE(h.net.count("ipprog"), 1);
    QCOMPARE(h.found.size(), 0);
    h.engine.stopDiscovery();
    QCOMPARE(h.found.size(), 1);
}

void TestRdmDiscovery::sortKeepsEmptyUidsFirst()
{
    DebugLines log;
    Harness h;
    FakeFixture a = fixture("2.0.0.10", "", {});
    a.hasRdm = false;
    FakeFixture b = fixture("2.0.0.11", "7a7000000001", {});
    FakeFixture c = fixture("2.0.0.12", "", {});
    c.hasRdm = false;
    h.net.fixtures = {b, a, c};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 5000);
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).uid, QString());
    QCOMPARE(list.at(1).uid, QString());
    QCOMPARE(list.at(2).uid, b.uid);
}

void TestRdmDiscovery::pollDestination_data()
{
    QTest::addColumn<QString>("iface");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("line");
    QTest::newRow("unknown interface") << "no-such-if0" << "2.0.0.1" << "Invalid interface: \"no-such-if0\"";
    QTest::newRow("address not on the interface") << "lo" << "2.9.9.9" << "";
}

void TestRdmDiscovery::pollDestination()
{
    QFETCH(QString, iface);
    QFETCH(QString, address);
    QFETCH(QString, line);
    DebugLines log;
    Harness h;
    h.engine.interfaceName = iface;
    h.engine.setNicIpAddress(address);
    h.engine.startDiscoveryProcess();
    QCOMPARE(h.net.count("poll"), 1);
    QCOMPARE(h.net.sent.first().to, QStringLiteral("255.255.255.255"));
    QCOMPARE(h.net.sent.first().datagram.size(), 30);
    if (!line.isEmpty())
        QVERIFY(log.has(line));
    QVERIFY(log.has("Broadcast address:  \"255.255.255.255\""));
    h.engine.stopDiscovery();
}

void TestRdmDiscovery::readerSurvivesGarbageInEveryPhase_data()
{
    QTest::addColumn<int>("phase");
    QTest::newRow("poll window") << int(discovery::Phase::FinishedPhase);
    QTest::newRow("ArtIpProg step") << int(discovery::Phase::IPProgPhase);
    QTest::newRow("TodData step") << int(discovery::Phase::TodDataPhase);
    QTest::newRow("RDM step") << int(discovery::Phase::RdmPhase);
}

void TestRdmDiscovery::readerSurvivesGarbageInEveryPhase()
{
    QFETCH(int, phase);
    DebugLines quiet(false);
    Harness h;
    FakeFixture f = fixture("2.0.0.10", "7a7000000001", {"M1", "M2"});
    // Each row leaves one request unanswered, so the engine waits in that step.
    switch (discovery::Phase(phase)) {
    case discovery::Phase::IPProgPhase: f.answersIpProg = false; break;
    case discovery::Phase::TodDataPhase: f.answersTodControl = false; break;
    case discovery::Phase::RdmPhase: f.silentPids = {0x0080}; break;
    default: break;
    }
    h.net.fixtures = {f};
    h.engine.startDiscoveryProcess();
    if (discovery::Phase(phase) != discovery::Phase::FinishedPhase)
        QTRY_COMPARE_WITH_TIMEOUT(h.engine.stateForTesting().discoveryPhase, discovery::Phase(phase), 2000);
    QTest::qWait(20);
    if (discovery::Phase(phase) == discovery::Phase::FinishedPhase)
        h.net.fixtures.clear();   // the poll is answered; garbage only from now on

    const discovery::State before = h.engine.stateForTesting();
    QRandomGenerator random(phase + 1);
    const QList<quint16> opCodes{0x2100, 0x8100, 0x8300, 0xF900, 0x2000, 0x8200, 0xF800, 0x0000, 0xFFFF};
    // From another host nothing may move the discovery; from the fixture itself a
    // datagram that happens to be a well-formed answer may, one step at a time.
    for (const QString& from : {QStringLiteral("2.0.0.99"), f.ip}) {
        const bool stranger = from != f.ip;
        for (quint16 op : opCodes)
            for (int length = 0; length <= 300; ++length)
                for (bool randomContent : {false, true}) {
                    QByteArray d(length, char(0xFF));
                    if (randomContent)
                        for (char& c : d)
                            c = char(random.bounded(256));
                    const QByteArray head = replies::header(op);
                    for (int i = 0; i < qMin(length, int(head.size())); ++i)
                        d[i] = head[i];
                    const discovery::State was = h.engine.stateForTesting();
                    h.engine.receiveDatagram(d, QHostAddress(from));
                    const discovery::State& s = h.engine.stateForTesting();
                    if (stranger && op != 0xF900) {
                        QCOMPARE(s.discoveryPhase, before.discoveryPhase);
                        QCOMPARE(s.currentIndex, before.currentIndex);
                        QCOMPARE(s.rdmQueryIndex, before.rdmQueryIndex);
                    }
                    QVERIFY(s.currentIndex >= 0 && s.currentIndex <= s.activeDevices.size());
                    QVERIFY(s.currentIndex <= was.currentIndex + 1);
                    QVERIFY(s.rdmQueryIndex <= was.rdmQueryIndex + 1);
                    for (const DeviceInfo& dev : s.activeDevices) {
                        QCOMPARE(dev.personalityNames.size(), dev.personalityFootprints.size());
                        QVERIFY(dev.personalityNames.size() <= dev.personalityCount);
                    }
                    if (QTest::currentTestFailed())
                        return;
                }
    }
    // Poll replies among the garbage were taken as new nodes; the engine runs on.
    QVERIFY(h.engine.stateForTesting().activeDevices.size() >= before.activeDevices.size());
    h.engine.stopDiscovery();
    QVERIFY(h.found.size() >= 1);
    QTest::qWait(60);
    const int emits = int(h.found.size());
    QTest::qWait(60);
    QCOMPARE(h.found.size(), emits);
}

CORVANE_TEST_MAIN_CORE(TestRdmDiscovery)
#include "test_rdm_discovery.moc"
