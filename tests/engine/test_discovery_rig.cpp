#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QUdpSocket>

#include "log-lines.h"
#include "discovery-replies.h"
#include "rdm-discovery.h"
#include "rig-client.h"
#include "test-main.h"

// Discovery with real sockets against the fixture simulator, on the pc side
// of the private namespaces that tools/rig makes.
class TestDiscoveryRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void discoversComplete_data();
    void discoversComplete();
    void noFixture();
    void nodeIgnoringIpProgFirst();
    void silentNodeBeforeFixture_data();
    void silentNodeBeforeFixture();
    void rdmFallsSilentHalfway();
    void nodeRepeatingItsPollReply_data();
    void nodeRepeatingItsPollReply();
    void repliesWhileIdleLeaveOneRecord();
    void limitedBroadcastReplies();
    void limitedBroadcastFromAnotherNetworkIgnored();
    void stopDuringThirdDescription();
    void restartAfterStopWithLateReply();
    void broadcastTableOfDevices();
    void listenerOpensAndClosesWithTheSocket();
    void twoPortNode_data();
    void twoPortNode();
    void nodeWithLineDiscovery_data();
    void nodeWithLineDiscovery();
    void lostFlushReadThroughRequests_data();
    void lostFlushReadThroughRequests();
    void manyBroadcastRepliesWhileBusy_data();
    void manyBroadcastRepliesWhileBusy();

private:
    RigClient rig;
};

namespace {

QJsonObject fixture(const QString& ip, const QString& uid, const QStringList& personalities, int pollDelayMs = 0)
{
    QJsonArray list;
    for (int i = 0; i < personalities.size(); ++i)
        list.append(QJsonObject{{"name", personalities.at(i)}, {"footprint", 8 * (i + 1)}});
    if (list.isEmpty())
        list.append(QJsonObject{{"name", "Only"}, {"footprint", 1}});
    const int last = ip.section('.', 3).toInt();
    return QJsonObject{{"ip", ip},
                       {"mask", "255.255.0.0"},
                       {"uid", uid},
                       {"longName", "Rig fixture " + ip},
                       {"portAddress", 0x123},
                       {"firmware", QStringLiteral("2.%1.4").arg(last % 10)},
                       {"model", "Model " + ip},
                       {"personalities", list},
                       {"personality", 1},
                       {"startAddress", 100 + last},
                       {"failSafe", last % 4},
                       {"controlChannel", 1},
                       {"replyDelayMs", pollDelayMs}};
}

QString uidText(const QString& simUid) { return simUid.toLower().remove(':'); }

// The simulator has at least one personality: this makes DEVICE_INFO report none.
QJsonObject reportsNoPersonality()
{
    return QJsonObject{{"pid", 0x0060}, {"corrupt", QJsonObject{{"offset", 47 + 13}, {"value", 0}}}};
}

// Checks a discovered record against the fixture it came from.
void checkRecord(const DeviceInfo& d, const QJsonObject& f, int personalities)
{
    const QString ip = f.value("ip").toString();
    QCOMPARE(d.ipAddress, ip);
    QCOMPARE(d.uid, uidText(f.value("uid").toString()));
    QCOMPARE(d.subnetMask, f.value("mask").toString());
    QCOMPARE(d.universe, quint16(f.value("portAddress").toInt()));
    QCOMPARE(d.longName, f.value("longName").toString());
    QCOMPARE(d.deviceModel, f.value("model").toString());
    QCOMPARE(d.firmwareVersion, f.value("firmware").toString());
    QCOMPARE(int(d.dmxStartAddress), f.value("startAddress").toInt());
    QCOMPARE(int(d.failSafeMode), f.value("failSafe").toInt());
    QCOMPARE(int(d.controlChannel), f.value("controlChannel").toInt());
    QCOMPARE(int(d.personalityCount), personalities);
    QStringList names, footprints;
    const QJsonArray list = f.value("personalities").toArray();
    for (int i = 0; i < personalities; ++i) {
        names << list.at(i).toObject().value("name").toString();
        footprints << QString::number(list.at(i).toObject().value("footprint").toInt());
    }
    QCOMPARE(d.personalityNames, names);
    QCOMPARE(d.personalityFootprints, footprints);
}

int countIn(const QList<QJsonObject>& journal, const QString& ip, const QString& kind, const QString& pid = {},
            const QString& data = {})
{
    int n = 0;
    for (const QJsonObject& e : journal) {
        if (e.value("dir").toString() != "in" || e.value("ip").toString() != ip || e.value("kind").toString() != kind)
            continue;
        const QJsonObject rdm = e.value("rdm").toObject();
        if (!pid.isEmpty() && rdm.value("pid").toString() != pid)
            continue;
        if (!data.isEmpty() && rdm.value("data").toString().remove(' ').toLower() != data)
            continue;
        ++n;
    }
    return n;
}

int countOut(const QList<QJsonObject>& journal, const QString& ip, const QString& kind)
{
    int n = 0;
    for (const QJsonObject& e : journal)
        n += (e.value("dir").toString() == "out" && e.value("ip").toString() == ip
              && e.value("kind").toString() == kind)
                 ? 1
                 : 0;
    return n;
}

QString progressText(const QSignalSpy& spy)
{
    // "1/3x6 2/3x8": each run of equal signals as value x count.
    QStringList out;
    QString last;
    int run = 0;
    for (const QList<QVariant>& args : spy) {
        const QString v = QStringLiteral("%1/%2").arg(args.at(0).toInt()).arg(args.at(1).toInt());
        if (v == last) {
            ++run;
            continue;
        }
        if (run)
            out << QStringLiteral("%1x%2").arg(last).arg(run);
        last = v;
        run = 1;
    }
    if (run)
        out << QStringLiteral("%1x%2").arg(last).arg(run);
    return out.join(' ');
}

// By the simulator's fixture id: its address when loaded, "a.b.c.d#k" for port k of a node.
int pollsIn(const QList<QJsonObject>& journal, const QString& id)
{
    int n = 0;
    for (const QJsonObject& e : journal)
        n += (e.value("dir").toString() == "in" && e.value("fixture").toString() == id
              && e.value("kind").toString() == "ArtPoll")
                 ? 1
                 : 0;
    return n;
}

// Whether the fixture has sent an ArtPollReply since its poll number `poll` (1-based).
bool answeredPoll(const QList<QJsonObject>& journal, const QString& id, int poll)
{
    int polls = 0;
    for (const QJsonObject& e : journal) {
        if (e.value("fixture").toString() != id)
            continue;
        const QString dir = e.value("dir").toString();
        const QString kind = e.value("kind").toString();
        if (dir == "in" && kind == "ArtPoll")
            ++polls;
        else if (dir == "out" && kind == "ArtPollReply" && polls >= poll)
            return true;
    }
    return false;
}

struct Engine {
    RdmDiscovery engine;
    QSignalSpy progress{&engine, &RdmDiscovery::discoveryProgressUpdated};
    QSignalSpy found{&engine, &RdmDiscovery::devicesDiscovered};
    RigClient& rig;
    explicit Engine(RigClient& r) : rig(r)
    {
        engine.interfaceName = rig.pcIface();
        engine.setNicIpAddress(rig.pcIp());
    }
    QList<DeviceInfo> list(int i) const { return found.at(i).at(0).value<QList<DeviceInfo>>(); }

