/*
 * Checks the discovery layer's free functions without a socket, each call working on a local
 * State. The request builders are compared with hex written out field by field, and rdmQuery's
 * plan of queries and extractNetworkAddress are checked directly. readDatagram and its reply
 * parsers get datagrams from the discovery-replies.h builders. Each case checks the log lines
 * LogLines captures and the State fields the datagram changed or left alone. Most cases start from
 * stateIn's two records, with the first one current. robustness pushes generated datagrams through
 * readDatagram in every phase and checks the invariants in consistent after each one.
 */
#include <QtTest>

#include <QRandomGenerator>

#include "discovery-packets.h"
#include "discovery-replies.h"
#include "log-lines.h"
#include "test-main.h"

using namespace artnet;
using namespace discovery;

// Makes Next known to Qt's meta-type system, so values of it can be held in a QVariant.
Q_DECLARE_METATYPE(discovery::Next)

// Requests byte for byte, the query plan, the reader and every reply parser,
// without a socket.
class TestDiscoveryPackets : public QObject {
    Q_OBJECT
private slots:
    void artPollGolden();
    void artTodControlGolden();
    void artTodRequestGolden();
    void artRdmGetGolden_data();
    void artRdmGetGolden();
    void artRdmGetRefusesBadUid_data();
    void artRdmGetRefusesBadUid();
    void queryPlan_data();
    void queryPlan();
    void extractNetworkAddress_data();
    void extractNetworkAddress();

    void readerTests_data();
    void readerTests();

    void pollReplyLength_data();
    void pollReplyLength();
    void pollReplyNames_data();
    void pollReplyNames();
    void pollReplyUniverseAndOutput_data();
    void pollReplyUniverseAndOutput();
    void pollReplyOncePerNodeInEveryPhase();

    void ipProgReply_data();
    void ipProgReply();

    void todData_data();
    void todData();

    void rdmReply_data();
    void rdmReply();
    void rdmFieldValues();
    void rdmTexts_data();
    void rdmTexts();
    void queryPlanRunsToTheEnd_data();
    void queryPlanRunsToTheEnd();

    void robustness();
};

namespace {

// FixtureIp is the current record's address and OtherIp the second record's. Uid is in lowercase
// hex, the form the parsers store.
const QString FixtureIp = QStringLiteral("2.0.0.10");
const QString OtherIp = QStringLiteral("2.0.0.11");
const QString Uid = QStringLiteral("7a7000000001");

DeviceInfo record(const QString& ip)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.ipAddress = ip;
    d.subnetMask = QStringLiteral("255.0.0.0");
    d.universe = 1;
    return d;
}

// Two records, the first one current, in the given phase.
State stateIn(Phase phase, int q = 0, int personalityCount = 0)
{
    State s;
    s.activeDevices = {record(FixtureIp), record(OtherIp)};
    s.discoveryPhase = phase;
    s.rdmQueryIndex = q;
    // Only the RDM phase gives the first record its UID, as a table from the TodData step would
    // have done. In the other phases both UIDs stay empty.
    if (phase == Phase::RdmPhase)
        s.activeDevices[0].uid = Uid;
    // Sets how many DMX_PERSONALITY_DESCRIPTION queries rdmQuery plans after the four fixed ones.
    s.activeDevices[0].personalityCount = quint8(personalityCount);
    return s;
}

QHostAddress from(const QString& ip) { return QHostAddress(ip); }

// A reply from Uid on universe 1 with a correct checksum, unless a caller builds its own RdmReply.
QByteArray rdm(quint16 pid, const QByteArray& pd, quint8 type = ResponseAck)
{
    replies::RdmReply r;
    r.pid = pid;
    r.pd = pd;
    r.responseType = type;
    return replies::rdmReply(r);
}

} // namespace

void TestDiscoveryPackets::artPollGolden()
{
    const QByteArray expected = QByteArray::fromHex(
        "4172742d4e657400"   // "Art-Net" + 0
        "0020"               // OpPoll
        "000e"               // version 14
        "06"                 // Flags
        "00"                 // DiagPriority
        "00000000"           // target Port-Address
        "0001"               // EstaMan field
        "00000000000000000000");
    // The size is checked first, so a mistyped golden string fails on its length before the
    // content is compared.
    QCOMPARE(expected.size(), 30);
    QCOMPARE(buildArtPoll(), expected);
}

void TestDiscoveryPackets::artTodControlGolden()
{
    const QByteArray expected = QByteArray::fromHex(
        "4172742d4e657400"
        "0082"
        "000e"
        "000000000000000000" // Filler1, Filler2, Spare1..7
        "01"                 // Net
        "01"                 // AtcFlush
        "23");               // Address
    QCOMPARE(expected.size(), 24);
    // Port-Address 0x0123 goes out as Net 0x01 and Address 0x23, with AtcFlush set.
    QCOMPARE(buildArtTodControl(0x0123), expected);
}

void TestDiscoveryPackets::artTodRequestGolden()
{
    const QByteArray expected = QByteArray::fromHex(
        "4172742d4e657400"
        "0080"               // OpTodRequest
        "000e"
        "0000"               // Filler1, Filler2
        "00000000000000"     // Spare1..7
        "01"                 // Net
        "00"                 // TodFull
        "01"                 // AdCount
        "23"                 // Address[0]
        "00000000000000000000000000000000000000000000000000000000000000"); // Address[1..31]
    // 25 bytes up to and including Address[0], plus the 31 unused entries of Address[1..31].
    // AdCount 1 says only the first entry counts.
    QCOMPARE(expected.size(), 56);
    QCOMPARE(buildArtTodRequest(0x0123), expected);
}

void TestDiscoveryPackets::artRdmGetGolden_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QByteArray>("expected");
    // The head ends with Net 0x01, command 0x00, Address 0x23 and the RDM sub-start code 0x01. The
    // RDM START code is not in the datagram.
    const QByteArray head = QByteArray::fromHex("4172742d4e657400" "0083" "000e" "01" "0000000000000000" "01" "00" "23"
                                                "01");
    // The checksum still counts the START code 0xCC. 0xCC + 0x01 + 0x18, both UIDs, port 0x01,
    // command class 0x20 and PID 0x0060 sum to 0x047A. With PID 0x00E1, PDL 1, data 0x01 and a
    // length one higher, the sum is 0x04FE below.
    QTest::newRow("DEVICE_INFO") << "0060" << ""
                                 << head + QByteArray::fromHex("18" "7a7000000001" "7a70dc44150a" "00" "01" "00"
                                                               "0000" "20" "0060" "00" "047a");
    QTest::newRow("personality 1 description")
        << "00E1" << "01"
        << head + QByteArray::fromHex("19" "7a7000000001" "7a70dc44150a" "00" "01" "00" "0000" "20" "00e1" "01"
                                      "01" "04fe");
}

