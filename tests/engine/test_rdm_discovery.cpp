#include <QtTest>

#include <QRandomGenerator>

#include "fake-fixtures.h"
#include "log-lines.h"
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
    void twoPortsOneAddress_data();
    void twoPortsOneAddress();
    void lateRepliesAreNotCreditedTwice();
    void stopDuringThirdDescription();
    void restartAfterStopIgnoresLateReply();
    void restartWithinPollWindow();
    void silentIpProgKeepsMaskAndGoesOn_data();
    void silentIpProgKeepsMaskAndGoesOn();
    void nodeThatNeverSendsItsTableIsTakenAsHavingNone();
    void tableAfterOneFlush_data();
    void tableAfterOneFlush();
    void giveUpNoEarlierThanItsTime_data();
    void giveUpNoEarlierThanItsTime();
    void rdmFallsSilentHalfway_data();
    void rdmFallsSilentHalfway();
    void repeatedPollRepliesWhileIdleLeaveOneRecord();
    void repeatedPollRepliesDuringDiscovery();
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
    LogLines log;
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
    QCOMPARE(h.net.count("todrequest"), 0);
    QCOMPARE(h.net.count("rdm"), 4 + 6 + 5);
    QCOMPARE(h.net.count("rdm", b.ip, 0x00E1, 1), 1);
    QCOMPARE(h.net.count("rdm", b.ip, 0x00E1, 2), 1);
    QTest::qWait(120);
    QCOMPARE(h.found.size(), 1);
}

void TestRdmDiscovery::noFixture()
{
    LogLines log;
    Harness h;
    // Armed before the 100 ms poll window, so it always fires first, however
    // late a loaded machine runs both: the run is still open then.
    int foundInWindow = -1;
    QTimer::singleShot(90, &h.engine, [&] { foundInWindow = int(h.found.size()); });
    QElapsedTimer clock;
    clock.start();
    h.engine.startDiscoveryProcess();
    QVERIFY(h.found.wait(2000));
    qInfo("no fixture: the run ended %lld ms after its start", clock.elapsed());
    QCOMPARE(foundInWindow, 0);
    QCOMPARE(h.found.size(), 1);
    QVERIFY(emitted(h.found, 0).isEmpty());
    QCOMPARE(h.progress.size(), 0);
    // Without a known interface the poll is a limited broadcast.
    QCOMPARE(h.net.count("poll", "255.255.255.255"), 1);
    QVERIFY(log.has("Invalid interface: \"\""));
}

void TestRdmDiscovery::nodeWithoutRdmDevices()
{
    LogLines log;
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

void TestRdmDiscovery::twoPortsOneAddress_data()
{
    QTest::addColumn<bool>("deviceOnPort1");
    QTest::newRow("a device behind each port") << true;
    QTest::newRow("port 1 empty") << false;
}

void TestRdmDiscovery::twoPortsOneAddress()
{
    // A gateway answers the poll once per port: two records with one address.
    QFETCH(bool, deviceOnPort1);
    LogLines log;
    Harness h;
    FakeFixture port1 = fixture("2.0.0.10", deviceOnPort1 ? "7a7000000011" : "", {"P1"});
    port1.universe = 1;
    port1.hasRdm = deviceOnPort1;
    FakeFixture port2 = fixture("2.0.0.10", "7a7000000012", {"Q1", "Q2"});
    port2.universe = 2;
    port2.model = "Port 2 model";
    h.net.fixtures = {port1, port2};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 10000);
    QVERIFY(log.has("Discovery Complete1:"));
    QVERIFY2(!log.hasPrefix("No ArtRdm reply received for 3 seconds"), qPrintable(log.lines().join('\n')));

    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 2);
    const DeviceInfo& first = list.at(0);
    const DeviceInfo& second = list.at(1);
    if (deviceOnPort1) {
        checkComplete(first, port1);
        QCOMPARE(first.universe, quint16(1));
    } else {
        QCOMPARE(first.uid, QString());
        QCOMPARE(first.universe, quint16(1));
    }
    checkComplete(second, port2);
    QCOMPARE(second.universe, quint16(2));
    // Each port was asked for its own table once, and its device on its own universe.
    QCOMPARE(h.net.count("todcontrol", port1.ip, -1, -1, 1), 1);
    QCOMPARE(h.net.count("todcontrol", port1.ip, -1, -1, 2), 1);
    QCOMPARE(h.net.count("rdm", port1.ip, -1, -1, 1), deviceOnPort1 ? 5 : 0);
    QCOMPARE(h.net.count("rdm", port1.ip, -1, -1, 2), 6);
}