    // Starts a discovery and holds the event loop until each of `answering`
    // (fixture ids) has sent its poll reply: they all wait in the engine's sockets when the
    // 100 ms poll window ends, however slowly a loaded machine runs the
    // simulator. False when one never answers.
    bool start(const QStringList& answering)
    {
        const QList<QJsonObject> before = rig.journal();
        QList<int> polls;
        for (const QString& ip : answering)
            polls << pollsIn(before, ip) + 1;
        engine.startDiscoveryProcess();
        bool ok = false;
        rig.waitJournal(
            [&](const QList<QJsonObject>& journal) {
                for (int i = 0; i < answering.size(); ++i)
                    if (!answeredPoll(journal, answering.at(i), polls.at(i)))
                        return false;
                return true;
            },
            30000, &ok);
        return ok;
    }
};

constexpr const char* NoPollReply = "a fixture never answered the poll";
constexpr qint64 PollWindowMs = 100;

} // namespace

void TestDiscoveryRig::initTestCase()
{
    registerDeviceInfoMetaTypes();
    if (!rig.isAvailable())
        QFAIL(qPrintable("This test runs only under tools/rig, in its private network namespaces: "
                         + rig.lastError()));
    QVERIFY(!rig.pcIp().isEmpty());
    QVERIFY(!rig.pcIface().isEmpty());
}

void TestDiscoveryRig::init()
{
    QVERIFY(rig.clearFaults());
    rig.clearJournal();
}

void TestDiscoveryRig::discoversComplete_data()
{
    QTest::addColumn<QJsonArray>("fixtures");
    QTest::addColumn<QJsonArray>("faults");      // {"ip", "fault"}
    QTest::addColumn<QJsonArray>("expected");    // {"ip", "personalities"} in the emitted order
    QTest::addColumn<QString>("progress");       // empty: not checked
    QTest::addColumn<bool>("checkRequests");     // every request reached the fixture and was answered
    QTest::addColumn<bool>("repeated");          // and some went out again before their answer came

    // Poll replies arrive 0, 10, 20 ms after the poll, so the fixtures are worked through in this order.
    const QJsonObject zero = fixture("2.0.0.10", "7ff0:00000030", {"Z"}, 0);
    const QJsonObject two = fixture("2.0.0.11", "7ff0:00000010", {"Mode 1", "Mode 2"}, 10);
    const QJsonObject one = fixture("2.0.0.12", "7ff0:00000020", {"Basic"}, 20);
    QTest::newRow("three fixtures out of UID order")
        << QJsonArray{zero, two, one} << QJsonArray{QJsonObject{{"ip", "2.0.0.10"}, {"fault", reportsNoPersonality()}}}
        << QJsonArray{QJsonObject{{"ip", "2.0.0.11"}, {"personalities", 2}},
                      QJsonObject{{"ip", "2.0.0.12"}, {"personalities", 1}},
                      QJsonObject{{"ip", "2.0.0.10"}, {"personalities", 0}}}
        << "1/3x6 2/3x8 3/3x7" << true << false;

    QJsonObject empty = fixture("2.0.0.21", "7ff0:00000021", {"E"}, 10);
    empty.insert("rdmDevices", false);
    QTest::newRow("node without RDM devices between two")
        << QJsonArray{fixture("2.0.0.20", "7ff0:00000002", {"A1", "A2"}, 0), empty,
                      fixture("2.0.0.22", "7ff0:00000001", {"C1"}, 20)}
        << QJsonArray{}
        << QJsonArray{QJsonObject{{"ip", "2.0.0.21"}, {"personalities", -1}},
                      QJsonObject{{"ip", "2.0.0.22"}, {"personalities", 1}},
                      QJsonObject{{"ip", "2.0.0.20"}, {"personalities", 2}}}
        << "1/3x8 2/3x2 3/3x7" << false << false;

    // Its poll reply goes to the directed broadcast address, which the pc side shares.
    QJsonObject loud = fixture("2.0.0.31", "7ff0:00000031", {"L1", "L2"}, 0);
    loud.insert("pollReply", "broadcast");
    loud.insert("mask", "255.0.0.0");
    QTest::newRow("fixture that broadcasts its replies")
        << QJsonArray{fixture("2.0.0.30", "7ff0:00000032", {"Q1"}, 10), loud} << QJsonArray{}
        << QJsonArray{QJsonObject{{"ip", "2.0.0.31"}, {"personalities", 2}},
                      QJsonObject{{"ip", "2.0.0.30"}, {"personalities", 1}}}
        << "" << true << false;

    // Every request is answered 70 ms late, after its first 50 ms repeat. The poll
    // reply comes at once: the 100 ms poll window is not what this case is about.
    QJsonArray late;
    for (const char* kind : {"ArtIpProgReply", "ArtTodData", "ArtRdm"})
        late.append(QJsonObject{{"ip", "2.0.0.40"}, {"fault", QJsonObject{{"reply", kind}, {"delayMs", 70}}}});
    QTest::newRow("every answer 70 ms late")
        << QJsonArray{fixture("2.0.0.40", "7ff0:00000040", {"S1", "S2", "S3"}, 0)} << late
        << QJsonArray{QJsonObject{{"ip", "2.0.0.40"}, {"personalities", 3}}} << "" << true << true;
}

