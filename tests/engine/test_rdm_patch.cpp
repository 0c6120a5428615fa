#include <QtTest>

#include "rdm-patch.h"
#include "log-capture.h"
#include "test-main.h"

// RdmPatch paths that end before a datagram is written: checks, refusals and
// the record updates that go with them. Every record here has an address that
// the patch refuses as destination, so nothing can leave this machine even if
// a check were missing; the sending paths run in the rig tests.
class TestRdmPatch : public QObject {
    Q_OBJECT
private slots:
    void ipProgRejectsAddressText_data();
    void ipProgRejectsAddressText();
    void ipProgRefusesUnreachableSettings_data();
    void ipProgRefusesUnreachableSettings();
    void queryIsNotCheckedForReachability();
    void refusedDestinations_data();
    void refusedDestinations();
    void failedSendsKeepTheRecord();
    void unchangedTextsSendNothing_data();
    void unchangedTextsSendNothing();
    void setValueThatDoesNotFit_data();
    void setValueThatDoesNotFit();
    void invalidUid();
};

namespace {

DeviceInfo record(const QString& ip)
{
    DeviceInfo d{};
    d.uid = "7a7000000001";
    d.ipAddress = ip;
    d.universe = 291;
    d.shortName = "Short";
    d.longName = "Long name";
    d.protocol = "ArtNet";
    d.mergeMode = "HTP";
    d.subnetMask = "255.0.0.0";
    d.currentPersonality = 2;
    d.dmxStartAddress = 17;
    d.failSafeMode = 1;
    d.controlChannel = 0;
    return d;
}

void expect(const QString& line)
{
    QTest::ignoreMessage(QtDebugMsg, line.toUtf8().constData());
}


} // namespace

void TestRdmPatch::ipProgRejectsAddressText_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("line");
    QTest::newRow("part above 255")
        << "2.0.0.256" << "255.0.0.0" << R"~([RdmPatch] sendArtIPProgPacket => Invalid IP address: "2.0.0.256")~";
    QTest::newRow("invalid address, mask not looked at")
        << "2.0.0" << "x" << R"~([RdmPatch] sendArtIPProgPacket => Invalid IP address: "2.0.0")~";
    QTest::newRow("trailing line feed")
        << "2.0.0.20\n" << "255.0.0.0" << R"~([RdmPatch] sendArtIPProgPacket => Invalid IP address: "2.0.0.20\n")~";
    QTest::newRow("mask of three parts")
        << "2.0.0.20" << "255.0.0" << R"~([RdmPatch] sendArtIPProgPacket => Invalid Subnet address: "255.0.0")~";
    QTest::newRow("blank in mask")
        << "2.0.0.20" << "255.0.0.0 " << R"~([RdmPatch] sendArtIPProgPacket => Invalid Subnet address: "255.0.0.0 ")~";
}

void TestRdmPatch::ipProgRejectsAddressText()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, line);
    RdmPatch patch;
    DeviceInfo d = record("127.0.0.1");
    const DeviceInfo before = d;
    expect(QString(R"~([RdmPatch] setFixtureNetwork => IP: "%1" Subnet: "%2" for IP: "127.0.0.1")~")
               .arg(QString(ip).replace("\n", "\\n"), mask));
    expect(QString(R"~([RdmPatch] sendArtIPProgPacket => "%1" for IP: "127.0.0.1")~").arg(QString(ip).replace("\n", "\\n")));
    expect(line);
    QVERIFY(!patch.setFixtureNetwork(d, ip, mask, 0x96));
    QCOMPARE(d.ipAddress, before.ipAddress);
    QCOMPARE(d.subnetMask, before.subnetMask);
}

