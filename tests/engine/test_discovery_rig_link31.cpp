#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include "log-lines.h"
#include "rdm-discovery.h"
#include "rig-client.h"
#include "test-main.h"

// Run by tools/rig with a point-to-point link: this side 2.0.0.2/31, the
// fixture 2.0.0.3. The link has no broadcast address of its own, so the
// limited broadcast is how a fixture that broadcasts reaches this side.
class TestDiscoveryRigLink31 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fixtureReplyingToLimitedBroadcast();
};

void TestDiscoveryRigLink31::initTestCase()
{
    registerDeviceInfoMetaTypes();
    RigClient rig;
    if (!rig.isAvailable())
        QFAIL(qPrintable("This test runs only under tools/rig, in its private network namespaces: "
                         + rig.lastError()));
    QCOMPARE(rig.pcIp(), QStringLiteral("2.0.0.2"));
}

void TestDiscoveryRigLink31::fixtureReplyingToLimitedBroadcast()
{
    RigClient rig;
    const QJsonObject f{{"ip", "2.0.0.3"},
                        {"mask", "255.255.255.254"},
                        {"uid", "7ff0:00000003"},
                        {"portAddress", 7},
                        {"longName", "Across the link"},
                        {"model", "Link Spot"},
                        {"firmware", "1.2.3"},
                        {"personalities", QJsonArray{QJsonObject{{"name", "Standard"}, {"footprint", 12}},
                                                     QJsonObject{{"name", "Basic"}, {"footprint", 4}}}},
                        {"startAddress", 33},
                        {"pollReply", "limited"},
                        {"todDataReply", "limited"}};
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{f}}}), qPrintable(rig.lastError()));
    rig.clearJournal();

    LogLines log;
    RdmDiscovery engine;
    QSignalSpy found(&engine, &RdmDiscovery::devicesDiscovered);
    engine.interfaceName = rig.pcIface();
    engine.setNicIpAddress(rig.pcIp());
    engine.startDiscoveryProcess();
    // The limited broadcast is heard; the link has no other broadcast address.
    QVERIFY(engine.isListeningForLimitedBroadcasts());
    QVERIFY(!engine.isListeningForBroadcasts());
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 15000);

    const QList<DeviceInfo> list = found.at(0).at(0).value<QList<DeviceInfo>>();
    QCOMPARE(list.size(), 1);
    const DeviceInfo& d = list.first();
    QCOMPARE(d.ipAddress, QStringLiteral("2.0.0.3"));
    QCOMPARE(d.subnetMask, QStringLiteral("255.255.255.254"));
    QCOMPARE(d.uid, QStringLiteral("7ff000000003"));
    QCOMPARE(d.universe, quint16(7));
    QCOMPARE(d.longName, QStringLiteral("Across the link"));
    QCOMPARE(d.deviceModel, QStringLiteral("Link Spot"));
    QCOMPARE(d.firmwareVersion, QStringLiteral("1.2.3"));
    QCOMPARE(int(d.dmxStartAddress), 33);
    QCOMPARE(d.personalityNames, (QStringList{"Standard", "Basic"}));
    QVERIFY(log.has("Discovery Complete1:"));
    // The poll reply and the table both reached this side by the limited broadcast.
    int limited = 0;
    for (const QJsonObject& e : rig.journal())
        limited += e.value("dir").toString() == "out" && e.value("dst").toString() == "255.255.255.255:6454";
    QVERIFY2(limited >= 2, qPrintable(QString::number(limited)));
}

CORVANE_TEST_MAIN_CORE(TestDiscoveryRigLink31)
#include "test_discovery_rig_link31.moc"