void TestDiscoveryPackets::artRdmGetGolden()
{
    QFETCH(QString, pid);
    QFETCH(QString, data);
    QFETCH(QByteArray, expected);
    const QByteArray built = buildArtRdmGet(Uid, 0x0123, pid, data);
    QCOMPARE(built.toHex(), expected.toHex());
    // 47 bytes through the PDL, 2 bytes of checksum, and one byte per two hex characters of data.
    QCOMPARE(built.size(), 49 + data.size() / 2);
}

void TestDiscoveryPackets::artRdmGetRefusesBadUid_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("pid");
    // A UID must be exactly twelve hex digits. Each bad UID, and a PID of only two digits, gives
    // an empty datagram.
    QTest::newRow("empty") << "" << "0060";
    QTest::newRow("short") << "7a70000001" << "0060";
    QTest::newRow("long") << "7a700000000102" << "0060";
    QTest::newRow("not hex") << "7a70000000zz" << "0060";
    QTest::newRow("bad pid") << Uid << "60";
}

void TestDiscoveryPackets::artRdmGetRefusesBadUid()
{
    QFETCH(QString, uid);
    QFETCH(QString, pid);
    QVERIFY(buildArtRdmGet(uid, 1, pid, QString()).isEmpty());
}

void TestDiscoveryPackets::queryPlan_data()
{
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("data");
    // Queries 0 to 3 are fixed. From 4 on, query 4 + k - 1 asks for the description of personality
    // k, and the plan ends after the last personality.
    QTest::newRow("0") << 0 << 0 << true << "Sending DEVICE_INFO request with PID:" << "0060" << "";
    QTest::newRow("1") << 1 << 0 << true << "Sending DEVICE_MODEL_DESCRIPTION request with PID:" << "0080" << "";
    QTest::newRow("2") << 2 << 0 << true << "Sending DEVICE_FAILSAFE request with PID:" << "FFE2" << "";
    QTest::newRow("3") << 3 << 0 << true << "Sending DEVICE_CONTROLCHANNEL request with PID:" << "FFD5" << "";
    QTest::newRow("4 without personalities") << 4 << 0 << false << "" << "" << "";
    QTest::newRow("4 of 2") << 4 << 2 << true << "Sending DMX_PERSONALITY_DESCRIPTION request with PID:" << "00E1"
                            << "01";
    QTest::newRow("5 of 2") << 5 << 2 << true << "Sending DMX_PERSONALITY_DESCRIPTION request with PID:" << "00E1"
                            << "02";
    QTest::newRow("6 of 2") << 6 << 2 << false << "" << "" << "";
    // Index 29 asks for personality 26, written as 1a in lowercase hex.
    QTest::newRow("personality 26 in lower-case hex") << 29 << 30 << true
                                                      << "Sending DMX_PERSONALITY_DESCRIPTION request with PID:"
                                                      << "00E1" << "1a";
    // A negative index has no query, whatever the count.
    QTest::newRow("negative") << -1 << 2 << false << "" << "" << "";
}

void TestDiscoveryPackets::queryPlan()
{
    QFETCH(int, q);
    QFETCH(int, count);
    QFETCH(bool, exists);
    const auto query = rdmQuery(q, count);
    QCOMPARE(query.has_value(), exists);
    if (!exists)
        return;
    QTEST(QString::fromLatin1(query->logLine), "line");
    QTEST(query->pidText, "pid");
    QTEST(query->dataText, "data");
}

void TestDiscoveryPackets::extractNetworkAddress_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    // Offset 1 reads bytes ff 0a 00 01 as 255.10.0.1. With one byte short, an empty array or a
    // negative offset, the result is empty text.
    QTest::newRow("whole") << QByteArray::fromHex("00ff0a0001") << 1 << "255.10.0.1";
    QTest::newRow("one short") << QByteArray::fromHex("00ff0a00") << 1 << "";
    QTest::newRow("empty") << QByteArray() << 0 << "";
    QTest::newRow("negative offset") << QByteArray::fromHex("01020304") << -1 << "";
}

void TestDiscoveryPackets::extractNetworkAddress()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QTEST(discovery::extractNetworkAddress(bytes, offset, 4), "expected");
}

void TestDiscoveryPackets::readerTests_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("records");

    const QByteArray poll = replies::pollReply({});
    // Too short for the header checks, so it leaves no log line and adds no record.
    QTest::newRow("13 bytes dropped silently") << poll.left(13) << int(Phase::RdmPhase) << "" << 2;
    // In FinishedPhase a table is not acted on. A poll reply from a new node still adds a third
    // record.
    QTest::newRow("idle: ArtTodData skipped") << replies::todData({Uid}) << int(Phase::FinishedPhase)
                                              << "skipping phases." << 2;
    replies::PollReply newNode;
    newNode.ip = QStringLiteral("2.0.0.12");
    QTest::newRow("idle: ArtPollReply passes") << replies::pollReply(newNode) << int(Phase::FinishedPhase)
                                               << "Received ArtPollReply datagram:  239" << 3;
    // One record per node and port, whoever polled and however often the node answers.
    QTest::newRow("listed node again") << poll << int(Phase::RdmPhase)
                                       << "Ignored ArtPollReply of a listed node, IP: \"2.0.0.10\" Universe: 1" << 2;
    replies::PollReply otherPort;
    // The same address with port byte 2 gives Port-Address 2, a separate record beside the listed
    // universe 1.
    otherPort.swOut = 2;
    QTest::newRow("listed node, another universe") << replies::pollReply(otherPort) << int(Phase::IPProgPhase)
                                                   << "Received ArtPollReply datagram:  239" << 3;
    // Addresses no node can have: nothing could be sent there.
    const QList<QPair<const char*, const char*>> impossible{
        {"0.0.0.0", "unspecified destination address"},
        {"255.255.255.255", "broadcast destination address"},
        {"127.0.0.5", "loopback destination address"},
        {"224.0.1.1", "multicast destination address"},
        {"2.255.255.255", "broadcast destination address of its network"}};
    for (const auto& [address, reason] : impossible) {
        replies::PollReply r;
        r.ip = QLatin1String(address);
        QTest::newRow(qPrintable(QStringLiteral("naming %1").arg(QLatin1String(address))))
            << replies::pollReply(r) << int(Phase::FinishedPhase)
            << QStringLiteral("Ignored ArtPollReply naming IP: \"%1\" ; \"%2\"").arg(QLatin1String(address), QLatin1String(reason))
            << 2;
    }
    replies::PollReply local;
    local.ip = QStringLiteral("127.0.0.1");
    QTest::newRow("local node") << replies::pollReply(local) << int(Phase::FinishedPhase)
                                << "Ignored datagram from local address: \"127.0.0.1\"" << 2;
    QByteArray notArtNet = poll;
    notArtNet[0] = 'B';
    QTest::newRow("not Art-Net") << notArtNet << int(Phase::IPProgPhase) << "Not an Art-Net packet." << 2;
    QByteArray unknown = replies::header(0x5000);
    // Padded to 30 bytes, so the rejection comes from the OpCode and not from the length.
    unknown.resize(30, '\0');
    QTest::newRow("unknown OpCode") << unknown << int(Phase::IPProgPhase) << "Not a known Art-Net packet." << 2;
}