void TestDiscoveryRig::discoversComplete()
{
    QFETCH(QJsonArray, fixtures);
    QFETCH(QJsonArray, faults);
    QFETCH(QJsonArray, expected);
    QFETCH(QString, progress);
    QFETCH(bool, checkRequests);
    QFETCH(bool, repeated);
    LogLines log;
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", fixtures}}), qPrintable(rig.lastError()));
    for (const QJsonValue& f : faults)
        QVERIFY2(rig.setFault(f["ip"].toString(), f["fault"].toObject()), qPrintable(rig.lastError()));
    rig.clearJournal();

    Engine e(rig);
    QStringList answering;
    for (const QJsonValue& f : fixtures)
        answering << f["ip"].toString();
    QVERIFY2(e.start(answering), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 15000);
    // One signal per step of each fixture; every poll reply was in when the window closed.
    if (!progress.isEmpty())
        QCOMPARE(progressText(e.progress), progress);

    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString ip = expected.at(i)["ip"].toString();
        const int personalities = expected.at(i)["personalities"].toInt();
        QJsonObject source;
        for (const QJsonValue& f : fixtures)
            if (f["ip"].toString() == ip)
                source = f.toObject();
        if (personalities < 0) {
            // No RDM device: only what the poll reply and the ArtIpProg reply tell.
            QCOMPARE(list.at(i).ipAddress, ip);
            QCOMPARE(list.at(i).uid, QString());
            QCOMPARE(list.at(i).subnetMask, source["mask"].toString());
            QCOMPARE(list.at(i).deviceModel, QString());
            continue;
        }
        checkRecord(list.at(i), source, personalities);
    }

    // Each fixture got each request and answered every one. How often a request
    // went out depends on the 50 ms repeat racing the answer, which a loaded
    // machine shifts, so only its lower bound is checked here; the exact
    // doubling of a 70 ms answer is shown without sockets (test_rdm_discovery).
    QTest::qWait(200);
    QCOMPARE(e.found.size(), 1);
    if (!checkRequests)
        return;
    // The answers to the last repeats may still wait in the simulator, as late
    // as a loaded machine makes them.
    const QList<QJsonObject> journal = rig.waitJournal([&](const QList<QJsonObject>& entries) {
        for (const QJsonValue& x : expected) {
            const QString ip = x["ip"].toString();
            if (countOut(entries, ip, "ArtRdm") < countIn(entries, ip, "ArtRdm"))
                return false;
        }
        return true;
    }, 30000);
    for (const QJsonValue& x : expected) {
        const QString ip = x["ip"].toString();
        const int n = x["personalities"].toInt();
        // Every request of the plan went out at least once, and nothing else.
        const int ipProg = countIn(journal, ip, "ArtIpProg");
        const int todControl = countIn(journal, ip, "ArtTodControl");
        QVERIFY(ipProg >= 1);
        QVERIFY(todControl >= 1);
        int rdm = 0;
        for (const char* pid : {"0x0060", "0x0080", "0xffe2", "0xffd5"}) {
            const int asked = countIn(journal, ip, "ArtRdm", pid);
            QVERIFY2(asked >= 1, pid);
            rdm += asked;
        }
        for (int p = 1; p <= n; ++p) {
            const int asked =
                countIn(journal, ip, "ArtRdm", "0x00e1", QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')));
            QVERIFY2(asked >= 1, qPrintable(QString::number(p)));
            rdm += asked;
        }
        QCOMPARE(countIn(journal, ip, "ArtRdm"), rdm);
        QCOMPARE(countOut(journal, ip, "ArtRdm"), rdm);
        const int requests = ipProg + todControl + rdm;
        if (repeated)
            QVERIFY2(requests > 2 + 4 + n, qPrintable(QString::number(requests)));
    }
}

void TestDiscoveryRig::noFixture()
{
    LogLines log;
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{}}}), qPrintable(rig.lastError()));
    Engine e(rig);
    // It waits for the poll window and then ends the normal way, not by a
    // give-up. The probe is armed before the 100 ms window, so it always
    // fires first, however late a loaded machine runs both.
    int foundInWindow = -1;
    bool completeInWindow = true;
    QTimer::singleShot(90, &e.engine, [&] {
        foundInWindow = int(e.found.size());
        completeInWindow = log.has("Discovery Complete1:");
    });
    QElapsedTimer clock;
    clock.start();
    e.engine.startDiscoveryProcess();
    QVERIFY(e.found.wait(15000));
    qInfo("no fixture: the run ended %lld ms after its start", clock.elapsed());
    QCOMPARE(foundInWindow, 0);
    QVERIFY(!completeInWindow);
    QVERIFY(log.has("Discovery Complete1:"));
    QVERIFY(!log.has("Stopped listening for discovery packets."));
    QCOMPARE(e.found.size(), 1);
    QVERIFY(e.list(0).isEmpty());
    QCOMPARE(e.progress.size(), 0);
    // The poll went to the interface's broadcast address.
    QVERIFY2(log.has("Broadcast address:  \"2.255.255.255\""), qPrintable(log.lines().join('\n')));
}

void TestDiscoveryRig::nodeIgnoringIpProgFirst()
{
    // ArtIpProg is optional: a node that ignores it comes first and costs
    // 3 s of asking, then it is read like the others.
    LogLines log;
    const QJsonObject silent = fixture("2.0.0.50", "7ff0:00000052", {"S1", "S2"}, 0);
    const QJsonObject b = fixture("2.0.0.51", "7ff0:00000051", {"B1"}, 10);
    const QJsonObject c = fixture("2.0.0.52", "7ff0:00000053", {"C1", "C2", "C3"}, 20);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{silent, b, c}}}), qPrintable(rig.lastError()));
    QVERIFY(rig.setFault("2.0.0.50", QJsonObject{{"request", "ArtIpProg"}, {"drop", true}}));
    rig.clearJournal();

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.50", "2.0.0.51", "2.0.0.52"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 20000);
    QVERIFY(log.has("No ArtIPProg reply received for 3 seconds for IP: \"2.0.0.50\" . Keeping subnet mask "
                    "255.0.0.0 and asking for its RDM devices."));
    const int repeats = log.countPrefix("No ArtIPProg reply received in 50ms for IP: \"2.0.0.50\"");
    QVERIFY2(repeats >= 1, qPrintable(QString::number(repeats)));
    QCOMPARE(countIn(rig.journal(), "2.0.0.50", "ArtIpProg"), repeats + 1);
    QVERIFY(log.has("Discovery Complete1:"));
    QVERIFY(!log.has("Stopped listening for discovery packets."));

    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 3);
    checkRecord(list.at(0), b, 1);
    QJsonObject asKnown = silent;
    asKnown.insert("mask", "255.0.0.0");   // it never told its own
    checkRecord(list.at(1), asKnown, 2);
    checkRecord(list.at(2), c, 3);
}