void TestRdmDiscovery::lateRepliesAreNotCreditedTwice()
{
    LogLines log;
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
    // Each request went out twice (the 50 ms repeat) and both answers came
    // back; the ArtTodControl, followed by an ArtTodRequest only after 1 s, once.
    QCOMPARE(h.net.count("ipprog", slow.ip), 2);
    QCOMPARE(h.net.count("todcontrol", slow.ip), 1);
    QCOMPARE(h.net.count("todrequest", slow.ip), 0);
    for (quint16 pid : {0x0060, 0x0080, 0xFFE2, 0xFFD5})
        QCOMPARE(h.net.count("rdm", slow.ip, pid), 2);
    for (int p = 1; p <= 3; ++p)
        QCOMPARE(h.net.count("rdm", slow.ip, 0x00E1, p), 2);
    QVERIFY(log.hasPrefix("Ignored ArtRdm reply with PID"));
    QVERIFY(log.hasPrefix("Ignored ArtIPProgReply for IP: \"2.0.0.10\""));
}

void TestRdmDiscovery::stopDuringThirdDescription()
{
    LogLines log;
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
    LogLines log;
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
    LogLines log;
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

void TestRdmDiscovery::silentIpProgKeepsMaskAndGoesOn_data()
{
    QTest::addColumn<bool>("silentFirst");
    QTest::newRow("silent node first") << true;
    QTest::newRow("silent node last") << false;
}

void TestRdmDiscovery::silentIpProgKeepsMaskAndGoesOn()
{
    // ArtIpProg is optional: a node that ignores it is asked for 3 s, keeps the
    // default mask and is read like any other.
    QFETCH(bool, silentFirst);
    LogLines log;
    Harness h;
    const FakeFixture good = fixture("2.0.0.10", "7a7000000002", {"G1"});
    FakeFixture silent = fixture("2.0.0.11", "7a7000000001", {"S1", "S2"});
    silent.answersIpProg = false;
    const FakeFixture other = fixture("2.0.0.12", "7a7000000003", {});
    h.net.fixtures = silentFirst ? QList<FakeFixture>{silent, good, other} : QList<FakeFixture>{good, other, silent};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 10000);
    QVERIFY(log.has("No ArtIPProg reply received for 3 seconds for IP: \"2.0.0.11\" . Keeping subnet mask "
                    "255.0.0.0 and asking for its RDM devices."));
    QCOMPARE(log.countPrefix("No ArtIPProg reply received for 3 seconds"), 1);
    const int asked = h.net.count("ipprog", silent.ip);
    QVERIFY2(asked >= 2, qPrintable(QString::number(asked)));
    QCOMPARE(log.countPrefix("No ArtIPProg reply received in 50ms for IP: \"2.0.0.11\""), asked - 1);
    // The discovery ended the normal way, with every fixture whole.
    QVERIFY(log.has("Discovery Complete1:"));
    QVERIFY(!log.has("Stopped listening for discovery packets."));
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).ipAddress, silent.ip);
    QCOMPARE(list.at(0).subnetMask, QStringLiteral("255.0.0.0"));
    QCOMPARE(list.at(0).uid, silent.uid);
    QCOMPARE(list.at(0).personalityNames, silent.personalityNames);
    QCOMPARE(list.at(0).deviceModel, QString::fromLatin1(silent.model));
    checkComplete(list.at(1), good);
    checkComplete(list.at(2), other);
    // Progress went on through the silent node's steps: ArtIpProg, TodData, 4 + 2 queries.
    const int silentNumber = silentFirst ? 1 : 3;
    int steps = 0;
    for (const auto& p : progressOf(h.progress))
        steps += p.first == silentNumber ? 1 : 0;
    QCOMPARE(steps, 8);
}