void TestDiscoveryPackets::readerTests()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, phase);
    QFETCH(QString, line);
    QFETCH(int, records);
    LogLines log;
    State s = stateIn(Phase(phase));
    const QList<QHostAddress> locals{QHostAddress(QStringLiteral("127.0.0.1"))};
    readDatagram(datagram, from(FixtureIp), locals, s);
    // When no line is expected, nothing at all may be logged.
    if (line.isEmpty())
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
    else
        QVERIFY2(log.has(line), qPrintable(log.lines().join('\n')));
    // Each "Not ..." rejection line is followed by a line holding one blank.
    if (line.startsWith(QLatin1String("Not ")))
        QCOMPARE(log.lines().last(), QStringLiteral(" "));
    QCOMPARE(s.activeDevices.size(), records);
}

void TestDiscoveryPackets::pollReplyLength_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    // 207 bytes is the shortest reply accepted. The builder zero-fills to 239 bytes and then cuts
    // to the size.
    QTest::newRow("206") << 206 << false;
    QTest::newRow("207") << 207 << true;
    QTest::newRow("239") << 239 << true;
}

void TestDiscoveryPackets::pollReplyLength()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);
    LogLines log;
    replies::PollReply r;
    r.size = size;
    State s;
    parseArtPollReply(replies::pollReply(r), s);
    QCOMPARE(s.activeDevices.size(), accepted ? 1 : 0);
    if (!accepted) {
        QVERIFY(log.has("Incomplete ArtPollReply packet"));
        return;
    }
    const DeviceInfo& d = s.activeDevices.first();
    // The MAC is the builder's default, written as uppercase pairs with colons. The builder writes
    // no mask, so the mask comes from the parser.
    QCOMPARE(d.macAddress, QStringLiteral("0A:1B:2C:3D:4E:5F"));
    QCOMPARE(d.ipAddress, FixtureIp);
    QCOMPARE(d.subnetMask, QStringLiteral("255.0.0.0"));
    // A poll reply alone yields no UID and no personalities.
    QCOMPARE(d.uid, QString());
    QCOMPARE(d.personalityCount, quint8(0));
}

void TestDiscoveryPackets::pollReplyNames_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("longName");
    // Each field is written into both names. The short field holds 18 bytes and the long one 64,
    // zero-filled after the text. An 18-byte text fills the short field with no zero after it, so
    // both its ends are trimmed.
    QTest::newRow("leading blanks go") << QByteArray("  ABCDEF") << "ABCDEF" << "ABCDEF";
    QTest::newRow("blanks before the zero stay") << QByteArray(" ABCDEF  ") << "ABCDEF  " << "ABCDEF  ";
    // Fills the short name: no zero byte there; the long name has zeros after it.
    QTest::newRow("18 printable, trimmed only") << QByteArray(" ABCDEFGHIJKLMNOP ") << "ABCDEFGHIJKLMNOP"
                                                << "ABCDEFGHIJKLMNOP ";
    // The short field gets the blank and 17 x. All 64 bytes fill the long field, so both blanks
    // are trimmed, leaving 62 x.
    QTest::newRow("64 printable long name") << QByteArray(" " + QByteArray(62, 'x') + " ") << QString(17, 'x')
                                            << QString(62, 'x');
    QTest::newRow("empty") << QByteArray() << "" << "";
    // Byte e8 starts no valid UTF-8 sequence here, so the whole name is read as Latin-1.
    QTest::newRow("Latin-1") << QByteArray("Lumi\xe8re") << QString::fromUtf8("Lumière") << QString::fromUtf8("Lumière");
    // Names this program writes are UTF-8 and read back as typed. The short
    // name field (18 bytes) cuts this one inside a character, as a node that
    // cuts by bytes would: the cut character is dropped, the rest is UTF-8.
    const QByteArray typed = QString::fromUtf8("Café Müller 日本").toUtf8();
    // The text is 20 bytes in UTF-8. The first 18 end one byte into the last character, which is
    // dropped from the short name.
    QTest::newRow("UTF-8") << typed << QString::fromUtf8("Café Müller 日") << QString::fromUtf8("Café Müller 日本");
    // Another controller cut this one to 17 bytes and its terminator, inside
    // a three-byte character. In the long field the same bytes fill nothing,
    // so no cut explains them: Latin-1.
    const QByteArray cut = QString::fromUtf8("Bühne Süd 12x").toUtf8() + "\xe2\x82";
    // The text is 15 bytes in UTF-8; with the two extra bytes and the zero it fills the 18-byte
    // short field.
    QTest::newRow("cut inside a character at the end of the field")
        << cut << QString::fromUtf8("Bühne Süd 12x") << QString::fromLatin1(cut);
    // 63 bytes and the zero after them fill the 64-byte long field, so the cut tail is dropped
    // there. The short field holds 18 a.
    QTest::newRow("long name cut inside a character")
        << QByteArray(61, 'a') + "\xe6\x97" << QString(18, 'a') << QString(61, 'a');
    // 14 b, three bytes of a four-byte character and the zero fill the short field, so the tail
    // goes. The long field is not filled, so the name is read as Latin-1.
    QTest::newRow("four-byte character cut after three bytes")
        << QByteArray(14, 'b') + "\xf0\x9f\x98" << QString(14, 'b') << QString::fromLatin1(QByteArray(14, 'b') + "\xf0\x9f\x98");
    // A lone e9 at the end is not a cut UTF-8 character, so it reads as the Latin-1 letter.
    QTest::newRow("Latin-1 letter at the end of a short name") << QByteArray("Caf\xe9") << QString::fromUtf8("Café")
                                                              << QString::fromUtf8("Café");
    // These 17 bytes and the zero fill the short field, yet the earlier e8 makes the name Latin-1
    // all the same.
    QTest::newRow("a cut tail after bytes that are not UTF-8 is Latin-1")
        << QByteArray("Lumi\xe8re Salle 12\xc3") << QString::fromLatin1("Lumi\xe8re Salle 12\xc3")
        << QString::fromLatin1("Lumi\xe8re Salle 12\xc3");
    // e0 followed by 80 begins no valid UTF-8 sequence, so the 17 bytes are Latin-1 even though
    // they fill the field.
    QTest::newRow("no character starts so: Latin-1")
        << QByteArray(15, 'c') + "\xe0\x80" << QString::fromLatin1(QByteArray(15, 'c') + "\xe0\x80")
        << QString::fromLatin1(QByteArray(15, 'c') + "\xe0\x80");
    // Bytes after the first zero play no part in decoding, so ff fe do not turn the name into
    // Latin-1.
    QTest::newRow("UTF-8 before the zero, other bytes after it")
        << QByteArray("B\xc3\xbchne\0\xff\xfe", 9) << QString::fromUtf8("Bühne") << QString::fromUtf8("Bühne");
    // Literals split where a letter would otherwise continue the escape.
    QTest::newRow("a lone lead byte is Latin-1") << QByteArray("S\xfc" "d \xc3") << QString::fromUtf8("Süd Ã")
                                                 << QString::fromUtf8("Süd Ã");
    // c0 af is an overlong form and not accepted as UTF-8, so each byte stands as a Latin-1
    // letter.
    QTest::newRow("an overlong form is Latin-1") << QByteArray("A\xc0\xaf" "B") << QString::fromUtf8("AÀ¯B")
                                                 << QString::fromUtf8("AÀ¯B");
}

