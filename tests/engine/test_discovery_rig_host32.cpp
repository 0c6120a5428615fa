#include <QtTest>

#include "log-lines.h"
#include "rdm-discovery.h"
#include "rig-client.h"
#include "test-main.h"

// Run by tools/rig with the pc side on a /32 address: the entry has no
// broadcast address of its own, so the poll becomes a limited broadcast.
class TestDiscoveryRigHost32 : public QObject {
    Q_OBJECT
private slots:
    void pollGoesToLimitedBroadcast();
};

void TestDiscoveryRigHost32::pollGoesToLimitedBroadcast()
{
    RigClient rig;
    if (!rig.isAvailable())
        QFAIL(qPrintable("This test runs only under tools/rig, in its private network namespaces: "
                         + rig.lastError()));
    LogLines log;
    rig.clearJournal();
    RdmDiscovery engine;
    engine.interfaceName = rig.pcIface();
    engine.setNicIpAddress(rig.pcIp());
    engine.startDiscoveryProcess();
    QVERIFY(log.has("Broadcast address:  \"255.255.255.255\""));
    QVERIFY(!engine.isListeningForBroadcasts());

    bool seen = false;
    rig.waitJournal(
        [&](const QList<QJsonObject>& entries) {
            for (const QJsonObject& e : entries)
                if (e.value("dir").toString() == "in" && e.value("kind").toString() == "ArtPoll"
                    && e.value("dst").toString().startsWith("255.255.255.255"))
                    seen = true;
            return seen;
        },
        3000);
    QVERIFY(seen);
    engine.stopDiscovery();
}

CORVANE_TEST_MAIN_CORE(TestDiscoveryRigHost32)
#include "test_discovery_rig_host32.moc"