void TestRdmPatch::ipProgRefusesUnreachableSettings_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("line");
    QTest::newRow("unspecified")
        << "0.0.0.0" << "255.0.0.0" << 0x96
        << R"~([RdmPatch] sendArtIPProgPacket => Refused IP address: "0.0.0.0" reason: "unspecified address")~";
    QTest::newRow("limited broadcast")
        << "255.255.255.255" << "255.0.0.0" << 0x96
        << R"~([RdmPatch] sendArtIPProgPacket => Refused IP address: "255.255.255.255" reason: "broadcast address")~";
    QTest::newRow("loopback")
        << "127.0.0.5" << "255.0.0.0" << 0x96
        << R"~([RdmPatch] sendArtIPProgPacket => Refused IP address: "127.0.0.5" reason: "loopback address")~";
    QTest::newRow("multicast")
        << "239.1.1.1" << "255.0.0.0" << 0x96
        << R"~([RdmPatch] sendArtIPProgPacket => Refused IP address: "239.1.1.1" reason: "multicast address")~";
    QTest::newRow("broadcast of its network")
        << "2.255.255.255" << "255.0.0.0" << 0x96
        << R"~([RdmPatch] sendArtIPProgPacket => Refused IP address: "2.255.255.255" reason: "broadcast address of its network")~";
    QTest::newRow("mask not contiguous")
        << "2.0.0.20" << "255.0.255.0" << 0x96
        << R"~([RdmPatch] sendArtIPProgPacket => Refused Subnet address: "255.0.255.0" reason: "mask is not contiguous")~";
    QTest::newRow("reset mode checks too")
        << "0.0.0.0" << "0.0.0.0" << 0xFF
        << R"~([RdmPatch] sendArtIPProgPacket => Refused IP address: "0.0.0.0" reason: "unspecified address")~";
}

void TestRdmPatch::ipProgRefusesUnreachableSettings()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(int, mode);
    QFETCH(QString, line);
    RdmPatch patch;
    DeviceInfo d = record("127.0.0.1");
    expect(QString(R"~([RdmPatch] sendArtIPProgPacket => "%1" for IP: "127.0.0.1")~").arg(ip));
    expect(line);
    QVERIFY(!patch.sendArtIPProgPacket(d, ip, mask, uchar(mode)));
    expect(QString(R"~([RdmPatch] setFixtureNetwork => IP: "%1" Subnet: "%2" for IP: "127.0.0.1")~").arg(ip, mask));
    expect(QString(R"~([RdmPatch] sendArtIPProgPacket => "%1" for IP: "127.0.0.1")~").arg(ip));
    expect(line);
    QVERIFY(!patch.setFixtureNetwork(d, ip, mask, uchar(mode)));
    QCOMPARE(d.ipAddress, QString("127.0.0.1"));
    QCOMPARE(d.subnetMask, QString("255.0.0.0"));
}

void TestRdmPatch::queryIsNotCheckedForReachability()
{
    // The query programs nothing, so its address fields are not judged; here it
    // only fails at the destination check of the loopback record.
    RdmPatch patch;
    const DeviceInfo d = record("127.0.0.1");
    expect(R"~([RdmPatch] sendArtIPProgPacket => "0.0.0.0" for IP: "127.0.0.1")~");
    expect("ip 0");
    expect(R"~([RdmPatch] sendArtIPProgPacket => FAIL: "Refused loopback destination address: 127.0.0.1")~");
    QVERIFY(!patch.sendArtIPProgPacket(d, "0.0.0.0", "0.0.0.0", 0));
}

void TestRdmPatch::refusedDestinations_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "" << "255.0.0.0" << "No valid destination address: ";
    QTest::newRow("malformed") << "2.0.0.300" << "255.0.0.0" << "No valid destination address: 2.0.0.300";
    QTest::newRow("line feed") << "2.0.0.3\n" << "255.0.0.0" << "No valid destination address: 2.0.0.3\\n";
    QTest::newRow("unspecified") << "0.0.0.0" << "255.0.0.0" << "Refused unspecified destination address: 0.0.0.0";
    QTest::newRow("limited broadcast")
        << "255.255.255.255" << "" << "Refused broadcast destination address: 255.255.255.255";
    QTest::newRow("directed broadcast")
        << "2.255.255.255" << "255.0.0.0" << "Refused broadcast destination address of its network: 2.255.255.255";
    QTest::newRow("leading zeros, directed broadcast")
        << "002.255.255.255" << "255.0.0.0" << "Refused broadcast destination address of its network: 2.255.255.255";
    QTest::newRow("loopback") << "127.0.0.1" << "255.0.0.0" << "Refused loopback destination address: 127.0.0.1";
    QTest::newRow("multicast") << "224.0.1.1" << "255.0.0.0" << "Refused multicast destination address: 224.0.1.1";
}