void TestDiscoveryPackets::pollReplyNames()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, name);
    LogLines log;
    replies::PollReply r;
    r.shortName = field;
    r.longName = field;
    State s;
    parseArtPollReply(replies::pollReply(r), s);
    QCOMPARE(s.activeDevices.size(), 1);
    QCOMPARE(s.activeDevices.first().shortName, name);
    QTEST(s.activeDevices.first().longName, "longName");
    // The bytes are kept as they came, up to the first zero byte.
    const auto beforeZero = [](const QByteArray& f) {
        const qsizetype zero = f.indexOf('\0');
        return zero < 0 ? f : f.left(zero);
    };
    QCOMPARE(s.activeDevices.first().shortNameBytes, beforeZero(field.left(18)));
    QCOMPARE(s.activeDevices.first().longNameBytes, beforeZero(field.left(64)));
}

void TestDiscoveryPackets::pollReplyUniverseAndOutput_data()
{
    QTest::addColumn<int>("net");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("swOut");
    QTest::addColumn<int>("goodOutput");
    QTest::addColumn<int>("universe");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("merge");
    // Net 0x85 keeps its low 7 bits; Sub-Net 0x13 and port 0x2A keep their low 4. That gives 0x05
    // << 8 | 0x3 << 4 | 0xA = 0x053A = 1338. As the rows show, bit 0 of GoodOutputA gives sACN and
    // bit 1 gives LTP.
    QTest::newRow("1338, sACN LTP") << 0x85 << 0x13 << 0x2A << 0x03 << 1338 << "sACN" << "LTP";
    QTest::newRow("ArtNet HTP") << 0x00 << 0x00 << 0x01 << 0x80 << 1 << "ArtNet" << "HTP";
    // With all bits set: 0x7F << 8 | 0xF << 4 | 0xF = 0x7FFF.
    QTest::newRow("all bits, never above 0x7FFF") << 0xFF << 0xFF << 0xFF << 0x02 << 0x7FFF << "ArtNet" << "LTP";
}

void TestDiscoveryPackets::pollReplyUniverseAndOutput()
{
    QFETCH(int, net);
    QFETCH(int, sub);
    QFETCH(int, swOut);
    QFETCH(int, goodOutput);
    LogLines log;
    replies::PollReply r;
    r.netSwitch = quint8(net);
    r.subSwitch = quint8(sub);
    r.swOut = quint8(swOut);
    r.goodOutputA = quint8(goodOutput);
    State s;
    parseArtPollReply(replies::pollReply(r), s);
    QCOMPARE(s.activeDevices.size(), 1);
    QTEST(int(s.activeDevices.first().universe), "universe");
    QTEST(s.activeDevices.first().protocol, "protocol");
    QTEST(s.activeDevices.first().mergeMode, "merge");
}

void TestDiscoveryPackets::pollReplyOncePerNodeInEveryPhase()
{
    LogLines log;
    for (Phase p : {Phase::IPProgPhase, Phase::TodDataPhase, Phase::RdmPhase, Phase::FinishedPhase}) {
        State s = stateIn(p);
        // A node already in the list adds nothing, however often it answers.
        replies::PollReply listed;
        // OtherIp is already the second record, so its replies must not add a record in any phase.
        listed.ip = OtherIp;
        // Each of the three replies returns Next::Nothing.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readDatagram(replies::pollReply(listed), from(OtherIp), {}, s), Next::Nothing);
        QCOMPARE(s.activeDevices.size(), 2);
        // A new node joins the list in every phase, once.
        replies::PollReply fresh;
        fresh.ip = QStringLiteral("2.0.0.40");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readDatagram(replies::pollReply(fresh), from(fresh.ip), {}, s), Next::Nothing);
        QCOMPARE(s.activeDevices.size(), 3);
        QCOMPARE(s.activeDevices.at(2).ipAddress, fresh.ip);
        // Adding a record never moves the discovery to another phase.
        QCOMPARE(s.discoveryPhase, p);
    }
}

void TestDiscoveryPackets::ipProgReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("moves");

    const QByteArray good = replies::ipProgReply(FixtureIp, QStringLiteral("255.255.0.0"));
    // The address sits at offsets 16 to 19 and the mask at 20 to 23. 21 bytes is refused outright,
    // 22 and 23 bytes hold the address but not a whole mask, and 24 bytes hold both.
    QTest::newRow("21 bytes") << good.left(21) << int(Phase::IPProgPhase)
                              << "Incomplete ArtIPProg packet. Expected at least 22 bytes, received 21" << false;
    QTest::newRow("22 bytes") << good.left(22) << int(Phase::IPProgPhase)
                              << "Failed to extract IP address or Subnet Mask from ArtIPProgReply." << false;
    QTest::newRow("23 bytes") << good.left(23) << int(Phase::IPProgPhase)
                              << "Failed to extract IP address or Subnet Mask from ArtIPProgReply." << false;
    QTest::newRow("24 bytes") << good.left(24) << int(Phase::IPProgPhase)
                              << "Received ArtIPProg datagram of size: 24" << true;
    QTest::newRow("34 bytes") << good << int(Phase::IPProgPhase) << "Received ArtIPProg datagram of size: 34"
                              << true;
    // A reply naming any address other than the current record's is ignored. So is one arriving
    // after the ArtIpProg step.
    QTest::newRow("another fixture's address")
        << replies::ipProgReply(OtherIp, QStringLiteral("255.255.0.0")) << int(Phase::IPProgPhase)
        << "Ignored ArtIPProgReply for IP: \"2.0.0.11\" ; it does not answer the outstanding query." << false;
    QTest::newRow("unknown address") << replies::ipProgReply(QStringLiteral("2.9.9.9"), "255.255.0.0")
                                     << int(Phase::IPProgPhase)
                                     << "Ignored ArtIPProgReply for IP: \"2.9.9.9\" ; it does not answer the outstanding query."
                                     << false;
    QTest::newRow("late, in the TodData step")
        << good << int(Phase::TodDataPhase)
        << "Ignored ArtIPProgReply for IP: \"2.0.0.10\" ; it does not answer the outstanding query." << false;
    QTest::newRow("late, in the RDM step")
        << good << int(Phase::RdmPhase)
        << "Ignored ArtIPProgReply for IP: \"2.0.0.10\" ; it does not answer the outstanding query." << false;
}

