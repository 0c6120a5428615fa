/*
 * QtTest cases for RdmPatch operations that fail or do nothing before any datagram is sent:
 * malformed or refused addresses, refused destinations, values too large for their field,
 * malformed UIDs and unchanged texts. Each case builds a fixed DeviceInfo with record() and calls
 * one operation, or a PatchCall taken from a data row. It then checks the boolean result and the
 * debug lines the operation logs. Lines are checked in one of two ways: each one can be registered
 * through expect(), or all of them can be collected inside a LogLines scope and compared as a
 * list. Where a call fails, the record is compared with a copy taken before the call, so a failure
 * is shown to leave the record as it was.
 */
#include <QtTest>

#include <functional>

#include "rdm-patch.h"
#include "device-records.h"
#include "log-lines.h"
#include "test-main.h"

// One call of a change operation on a record.
using PatchCall = std::function<bool(RdmPatch&, DeviceInfo&)>;
// Registers PatchCall with Qt's meta-type system, which QTest::addColumn needs before a lambda can
// be stored in a data row.
Q_DECLARE_METATYPE(PatchCall)

// RdmPatch paths that end before a datagram is written: checks, refusals and
// the record updates that go with them. Every record here has an address that
// the patch refuses as destination, so nothing can leave this machine even if
// a check were missing; the sending paths run in the rig tests.
class TestRdmPatch : public QObject {
    Q_OBJECT
private slots:
    // Each slot with a _data twin is run once per row that the twin adds, and QFETCH reads that
    // row's columns.
    void ipProgRejectsAddressText_data();
    void ipProgRejectsAddressText();
    void ipProgRefusesUnreachableSettings_data();
    void ipProgRefusesUnreachableSettings();
    void queryIsNotCheckedForReachability();
    void refusedDestinations_data();
    void refusedDestinations();
    void failedSendsKeepTheRecord_data();
    void failedSendsKeepTheRecord();
    void unchangedTextsSendNothing_data();
    void unchangedTextsSendNothing();
    void setValueThatDoesNotFit_data();
    void setValueThatDoesNotFit();
    void invalidUid();
};

namespace {

// Builds a device record at the given address; every other field gets a fixed value, so a test can
// compare a record after a failed call with a copy taken before it.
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

// QtTest fails the current test if a registered debug message is never emitted, and it keeps a
// registered line out of the test output.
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
    // Rows whose IP is malformed log only the IP error, even when the mask is also bad, as in the
    // "x" row; the last two rows have a valid IP and fail on the mask text alone.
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

// setFixtureNetwork logs its request, then sendArtIPProgPacket logs its own start and the
// rejection; the call returns false and neither address field of the record changes.
void TestRdmPatch::ipProgRejectsAddressText()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, line);
    RdmPatch patch;
    DeviceInfo d = record("127.0.0.1");
    const DeviceInfo before = d;
    // The log quotes the text with its line feed escaped, so the expected line is built with a
    // literal backslash-n in place of the line feed.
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
    // Every row's text is well formed but names a setting the patch refuses; the refusal line
    // comes before any destination check, so no FAIL line for the loopback record is expected.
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
    // Uses a mode other than 0x96 to show that the refusal holds in this mode too.
    QTest::newRow("reset mode checks too")
        << "0.0.0.0" << "0.0.0.0" << 0xFF
        << R"~([RdmPatch] sendArtIPProgPacket => Refused IP address: "0.0.0.0" reason: "unspecified address")~";
}

// The same settings are refused twice: first by sendArtIPProgPacket called directly, then by
// setFixtureNetwork, which logs its own line first and then goes through sendArtIPProgPacket.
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
    // The error text ends with the address as the record holds it; for the empty row it ends right
    // after the colon.
    QTest::newRow("empty") << "" << "255.0.0.0" << "No valid destination address: ";
    QTest::newRow("malformed") << "2.0.0.300" << "255.0.0.0" << "No valid destination address: 2.0.0.300";
    // The line feed appears as the two characters backslash and n in the error.
    QTest::newRow("line feed") << "2.0.0.3\n" << "255.0.0.0" << "No valid destination address: 2.0.0.3\\n";
    QTest::newRow("unspecified") << "0.0.0.0" << "255.0.0.0" << "Refused unspecified destination address: 0.0.0.0";
    // The limited broadcast address is refused without a mask; the empty mask is never used.
    QTest::newRow("limited broadcast")
        << "255.255.255.255" << "" << "Refused broadcast destination address: 255.255.255.255";
    QTest::newRow("directed broadcast")
        << "2.255.255.255" << "255.0.0.0" << "Refused broadcast destination address of its network: 2.255.255.255";
    QTest::newRow("leading zeros, directed broadcast")
        << "002.255.255.255" << "255.0.0.0" << "Refused broadcast destination address of its network: 2.255.255.255";
    QTest::newRow("loopback") << "127.0.0.1" << "255.0.0.0" << "Refused loopback destination address: 127.0.0.1";
    QTest::newRow("multicast") << "224.0.1.1" << "255.0.0.0" << "Refused multicast destination address: 224.0.1.1";
}

