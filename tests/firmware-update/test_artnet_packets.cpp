// The utility's packets and decisions as pure functions over bytes.
#include "alf-file.h"
#include "firmware-upload.h"
#include "fixture-poll.h"
#include "test-main.h"

#include <QtEndian>
#include <QtTest>

// Registering UpgradeStatus as a metatype lets it serve as a QTest column type and be read back
// with QFETCH in decision().
Q_DECLARE_METATYPE(UpgradeStatus)

namespace {
// Builds a.b.c.d as a host-order value, then stores it big-endian. For example, net(2, 0, 0, 1)
// keeps the bytes 02 00 00 01 in memory in that order, and the filter functions receive every
// address in this form.
quint32 net(quint8 a, quint8 b, quint8 c, quint8 d)
{
    return qToBigEndian(quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | d);
}

// Wraps raw packet bytes in a QByteArray so that QCOMPARE can show a mismatch as bytes.
QByteArray bytesOf(const uint8_t* p, size_t n) { return QByteArray(reinterpret_cast<const char*>(p), int(n)); }

// A 239-byte ArtPollReply written by hand.
QByteArray pollReply(QList<int> ip, int versHi, int versLo, quint16 oem, quint16 esta, const QByteArray& shortName,
                     const QByteArray& longName, int size = 239)
{
    // Starts from zeros, so any field not written below reads as zero. The layout is: ID at 0,
    // opcode at 8 (low byte first, giving 0x2100), IP at 10, version hi/lo at 16, OEM big-endian
    // at 20, ESTA little-endian at 24, short name at 26, long name at 44 and MAC at 201.
    QByteArray r(size, '\0');
    r.replace(0, 8, QByteArray("Art-Net\0", 8));
    r[8] = 0x00;
    r[9] = 0x21;
    for (int i = 0; i < 4; ++i)
        r[10 + i] = char(ip[i]);
    r[16] = char(versHi);
    r[17] = char(versLo);
    r[20] = char(oem >> 8);
    r[21] = char(oem & 0xFF);
    r[24] = char(esta & 0xFF);
    r[25] = char(esta >> 8);
    // The replaced span equals the length of the truncated name, so the reply keeps its size. A
    // name over 18 (or 64) bytes is cut, and a shorter one leaves the zeros after it.
    r.replace(26, qMin(18, int(shortName.size())), shortName.left(18));
    r.replace(44, qMin(64, int(longName.size())), longName.left(64));
    // The MAC ends at byte 207, so shorter replies built for the length tests simply have no MAC.
    if (size >= 207) {
        const char mac[] = {0x00, 0x1A, char(0xBC), 0x0D, 0x0E, char(0xF0)};
        for (int i = 0; i < 6; ++i)
            r[201 + i] = mac[i];
    }
    return r;
}

// Turns a datagram into the record that the decision, report and sort functions take.
FixtureRecord recordOf(const QByteArray& reply)
{
    return makeFixtureRecord(reinterpret_cast<const uint8_t*>(reply.constData()), size_t(reply.size()));
}

// Builds a firmware-file header without a file. The valid flag lets a row stand for "no file", and
// oemCodes is the list that the fixture's OEM code is checked against.
AlfHeader headerWith(quint16 version, std::vector<uint16_t> oem, bool valid = true)
{
    AlfHeader h;
    h.valid = valid;
    h.version = version;
    h.oemCodes = std::move(oem);
    return h;
}
} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class TestArtnetPackets : public QObject {
    Q_OBJECT
private slots:
    void artPollBytes();
    void pollReplyAccepted_data();
    void pollReplyAccepted();
    void senderFilter_data();
    void senderFilter();
    void decision_data();
    void decision();
    void report();
    void reportNamesEnded();
    void sortOrder();
    void firmwareMasterBytes();
    void blockLengths_data();
    void blockLengths();
    void firmwareReply_data();
    void firmwareReply();
    void everyLengthReadSafely();
};