void TestDiscoveryPackets::ipProgReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, phase);
    QFETCH(QString, line);
    QFETCH(bool, moves);
    LogLines log;
    State s = stateIn(Phase(phase));
    // The sender does not matter: the reply names the address it answers for.
    const Next next = readDatagram(datagram, from(OtherIp), {}, s);
    QVERIFY2(log.has(line), qPrintable(log.lines().join('\n')));
    // An accepted reply sets the mask, marks ipProgReplyReceived and moves to the TodData step for
    // the same record. The second record and currentIndex stay as they were.
    QCOMPARE(next, moves ? Next::ProcessCurrentDevice : Next::Nothing);
    QCOMPARE(s.ipProgReplyReceived, moves);
    QCOMPARE(s.discoveryPhase, moves ? Phase::TodDataPhase : Phase(phase));
    QCOMPARE(s.activeDevices.at(0).subnetMask, moves ? QStringLiteral("255.255.0.0") : QStringLiteral("255.0.0.0"));
    QCOMPARE(s.activeDevices.at(1).subnetMask, QStringLiteral("255.0.0.0"));
    QCOMPARE(s.currentIndex, 0);
}

void TestDiscoveryPackets::todData_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("uid");

    // The table is 28 bytes of header and counts plus 6 per UID, so 34 here. 27 bytes lack part of
    // the header; 30 and 33 bytes announce one UID but carry only part of it.
    const QByteArray one = replies::todData({Uid});
    QTest::newRow("27 bytes") << one.left(27) << FixtureIp << int(Phase::TodDataPhase)
                              << "Incomplete ArtTodData packet" << int(Next::Nothing) << "";
    QTest::newRow("30 bytes, UID cut short")
        << one.left(30) << FixtureIp << int(Phase::TodDataPhase) << "Incomplete ArtTodData packet"
        << int(Next::Nothing) << "";
    QTest::newRow("33 bytes, UID cut short")
        << one.left(33) << FixtureIp << int(Phase::TodDataPhase) << "Incomplete ArtTodData packet"
        << int(Next::Nothing) << "";
    QTest::newRow("34 bytes") << one << FixtureIp << int(Phase::TodDataPhase) << "Extracted UID:  \"7a7000000001\""
                              << int(Next::ProcessCurrentDevice) << Uid;
    // Only the first UID is used, and it is stored in lowercase. The table is 28 + 2 × 6 = 40
    // bytes.
    QTest::newRow("two UIDs, the first counts")
        << replies::todData({QStringLiteral("7A70ABCDEF01"), QStringLiteral("7a7000000002")}) << FixtureIp
        << int(Phase::TodDataPhase) << "Parsing ArtTodData datagram:  40" << int(Next::ProcessCurrentDevice)
        << "7a70abcdef01";
    // A node still discovering its line: no table, whatever it holds.
    QTest::newRow("TodNak without UIDs")
        << replies::todNak() << FixtureIp << int(Phase::TodDataPhase)
        << "TodNak from IP: \"2.0.0.10\" ; its RDM discovery is not complete. Waiting for its table."
        << int(Next::Nothing) << "";
    QByteArray nakWithUid = one;
    // Offset 22 is the field the todNak builder sets to 0xFF. A UID in such a table is not used.
    nakWithUid[22] = char(0xFF);
    QTest::newRow("TodNak with a UID")
        << nakWithUid << FixtureIp << int(Phase::TodDataPhase)
        << "TodNak from IP: \"2.0.0.10\" ; its RDM discovery is not complete. Waiting for its table."
        << int(Next::Nothing) << "";
    // An empty table skips the record: currentIndex moves to 1 and Next::ProcessNextDevice asks
    // for the next one.
    QTest::newRow("no RDM devices (28 bytes)")
        << replies::todData({}) << FixtureIp << int(Phase::TodDataPhase)
        << "No RDM devices behind IP: \"2.0.0.10\" . Moving on to the next device." << int(Next::ProcessNextDevice)
        << "";
    QTest::newRow("from another address")
        << one << OtherIp << int(Phase::TodDataPhase)
        << "Ignored ArtTodData from \"2.0.0.11\" while waiting for \"2.0.0.10\"" << int(Next::Nothing) << "";
    // The current record is the node's port with Port-Address 1.
    QTest::newRow("another port's table")
        << replies::todData({Uid}, 2) << FixtureIp << int(Phase::TodDataPhase)
        << "Ignored ArtTodData of Port-Address 2 from \"2.0.0.10\" while waiting for Port-Address 1"
        << int(Next::Nothing) << "";
    // Net 1 and Address 1 make Port-Address 0x0101 = 257, which differs from the record's 1.
    QTest::newRow("another Net")
        << replies::todData({Uid}, 0x101) << FixtureIp << int(Phase::TodDataPhase)
        << "Ignored ArtTodData of Port-Address 257 from \"2.0.0.10\" while waiting for Port-Address 1"
        << int(Next::Nothing) << "";
    QTest::newRow("another port's empty table")
        << replies::todData({}, 2) << FixtureIp << int(Phase::TodDataPhase)
        << "Ignored ArtTodData of Port-Address 2 from \"2.0.0.10\" while waiting for Port-Address 1"
        << int(Next::Nothing) << "";
    QTest::newRow("in the ArtIpProg step")
        << one << FixtureIp << int(Phase::IPProgPhase)
        << "Ignored ArtTodData from \"2.0.0.10\" ; no ArtTodControl is outstanding." << int(Next::Nothing) << "";
    QTest::newRow("in the RDM step")
        << one << FixtureIp << int(Phase::RdmPhase)
        << "Ignored ArtTodData from \"2.0.0.10\" ; no ArtTodControl is outstanding." << int(Next::Nothing) << Uid;
}

void TestDiscoveryPackets::todData()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, sender);
    QFETCH(int, phase);
    QFETCH(QString, line);
    QFETCH(int, next);
    QFETCH(QString, uid);
    LogLines log;
    // Query index 3 shows whether a reply reset it. An accepted table sets it to 0 and moves to
    // the RDM step.
    State s = stateIn(Phase(phase), 3);
    const Next result = readDatagram(datagram, from(sender), {}, s);
    QVERIFY2(log.has(line), qPrintable(log.lines().join('\n')));
    QCOMPARE(int(result), next);
    QCOMPARE(s.activeDevices.at(0).uid, uid);
    QCOMPARE(s.activeDevices.at(1).uid, QString());
    switch (Next(next)) {
    case Next::ProcessCurrentDevice:
        QCOMPARE(s.discoveryPhase, Phase::RdmPhase);
        QCOMPARE(s.rdmQueryIndex, 0);
        QVERIFY(s.todDataReplyReceived);
        QCOMPARE(s.currentIndex, 0);
        break;
    case Next::ProcessNextDevice:
        QVERIFY(s.todDataReplyReceived);
        QCOMPARE(s.currentIndex, 1);
        break;
    default:
        QCOMPARE(s.discoveryPhase, Phase(phase));
        QCOMPARE(s.rdmQueryIndex, 3);
        QVERIFY(!s.todDataReplyReceived);
        QCOMPARE(s.currentIndex, 0);
        break;
    }
}