// Calls all seven sending operations on the same record in turn; each must return false and log
// its own failure prefix followed by the quoted error from the row.
void TestRdmPatch::refusedDestinations()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, error);
    RdmPatch patch;
    DeviceInfo d = record(ip);
    d.subnetMask = mask;
    // The logged error is quoted, because qDebug puts quotes around a QString.
    const QString quoted = "\"" + error + "\"";

    // Each sending operation with the start of its failure line.
    const QList<QPair<QString, PatchCall>> senders{
        {"[RdmPatch] sendArtAddressPacket => FAIL: ",
         [](RdmPatch& p, DeviceInfo& r) { return p.sendArtAddressPacket(r, 0x00); }},
        {"[RdmPatch] sendArtAddressLocatePacket => FAIL: ",
         [](RdmPatch& p, DeviceInfo& r) { return p.sendArtAddressLocatePacket(r, 0x04); }},
        {"Failed to send ArtRdm packet (mode): ",
         [](RdmPatch& p, DeviceInfo& r) { return p.sendArtRdmPacket_Mode(r, 1); }},
        {"Failed to send ArtRdm packet (address): ",
         [](RdmPatch& p, DeviceInfo& r) { return p.sendArtRdmPacket_Address(r, 1); }},
        {"Failed to send ArtRdm packet (CC): ",
         [](RdmPatch& p, DeviceInfo& r) { return p.sendArtRdmPacket_CC(r, 1); }},
        {"Failed to send ArtRdm packet (failsafe): ",
         [](RdmPatch& p, DeviceInfo& r) { return p.sendArtRdmPacket_FailSafe(r, 1); }},
        {"[RdmPatch] sendArtIPProgPacket => FAIL: ",
         [](RdmPatch& p, DeviceInfo& r) { return p.sendArtIPProgPacket(r, "2.0.0.20", "255.0.0.0", 0x96); }},
    };
    for (const auto& [failLine, send] : senders) {
        expect(failLine + quoted);
        QVERIFY(!send(patch, d));
    }
}

void TestRdmPatch::failedSendsKeepTheRecord_data()
{
    QTest::addColumn<PatchCall>("call");
    QTest::addColumn<QStringList>("lines");
    const QString fail = R"~("Refused broadcast destination address: 255.255.255.255")~";
    const QString addressFail = "[RdmPatch] sendArtAddressPacket => FAIL: " + fail;

    // 0x1234 is logged in decimal as 4660.
    QTest::newRow("universe") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setUniverse(d, 0x1234); })
                              << QStringList{R"~(Setting universe to 4660 for device IP: "255.255.255.255")~",
                                             addressFail};
    // The second line shows the name after trimming: "  New  " becomes "New", and that trimmed
    // text is what gets sent.
    QTest::newRow("long name") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setLongName(d, "  New  "); })
                               << QStringList{R"~([RdmPatch] setLongName => "  New  " for IP: "255.255.255.255")~",
                                              R"~([RdmPatch] setLongName => "New" for IP: "255.255.255.255")~",
                                              addressFail};
    QTest::newRow("protocol") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setProtocol(d, "sACN"); })
                              << QStringList{R"~([RdmPatch] setProtocol => "sACN" for IP: "255.255.255.255")~",
                                             addressFail};
    QTest::newRow("merge mode") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setMergeMode(d, "LTP"); })
                                << QStringList{R"~([RdmPatch] setMergeMode => "LTP" for IP: "255.255.255.255")~",
                                               addressFail};
    QTest::newRow("personality") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setMode(d, 5); })
                                 << QStringList{R"~([RdmPatch] setMode => 5 for IP: "255.255.255.255")~",
                                                "Failed to send ArtRdm packet (mode): " + fail};
    QTest::newRow("start address") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setAddress(d, 300); })
                                   << QStringList{R"~([RdmPatch] setAddress => 300 for IP: "255.255.255.255")~",
                                                  "Failed to send ArtRdm packet (address): " + fail};
    QTest::newRow("control channel")
        << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setControlChannel(d, 1); })
        << QStringList{R"~([RdmPatch] setControlChannel => 1 for IP: "255.255.255.255")~",
                       "Failed to send ArtRdm packet (CC): " + fail};
    QTest::newRow("fail-safe mode")
        << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setFailSafeMode(d, 3); })
        << QStringList{R"~([RdmPatch] setFailSafeMode => 3 for IP: "255.255.255.255")~",
                       "Failed to send ArtRdm packet (failsafe): " + fail};
    QTest::newRow("network settings")
        << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setFixtureNetwork(d, "2.0.0.20", "255.0.0.0", 0x96); })
        << QStringList{R"~([RdmPatch] setFixtureNetwork => IP: "2.0.0.20" Subnet: "255.0.0.0" for IP: "255.255.255.255")~",
                       R"~([RdmPatch] sendArtIPProgPacket => "2.0.0.20" for IP: "255.255.255.255")~", "ip 33554452",
                       "[RdmPatch] sendArtIPProgPacket => FAIL: " + fail};
}