void TestArtnetPackets::artPollBytes()
{
    // Comparing the whole 22-byte packet means any changed, moved or added byte fails. It begins
    // with the ID, the ArtPoll opcode 0x2000 low byte first, and protocol version 14.
    const auto p = buildArtPoll();
    QCOMPARE(bytesOf(p.data(), p.size()),
             QByteArray::fromHex("4172742d4e6574000020000e000000000000f07ff07f"));
}

void TestArtnetPackets::pollReplyAccepted_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    // The reply is 239 bytes long. The 207 and 206 rows show that the shortest accepted reply ends
    // exactly at the end of the MAC field.
    const QByteArray good = pollReply({2, 0, 0, 10}, 1, 0x17, 0x1234, 0x7FF0, "S", "L");
    QTest::newRow("239 bytes") << good << true;
    QTest::newRow("207 bytes") << good.left(207) << true;
    QTest::newRow("206 bytes") << good.left(206) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QByteArray op = good;
    // Byte 9 set to 0x20 turns the opcode into 0x2000, a poll rather than a reply.
    op[9] = 0x20;
    QTest::newRow("ArtPoll opcode") << op << false;
    QByteArray id = good;
    // Overwrites the ID's terminating zero, so the ID check must cover all 8 bytes.
    id[7] = 'x';
    QTest::newRow("bad ID") << id << false;
}

void TestArtnetPackets::pollReplyAccepted()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QCOMPARE(isArtPollReply(reinterpret_cast<const uint8_t*>(datagram.constData()), size_t(datagram.size())),
             accepted);
}

void TestArtnetPackets::senderFilter_data()
{
    QTest::addColumn<quint32>("source");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<quint32>("destination");
    QTest::addColumn<quint32>("sender");
    QTest::addColumn<bool>("senderOk");
    QTest::addColumn<quint32>("named");
    QTest::addColumn<bool>("namedOk");
    const quint32 m8 = net(255, 0, 0, 0);
    const quint32 src = net(2, 0, 0, 1);
    const quint32 bc = net(2, 255, 255, 255);
    QTest::newRow("broadcast poll, same net") << src << m8 << bc << net(2, 0, 0, 10) << true << net(2, 0, 0, 10)
                                              << true;
    QTest::newRow("sender outside") << src << m8 << bc << net(10, 0, 0, 10) << false << net(2, 0, 0, 10) << true;
    QTest::newRow("named address outside") << src << m8 << bc << net(2, 0, 0, 10) << true << net(10, 9, 9, 9)
                                           << false;
    QTest::newRow("named address differs, same net")
        << src << m8 << bc << net(2, 0, 0, 10) << true << net(2, 1, 2, 3) << true;
    QTest::newRow("-d: from the destination") << src << m8 << net(2, 0, 0, 10) << net(2, 0, 0, 10) << true
                                              << net(2, 0, 0, 10) << true;
    QTest::newRow("-d: from another host") << src << m8 << net(2, 0, 0, 10) << net(2, 0, 0, 11) << false
                                           << net(2, 0, 0, 11) << true;
    QTest::newRow("-d without -s: any network") << 0u << m8 << net(2, 0, 0, 10) << net(2, 0, 0, 10) << true
                                                << net(10, 0, 0, 1) << true;
}

void TestArtnetPackets::senderFilter()
{
    QFETCH(quint32, source);
    QFETCH(quint32, mask);
    QFETCH(quint32, destination);
    QFETCH(quint32, sender);
    QFETCH(bool, senderOk);
    QFETCH(quint32, named);
    QFETCH(bool, namedOk);
    // Two separate checks: the datagram's sender against the destination polled, and the IP
    // written inside the reply against the local network.
    QCOMPARE(senderAccepted(source, mask, destination, sender), senderOk);
    QCOMPARE(fixtureAddressAccepted(source, mask, named), namedOk);
}