void TestDiscoveryRig::silentNodeBeforeFixture_data()
{
    QTest::addColumn<QJsonArray>("faults");   // of the node at 2.0.0.55
    QTest::addColumn<int>("lineDiscoveryMs"); // of the node at 2.0.0.55
    QTest::addColumn<QString>("giveUp");      // the give-up line that must be written
    const QString tod = "No ArtTodData reply received for 10 seconds for IP: \"2.0.0.55\" . Taking it as a node "
                        "without RDM devices and going on with the next device.";
    QTest::newRow("answers only ArtPoll")
        << QJsonArray{QJsonObject{{"request", "ArtIpProg"}, {"drop", true}},
                      QJsonObject{{"request", "ArtTodControl"}, {"drop", true}},
                      QJsonObject{{"request", "ArtTodRequest"}, {"drop", true}},
                      QJsonObject{{"request", "ArtRdm"}, {"drop", true}}}
        << 0 << tod;
    QTest::newRow("ArtTodData from another address")
        << QJsonArray{QJsonObject{{"reply", "ArtTodData"}, {"fromIp", "2.0.0.99"}}} << 0 << tod;
    QTest::newRow("ArtTodData too short to hold a UID")
        << QJsonArray{QJsonObject{{"reply", "ArtTodData"}, {"truncate", 31}}} << 0 << tod;
    // Every ArtTodRequest gets TodNak, and the line discovery outlasts the give-up.
    QTest::newRow("line discovery of 20 s") << QJsonArray{} << 20000 << tod;
}

void TestDiscoveryRig::silentNodeBeforeFixture()
{
    QFETCH(QJsonArray, faults);
    QFETCH(int, lineDiscoveryMs);
    QFETCH(QString, giveUp);
    LogLines log;
    QJsonObject node = fixture("2.0.0.55", "7ff0:00000055", {"N1"}, 0);
    node.insert("lineDiscoveryMs", lineDiscoveryMs);
    const QJsonObject good = fixture("2.0.0.56", "7ff0:00000056", {"G1", "G2"}, 20);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{node, good}}}), qPrintable(rig.lastError()));
    for (const QJsonValue& f : faults)
        QVERIFY2(rig.setFault("2.0.0.55", f.toObject()), qPrintable(rig.lastError()));
    rig.clearJournal();

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.55", "2.0.0.56"}), NoPollReply);
    // Ends by itself: nobody presses stop.
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 40000);
    QVERIFY2(log.has(giveUp), qPrintable(log.lines().filter("seconds").join('\n')));
    QVERIFY(log.has("Discovery Complete1:"));
    QVERIFY(!log.has("Stopped listening for discovery packets."));
    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).ipAddress, QStringLiteral("2.0.0.55"));
    QCOMPARE(list.at(0).uid, QString());
    checkRecord(list.at(1), good, 2);
    // One flush, then requests for the table; nothing is asked of the node
    // once it was given up.
    QCOMPARE(countIn(rig.journal(), "2.0.0.55", "ArtTodControl"), 1);
    const int asked = countIn(rig.journal(), "2.0.0.55", "ArtTodRequest");
    QVERIFY2(asked >= 1, qPrintable(QString::number(asked)));
    // Each request got TodNak (the answer to the last may come after the give-up).
    const int naks = log.count("TodNak from IP: \"2.0.0.55\" ; its RDM discovery is not complete. Waiting for its table.");
    if (lineDiscoveryMs > 0)
        QVERIFY2(naks == asked || naks == asked - 1, qPrintable(QStringLiteral("%1 of %2").arg(naks).arg(asked)));
    QTest::qWait(1100);
    QCOMPARE(countIn(rig.journal(), "2.0.0.55", "ArtTodControl"), 1);
    QCOMPARE(countIn(rig.journal(), "2.0.0.55", "ArtTodRequest"), asked);
}

void TestDiscoveryRig::rdmFallsSilentHalfway()
{
    LogLines log;
    const QJsonObject a = fixture("2.0.0.57", "7ff0:00000057", {"A1"}, 0);
    const QJsonObject quiet = fixture("2.0.0.58", "7ff0:00000058", {"Q1", "Q2", "Q3"}, 10);
    const QJsonObject c = fixture("2.0.0.59", "7ff0:00000059", {"C1", "C2"}, 20);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{a, quiet, c}}}), qPrintable(rig.lastError()));
    // Answers DEVICE_INFO, the model, the two settings and one description, then
    // nothing. Counted by PID: a loaded machine may have a request repeated
    // before its answer came, and the fixture answers each copy.
    QVERIFY(rig.setFault("2.0.0.58", QJsonObject{{"reply", "ArtRdm"}, {"pid", 0x00E1}, {"drop", true}, {"skip", 1}}));
    rig.clearJournal();

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.57", "2.0.0.58", "2.0.0.59"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 20000);
    QVERIFY2(log.has("No ArtRdm reply received for 3 seconds for device with IP: \"2.0.0.58\" to PID \"00E1\" . "
                     "Its record is left out; going on with the next device."),
             qPrintable(log.lines().filter("seconds").join('\n')));
    QVERIFY(log.has("Discovery Complete1:"));
    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).ipAddress, QString());
    QCOMPARE(list.at(0).uid, QString());
    QCOMPARE(list.at(0).deviceModel, QString());
    QVERIFY(list.at(0).personalityNames.isEmpty());
    checkRecord(list.at(1), a, 1);
    checkRecord(list.at(2), c, 2);
    // The second description was asked again and again; the third never.
    const QList<QJsonObject> journal = rig.journal();
    QVERIFY(countIn(journal, "2.0.0.58", "ArtRdm", "0x00e1", "02") >= 2);
    QCOMPARE(countIn(journal, "2.0.0.58", "ArtRdm", "0x00e1", "03"), 0);
}

void TestDiscoveryRig::nodeRepeatingItsPollReply_data()
{
    QTest::addColumn<QString>("to");
    QTest::newRow("to this machine") << "2.0.0.1";
    QTest::newRow("to the network's broadcast address") << "2.255.255.255";
    QTest::newRow("to the limited broadcast address") << "255.255.255.255";
}