void TestDiscoveryPackets::rdmReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("q");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("advances");

    // A DEVICE_INFO reply announcing 2 personalities. It has 47 bytes through the PDL, 19 bytes of
    // data and 2 of checksum, 68 in all, with message length 24 + 19 = 43.
    const QByteArray info = rdm(PidDeviceInfo, replies::deviceInfoData(2));
    const int rdmPhase = int(Phase::RdmPhase);
    // Below 44 bytes the reply is incomplete. At 44 to 46 bytes, and at 60, it is shorter than the
    // message length of 43 it announces needs.
    QTest::newRow("43 bytes") << info.left(43) << FixtureIp << rdmPhase << 0 << "Incomplete ArtRdm packet" << false;
    for (int size : {44, 45, 46})
        QTest::addRow("%d bytes", size) << info.left(size) << FixtureIp << rdmPhase << 0
                                        << QStringLiteral("Ignored ArtRdm reply of size %1 ; its message length does "
                                                          "not fit the datagram.")
                                               .arg(size)
                                        << false;
    QTest::newRow("PDL larger than the datagram")
        << info.left(60) << FixtureIp << rdmPhase << 0
        << "Ignored ArtRdm reply of size 60 ; its message length does not fit the datagram." << false;
    replies::RdmReply shortLength;
    shortLength.pd = replies::deviceInfoData(2);
    // A message length of 10 is below the 24 bytes every RDM reply has before its data.
    shortLength.messageLengthOverride = 10;
    QTest::newRow("message length below the header")
        << replies::rdmReply(shortLength) << FixtureIp << rdmPhase << 0
        << "Ignored ArtRdm reply of size 68 ; its message length does not fit the datagram." << false;
    QTest::newRow("DEVICE_INFO") << info << FixtureIp << rdmPhase << 0 << "parsing info" << true;
    // Without its last 2 bytes the reply has no checksum. It is still used, with a log line saying
    // so.
    QTest::newRow("without checksum") << info.left(info.size() - 2) << FixtureIp << rdmPhase << 0
                                      << "ArtRdm reply carries no checksum." << true;
    replies::RdmReply badSum;
    badSum.pd = replies::deviceInfoData(2);
    badSum.checksumDelta = -0xCC;   // summed without the START code
    QTest::newRow("wrong checksum, still used")
        << replies::rdmReply(badSum) << FixtureIp << rdmPhase << 0
        << "ArtRdm reply checksum does not verify:" << true;
    // A reply for a PID other than the one rdmQuery names at q leaves the query outstanding.
    QTest::newRow("wrong PID") << rdm(PidDeviceModelDescription, "Model") << FixtureIp << rdmPhase << 0
                               << "Ignored ArtRdm reply with PID \"0080\" while waiting for PID \"0060\"" << false;
    // 0x00E0 is DMX_PERSONALITY, which is not in the query plan, so its reply is never expected.
    QTest::newRow("DMX_PERSONALITY is never asked")
        << rdm(PidDmxPersonality, QByteArray::fromHex("0202")) << FixtureIp << rdmPhase << 0
        << "Ignored ArtRdm reply with PID \"00e0\" while waiting for PID \"0060\"" << false;
    QTest::newRow("wrong address") << info << OtherIp << rdmPhase << 0
                                   << "Ignored ArtRdm reply from \"2.0.0.11\" while waiting for \"2.0.0.10\"" << false;
    QTest::newRow("late, in the ArtIpProg step")
        << info << FixtureIp << int(Phase::IPProgPhase) << 0
        << "Ignored ArtRdm reply from \"2.0.0.10\" ; no RDM query is outstanding." << false;
    QTest::newRow("late, in the TodData step")
        << info << FixtureIp << int(Phase::TodDataPhase) << 0
        << "Ignored ArtRdm reply from \"2.0.0.10\" ; no RDM query is outstanding." << false;
    // ACK_TIMER keeps the query index, so the same query is sent again.
    QTest::newRow("ACK_TIMER") << rdm(PidDeviceInfo, QByteArray::fromHex("0001"), ResponseAckTimer) << FixtureIp
                               << rdmPhase << 0 << "ACK_TIMER for PID \"0060\" ; asking again." << false;
    // A NACK counts as an answer, and the query index moves on.
    QTest::newRow("NACK") << rdm(PidDeviceInfo, QByteArray::fromHex("0000"), ResponseNackReason) << FixtureIp
                          << rdmPhase << 0 << "NACK for PID \"0060\" reason 0 from IP: \"2.0.0.10\"" << true;
    // At q = 4 the plan waits for personality 1. A description of personality 2, or one with no
    // personality byte, is ignored.
    QTest::newRow("description of the wrong personality")
        << rdm(PidDmxPersonalityDescription, replies::personalityData(2, 8, "Mode 2")) << FixtureIp << rdmPhase << 4
        << "Ignored description of personality 2 while waiting for personality 1" << false;
    QTest::newRow("description without a personality number")
        << rdm(PidDmxPersonalityDescription, QByteArray()) << FixtureIp << rdmPhase << 4
        << "Ignored description of personality 0 while waiting for personality 1" << false;
    // Too-short data is logged but still advances the plan, so the record's remaining queries go
    // on.
    QTest::newRow("model with PDL 0")
        << rdm(PidDeviceModelDescription, QByteArray()) << FixtureIp << rdmPhase << 1
        << "Supported parameters data is too short for device model parsing." << true;
    QTest::newRow("short DEVICE_INFO")
        << rdm(PidDeviceInfo, replies::deviceInfoData(2).left(15)) << FixtureIp << rdmPhase << 0
        << "Supported parameters data is too short for device info parsing." << true;
    QTest::newRow("fail-safe with PDL 0") << rdm(PidFailSafeMode, QByteArray()) << FixtureIp << rdmPhase << 2
                                          << "Supported parameters data is too short for Failsafe mode parsing."
                                          << true;
    QTest::newRow("control channel with PDL 0")
        << rdm(PidControlChannel, QByteArray()) << FixtureIp << rdmPhase << 3
        << "Supported parameters data is too short for Control Channel parsing." << true;
}

void TestDiscoveryPackets::rdmReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, sender);
    QFETCH(int, phase);
    QFETCH(int, q);
    QFETCH(QString, line);
    QFETCH(bool, advances);
    LogLines log;
    // The first record announces 2 personalities, so queries 4 and 5 ask for descriptions.
    State s = stateIn(Phase(phase), q, 2);
    const Next next = readDatagram(datagram, from(sender), {}, s);
    // An expected line ending in a colon is matched as a prefix, since the text after it varies.
    QVERIFY2(log.has(line) || (line.endsWith(':') && log.hasPrefix(line)), qPrintable(log.lines().join('\n')));
    QCOMPARE(next, advances ? Next::ProcessCurrentDevice : Next::Nothing);
    QCOMPARE(s.rdmQueryIndex, advances ? q + 1 : q);
    QCOMPARE(s.currentIndex, 0);
    QCOMPARE(s.discoveryPhase, Phase(phase));
    const DeviceInfo& d = s.activeDevices.at(0);
    QCOMPARE(d.personalityNames.size(), d.personalityFootprints.size());
    // A reply that does not advance the plan must leave the record's RDM fields unfilled.
    if (!advances) {
        QCOMPARE(d.firmwareVersion, QString());
        QCOMPARE(d.personalityCount, quint8(2));
        QCOMPARE(d.personalityNames.size(), 0);
    }
}