void TestArtnetPackets::decision_data()
{
    QTest::addColumn<quint16>("fileVersion");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("fixtureVersion");
    QTest::addColumn<quint16>("oem");
    QTest::addColumn<quint16>("esta");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<UpgradeStatus>("status");
    using U = UpgradeStatus;
    // Rows show a strictly higher file version is needed unless ignore is set. A file version of 0
    // always upgrades, even against 0xFFFF. Versions compare unsigned (0x8000 beats 0x7FFF). An
    // unlisted OEM, a different ESTA code or an invalid header stays Incompatible even with
    // ignore.
    QTest::newRow("higher") << quint16(0x0118) << true << 0x0117 << quint16(0x1234) << quint16(0x7FF0) << false
                            << U::UpgradeRequired;
    QTest::newRow("equal") << quint16(0x0117) << true << 0x0117 << quint16(0x1234) << quint16(0x7FF0) << false
                           << U::UpToDate;
    QTest::newRow("equal -i") << quint16(0x0117) << true << 0x0117 << quint16(0x1234) << quint16(0x7FF0) << true
                              << U::UpgradeRequired;
    QTest::newRow("lower") << quint16(0x0116) << true << 0x0117 << quint16(0x1234) << quint16(0x7FF0) << false
                           << U::UpToDate;
    QTest::newRow("lower -i") << quint16(0x0116) << true << 0x0117 << quint16(0x1234) << quint16(0x7FF0) << true
                              << U::UpgradeRequired;
    QTest::newRow("file version 0") << quint16(0) << true << 0xFFFF << quint16(0x1234) << quint16(0x7FF0) << false
                                    << U::UpgradeRequired;
    QTest::newRow("unsigned compare") << quint16(0x8000) << true << 0x7FFF << quint16(0x1234) << quint16(0x7FF0)
                                      << false << U::UpgradeRequired;
    QTest::newRow("OEM not listed") << quint16(0x0118) << true << 0x0117 << quint16(0x9999) << quint16(0x7FF0)
                                    << true << U::Incompatible;
    QTest::newRow("OEM 0x7FF0 fits all") << quint16(0x0118) << true << 0x0117 << quint16(0x7FF0) << quint16(0x7FF0)
                                         << false << U::UpgradeRequired;
    QTest::newRow("other maker") << quint16(0x0118) << true << 0x0117 << quint16(0x1234) << quint16(0x7FF1)
                                 << true << U::Incompatible;
    QTest::newRow("no file") << quint16(0) << false << 0x0117 << quint16(0x1234) << quint16(0x7FF0) << true
                             << U::Incompatible;
}

void TestArtnetPackets::decision()
{
    QFETCH(quint16, fileVersion);
    QFETCH(bool, valid);
    QFETCH(int, fixtureVersion);
    QFETCH(quint16, oem);
    QFETCH(quint16, esta);
    QFETCH(bool, ignore);
    QFETCH(UpgradeStatus, status);
    // Splits the fixture version into the two reply bytes, e.g. 0x0117 gives 1 and 0x17. The
    // header's OEM list is {0x0001, 0x1234}.
    const FixtureRecord r = recordOf(pollReply({2, 0, 0, 9}, fixtureVersion >> 8, fixtureVersion & 0xFF, oem, esta, "", ""));
    QCOMPARE(decideUpgrade(headerWith(fileVersion, {0x0001, 0x1234}, valid), r, ignore), status);
}