void TestDiscoveryRig::nodeRepeatingItsPollReply()
{
    QFETCH(QString, to);
    LogLines log;
    const QJsonObject chatty = fixture("2.0.0.65", "7ff0:00000065", {"K1", "K2"}, 0);
    const QJsonObject b = fixture("2.0.0.66", "7ff0:00000066", {"B1"}, 10);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{chatty, b}}}), qPrintable(rig.lastError()));
    QVERIFY(rig.setFault("2.0.0.65", QJsonObject{{"unsolicitedMs", 10}, {"to", to}}));

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.65", "2.0.0.66"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 15000);
    QVERIFY(rig.clearFaults());
    // The repeats reached the engine and added nothing.
    QVERIFY2(log.countPrefix("Ignored ArtPollReply of a listed node, IP: \"2.0.0.65\"") >= 2,
             qPrintable(QString::number(log.countPrefix("Ignored ArtPollReply of a listed node"))));
    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 2);
    checkRecord(list.at(0), chatty, 2);
    checkRecord(list.at(1), b, 1);
    for (const QList<QVariant>& args : e.progress)
        QCOMPARE(args.at(1).toInt(), 2);
}

void TestDiscoveryRig::repliesWhileIdleLeaveOneRecord()
{
    LogLines log;
    const QJsonObject chatty = fixture("2.0.0.67", "7ff0:00000067", {"K1"}, 0);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{chatty}}}), qPrintable(rig.lastError()));
    Engine e(rig);
    e.engine.openSocket();
    // 10 000 poll replies, in bursts that the engine takes in whole before the next.
    const QString received = QStringLiteral("Received ArtPollReply datagram:");
    for (int burst = 0; burst < 100; ++burst) {
        QVERIFY2(rig.send(QJsonObject{{"kind", "ArtPollReply"}, {"ip", "2.0.0.67"}, {"to", rig.pcIp()}, {"count", 100}}),
                 qPrintable(rig.lastError()));
        QTRY_COMPARE_WITH_TIMEOUT(log.countPrefix(received), (burst + 1) * 100, 10000);
    }
    QCOMPARE(e.engine.stateForTesting().activeDevices.size(), 1);
    QCOMPARE(e.engine.stateForTesting().activeDevices.first().ipAddress, QStringLiteral("2.0.0.67"));
    QCOMPARE(e.found.size(), 0);
    e.engine.closeSocket();
}

void TestDiscoveryRig::limitedBroadcastReplies()
{
    // Poll reply and table of devices both go to 255.255.255.255.
    LogLines log;
    QJsonObject loud = fixture("2.0.0.68", "7ff0:00000068", {"L1", "L2"}, 0);
    loud.insert("pollReply", "limited");
    loud.insert("todDataReply", "limited");
    const QJsonObject quiet = fixture("2.0.0.69", "7ff0:00000069", {"Q1"}, 10);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{loud, quiet}}}), qPrintable(rig.lastError()));
    rig.clearJournal();

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.68", "2.0.0.69"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 10000);
    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 2);
    checkRecord(list.at(0), loud, 2);
    checkRecord(list.at(1), quiet, 1);
    // Each reached one socket of the engine and was taken once.
    QCOMPARE(log.count("Extracted UID:  \"7ff000000068\""), 1);
    QCOMPARE(log.countPrefix("Ignored ArtPollReply of a listed node, IP: \"2.0.0.68\""), 0);
    const QList<QJsonObject> journal = rig.journal();
    int limited = 0;
    for (const QJsonObject& entry : journal)
        if (entry.value("dir").toString() == "out" && entry.value("ip").toString() == "2.0.0.68")
            limited += entry.value("dst").toString() == "255.255.255.255:6454" ? 1 : 0;
    QVERIFY2(limited >= 2, qPrintable(QString::number(limited)));
}

void TestDiscoveryRig::limitedBroadcastFromAnotherNetworkIgnored()
{
    // A limited broadcast reaches every network of the machine: only the
    // chosen interface's own senders count.
    LogLines log;
    QJsonObject stranger = fixture("2.0.0.70", "7ff0:00000070", {"X1"}, 0);
    stranger.insert("pollReply", "limited");
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{stranger}}}), qPrintable(rig.lastError()));
    QVERIFY(rig.setFault("2.0.0.70", QJsonObject{{"reply", "ArtPollReply"}, {"fromIp", "10.0.0.70"}}));

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.70"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 5000);
    QVERIFY(e.list(0).isEmpty());
    QVERIFY2(log.has("Ignored broadcast from \"10.0.0.70\" outside the interface's network."),
             qPrintable(log.lines().filter("Ignored").join('\n')));
}

void TestDiscoveryRig::stopDuringThirdDescription()
{
    LogLines log;
    const QJsonObject a = fixture("2.0.0.60", "7ff0:00000061", {"A1"}, 0);
    const QJsonObject b = fixture("2.0.0.61", "7ff0:00000062", {"B1", "B2", "B3", "B4"}, 10);
    const QJsonObject c = fixture("2.0.0.62", "7ff0:00000060", {"C1"}, 20);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{a, b, c}}}), qPrintable(rig.lastError()));
    // The descriptions take a while, so the stop lands while the third is awaited.
    QVERIFY(rig.setFault("2.0.0.61", QJsonObject{{"pid", 0x00E1}, {"delayMs", 30}}));
    rig.clearJournal();

    Engine e(rig);
    int stepsOfB = 0;
    QObject::connect(&e.engine, &RdmDiscovery::discoveryProgressUpdated, &e.engine, [&](int current, int) {
        // Steps of the second fixture: ArtIpProg, TodData, four queries, then descriptions 1, 2, 3.
        // Queued right behind the request, so the stop comes before its 30 ms answer.
        if (current == 2 && ++stepsOfB == 9)
            QTimer::singleShot(0, &e.engine, [&] { e.engine.stopDiscovery(); });
    });
    QVERIFY2(e.start({"2.0.0.60", "2.0.0.61", "2.0.0.62"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 10000);
    QVERIFY(log.has("Stopped listening for discovery packets."));

    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 3);
    // c was never reached; b is blanked; a is whole.
    QCOMPARE(list.at(0).ipAddress, QStringLiteral("2.0.0.62"));
    QCOMPARE(list.at(0).uid, QString());
    checkRecord(list.at(1), a, 1);
    QCOMPARE(list.at(2).ipAddress, QString());
    QCOMPARE(list.at(2).uid, QString());
    QCOMPARE(list.at(2).deviceModel, QString());
    QVERIFY(list.at(2).personalityNames.isEmpty());

    QTest::qWait(150);
    QCOMPARE(e.found.size(), 1);
    const QList<QJsonObject> journal = rig.journal();
    QCOMPARE(countIn(journal, "2.0.0.61", "ArtRdm", "0x00e1", "03"), 1);
    QCOMPARE(countIn(journal, "2.0.0.61", "ArtRdm", "0x00e1", "04"), 0);
    QCOMPARE(countIn(journal, "2.0.0.62", "ArtIpProg"), 0);
}