void TestRdmPatch::refusedDestinations()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, error);
    RdmPatch patch;
    DeviceInfo d = record(ip);
    d.subnetMask = mask;
    const QString quoted = "\"" + error + "\"";

    expect("[RdmPatch] sendArtAddressPacket => FAIL: " + quoted);
    QVERIFY(!patch.sendArtAddressPacket(d, 0x00));
    expect("[RdmPatch] sendArtAddressLocatePacket => FAIL: " + quoted);
    QVERIFY(!patch.sendArtAddressLocatePacket(d, 0x04));
    expect("Failed to send ArtRdm packet (mode): " + quoted);
    QVERIFY(!patch.sendArtRdmPacket_Mode(d, 1));
    expect("Failed to send ArtRdm packet (address): " + quoted);
    QVERIFY(!patch.sendArtRdmPacket_Address(d, 1));
    expect("Failed to send ArtRdm packet (CC): " + quoted);
    QVERIFY(!patch.sendArtRdmPacket_CC(d, 1));
    expect("Failed to send ArtRdm packet (failsafe): " + quoted);
    QVERIFY(!patch.sendArtRdmPacket_FailSafe(d, 1));
    expect("[RdmPatch] sendArtIPProgPacket => FAIL: " + quoted);
    QVERIFY(!patch.sendArtIPProgPacket(d, "2.0.0.20", "255.0.0.0", 0x96));
}

void TestRdmPatch::failedSendsKeepTheRecord()
{
    RdmPatch patch;
    DeviceInfo d = record("255.255.255.255");
    const QString fail = R"~("Refused broadcast destination address: 255.255.255.255")~";

    expect(R"~(Setting universe to 4660 for device IP: "255.255.255.255")~");
    expect("[RdmPatch] sendArtAddressPacket => FAIL: " + fail);
    QVERIFY(!patch.setUniverse(d, 0x1234));
    QCOMPARE(d.universe, quint16(291));

    expect(R"~([RdmPatch] setLongName => "  New  " for IP: "255.255.255.255")~");
    expect(R"~([RdmPatch] setLongName => "New" for IP: "255.255.255.255")~");
    expect("[RdmPatch] sendArtAddressPacket => FAIL: " + fail);
    QVERIFY(!patch.setLongName(d, "  New  "));
    QCOMPARE(d.longName, QString("Long name"));

    expect(R"~([RdmPatch] setProtocol => "sACN" for IP: "255.255.255.255")~");
    expect("[RdmPatch] sendArtAddressPacket => FAIL: " + fail);
    QVERIFY(!patch.setProtocol(d, "sACN"));
    QCOMPARE(d.protocol, QString("ArtNet"));

    expect(R"~([RdmPatch] setMergeMode => "LTP" for IP: "255.255.255.255")~");
    expect("[RdmPatch] sendArtAddressPacket => FAIL: " + fail);
    QVERIFY(!patch.setMergeMode(d, "LTP"));
    QCOMPARE(d.mergeMode, QString("HTP"));

    expect(R"~([RdmPatch] setMode => 5 for IP: "255.255.255.255")~");
    expect("Failed to send ArtRdm packet (mode): " + fail);
    QVERIFY(!patch.setMode(d, 5));
    QCOMPARE(d.currentPersonality, quint8(2));

    expect(R"~([RdmPatch] setAddress => 300 for IP: "255.255.255.255")~");
    expect("Failed to send ArtRdm packet (address): " + fail);
    QVERIFY(!patch.setAddress(d, 300));
    QCOMPARE(d.dmxStartAddress, quint16(17));

    expect(R"~([RdmPatch] setControlChannel => 1 for IP: "255.255.255.255")~");
    expect("Failed to send ArtRdm packet (CC): " + fail);
    QVERIFY(!patch.setControlChannel(d, 1));
    QCOMPARE(d.controlChannel, quint8(0));

    expect(R"~([RdmPatch] setFailSafeMode => 3 for IP: "255.255.255.255")~");
    expect("Failed to send ArtRdm packet (failsafe): " + fail);
    QVERIFY(!patch.setFailSafeMode(d, 3));
    QCOMPARE(d.failSafeMode, quint8(1));

    expect(R"~([RdmPatch] setFixtureNetwork => IP: "2.0.0.20" Subnet: "255.0.0.0" for IP: "255.255.255.255")~");
    expect(R"~([RdmPatch] sendArtIPProgPacket => "2.0.0.20" for IP: "255.255.255.255")~");
    expect("ip 33554452");
    expect("[RdmPatch] sendArtIPProgPacket => FAIL: " + fail);
    QVERIFY(!patch.setFixtureNetwork(d, "2.0.0.20", "255.0.0.0", 0x96));
    QCOMPARE(d.ipAddress, QString("255.255.255.255"));
    QCOMPARE(d.subnetMask, QString("255.0.0.0"));
}