void TestArtnetPackets::report()
{
    // The long name carries a newline followed by the report's own heading text.
    const FixtureRecord r =
        recordOf(pollReply({2, 0, 0, 10}, 1, 0x64, 0x1234, 0x7FF0, "Spot 1", "Corvane Spot\nFixture detected:"));
    // The report decodes each field with its own byte order: ESTA is stored low byte first, yet
    // still prints 0x7ff0. Version bytes 1 and 0x64 (100) print as 1.10.0. The newline in the long
    // name prints as '?', so the name cannot begin a line of its own.
    QCOMPARE(QByteArray::fromStdString(formatFixtureReport(r, headerWith(0x0200, {0x1234}), UpgradeStatus::UpgradeRequired)),
             QByteArray("Fixture detected:\n"
                        "    ip=2.0.0.10\n"
                        "    mac=00:1a:bc:0d:0e:f0\n"
                        "    estaMan=0x7ff0\n"
                        "    oemCode=0x1234\n"
                        "    version=1.10.0\n"
                        "    portName=Spot 1\n"
                        "    longName=Corvane Spot?Fixture detected:\n"
                        "    upgradeStatus=upgrade-required\n"));
    // With a default (invalid) header, the upgradeStatus line is left out entirely.
    QCOMPARE(QByteArray::fromStdString(formatFixtureReport(r, AlfHeader(), UpgradeStatus::Incompatible)),
             QByteArray("Fixture detected:\n"
                        "    ip=2.0.0.10\n"
                        "    mac=00:1a:bc:0d:0e:f0\n"
                        "    estaMan=0x7ff0\n"
                        "    oemCode=0x1234\n"
                        "    version=1.10.0\n"
                        "    portName=Spot 1\n"
                        "    longName=Corvane Spot?Fixture detected:\n"));
}

void TestArtnetPackets::reportNamesEnded()
{
    // Full-length names: bytes 43, 107 and 171 are forced to zero; a 207-byte
    // reply leaves the record's tail zero.
    QByteArray reply = pollReply({2, 0, 0, 10}, 1, 0x17, 0x1234, 0x7FF0, QByteArray(18, 'S'), QByteArray(64, 'L'), 207);
    // Fills the 64-byte field after the long name with no terminator as well, which is why byte
    // 171 must come out zeroed.
    for (int i = 108; i < 172; ++i)
        reply[i] = 'N';
    const FixtureRecord r = recordOf(reply);
    QCOMPARE(r[43], uint8_t(0));
    QCOMPARE(r[107], uint8_t(0));
    QCOMPARE(r[171], uint8_t(0));
    // The record is longer than a 207-byte reply, and every byte past the input stays zero.
    for (size_t i = 207; i < r.size(); ++i)
        QCOMPARE(r[i], uint8_t(0));
    const QByteArray text = QByteArray::fromStdString(formatFixtureReport(r, AlfHeader(), UpgradeStatus::Incompatible));
    // An 18-byte short name prints as 17 characters, because its last byte is replaced by the
    // terminator. The long name likewise prints 63 of its 64 characters.
    QVERIFY(text.contains("    portName=" + QByteArray(17, 'S') + "\n"));
    QVERIFY(text.contains("    longName=" + QByteArray(63, 'L') + "\n"));
}

void TestArtnetPackets::sortOrder()
{
    std::vector<FixtureRecord> list = {
        recordOf(pollReply({2, 0, 0, 10}, 1, 1, 1, 1, "", "")), recordOf(pollReply({10, 0, 0, 5}, 1, 1, 1, 1, "", "")),
        recordOf(pollReply({2, 0, 0, 6}, 1, 1, 1, 1, "", "")), recordOf(pollReply({2, 0, 1, 5}, 1, 1, 1, 1, "", ""))};
    std::sort(list.begin(), list.end(), compare_fixture_ip);
    QStringList order;
    for (const auto& r : list)
        order << QStringLiteral("%1.%2.%3.%4").arg(r[10]).arg(r[11]).arg(r[12]).arg(r[13]);
    QCOMPARE(order, QStringList({"10.0.0.5", "2.0.1.5", "2.0.0.6", "2.0.0.10"}));
}