void TestRdmDiscovery::nodeThatNeverSendsItsTableIsTakenAsHavingNone()
{
    // A console without RDM answers the poll but neither ArtTodControl nor
    // ArtTodRequest: after 10 s of asking it counts as a node without RDM devices.
    LogLines log;
    Harness h;
    FakeFixture mute = fixture("2.0.0.10", "7a7000000001", {});
    mute.answersTodControl = false;
    const FakeFixture good = fixture("2.0.0.11", "7a7000000002", {"G1", "G2"});
    h.net.fixtures = {mute, good};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 20000);
    QVERIFY(log.has("No ArtTodData reply received for 10 seconds for IP: \"2.0.0.10\" . Taking it as a node "
                    "without RDM devices and going on with the next device."));
    QVERIFY(log.has("No ArtTodData reply received in 1 s for IP: \"2.0.0.10\" . Sending ArtTodRequest."));
    // One flush; then the table is asked for, not flushed again.
    QCOMPARE(h.net.count("todcontrol", mute.ip), 1);
    const int asked = h.net.count("todrequest", mute.ip);
    QVERIFY2(asked >= 1, qPrintable(QString::number(asked)));
    QCOMPARE(log.count("No ArtTodData reply received in 1 s for IP: \"2.0.0.10\" . Sending ArtTodRequest."), asked);
    QCOMPARE(log.count("Sending ArtTodRequest to IP: \"2.0.0.10\""), asked);
    QCOMPARE(h.net.count("rdm", mute.ip), 0);
    QVERIFY(log.has("Discovery Complete1:"));
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).ipAddress, mute.ip);
    QCOMPARE(list.at(0).uid, QString());
    QCOMPARE(list.at(0).subnetMask, QStringLiteral("255.255.0.0"));
    checkComplete(list.at(1), good);
    // Nothing more is asked of it afterwards.
    QTest::qWait(1100);
    QCOMPARE(h.net.count("todcontrol", mute.ip), 1);
    QCOMPARE(h.net.count("todrequest", mute.ip), asked);
}

void TestRdmDiscovery::tableAfterOneFlush_data()
{
    QTest::addColumn<int>("lineDiscoveryMs");
    QTest::addColumn<int>("lostFlushes");
    QTest::addColumn<bool>("nak");   // the requests find the node discovering its line
    // Asked again 1 s after the flush, while the line is still being discovered.
    QTest::newRow("line discovery of 2.5 s") << 2500 << 0 << true;
    // The request finds no discovery running and gets the table at once.
    QTest::newRow("flush lost") << 0 << 1 << false;
    QTest::newRow("flush lost, line discovery of 5 s") << 5000 << 1 << false;
}

void TestRdmDiscovery::tableAfterOneFlush()
{
    // Another flush would restart the node's discovery of its line: it is
    // sent once, and the table is asked for with ArtTodRequest.
    QFETCH(int, lineDiscoveryMs);
    QFETCH(int, lostFlushes);
    QFETCH(bool, nak);
    LogLines log;
    Harness h;
    FakeFixture slow = fixture("2.0.0.10", "7a7000000001", {"S1", "S2"});
    slow.lineDiscoveryMs = lineDiscoveryMs;
    slow.lostFlushes = lostFlushes;
    const FakeFixture next = fixture("2.0.0.11", "7a7000000002", {"N1"});
    h.net.fixtures = {slow, next};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 20000);
    QVERIFY(log.has("Discovery Complete1:"));
    QVERIFY2(log.lines().filter(" seconds for ").isEmpty(), qPrintable(log.lines().filter(" seconds for ").join('\n')));
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 2);
    checkComplete(list.at(0), slow);
    checkComplete(list.at(1), next);
    QCOMPARE(h.net.count("todcontrol", slow.ip), 1);
    QVERIFY(h.net.count("todrequest", slow.ip) >= 1);
    const int naks = log.count("TodNak from IP: \"2.0.0.10\" ; its RDM discovery is not complete. Waiting for its table.");
    QVERIFY2(nak ? naks >= 1 : naks == 0, qPrintable(QString::number(naks)));
    // The requests named the node's Port-Address; the next node needed none.
    QCOMPARE(h.net.count("todrequest", slow.ip, -1, -1, slow.universe), h.net.count("todrequest", slow.ip));
    QCOMPARE(h.net.count("todrequest", next.ip), 0);
}