void TestDiscoveryRig::restartAfterStopWithLateReply()
{
    LogLines log;
    const QJsonObject a = fixture("2.0.0.70", "7ff0:00000070", {"R1", "R2"}, 0);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{a}}}), qPrintable(rig.lastError()));
    // The model answer comes late: held back by the fixture and sent after the
    // restart, inside the new poll window.
    QVERIFY(rig.setFault("2.0.0.70", QJsonObject{{"pid", 0x0080}, {"drop", true}, {"times", 1}}));
    rig.clearJournal();

    Engine e(rig);
    int steps = 0;
    bool restarted = false;
    bool lateAnswerSent = false;
    QObject::connect(&e.engine, &RdmDiscovery::discoveryProgressUpdated, &e.engine, [&](int, int) {
        // Step 4 is the model description request of the first run.
        if (++steps == 4)
            QTimer::singleShot(0, &e.engine, [&] {
                e.engine.stopDiscovery();
                log.clear();
                restarted = e.start({"2.0.0.70"});
                // The new window is still open: the event loop has not run since the poll.
                QString held;
                rig.waitJournal([&](const QList<QJsonObject>& journal) {
                    for (const QJsonObject& entry : journal)
                        if (entry.value("dir").toString() == "drop" && entry.value("kind").toString() == "ArtRdm")
                            held = entry.value("hex").toString();
                    return !held.isEmpty();
                }, 30000);
                lateAnswerSent = !held.isEmpty()
                                 && rig.send(QJsonObject{{"kind", "raw"}, {"ip", "2.0.0.70"}, {"to", rig.pcIp()},
                                                         {"hex", held}});
            });
    });
    QVERIFY2(e.start({"2.0.0.70"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 2, 10000);
    QVERIFY2(restarted, NoPollReply);
    QVERIFY2(lateAnswerSent, qPrintable(rig.lastError()));
    QTest::qWait(300);
    QCOMPARE(e.found.size(), 2);
    // The late answer left the fixture after the second poll had reached it and
    // came in during the new run's poll window, where it was dropped.
    QVERIFY2(log.has("skipping phases."), qPrintable(log.lines().join('\n')));
    const QList<QJsonObject> journal = rig.journal();
    int polls = 0;
    int lateAnswerAfterPoll = -1;
    for (const QJsonObject& entry : journal) {
        const QString kind = entry.value("kind").toString();
        const QString dir = entry.value("dir").toString();
        if (dir == "in" && kind == "ArtPoll")
            ++polls;
        else if (dir == "out" && kind == "ArtRdm" && entry.value("rdm").toObject().value("pid").toString() == "0x0080"
                 && lateAnswerAfterPoll < 0)
            lateAnswerAfterPoll = polls;
    }
    QCOMPARE(polls, 2);
    QCOMPARE(lateAnswerAfterPoll, 2);
    const QList<DeviceInfo> second = e.list(1);
    QCOMPARE(second.size(), 1);
    checkRecord(second.at(0), a, 2);
}

void TestDiscoveryRig::broadcastTableOfDevices()
{
    LogLines log;
    // Its poll reply and its table of RDM devices both go to the directed broadcast address.
    QJsonObject loud = fixture("2.0.0.80", "7ff0:00000080", {"T1", "T2"}, 0);
    loud.insert("pollReply", "broadcast");
    loud.insert("mask", "255.0.0.0");
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{loud}}}), qPrintable(rig.lastError()));
    // The simulator answers an ArtTodControl by unicast: drop those answers and
    // have the fixture broadcast its table every 20 ms instead, until it is
    // removed. Only the copy that follows the engine's ArtTodControl may count.
    QVERIFY(rig.setFault("2.0.0.80", QJsonObject{{"reply", "ArtTodData"}, {"drop", true}}));
    const QByteArray table = replies::todData({QStringLiteral("7ff000000080")}, 0x123);
    QVERIFY2(rig.send(QJsonObject{{"kind", "raw"},
                                  {"ip", "2.0.0.80"},
                                  {"to", "2.255.255.255"},
                                  {"count", 1000000},
                                  {"intervalMs", 20},
                                  {"hex", QString::fromLatin1(table.toHex())}}),
             qPrintable(rig.lastError()));

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.80"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 10000);
    // Removing the fixture ends its broadcasts.
    const QList<QJsonObject> journal = rig.journal();
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{}}}), qPrintable(rig.lastError()));

    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 1);
    checkRecord(list.at(0), loud, 2);
    // Taken once, in the step that asked for it; every other copy was ignored.
    QCOMPARE(log.count("Extracted UID:  \"7ff000000080\""), 1);
    int broadcastTables = 0;
    for (const QJsonObject& entry : journal) {
        if (entry.value("dir").toString() != "out" || entry.value("kind").toString() != "ArtTodData")
            continue;
        QCOMPARE(entry.value("dst").toString(), QStringLiteral("2.255.255.255:6454"));
        ++broadcastTables;
    }
    QVERIFY(broadcastTables >= 1);
}

void TestDiscoveryRig::listenerOpensAndClosesWithTheSocket()
{
    LogLines log;
    {
        Engine e(rig);
        e.engine.openSocket();
        QVERIFY(e.engine.isListeningForBroadcasts());
        QVERIFY(e.engine.isListeningForLimitedBroadcasts());
        QVERIFY(log.has("UDP socket bound successfully to IPv4 \"" + rig.pcIp() + "\""));
        QVERIFY(log.has("Listening for broadcast replies on \"255.255.255.255\""));
        QVERIFY(!log.hasPrefix("Failed to set broadcast option on"));
        e.engine.openSocket();   // twice in a row: still one socket and one of each listener
        QVERIFY(e.engine.isListeningForBroadcasts());
        QVERIFY(e.engine.isListeningForLimitedBroadcasts());
        QTest::qWait(20);        // the replaced ones are deleted from the event loop
        QCOMPARE(e.engine.findChildren<QUdpSocket*>().size(), 3);
        e.engine.closeSocket();
        QVERIFY(!e.engine.isListeningForBroadcasts());
        QVERIFY(!e.engine.isListeningForLimitedBroadcasts());
        e.engine.closeSocket();  // nothing to close: nothing happens
        QTest::qWait(20);
        QCOMPARE(e.engine.findChildren<QUdpSocket*>().size(), 0);

        // With RDM traffic off nothing of the engine holds port 6454: an
        // exclusive binding, as the console utility makes, succeeds.
        QUdpSocket exclusive;
        QVERIFY2(exclusive.bind(QHostAddress::AnyIPv4, 6454, QUdpSocket::DontShareAddress),
                 qPrintable(exclusive.errorString()));
        exclusive.close();
    }
}