// The LogLines scope holds only the call, so the captured lines are exactly what this call logged;
// compareRecords then shows the failed send changed no field.
void TestRdmPatch::failedSendsKeepTheRecord()
{
    QFETCH(PatchCall, call);
    QFETCH(QStringList, lines);
    RdmPatch patch;
    DeviceInfo d = record("255.255.255.255");
    const DeviceInfo before = d;
    bool result = true;
    {
        LogLines log;
        result = call(patch, d);
    }
    QVERIFY(!result);
    QCOMPARE(LogLines::lines(), lines);
    compareRecords(d, before);
}

// Every row is text that the setter treats as no change, including the empty protocol and the
// merge text "HTP " with a trailing blank.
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

// With nothing to send, the setter logs the request and "ignoring unchanged" and returns true; no
// failure line appears even though the destination would be refused.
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
        LogLines log;
        result = protocolSetter ? patch.setProtocol(d, text) : patch.setMergeMode(d, text);
    }
    QVERIFY(result);
    const QStringList expected{QString(R"~([RdmPatch] %1 => "%2" for IP: "255.255.255.255")~").arg(name, text),
                               QString("[RdmPatch] %1 => ignoring unchanged").arg(name)};
    QCOMPARE(LogLines::lines(), expected);
    // The four fields that record() set are checked against those values, so the ignored text was
    // not stored in any of them.
    QCOMPARE(d.protocol, QString("ArtNet"));
    QCOMPARE(d.mergeMode, QString("HTP"));
    QCOMPARE(d.universe, quint16(291));
    QCOMPARE(d.longName, QString("Long name"));
}

// Each value falls outside the byte width named in its line: one byte holds 0 to 255, so 256, -1
// and 300 fail, and two bytes hold at most 65535, so 65536 fails.
void TestRdmPatch::setValueThatDoesNotFit_data()
{
    QTest::addColumn<PatchCall>("call");
    QTest::addColumn<QString>("line");
    QTest::newRow("personality 256") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setMode(d, 256); })
                                     << R"~(Failed to send ArtRdm packet (mode): "Value 256 does not fit 1 byte(s)")~";
    QTest::newRow("personality -1") << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setMode(d, -1); })
                                    << R"~(Failed to send ArtRdm packet (mode): "Value -1 does not fit 1 byte(s)")~";
    QTest::newRow("start address 65536")
        << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setAddress(d, 65536); })
        << R"~(Failed to send ArtRdm packet (address): "Value 65536 does not fit 2 byte(s)")~";
    QTest::newRow("control channel 300")
        << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setControlChannel(d, 300); })
        << R"~(Failed to send ArtRdm packet (CC): "Value 300 does not fit 1 byte(s)")~";
    QTest::newRow("fail-safe 256")
        << PatchCall([](RdmPatch& p, DeviceInfo& d) { return p.setFailSafeMode(d, 256); })
        << R"~(Failed to send ArtRdm packet (failsafe): "Value 256 does not fit 1 byte(s)")~";
}

void TestRdmPatch::setValueThatDoesNotFit()
{
    QFETCH(PatchCall, call);
    QFETCH(QString, line);
    RdmPatch patch;
    DeviceInfo d = record("127.0.0.1");
    const DeviceInfo before = d;
    // The pattern swallows the setter's own "[RdmPatch] set…" request line, whatever value it
    // shows.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[RdmPatch\\] set"));
    expect(line);
    // The expected failure is the size error rather than the loopback refusal, and the record
    // stays equal to its copy.
    QVERIFY(!call(patch, d));
    compareRecords(d, before);
}

// An empty UID and a UID with non-digit letters each stop the RDM packet; the error shows the UID
// text after the colon.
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