void TestArtnetPackets::firmwareMasterBytes()
{
    QByteArray data(5, '\0');
    for (int i = 0; i < 5; ++i)
        data[i] = char(0xA0 + i);
    // Block index 257 with a file of 495 words and 5 data bytes. The packet is always 1064 bytes:
    // a 40-byte header and a 1024-byte data area, with the data padded by zeros.
    const auto p = buildFirmwareMaster(BlockKind::Last, 257, 495, reinterpret_cast<const uint8_t*>(data.constData()),
                                       size_t(data.size()));
    // The length field is big-endian and holds the file's word count plus 530. Here that is 495 +
    // 530 = 1025 = 0x401. Only the low byte of the block index is sent, so 257 becomes 1.
    QCOMPARE(int(p.size()), 1064);
    QCOMPARE(bytesOf(p.data(), 45), QByteArray::fromHex("4172742d4e657400"   // ID
                                                        "00f2000e0000"       // OpCode, version, fillers
                                                        "0201"               // Type last, BlockId 257 % 256
                                                        "00000401"           // 495 + 530 words
                                                        "0000000000000000000000000000000000000000"
                                                        "a0a1a2a3a4"));
    QCOMPARE(bytesOf(p.data() + 45, p.size() - 45), QByteArray(1064 - 45, '\0'));
    // A first block of a 0-word file gives type 0, block 0 and length 530 (0x212).
    const auto first = buildFirmwareMaster(BlockKind::First, 0, 0, p.data(), 1024);
    QCOMPARE(first[14], uint8_t(0));
    QCOMPARE(first[15], uint8_t(0));
    QCOMPARE(bytesOf(first.data() + 16, 4), QByteArray::fromHex("00000212"));
    // blockKind takes an index and a block count. Index 0 is First, the final index is Last, and
    // anything between is Middle.
    QCOMPARE(blockKind(0, 2), BlockKind::First);
    QCOMPARE(blockKind(1, 2), BlockKind::Last);
    QCOMPARE(blockKind(1, 3), BlockKind::Middle);
}

void TestArtnetPackets::blockLengths_data()
{
    QTest::addColumn<quint32>("words");
    QTest::addColumn<int>("lastLength");
    // Each block holds 1024 bytes (512 words). Only the last block's length varies with the word
    // count.
    QTest::newRow("494") << 494u << 1024;
    QTest::newRow("495") << 495u << 2;
    QTest::newRow("0") << 0u << 36;
    QTest::newRow("1006") << 1006u << 1024;
    QTest::newRow("1000") << 1000u << 1012;
}

void TestArtnetPackets::blockLengths()
{
    QFETCH(quint32, words);
    QFETCH(int, lastLength);
    const quint64 count = alfBlockCount(words);
    // Block 0 is always full, and an index equal to the count gives 0 bytes.
    QCOMPARE(int(blockLength(0, words)), 1024);
    QCOMPARE(int(blockLength(count - 1, words)), lastLength);
    QCOMPARE(int(blockLength(count, words)), 0);
    // The rule by data length for the last block agrees.
    const int rule = int(((words + 18) % 512) * 2);
    QCOMPARE(lastLength, rule == 0 ? 1024 : rule);
}