void TestRdmDiscovery::giveUpNoEarlierThanItsTime_data()
{
    QTest::addColumn<QString>("silentIn");   // the step the second fixture leaves unanswered
    QTest::addColumn<int>("giveUpMs");
    QTest::addColumn<QString>("giveUpLine");
    QTest::newRow("ArtIpProg") << "ipprog" << 3000 << "No ArtIPProg reply received for 3 seconds for IP: \"2.0.0.11\"";
    QTest::newRow("table of devices") << "todcontrol" << 10000
                                   << "No ArtTodData reply received for 10 seconds for IP: \"2.0.0.11\"";
    QTest::newRow("RDM") << "rdm" << 3000 << "No ArtRdm reply received for 3 seconds for device with IP: \"2.0.0.11\"";
}

void TestRdmDiscovery::giveUpNoEarlierThanItsTime()
{
    // Timers never fire early, so a lower bound cannot be flaky. Each time is
    // taken from a moment before the unanswered request's first send (the
    // send that led to it) to a moment after the give-up (the next send, or
    // the list handed on).
    QFETCH(QString, silentIn);
    QFETCH(int, giveUpMs);
    QFETCH(QString, giveUpLine);
    LogLines log;
    Harness h;
    const FakeFixture good = fixture("2.0.0.10", "7a7000000001", {"G1"});
    FakeFixture silent = fixture("2.0.0.11", "7a7000000002", {"S1"});
    silent.answersIpProg = silentIn != "ipprog";
    silent.answersTodControl = silentIn != "todcontrol";
    if (silentIn == "rdm")
        silent.silentPids = {0x0080};
    h.net.fixtures = {good, silent};
    QElapsedTimer clock;
    qint64 before = -1;   // the last send that came before the unanswered request
    qint64 after = -1;    // the first sign of the give-up
    bool asked = false;
    QList<qint64> sends;  // of the unanswered request
    QStringList kinds;
    h.net.onSend = [&](const SentRequest& r) {
        const bool toSilent = r.to == silent.ip;
        // The table is asked for by a flush and then by ArtTodRequests.
        const bool sameStep = r.kind == silentIn || (silentIn == "todcontrol" && r.kind == "todrequest");
        const bool unanswered = toSilent && sameStep && (silentIn != "rdm" || r.pid == 0x0080);
        if (unanswered) {
            asked = true;
            sends << clock.elapsed();
            kinds << r.kind;
        } else if (!asked)
            before = clock.elapsed();
        else if (after < 0)
            after = clock.elapsed();
    };
    QObject::connect(&h.engine, &RdmDiscovery::devicesDiscovered, &h.engine, [&] {
        if (after < 0)
            after = clock.elapsed();
    });
    clock.start();
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 30000);
    QVERIFY2(log.hasPrefix(giveUpLine), qPrintable(log.lines().filter("seconds").join('\n')));
    QVERIFY(before >= 0 && after >= 0);
    qInfo("%s: %lld ms from the send before it to the give-up", qPrintable(silentIn), after - before);
    QVERIFY2(after - before >= giveUpMs, qPrintable(QString::number(after - before)));
    if (silentIn != "todcontrol")
        return;
    // Each AtcFlush restarts the node's line discovery: one flush, then an
    // ArtTodRequest each second at most, so at most ten sends in the 10 s.
    QVERIFY2(sends.size() >= 2 && sends.size() <= 10, qPrintable(kinds.join(' ')));
    QCOMPARE(kinds.first(), QStringLiteral("todcontrol"));
    QCOMPARE(kinds.count("todrequest"), kinds.size() - 1);
    for (int i = 1; i < sends.size(); ++i)
        QVERIFY2(sends.at(i) - sends.at(i - 1) >= 1000, qPrintable(QString::number(sends.at(i) - sends.at(i - 1))));
}

void TestRdmDiscovery::rdmFallsSilentHalfway_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<QStringList>("personalities");
    QTest::newRow("DEVICE_INFO") << 0x0060 << QStringList{"Q1"};
    QTest::newRow("model, no personality") << 0x0080 << QStringList{};
    QTest::newRow("control channel, no personality") << 0xFFD5 << QStringList{};
    QTest::newRow("descriptions") << 0x00E1 << QStringList{"Q1", "Q2", "Q3"};
}