void TestDiscoveryRig::twoPortNode_data()
{
    QTest::addColumn<bool>("deviceOnPort1");
    QTest::newRow("a fixture behind each port") << true;
    QTest::newRow("port 1 empty") << false;
}

void TestDiscoveryRig::twoPortNode()
{
    // A gateway answers the poll once per port (BindIndex 1 and 2), from one address.
    QFETCH(bool, deviceOnPort1);
    LogLines log;
    QJsonObject port1 = fixture("2.0.0.90", "7ff0:00000901", {"A1"}, 0);
    port1.insert("bindIndex", 1);
    port1.insert("portAddress", 1);
    port1.insert("rdmDevices", deviceOnPort1);
    QJsonObject port2 = fixture("2.0.0.90", "7ff0:00000902", {"B1", "B2"}, 0);
    port2.insert("bindIndex", 2);
    port2.insert("portAddress", 2);
    port2.insert("model", "Behind port 2");
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{port1, port2}}}), qPrintable(rig.lastError()));
    rig.clearJournal();

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.90", "2.0.0.90#2"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 30000);
    QVERIFY(log.has("Discovery Complete1:"));
    // Nothing was given up.
    QVERIFY2(log.lines().filter(" seconds for ").isEmpty(), qPrintable(log.lines().filter(" seconds for ").join('\n')));

    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 2);
    if (deviceOnPort1) {
        checkRecord(list.at(0), port1, 1);
    } else {
        QCOMPARE(list.at(0).ipAddress, QStringLiteral("2.0.0.90"));
        QCOMPARE(list.at(0).universe, quint16(1));
        QCOMPARE(list.at(0).uid, QString());
    }
    checkRecord(list.at(1), port2, 2);

    // Each port was asked for its own table once and answered it; every RDM
    // request a port answered named its own device.
    const QList<QJsonObject> journal = rig.journal();
    for (const QString id : {"2.0.0.90", "2.0.0.90#2"}) {
        int flushes = 0, tables = 0, rdmIn = 0, rdmOut = 0;
        for (const QJsonObject& entry : journal) {
            if (entry.value("fixture").toString() != id)
                continue;
            const QString kind = entry.value("kind").toString();
            const QString dir = entry.value("dir").toString();
            flushes += dir == "in" && kind == "ArtTodControl" && entry.value("note").toString() == "AtcFlush";
            tables += dir == "out" && kind == "ArtTodData";
            rdmIn += dir == "in" && kind == "ArtRdm" && entry.value("note").toString().startsWith("GET");
            rdmOut += dir == "out" && kind == "ArtRdm";
        }
        QCOMPARE(flushes, 1);
        QCOMPARE(tables, 1);
        QCOMPARE(rdmOut, rdmIn);
        const bool hasDevice = id.endsWith("#2") || deviceOnPort1;
        QVERIFY2(hasDevice ? rdmIn >= (id.endsWith("#2") ? 6 : 5) : rdmIn == 0, qPrintable(QString::number(rdmIn)));
    }
}

void TestDiscoveryRig::nodeWithLineDiscovery_data()
{
    QTest::addColumn<int>("lineDiscoveryMs");
    QTest::newRow("300 ms") << 300;
    QTest::newRow("3 s") << 3000;
    QTest::newRow("5 s") << 5000;
    QTest::newRow("8 s") << 8000;
}

namespace {

// The table-of-devices traffic of one fixture as it passed the simulator:
// the requests it received and the tables it sent ("TodNak" or "TodFull").
struct TableTraffic {
    int flushes = 0;
    int flushesLost = 0;
    int requests = 0;
    QStringList tables;
    QStringList arrivals;   // in order, with their times from the first
};

TableTraffic tableTraffic(const QList<QJsonObject>& journal, const QString& ip)
{
    TableTraffic t;
    qint64 first = -1;
    for (const QJsonObject& entry : journal) {
        if (entry.value("ip").toString() != ip)
            continue;
        const QString kind = entry.value("kind").toString();
        const QString dir = entry.value("dir").toString();
        QString what;
        if (kind == "ArtTodControl" && (dir == "in" || dir == "drop")) {
            ++(dir == "in" ? t.flushes : t.flushesLost);
            what = dir == "in" ? "ArtTodControl in" : "ArtTodControl lost";
        } else if (kind == "ArtTodRequest" && dir == "in") {
            ++t.requests;
            what = "ArtTodRequest in";
        } else if (kind == "ArtTodData" && (dir == "out" || dir == "drop")) {
            // CommandResponse, byte 22: 0xFF TodNak, 0x00 TodFull.
            const QString table = entry.value("hex").toString().mid(44, 2) == "ff" ? "TodNak" : "TodFull";
            if (dir == "out")
                t.tables << table;
            what = table + (dir == "out" ? " out" : " lost");
        } else {
            continue;
        }
        const qint64 at = qint64(entry.value("t").toDouble());
        if (first < 0)
            first = at;
        t.arrivals << QStringLiteral("%1 at %2 ms").arg(what).arg(at - first);
    }
    return t;
}

} // namespace

void TestDiscoveryRig::nodeWithLineDiscovery()
{
    // An AtcFlush starts the node's discovery of its DMX line, and another
    // one would start it again; the table comes when the discovery ends.
    QFETCH(int, lineDiscoveryMs);
    LogLines log;
    QJsonObject node = fixture("2.0.0.91", "7ff0:00000910", {"L1", "L2"}, 0);
    node.insert("lineDiscoveryMs", lineDiscoveryMs);
    const QJsonObject after = fixture("2.0.0.93", "7ff0:00000930", {"A1"}, 10);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{node, after}}}), qPrintable(rig.lastError()));
    rig.clearJournal();

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.91", "2.0.0.93"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 30000);
    QVERIFY2(log.lines().filter(" seconds for ").isEmpty(), qPrintable(log.lines().filter(" seconds for ").join('\n')));
    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 2);
    checkRecord(list.at(0), node, 2);
    checkRecord(list.at(1), after, 1);

    const TableTraffic t = tableTraffic(rig.journal(), "2.0.0.91");
    qInfo("line discovery of %d ms: %s", lineDiscoveryMs, qPrintable(t.arrivals.join(", ")));
    // One flush, so one line discovery; the requests meanwhile got TodNak,
    // which the engine took for no table; the table came at its end. (A
    // request on its way as the discovery ends gets the table too.)
    QCOMPARE(t.flushes, 1);
    QVERIFY(t.tables.contains("TodFull"));
    QVERIFY2(t.tables.lastIndexOf("TodNak") < t.tables.indexOf("TodFull"), qPrintable(t.arrivals.join(", ")));
    QVERIFY(t.tables.count("TodFull") <= 2);
    const int naks = int(t.tables.count("TodNak"));
    QCOMPARE(log.count("TodNak from IP: \"2.0.0.91\" ; its RDM discovery is not complete. Waiting for its table."),
             naks);
    QVERIFY2(t.requests >= naks && t.requests <= naks + 1, qPrintable(t.arrivals.join(", ")));
    // A request goes each second: a line that takes 3 s or more meets some.
    if (lineDiscoveryMs >= 3000)
        QVERIFY2(naks >= 1, qPrintable(t.arrivals.join(", ")));
}