void TestDiscoveryPackets::rdmFieldValues()
{
    LogLines log;
    State s = stateIn(Phase::RdmPhase);
    const QHostAddress fixture = from(FixtureIp);
    // Software version 0a 14 fe 00 appears as "10.20.254". Footprint 0x0110 is 272.
    readDatagram(rdm(PidDeviceInfo, replies::deviceInfoData(2, 2, 300, 0x0110, QByteArray::fromHex("0a14fe00"))),
                 fixture, {}, s);
    readDatagram(rdm(PidDeviceModelDescription, "Spot 300"), fixture, {}, s);
    readDatagram(rdm(PidFailSafeMode, QByteArray::fromHex("03")), fixture, {}, s);
    readDatagram(rdm(PidControlChannel, QByteArray::fromHex("01")), fixture, {}, s);
    readDatagram(rdm(PidDmxPersonalityDescription, replies::personalityData(1, 8, "Mode 1")), fixture, {}, s);
    // The second description completes the plan for 2 personalities, so this reply returns
    // ProcessNextDevice and currentIndex moves to 1.
    const Next last =
        readDatagram(rdm(PidDmxPersonalityDescription, replies::personalityData(2, 0x0120, "Mode 2\0")), fixture,
                     {}, s);
    QCOMPARE(last, Next::ProcessNextDevice);
    QVERIFY(log.has("Finished processing Rdm queries for device 0"));
    QVERIFY(log.has("Current Failsafe mode: 3"));
    QVERIFY(log.has("Current Control Channel: 1"));
    QCOMPARE(s.currentIndex, 1);
    const DeviceInfo& d = s.activeDevices.at(0);
    QCOMPARE(d.firmwareVersion, QStringLiteral("10.20.254"));
    QCOMPARE(d.dmxFootprint, quint16(0x0110));
    QCOMPARE(d.currentPersonality, quint8(2));
    QCOMPARE(d.personalityCount, quint8(2));
    QCOMPARE(d.dmxStartAddress, quint16(300));
    QCOMPARE(d.deviceModel, QStringLiteral("Spot 300"));
    QCOMPARE(d.failSafeMode, quint8(3));
    QCOMPARE(d.controlChannel, quint8(1));
    QCOMPARE(d.personalityNames, (QStringList{"Mode 1", "Mode 2"}));
    // Footprints are kept as decimal text: 0x0120 gives "288".
    QCOMPARE(d.personalityFootprints, (QStringList{"8", "288"}));
}

void TestDiscoveryPackets::rdmTexts_data()
{
    QTest::addColumn<quint16>("pid");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("six characters") << PidDmxPersonalityDescription << QByteArray("Mode 1") << "Mode 1";
    // Zero bytes at the end are stripped, while a zero inside the text stays as a character.
    QTest::newRow("six characters and a zero") << PidDmxPersonalityDescription << QByteArray("Mode 1\0", 7)
                                               << "Mode 1";
    QTest::newRow("zeros after the text") << PidDmxPersonalityDescription << QByteArray("Mode 1\0\0\0", 9)
                                          << "Mode 1";
    QTest::newRow("zero inside stays") << PidDmxPersonalityDescription << QByteArray("Mo\0de", 5)
                                       << QString::fromLatin1("Mo\0de", 5);
    QTest::newRow("empty description") << PidDmxPersonalityDescription << QByteArray() << "";
    QTest::newRow("32 characters") << PidDmxPersonalityDescription << QByteArray(32, 'x') << QString(32, 'x');
    QTest::newRow("model, six characters") << PidDeviceModelDescription << QByteArray("Spot 1") << "Spot 1";
    QTest::newRow("model, with zero") << PidDeviceModelDescription << QByteArray("Spot 1\0", 7) << "Spot 1";
    QTest::newRow("model, Latin-1") << PidDeviceModelDescription << QByteArray("Pr\xe9") << QString::fromUtf8("Pré");
}

void TestDiscoveryPackets::rdmTexts()
{
    QFETCH(quint16, pid);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    LogLines log;
    const bool description = pid == PidDmxPersonalityDescription;
    // For a description, q 4 waits for personality 1 of 1, and personalityData puts the number and
    // footprint 12 before the text. For the model, q 1 waits for the model query.
    State s = stateIn(Phase::RdmPhase, description ? 4 : 1, 1);
    const QByteArray pd = description ? replies::personalityData(1, 12, text) : text;
    readDatagram(rdm(pid, pd), from(FixtureIp), {}, s);
    const DeviceInfo& d = s.activeDevices.at(0);
    if (description) {
        QCOMPARE(d.personalityNames, QStringList{expected});
        QCOMPARE(d.personalityFootprints, QStringList{"12"});
    } else {
        QCOMPARE(d.deviceModel, expected);
    }
}

void TestDiscoveryPackets::queryPlanRunsToTheEnd_data()
{
    QTest::addColumn<int>("personalities");
    QTest::addColumn<bool>("nackSecond");
    QTest::newRow("0 personalities") << 0 << false;
    QTest::newRow("2 personalities") << 2 << false;
    QTest::newRow("4 personalities, second NACKed") << 4 << true;
}

void TestDiscoveryPackets::queryPlanRunsToTheEnd()
{
    QFETCH(int, personalities);
    QFETCH(bool, nackSecond);
    LogLines log;
    State s = stateIn(Phase::RdmPhase);
    const QHostAddress fixture = from(FixtureIp);
    QList<quint16> asked;
    // Capped at 100 steps, so a plan that never ends fails the count below instead of looping.
    for (int step = 0; step < 100; ++step) {
        const auto query = rdmQuery(s.rdmQueryIndex, s.activeDevices.at(0).personalityCount);
        QVERIFY(query.has_value());
        asked << query->pid;
        QByteArray pd;
        quint8 type = ResponseAck;
        switch (query->pid) {
        case PidDeviceInfo: pd = replies::deviceInfoData(quint8(personalities)); break;
        case PidDeviceModelDescription: pd = "Wash"; break;
        case PidDmxPersonalityDescription:
            // The NACKed personality still gets its place, with an empty name and footprint "0",
            // so both lists keep one entry per personality.
            if (nackSecond && query->personality == 2) {
                type = ResponseNackReason;
                pd = QByteArray::fromHex("0006");
            } else {
                pd = replies::personalityData(quint8(query->personality), quint16(query->personality),
                                              "P" + QByteArray::number(query->personality));
            }
            break;
        default: pd = QByteArray::fromHex("01"); break;
        }
        // Stops at the reply that finishes the record.
        if (readDatagram(rdm(query->pid, pd, type), fixture, {}, s) == Next::ProcessNextDevice)
            break;
    }
    // Four fixed queries, then one description per personality, asked in order.
    QCOMPARE(asked.size(), personalities + 4);
    for (int i = 0; i < personalities; ++i)
        QCOMPARE(asked.at(4 + i), PidDmxPersonalityDescription);
    QCOMPARE(s.currentIndex, 1);
    const DeviceInfo& d = s.activeDevices.at(0);
    QCOMPARE(d.personalityNames.size(), personalities);
    QCOMPARE(d.personalityFootprints.size(), personalities);
    for (int i = 0; i < personalities; ++i) {
        const bool nacked = nackSecond && i == 1;
        QCOMPARE(d.personalityNames.at(i), nacked ? QString() : QStringLiteral("P%1").arg(i + 1));
        QCOMPARE(d.personalityFootprints.at(i), nacked ? QStringLiteral("0") : QString::number(i + 1));
    }
}