void TestRdmDiscovery::rdmFallsSilentHalfway()
{
    QFETCH(int, pid);
    QFETCH(QStringList, personalities);
    LogLines log;
    Harness h;
    const FakeFixture a = fixture("2.0.0.10", "7a7000000003", {"A1"});
    FakeFixture quiet = fixture("2.0.0.11", "7a7000000001", personalities);
    quiet.silentPids = {quint16(pid)};
    const FakeFixture c = fixture("2.0.0.12", "7a7000000002", {"C1", "C2"});
    h.net.fixtures = {a, quiet, c};
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 10000);
    const QString pidText = QStringLiteral("%1").arg(pid, 4, 16, QLatin1Char('0')).toUpper();
    QVERIFY2(log.has("No ArtRdm reply received for 3 seconds for device with IP: \"2.0.0.11\" to PID \"" + pidText
                     + "\" . Its record is left out; going on with the next device."),
             qPrintable(log.lines().filter("3 seconds").join('\n')));
    QVERIFY(log.has("Discovery Complete1:"));
    QVERIFY(h.net.count("rdm", quiet.ip, pid) >= 2);
    // Its record is handed on blank, as a stop would leave it; the others are whole.
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).ipAddress, QString());
    QCOMPARE(list.at(0).uid, QString());
    QCOMPARE(list.at(0).deviceModel, QString());
    QVERIFY(list.at(0).personalityNames.isEmpty());
    checkComplete(list.at(1), c);
    checkComplete(list.at(2), a);
}

void TestRdmDiscovery::repeatedPollRepliesWhileIdleLeaveOneRecord()
{
    LogLines quiet(LogLines::Swallow);
    Harness h;
    h.engine.openSocket();
    replies::PollReply r;
    r.ip = QStringLiteral("2.0.0.10");
    const QByteArray reply = replies::pollReply(r);
    // Another controller polls, or the node repeats itself: 10 000 replies.
    for (int i = 0; i < 10000; ++i)
        h.engine.receiveDatagram(reply, QHostAddress(r.ip));
    QCOMPARE(h.engine.stateForTesting().activeDevices.size(), 1);
    QCOMPARE(h.engine.stateForTesting().activeDevices.first().ipAddress, r.ip);
    // Replies naming an address no node can have add nothing.
    for (const char* bad : {"0.0.0.0", "255.255.255.255", "2.255.255.255", "239.1.2.3", "127.0.0.9"}) {
        r.ip = QLatin1String(bad);
        h.engine.receiveDatagram(replies::pollReply(r), QHostAddress(QStringLiteral("2.0.0.10")));
    }
    QCOMPARE(h.engine.stateForTesting().activeDevices.size(), 1);
    QCOMPARE(h.found.size(), 0);
}

void TestRdmDiscovery::repeatedPollRepliesDuringDiscovery()
{
    LogLines log;
    Harness h;
    FakeFixture chatty = fixture("2.0.0.10", "7a7000000001", {"C1", "C2"});
    chatty.delayMs = 5;
    const FakeFixture b = fixture("2.0.0.11", "7a7000000002", {"B1"});
    h.net.fixtures = {chatty, b};
    replies::PollReply r;
    r.ip = chatty.ip;
    r.netSwitch = quint8(chatty.universe >> 8);
    r.subSwitch = quint8(chatty.universe >> 4);
    r.swOut = quint8(chatty.universe);
    const QByteArray reply = replies::pollReply(r);
    // The node repeats its reply every 10 ms for as long as the discovery runs.
    QTimer repeat;
    repeat.setInterval(10);
    int sent = 0;
    QObject::connect(&repeat, &QTimer::timeout, &h.engine, [&] {
        ++sent;
        h.engine.receiveDatagram(reply, QHostAddress(chatty.ip));
    });
    repeat.start();
    h.engine.startDiscoveryProcess();
    QTRY_COMPARE_WITH_TIMEOUT(h.found.size(), 1, 10000);
    repeat.stop();
    QVERIFY2(sent > 5, qPrintable(QString::number(sent)));
    const QList<DeviceInfo> list = emitted(h.found, 0);
    QCOMPARE(list.size(), 2);
    checkComplete(list.at(0), chatty);
    checkComplete(list.at(1), b);
    // The list never grew: every progress signal counts two fixtures.
    for (const auto& p : progressOf(h.progress))
        QCOMPARE(p.second, 2);
}

void TestRdmDiscovery::closedSocketSendsNothing()
{
    LogLines log;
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
    LogLines log;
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
    LogLines log;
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
    LogLines quiet(LogLines::Swallow);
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