void TestRdmPatch::unchangedTextsSendNothing_data()
{
    QTest::addColumn<bool>("protocolSetter");
    QTest::addColumn<QString>("text");
    QTest::newRow("protocol (unchanged)~") << true << "(unchanged)~";
    QTest::newRow("protocol Art-Net") << true << "Art-Net";
    QTest::newRow("protocol empty") << true << "";
    QTest::newRow("merge (unchanged)~") << false << "(unchanged)~";
    QTest::newRow("merge other") << false << "HTP ";
}

void TestRdmPatch::unchangedTextsSendNothing()
{
    QFETCH(bool, protocolSetter);
    QFETCH(QString, text);
    RdmPatch patch;
    // A refused destination would log a failure line; none may appear.
    DeviceInfo d = record("255.255.255.255");
    const char* name = protocolSetter ? "setProtocol" : "setMergeMode";
    bool result = false;
    {
        LogCapture log;
        result = protocolSetter ? patch.setProtocol(d, text) : patch.setMergeMode(d, text);
    }
    QVERIFY(result);
    const QStringList expected{QString(R"~([RdmPatch] %1 => "%2" for IP: "255.255.255.255")~").arg(name, text),
                               QString("[RdmPatch] %1 => ignoring unchanged").arg(name)};
    QCOMPARE(LogCapture::lines(), expected);
    QCOMPARE(d.protocol, QString("ArtNet"));
    QCOMPARE(d.mergeMode, QString("HTP"));
    QCOMPARE(d.universe, quint16(291));
    QCOMPARE(d.longName, QString("Long name"));
}

void TestRdmPatch::setValueThatDoesNotFit_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("personality 256") << 0 << 256 << R"~(Failed to send ArtRdm packet (mode): "Value 256 does not fit 1 byte(s)")~";
    QTest::newRow("personality -1") << 0 << -1 << R"~(Failed to send ArtRdm packet (mode): "Value -1 does not fit 1 byte(s)")~";
    QTest::newRow("start address 65536")
        << 1 << 65536 << R"~(Failed to send ArtRdm packet (address): "Value 65536 does not fit 2 byte(s)")~";
    QTest::newRow("control channel 300") << 2 << 300 << R"~(Failed to send ArtRdm packet (CC): "Value 300 does not fit 1 byte(s)")~";
    QTest::newRow("fail-safe 256") << 3 << 256 << R"~(Failed to send ArtRdm packet (failsafe): "Value 256 does not fit 1 byte(s)")~";
}

void TestRdmPatch::setValueThatDoesNotFit()
{
    QFETCH(int, which);
    QFETCH(int, value);
    QFETCH(QString, line);
    RdmPatch patch;
    DeviceInfo d = record("127.0.0.1");
    const DeviceInfo before = d;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[RdmPatch\\] set"));
    expect(line);
    switch (which) {
    case 0: QVERIFY(!patch.setMode(d, value)); break;
    case 1: QVERIFY(!patch.setAddress(d, value)); break;
    case 2: QVERIFY(!patch.setControlChannel(d, value)); break;
    default: QVERIFY(!patch.setFailSafeMode(d, value)); break;
    }
    QCOMPARE(d.currentPersonality, before.currentPersonality);
    QCOMPARE(d.dmxStartAddress, before.dmxStartAddress);
    QCOMPARE(d.controlChannel, before.controlChannel);
    QCOMPARE(d.failSafeMode, before.failSafeMode);
}

void TestRdmPatch::invalidUid()
{
    RdmPatch patch;
    DeviceInfo d = record("127.0.0.1");
    d.uid = "";
    expect(R"~(Failed to send ArtRdm packet (mode): "No valid UID: ")~");
    QVERIFY(!patch.sendArtRdmPacket_Mode(d, 1));
    d.uid = "7a70zz000001";
    expect(R"~(Failed to send ArtRdm packet (address): "No valid UID: 7a70zz000001")~");
    QVERIFY(!patch.sendArtRdmPacket_Address(d, 1));
}

CORVANE_TEST_MAIN_CORE(TestRdmPatch)
#include "test_rdm_patch.moc"