namespace {
// What must hold after any datagram, whatever its bytes.
bool consistent(const State& s, const State& before, QString* why)
{
    // The current index may stay or move on by one. It never goes back or past the end of the
    // list: from 2 of 2 records it may only stay at 2.
    if (s.currentIndex < 0 || s.currentIndex > s.activeDevices.size() || s.currentIndex < before.currentIndex
        || s.currentIndex > before.currentIndex + 1)
        return *why = QStringLiteral("current index %1").arg(s.currentIndex), false;
    // A datagram may add at most one record and may remove none.
    if (s.activeDevices.size() < before.activeDevices.size()
        || s.activeDevices.size() > before.activeDevices.size() + 1)
        return *why = QStringLiteral("list size"), false;
    // The query index may fall back to any value down to 0, but may rise by at most one.
    if (s.rdmQueryIndex < 0 || s.rdmQueryIndex > before.rdmQueryIndex + 1)
        return *why = QStringLiteral("query index %1").arg(s.rdmQueryIndex), false;
    for (const DeviceInfo& d : s.activeDevices) {
        if (d.personalityNames.size() != d.personalityFootprints.size())
            return *why = QStringLiteral("name and footprint lists differ"), false;
        // A record may not hold more personality names than its count announces.
        if (d.personalityNames.size() > d.personalityCount)
            return *why = QStringLiteral("more names than personalities"), false;
        if (!d.uid.isEmpty() && d.uid.size() != 12)
            return *why = QStringLiteral("uid %1").arg(d.uid), false;
        // A Port-Address has 15 bits.
        if (d.universe > 0x7FFF)
            return *why = QStringLiteral("universe"), false;
    }
    return true;
}
} // namespace

void TestDiscoveryPackets::robustness()
{
    // Swallow keeps the millions of lines these runs write from being stored.
    LogLines quiet(LogLines::Swallow);
    struct Setup {
        const char* name;
        State state;
    };
    // Each setup is copied for every run, so no datagram sees the effects of another.
    const QList<Setup> setups{
        {"idle", stateIn(Phase::FinishedPhase)},
        {"ArtIpProg step", stateIn(Phase::IPProgPhase)},
        {"TodData step", stateIn(Phase::TodDataPhase)},
        {"RDM step, DEVICE_INFO", stateIn(Phase::RdmPhase, 0, 0)},
        {"RDM step, model", stateIn(Phase::RdmPhase, 1, 2)},
        {"RDM step, personality 2", stateIn(Phase::RdmPhase, 5, 3)},
        {"RDM step, last query", stateIn(Phase::RdmPhase, 3, 0)},
        {"index past the list", [] {
             // currentIndex 2 equals the list size.
             State s = stateIn(Phase::RdmPhase, 0, 0);
             s.currentIndex = 2;
             return s;
         }()},
    };
    const QList<QHostAddress> senders{from(FixtureIp), from(OtherIp)};
    // A fixed seed makes every run feed the same bytes, so a failure repeats.
    QRandomGenerator random(20261216);

    auto run = [&](const QByteArray& datagram, const Setup& setup, const QHostAddress& sender) {
        State s = setup.state;
        readDatagram(datagram, sender, {}, s);
        QString why;
        // The message reads the OpCode little-endian from bytes 8 and 9, or shows -1 when the
        // datagram is too short to have both.
        if (!consistent(s, setup.state, &why))
            QFAIL(qPrintable(QStringLiteral("%1, %2 bytes, OpCode %3: %4")
                                 .arg(QLatin1String(setup.name))
                                 .arg(datagram.size())
                                 .arg(datagram.size() > 9 ? quint8(datagram[9]) << 8 | quint8(datagram[8]) : -1)
                                 .arg(why)));
    };
    auto make = [&](quint16 opCode, int length, bool randomContent) {
        // Without random content every byte after the header is 0xFF, setting every bit of every
        // field.
        QByteArray d(length, char(0xFF));
        if (randomContent)
            for (int i = 0; i < length; ++i)
                d[i] = char(random.bounded(256));
        // Keep the identifier and the OpCode so that the bytes reach the parsers.
        const QByteArray head = replies::header(opCode);
        // Short datagrams get only as much of the identifier and OpCode as fits.
        for (int i = 0; i < qMin(length, int(head.size())); ++i)
            d[i] = head[i];
        return d;
    };

    // Every OpCode the reader dispatches, their neighbours and the requests, at every length.
    const QList<quint16> known{OpPollReply, OpTodData, OpRdm, OpIpProgReply, OpPoll,  OpTodControl,
                               OpIpProg,    0x0000,    0xFFFF, 0x2101,       0x8301, 0x5000};
    // 12 OpCodes × 301 lengths × 2 contents × 8 setups × 2 senders = 115584 runs.
    for (quint16 op : known)
        for (int length = 0; length <= 300; ++length)
            for (bool randomContent : {false, true})
                for (const Setup& setup : setups)
                    for (const QHostAddress& sender : senders) {
                        run(make(op, length, randomContent), setup, sender);
                        // Stops at the first failed run, so its message is not buried under
                        // thousands more.
                        if (QTest::currentTestFailed())
                            return;
                    }

    // Every one of the 65536 OpCodes at the lengths where the reader's tests change.
    for (int op = 0; op <= 0xFFFF; ++op)
        for (int length : {9, 10, 13, 14, 44, 300})
            for (bool randomContent : {false, true})
                for (int phase : {0, 2, 3}) {
                    // Phases 0, 2 and 3 pick the ArtIpProg step, the RDM step at the model query
                    // and the idle setup. That is 65536 × 6 × 2 × 3 = 2359296 runs.
                    run(make(quint16(op), length, randomContent), setups.at(phase == 3 ? 0 : phase == 0 ? 1 : 4),
                        senders.first());
                    if (QTest::currentTestFailed())
                        return;
                }

    // Wholly random datagrams, identifier included.
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 300, and the identifier is random too, so the reader's earliest
        // checks are exercised.
        QByteArray d(random.bounded(301), '\0');
        for (char& c : d)
            c = char(random.bounded(256));
        // Cycles through all eight setups and alternates the two senders.
        run(d, setups.at(i % setups.size()), senders.at(i % 2));
        if (QTest::currentTestFailed())
            return;
    }
}

CORVANE_TEST_MAIN_CORE(TestDiscoveryPackets)
#include "test_discovery_packets.moc"