void TestArtnetPackets::firmwareReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("type");
    // A reply is exactly 36 bytes, with opcode 0xF300 low byte first, protocol version 14 in byte
    // 11, and the type in byte 14: 0, 1 or 255 in these rows.
    QByteArray good(36, '\0');
    good.replace(0, 8, QByteArray("Art-Net\0", 8));
    good[9] = char(0xF3);
    good[11] = 14;
    QTest::newRow("block good") << good << int(ReplyCheck::Reply) << 0;
    QByteArray all = good;
    all[14] = 1;
    QTest::newRow("all good") << all << int(ReplyCheck::Reply) << 1;
    QByteArray fail = good;
    fail[14] = char(0xFF);
    QTest::newRow("fail") << fail << int(ReplyCheck::Reply) << 255;
    // A length of 35 or 37 is NotAReply, so the length must match exactly.
    QTest::newRow("35 bytes") << good.left(35) << int(ReplyCheck::NotAReply) << 0;
    QTest::newRow("37 bytes") << good + QByteArray(1, '\0') << int(ReplyCheck::NotAReply) << 0;
    QByteArray v13 = good;
    v13[11] = 13;
    QTest::newRow("version 13") << v13 << int(ReplyCheck::BadProtocolVersion) << 0;
    QByteArray hi = good;
    // Version 0x010E is rejected although it exceeds 14, so a nonzero high byte fails on its own.
    // Version 15 passes.
    hi[10] = 1;
    QTest::newRow("version hi 1") << hi << int(ReplyCheck::BadProtocolVersion) << 0;
    QByteArray v15 = good;
    v15[11] = 15;
    QTest::newRow("version 15") << v15 << int(ReplyCheck::Reply) << 0;
    QByteArray op = good;
    // The master's opcode 0xF200 is not taken as a reply.
    op[9] = char(0xF2);
    QTest::newRow("master opcode") << op << int(ReplyCheck::NotAReply) << 0;
}

void TestArtnetPackets::firmwareReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, check);
    QFETCH(int, type);
    const FirmwareReply r =
        parseFirmwareReply(reinterpret_cast<const uint8_t*>(datagram.constData()), size_t(datagram.size()));
    QCOMPARE(int(r.check), check);
    // The type is only meaningful, and only compared, when the reply passed every check.
    if (r.check == ReplyCheck::Reply)
        QCOMPARE(int(r.type), type);
}

void TestArtnetPackets::everyLengthReadSafely()
{
    // Each datagram in a heap block of exactly its length, so that the
    // sanitizer build catches any read beyond it: a valid reply cut at every
    // length, and the same bytes with every other byte 0xFF (names without
    // an end, unknown types).
    const QByteArray full = pollReply({2, 0, 0, 10}, 1, 0x17, 0x1234, 0x7FF0, "S", "L", 600);
    // A valid 36-byte firmware reply, cut or padded at every length below.
    QByteArray reply(36, '\0');
    reply.replace(0, 10, QByteArray("Art-Net\0\x00\xf3", 10));
    reply[11] = 14;
    for (const bool noisy : {false, true}) {
        for (int n = 0; n <= full.size(); ++n) {
            // A vector of exactly n bytes, so any read past n falls outside the allocation.
            std::vector<uint8_t> d(full.constData(), full.constData() + n);
            // Noise starts at byte 10, so the ID and opcode survive, and the acceptance rule still
            // depends only on the length (207 or more).
            if (noisy)
                for (size_t i = 10; i < d.size(); i += 2)
                    d[i] = 0xFF;
            const bool accepted = isArtPollReply(d.data(), d.size());
            QCOMPARE(accepted, n >= 207);
            if (accepted) {
                const FixtureRecord r = makeFixtureRecord(d.data(), d.size());
                const std::string text = formatFixtureReport(r, headerWith(0x0200, {0x1234}),
                                                             decideUpgrade(headerWith(0x0200, {0x1234}), r, false));
                // However broken the fields, the report still begins with its heading line.
                QVERIFY(text.rfind("Fixture detected:\n", 0) == 0);
            }
        }
        for (int n = 0; n <= 100; ++n) {
            // Padding past 36 bytes is 0 or 0xFF. Only an exact 36-byte copy is a reply, whatever
            // the padding.
            std::vector<uint8_t> d(size_t(n), noisy ? 0xFF : 0);
            std::copy(reply.constData(), reply.constData() + qMin(n, int(reply.size())), d.begin());
            const FirmwareReply r = parseFirmwareReply(d.data(), d.size());
            QCOMPARE(r.check == ReplyCheck::Reply, n == 36);
        }
    }
}

CORVANE_TEST_MAIN_CORE(TestArtnetPackets)
#include "test_artnet_packets.moc"