void TestDiscoveryRig::lostFlushReadThroughRequests_data()
{
    QTest::addColumn<int>("lineDiscoveryMs");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("table");   // how the table was lost: "flush lost" or "table lost"
    const QJsonObject flushLost{{"request", "ArtTodControl"}, {"dropRequest", true}, {"times", 1}};
    QTest::newRow("flush lost") << 0 << flushLost << "flush lost";
    // The line discovery never started: the request gets the table as it stands.
    QTest::newRow("flush lost, line discovery of 5 s") << 5000 << flushLost << "flush lost";
    // The requests get TodNak until the line is discovered, then the table.
    QTest::newRow("table after a line discovery of 3 s lost")
        << 3000 << QJsonObject{{"request", "ArtTodControl"}, {"drop", true}} << "table lost";
}

void TestDiscoveryRig::lostFlushReadThroughRequests()
{
    QFETCH(int, lineDiscoveryMs);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, table);
    LogLines log;
    QJsonObject node = fixture("2.0.0.92", "7ff0:00000920", {"F1", "F2", "F3"}, 0);
    node.insert("lineDiscoveryMs", lineDiscoveryMs);
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{node}}}), qPrintable(rig.lastError()));
    QVERIFY2(rig.setFault("2.0.0.92", fault), qPrintable(rig.lastError()));
    rig.clearJournal();

    Engine e(rig);
    QVERIFY2(e.start({"2.0.0.92"}), NoPollReply);
    QTRY_COMPARE_WITH_TIMEOUT(e.found.size(), 1, 30000);
    QVERIFY2(log.lines().filter(" seconds for ").isEmpty(), qPrintable(log.lines().filter(" seconds for ").join('\n')));
    const QList<DeviceInfo> list = e.list(0);
    QCOMPARE(list.size(), 1);
    checkRecord(list.at(0), node, 3);

    const TableTraffic t = tableTraffic(rig.journal(), "2.0.0.92");
    qInfo("%s: %s", qPrintable(table), qPrintable(t.arrivals.join(", ")));
    // The engine flushed once; the table it read answered an ArtTodRequest.
    QCOMPARE(t.flushes + t.flushesLost, 1);
    QCOMPARE(t.flushesLost, table == "flush lost" ? 1 : 0);
    QVERIFY(t.requests >= 1);
    QVERIFY(log.has("Sending ArtTodRequest to IP: \"2.0.0.92\""));
    QCOMPARE(t.tables.count("TodFull"), 1);
    QCOMPARE(t.arrivals.filter("TodFull lost").size(), table == "table lost" ? 1 : 0);
    // With its flush lost the node discovers nothing and answers with its
    // table at once; a request goes each second, and a line that takes 3 s
    // meets some.
    const int naks = int(t.tables.count("TodNak"));
    QVERIFY2(table == "flush lost" ? naks == 0 : naks >= 1, qPrintable(t.arrivals.join(", ")));
    QCOMPARE(t.arrivals.filter("ArtTodRequest in").size(), t.requests);
    bool answeredRequest = false;
    for (const QJsonObject& entry : rig.journal())
        answeredRequest |= entry.value("dir").toString() == "in" && entry.value("kind").toString() == "ArtTodRequest"
                           && entry.value("note").toString() == "TodFull";
    QVERIFY(answeredRequest);
}

void TestDiscoveryRig::manyBroadcastRepliesWhileBusy_data()
{
    QTest::addColumn<QString>("pollReply");
    QTest::newRow("directed broadcast") << "broadcast";
    QTest::newRow("limited broadcast") << "limited";
}

void TestDiscoveryRig::manyBroadcastRepliesWhileBusy()
{
    // 250 fixtures answer the poll by broadcast while the window's thread is
    // busy for the whole poll window: every reply waits in the listener's
    // socket, which must hold them all.
    QFETCH(QString, pollReply);
    LogLines quiet(LogLines::Swallow);
    constexpr int count = 250;
    QJsonArray fixtures;
    for (int i = 1; i <= count; ++i)
        fixtures.append(QJsonObject{{"ip", QStringLiteral("2.0.1.%1").arg(i)},
                                    {"mask", "255.0.0.0"},
                                    {"pollReply", pollReply},
                                    {"personalities", QJsonArray{QJsonObject{{"name", "Only"}, {"footprint", 1}}}}});
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", fixtures}}), qPrintable(rig.lastError()));
    rig.clearJournal();

    Engine e(rig);
    bool allSent = false;
    e.engine.startDiscoveryProcess();
    // Queued at the poll, so it runs before anything is read: the thread is
    // held for the poll window and until every fixture has sent its reply.
    QTimer::singleShot(0, &e.engine, [&] {
        QElapsedTimer busy;
        busy.start();
        while (!allSent || busy.elapsed() < PollWindowMs) {
            if (!allSent)
                rig.waitJournal([&](const QList<QJsonObject>& journal) {
                    allSent = journalEntries(journal, "out", "ArtPollReply").size() >= count;
                    return allSent;
                }, 30000);
        }
    });
    // The first step names how many records the poll window left.
    QTRY_VERIFY_WITH_TIMEOUT(!e.progress.isEmpty(), 60000);
    QVERIFY(allSent);
    const int records = e.progress.first().at(1).toInt();
    e.engine.stopDiscovery();
    qInfo("%s: %d of %d fixtures have a record", qPrintable(pollReply), records, count);
    QCOMPARE(records, count);
    QCOMPARE(e.list(0).size(), count);
}

CORVANE_TEST_MAIN_CORE(TestDiscoveryRig)
#include "test_discovery_rig.moc"
