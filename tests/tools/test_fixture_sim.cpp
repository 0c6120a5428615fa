// The fixture simulator against byte tables written by hand from the Art-Net 4
// and ANSI E1.20 documents. Runs on the pc side of tools/rig with one fixture.

#include "rig-client.h"
#include "test-main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

namespace {

// Address of the fixture that init() loads; send() defaults to it, and answers are expected from
// it.
const char* const kFixture = "2.0.0.10";

// Spaces only group fields; they are removed before QByteArray::fromHex decodes the rest.
QByteArray hx(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Builds the 12-byte start shared by the datagrams here: seven letters and a zero byte, the opcode
// low byte first, then bytes 0 and 14 as in the hand-written tables. artHeader(0x00, 0x60) gives
// the same 12 bytes that start the ArtAddress tables.
QByteArray artHeader(quint8 opLo, quint8 opHi)
{
    QByteArray d("Art-Net", 8);
    d.append(char(opLo));
    d.append(char(opHi));
    d.append(char(0));
    d.append(char(14));
    return d;
}

// The controller's ArtPoll of 30 bytes and the update utility's of 22 bytes.
QByteArray poll30() { return hx("4172742d4e657400 0020 000e 06 00 00000000 0001 00000000000000000000"); }
QByteArray poll22() { return hx("4172742d4e657400 0020 000e 00 00 0000 0000 f07f f07f"); }

// RDM GET DEVICE_INFO to 7ff0:0000000a from 7a70:dc44150a, transaction 0, port 1.
const char* const kGetDeviceInfo =
    "4172742d4e657400 0083 000e 01 0000000000000000 00 00 00"
    " 01 18 7ff00000000a 7a70dc44150a 00 01 00 0000 20 0060 00 0508";

// Bytes that only the simulator's "send" request produces: they leave at once,
// past every fault, and show the order of arrivals.
const QByteArray kMarker("corvane marker");

// Builds a firmware block of 1064 bytes: header, two zero bytes, type, block id, the total word
// count high byte first in four bytes, 20 zero bytes and 1024 data bytes. For words = 1030 the
// count bytes are 00 00 04 06.
QByteArray firmwareBlock(quint8 type, quint8 blockId, quint32 words, const QByteArray& data)
{
    QByteArray d = artHeader(0x00, 0xF2);
    d.append(2, '\0');
    d.append(char(type));
    d.append(char(blockId));
    d.append(char(words >> 24));
    d.append(char(words >> 16));
    d.append(char(words >> 8));
    d.append(char(words));
    d.append(20, '\0');
    // leftJustified with truncation makes the data exactly 1024 bytes: longer data is cut, and
    // shorter or empty data is zero-filled, so an empty QByteArray sends a block of zeros.
    d.append(data.leftJustified(1024, '\0', true));
    return d;
}

} // namespace

class TestFixtureSim : public QObject
{
    Q_OBJECT

private:
    // Control channel to the simulator: it loads rigs, sets faults and state, asks for sends and
    // reads the journal; init() reloads it before every test.
    RigClient rig;
    // Bound to the pc side's address on 6454 with ShareAddress, so the extra sockets some tests
    // bind to that port can coexist with it.
    QUdpSocket* sock = nullptr;
    QUdpSocket* other = nullptr; // a sender on a port of the system's choice

    // Every datagram goes to port 6454 of `to`; the comparison fails the test unless the whole
    // datagram was written.
    void send(const QByteArray& d, const QString& to = QString::fromLatin1(kFixture), bool fromOther = false)
    {
        // With fromOther set, the datagram leaves from `other`, whose port the system picked.
        // Replies are still read on `sock`, which shows they go to 6454 and not back to the
        // sender's port.
        QUdpSocket* s = fromOther ? other : sock;
        QCOMPARE(s->writeDatagram(d, QHostAddress(to), 6454), qint64(d.size()));
    }
    // Everything that reaches port 6454 of the pc side within ms, or until n
    // arrived. Where n are expected, ms only guards against a hang: a loaded
    // machine runs the simulator late.
    QList<QNetworkDatagram> receive(int n, int ms = 15000, QUdpSocket* from = nullptr)
    {
        // A socket the caller passes, such as one bound to a broadcast address, replaces the
        // member for this call.
        QUdpSocket* sock = from ? from : this->sock;
        QList<QNetworkDatagram> out;
        QElapsedTimer t;
        t.start();
        // Stops at n datagrams or once ms have passed. With n = 1 and ms = 150, as receiveNone()
        // uses, a silent simulator costs 150 ms and yields an empty list.
        while (out.size() < n && t.elapsed() < ms) {
            if (!sock->hasPendingDatagrams())
                sock->waitForReadyRead(qMax(1, int(ms - t.elapsed())));
            // Drains all that is queued, so the result can hold more than n; callers compare its
            // size to catch extra datagrams.
            while (sock->hasPendingDatagrams())
                out << sock->receiveDatagram();
        }
        return out;
    }
    // Makes sure nothing more arrives: the simulator has handled what was sent
    // (a sync over the control channel) and a short grace for the way back.
    QList<QNetworkDatagram> receiveNone()
    {
        // The sync answer follows the simulator's handling of everything sent before it, so the
        // 150 ms below only has to cover the trip back.
        rig.request({{QStringLiteral("cmd"), QStringLiteral("sync")}});
        // Asking for one datagram returns at the first arrival, so a non-empty result means at
        // least one unexpected datagram.
        return receive(1, 150);
    }
    // Discards only what is already queued and does not wait, so a reply still on its way survives
    // it.
    void flush()
    {
        while (sock->hasPendingDatagrams())
            sock->receiveDatagram();
    }

private slots:
    void initTestCase()
    {
        // A failure here stops the whole test case, with the rig's error as the message.
        QVERIFY2(rig.isAvailable(), qPrintable(rig.lastError()));
        sock = new QUdpSocket(this);
        QVERIFY(sock->bind(QHostAddress(rig.pcIp()), 6454, QUdpSocket::ShareAddress));
        other = new QUdpSocket(this);
        // Port 0 lets the system pick the sender port for datagrams sent with fromOther.
        QVERIFY(other->bind(QHostAddress(rig.pcIp()), 0));
    }
    void init()
    {
        // Each test starts from one.json again, so faults, moved addresses and changed settings
        // from the test before do not carry over. The journal is cleared so that scans see only
        // this test's traffic, and stale datagrams are dropped.
        QVERIFY2(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/one.json")), qPrintable(rig.lastError()));
        rig.clearJournal();
        flush();
    }

    // Covers four ways a poll reaches the fixture: directed broadcast, limited broadcast, unicast,
    // and unicast from a port other than 6454. The reply must be the same in all four.
    void pollReply_data()
    {
        QTest::addColumn<QByteArray>("poll");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("fromOther");
        QTest::newRow("controller poll, broadcast") << poll30() << QStringLiteral("2.255.255.255") << false;
        QTest::newRow("utility poll, limited broadcast") << poll22() << QStringLiteral("255.255.255.255") << false;
        QTest::newRow("utility poll, unicast") << poll22() << QString::fromLatin1(kFixture) << false;
        QTest::newRow("from another port") << poll30() << QString::fromLatin1(kFixture) << true;
    }
    void pollReply()
    {
        QFETCH(QByteArray, poll);
        QFETCH(QString, to);
        QFETCH(bool, fromOther);
        send(poll, to, fromOther);
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        // The answer comes from the fixture's own address and port 6454, even when the poll came
        // from another port.
        QCOMPARE(got[0].senderAddress(), QHostAddress(QString::fromLatin1(kFixture)));
        QCOMPARE(got[0].senderPort(), 6454);
        const QByteArray r = got[0].data();
        // 239 bytes is the ArtPollReply size every test here expects.
        QCOMPARE(r.size(), 239);
        QCOMPARE(r.left(10), hx("4172742d4e657400 0021"));
        QCOMPARE(r.mid(10, 4), hx("0200000a"));   // IP
        QCOMPARE(r.mid(14, 2), hx("3619"));       // port 6454, low byte first
        QCOMPARE(r.mid(16, 2), hx("0117"));       // VersInfo 1.2.3
        QCOMPARE(r.mid(18, 2), hx("0000"));       // NetSwitch, SubSwitch
        QCOMPARE(r.mid(20, 2), hx("7ff0"));       // Oem, high byte first
        QCOMPARE(r.mid(23, 1), hx("e2"));         // Status1: indicators normal, set by network, RDM capable
        QCOMPARE(r.mid(24, 2), hx("f07f"));       // EstaMan, low byte first
        QCOMPARE(r.mid(26, 18), QByteArray("Spot 1").leftJustified(18, '\0'));
        QCOMPARE(r.mid(44, 64), QByteArray("Corvane Test Spot 1").leftJustified(64, '\0'));
        QCOMPARE(r.mid(172, 2), hx("0001"));      // NumPorts
        QCOMPARE(r.mid(174, 1), hx("80"));        // port 1 outputs DMX512
        QCOMPARE(r.mid(182, 1), hx("00"));        // GoodOutputA: Art-Net, HTP
        QCOMPARE(r.mid(190, 1), hx("00"));        // SwOut
        QCOMPARE(r.mid(201, 6), hx("027ff000000a")); // MAC
        QCOMPARE(r.mid(207, 4), hx("0200000a"));  // BindIp
        QCOMPARE(r.mid(211, 1), hx("01"));        // BindIndex
        QCOMPARE(r.mid(212, 1), hx("18"));        // Status2: 15-bit Port-Address, Art-Net/sACN switchable
        // Offset 108 holds the 64-byte report text, checked out of field order.
        QCOMPARE(r.mid(108, 64), QByteArray("#0001 [0000] Power On Tests successful").leftJustified(64, '\0'));
        QCOMPARE(r.mid(218, 6), hx("7ff00000000a")); // default responder UID
    }

    void pollReplyConfiguredFields()
    {
        // Every field here differs from what pollReply() checks for the loaded fixture, so each
        // check below proves the field reached the reply.
        QJsonObject f{{"ip", "2.0.0.10"}, {"net", 5}, {"subNet", 3}, {"universe", 10}, {"protocol", "sACN"},
                      {"mergeMode", "LTP"}, {"locate", true}, {"firmware", "2.10.4"}, {"oem", "0x1234"},
                      {"estaMan", "0x7ff1"}, {"mac", "AA:BB:CC:DD:EE:FF"}, {"shortName", "12345678901234567890"},
                      {"failSafe", 2}};
        QVERIFY2(rig.loadJson({{"fixtures", QJsonArray{f}}}), qPrintable(rig.lastError()));
        send(poll30(), QStringLiteral("2.255.255.255"));
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        const QByteArray r = got[0].data();
        QCOMPARE(r.size(), 239);
        QCOMPARE(r.mid(16, 6), hx("0268 05 03 1234")); // VersInfo 2.10.4 (10 x 10 + 4 = 0x68), Net 5, Sub-Net 3, Oem
        QCOMPARE(r.mid(23, 1), hx("62"));               // Status1: locate
        QCOMPARE(r.mid(24, 2), hx("f17f"));
        // A 20-character name is cut to 17 characters, so the zero terminator still fits in the
        // 18-byte field.
        QCOMPARE(r.mid(26, 18), QByteArray("12345678901234567").append('\0')); // zero terminated
        QCOMPARE(r.mid(182, 1), hx("03"));               // sACN, LTP
        QCOMPARE(r.mid(190, 1), hx("0a"));               // Universe 10
        QCOMPARE(r.mid(201, 6), hx("aabbccddeeff"));
        // Status3 is byte 217; its top two bits carry the fail-safe setting 2.
        QCOMPARE(quint8(r[217]) >> 6, 2);                // fail-safe state in Status3
    }

    void pollReplyBroadcastAndDelay()
    {
        // The reply is held back 200 ms and sent to the directed broadcast instead of back to the
        // poller.
        QJsonObject f{{"ip", "2.0.0.10"}, {"pollReply", "broadcast"}, {"replyDelayMs", 200}};
        QVERIFY(rig.loadJson({{"fixtures", QJsonArray{f}}}));
        // A socket bound to a unicast address gets no broadcasts.
        QUdpSocket any;
        // Bound to the any-address so it sees the broadcast reply; ShareAddress lets it share 6454
        // with sock.
        QVERIFY(any.bind(QHostAddress::AnyIPv4, 6454, QUdpSocket::ShareAddress));
        send(poll22(), QString::fromLatin1(kFixture));
        // Not before its delay: a marker the fixture sends at once (to its
        // directed broadcast), asked for after the poll, comes first.
        QVERIFY2(rig.send({{"kind", "raw"}, {"ip", QString::fromLatin1(kFixture)}, {"hex", QString::fromLatin1(kMarker.toHex())}}),
                 qPrintable(rig.lastError()));
        // Expects two arrivals in order: the marker first, which shows the reply waited, then the
        // 239-byte reply.
        const auto got = receive(2, 15000, &any);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].data(), kMarker);
        QCOMPARE(got[1].data().size(), 239);
        QCOMPARE(got[1].destinationAddress(), QHostAddress(QStringLiteral("2.255.255.255")));
        const auto out = rig.journal();
        bool broadcast = false;
        int delay = -1;
        for (const QJsonObject& e : out) {
            // A later matching entry overwrites an earlier one; with one poll there is one of
            // each.
            if (e["dir"] == "out" && e["kind"] == "ArtPollReply")
                broadcast = e["dst"].toString() == QLatin1String("2.255.255.255:6454");
            if (e["dir"] == "in" && e["kind"] == "ArtPoll")
                delay = e["delayMs"].toInt(-1);
        }
        QVERIFY(broadcast);
        QCOMPARE(delay, 200);
    }

    // `field` names the fixture setting switched to "limited", `request` is a datagram that draws
    // that kind of reply, and `size` is the reply's length: poll reply 239, table 34, firmware
    // reply 36.
    void repliesToTheLimitedBroadcast_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("size");
        QTest::newRow("poll reply") << "pollReply" << poll22() << 239;
        QTest::newRow("table of devices") << "todDataReply"
                                          << hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00") << 34;
        QTest::newRow("firmware reply") << "firmwareReply" << firmwareBlock(0, 0, 1030, {}) << 36;
    }
    void repliesToTheLimitedBroadcast()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, request);
        QFETCH(int, size);
        QJsonObject f{{"ip", "2.0.0.10"}, {"uid", "7ff0:0000000a"}};
        // Only the row's reply kind moves to the limited broadcast; the other settings keep their
        // defaults.
        f.insert(field, "limited");
        QVERIFY2(rig.loadJson({{"fixtures", QJsonArray{f}}}), qPrintable(rig.lastError()));
        // Reading the setting back shows the loader kept it rather than ignoring it.
        QCOMPARE(rig.fixture(QString::fromLatin1(kFixture))[field].toString(), QStringLiteral("limited"));
        // Neither the unicast socket nor one on the network's broadcast address sees it.
        QUdpSocket limited, directed;
        QVERIFY(limited.bind(QHostAddress(QHostAddress::Broadcast), 6454, QUdpSocket::ShareAddress));
        QVERIFY(directed.bind(QHostAddress(QStringLiteral("2.255.255.255")), 6454, QUdpSocket::ShareAddress));
        send(request);
        const auto got = receive(1, 15000, &limited);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].data().size(), size);
        QCOMPARE(got[0].destinationAddress(), QHostAddress(QHostAddress::Broadcast));
        QCOMPARE(got[0].senderAddress(), QHostAddress(QString::fromLatin1(kFixture)));
        // receiveNone() first syncs the simulator, so the short 50 ms wait on the directed socket
        // follows a simulator that has finished with the request.
        QVERIFY(receiveNone().isEmpty());
        QVERIFY(receive(1, 50, &directed).isEmpty());
        bool journaled = false;
        for (const QJsonObject& e : rig.journal())
            journaled |= e["dir"] == "out" && e["dst"].toString() == QLatin1String("255.255.255.255:6454");
        QVERIFY(journaled);
    }

    void rdmDeviceInfo()
    {
        send(hx(kGetDeviceInfo));
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].senderPort(), 6454);
        const QByteArray r = got[0].data();
        // ACK, GET_COMMAND_RESPONSE, PDL 19: version 1.0, model 0x0101, category 0x0101, software
        // 1.2.3.0, footprint 16, personality 1 of 3, start address 1, no sub-devices, no sensors.
        QCOMPARE(r, hx("4172742d4e657400 0083 000e 01 0000000000000000 00 00 00"
                       " 01 2b 7a70dc44150a 7ff00000000a 00 00 00 0000 21 0060 13"
                       " 0100 0101 0101 01020300 0010 01 03 0001 0000 00 054e"));
        // Checks the checksum: start at 0xCC, add every byte from offset 24 up to the last two,
        // and compare the low 16 bits with the last two bytes read high byte first. faults() uses
        // the same sum, and twoPortNode() uses it to build requests.
        quint32 sum = 0xCC;
        for (int i = 24; i < r.size() - 2; ++i)
            sum += quint8(r[i]);
        QCOMPARE(quint16(sum), quint16(quint8(r[r.size() - 2]) << 8 | quint8(r[r.size() - 1])));
    }

    void rdmRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray none;
        QTest::newRow("unknown PID gets NACK UNKNOWN_PID")
            << hx("4172742d4e6574000083000e01000000000000000000000001187ff00000000a7a70dc44150a05010000002012340004f3")
            << hx("4172742d4e6574000083000e010000000000000000000000011a7a70dc44150a7ff00000000a050200000021123402000004f9");
        QTest::newRow("SET start address 300")
            << hx("4172742d4e6574000083000e010000000000000000000000011a7ff00000000a7a70dc44150a00010000003000f002012c05d9")
            << hx("4172742d4e6574000083000e01000000000000000000000001187a70dc44150a7ff00000000a00000000003100f00005a8");
        QTest::newRow("GET personality description 2")
            << hx("4172742d4e6574000083000e01000000000000000000000001197ff00000000a7a70dc44150a00010000002000e10102058d")
            << hx("4172742d4e6574000083000e01000000000000000000000001237a70dc44150a7ff00000000a00000000002100e10b020018457874656e64656408ea");
        // Makes damaged copies of the valid GET: the last checksum byte changed, the length byte
        // raised by one, a zero byte appended after the checksum, the last destination UID byte
        // changed, and a cut to 30 bytes.
        QByteArray bad = hx(kGetDeviceInfo);
        bad[bad.size() - 1] = char(0x09);
        QTest::newRow("bad checksum gets nothing") << bad << none;
        QByteArray shortLen = hx(kGetDeviceInfo);
        // Byte 25 is the message length; 0x19 claims one byte more than the original 0x18, so the
        // length and the datagram disagree.
        shortLen[25] = char(0x19);
        QTest::newRow("wrong message length gets nothing") << shortLen << none;
        QByteArray longer = hx(kGetDeviceInfo);
        longer.append('\0');
        QTest::newRow("datagram longer than the message gets nothing") << longer << none;
        QByteArray otherUid = hx(kGetDeviceInfo);
        // Byte 31 is the last byte of the destination UID, 0x0a in the original, so the request is
        // addressed to a UID the fixture does not have.
        otherUid[31] = char(0x0b);
        QTest::newRow("other UID gets nothing") << otherUid << none;
        QTest::newRow("too short gets nothing") << hx(kGetDeviceInfo).left(30) << none;
    }
    void rdmRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        send(request);
        // An empty reply means silence is expected; receiveNone() syncs first, so a reply would
        // already be on its way before its 150 ms wait.
        if (reply.isEmpty()) {
            QCOMPARE(receiveNone().size(), 0);
            return;
        }
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        // Compares as hex, so a mismatch prints readable bytes.
        QCOMPARE(got[0].data().toHex(), reply.toHex());
    }

    void rdmSetChangesState()
    {
        // Sends the same SET start address 300 request as in rdmRequests_data.
        send(hx("4172742d4e6574000083000e010000000000000000000000011a7ff00000000a7a70dc44150a00010000003000f002012c05d9"));
        bool ok = false;
        // waitFixture re-reads the fixture until startAddress is 300 or 3 s pass, and sets ok to
        // the outcome.
        rig.waitFixture(QString::fromLatin1(kFixture), [](const QJsonObject& f) { return f["startAddress"].toInt() == 300; },
                        3000, &ok);
        QVERIFY(ok);
        // The answer to the SET arrives as well.
        QCOMPARE(receive(1).size(), 1);
        const auto j = rig.journal();
        bool logged = false;
        // The journal keeps a state entry naming the field with its old and new values: 1 before,
        // 300 after.
        for (const QJsonObject& e : j)
            logged |= e["dir"] == "state" && e["field"] == "startAddress" && e["old"].toInt() == 1 && e["new"].toInt() == 300;
        QVERIFY(logged);
    }

    // `uids` is 1 when one table with one UID is expected, and -1 when no answer may come.
    void tod_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("uids");
        QTest::newRow("AtcFlush") << hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00") << 1;
        QTest::newRow("ArtTodRequest") << hx("4172742d4e657400 0080 000e 0000 00000000000000 00 00 01 00") << 1;
        // Same flush, with 01 as the last byte instead of 00; the fixture does not answer it.
        QTest::newRow("AtcFlush, other universe") << hx("4172742d4e657400 0082 000e 000000000000000000 00 01 01") << -1;
        // Byte 22 is 00 here instead of 01, and the fixture answers nothing.
        QTest::newRow("AtcNone") << hx("4172742d4e657400 0082 000e 000000000000000000 00 00 00") << -1;
    }
    void tod()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, uids);
        send(request);
        if (uids < 0) {
            QCOMPARE(receiveNone().size(), 0);
            return;
        }
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        // Expects one table holding the fixture's UID, whichever of the two requests asked for it.
        QCOMPARE(got[0].data().toHex(),
                 hx("4172742d4e657400 0081 000e 01 01 000000000000 01 00 00 00 0001 00 01 7ff00000000a").toHex());
    }

    void ipProg()
    {
        // Query: Command 0, ProgIp the fixture's own, mask 0.
        send(hx("4172742d4e657400 00f8 000e 0000 00 00 0200000a 00000000 1936 ffffffff 00000000"));
        // A query changes nothing, so the reply repeats the current settings although the request
        // carries other values.
        auto got = receive(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].data().toHex(),
                 hx("4172742d4e657400 00f9 000e 00000000 0200000a ff000000 1936 00 00 00000000 0000").toHex());
        // Program address, mask and gateway (0x96).
        send(hx("4172742d4e657400 00f8 000e 0000 96 00 02000063 ffff0000 1936 02000001 00000000"));
        got = receive(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].data().toHex(),
                 hx("4172742d4e657400 00f9 000e 00000000 02000063 ffff0000 1936 00 00 02000001 0000").toHex());
        // After programming, the fixture is found under its new address 2.0.0.99.
        const QJsonObject f = rig.fixture(QStringLiteral("2.0.0.99"));
        QCOMPARE(f["mask"].toString(), QStringLiteral("255.255.0.0"));
        QCOMPARE(f["gateway"].toString(), QStringLiteral("2.0.0.1"));
        // The fixture now answers at its new address, and its defaults come back with 0x88.
        send(poll22(), QStringLiteral("2.0.0.99"));
        got = receive(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].senderAddress(), QHostAddress(QStringLiteral("2.0.0.99")));
        // Drops anything else queued, so the next receive takes the answer to 0x88.
        flush();
        // Sends command 0x88 with every address field zero; the reply shows the defaults, and the
        // fixture is found again under kFixture.
        send(hx("4172742d4e657400 00f8 000e 0000 88 00 00000000 00000000 0000 00000000 00000000"), QStringLiteral("2.0.0.99"));
        got = receive(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].data().mid(16, 8), hx("0200000a ff000000"));
        QCOMPARE(rig.fixture(QString::fromLatin1(kFixture))["ip"].toString(), QString::fromLatin1(kFixture));
    }

    void ipProgNotSupported()
    {
        // ipProg false turns ArtIpProg handling off for this fixture.
        QJsonObject f{{"ip", "2.0.0.10"}, {"ipProg", false}};
        QVERIFY2(rig.loadJson({{"fixtures", QJsonArray{f}}}), qPrintable(rig.lastError()));
        QCOMPARE(rig.fixture(QString::fromLatin1(kFixture))["ipProg"].toBool(), false);
        // Neither the query nor programming is answered, and nothing changes.
        send(hx("4172742d4e657400 00f8 000e 0000 00 00 0200000a 00000000 1936 ffffffff 00000000"));
        send(hx("4172742d4e657400 00f8 000e 0000 96 00 02000063 ffff0000 1936 02000001 00000000"));
        // Both requests go unanswered; receiveNone() syncs first, so both have been handled.
        QVERIFY(receiveNone().isEmpty());
        const QJsonObject after = rig.fixture(QString::fromLatin1(kFixture));
        QCOMPARE(after["ip"].toString(), QString::fromLatin1(kFixture));
        QCOMPARE(after["mask"].toString(), QStringLiteral("255.0.0.0"));
        int ignored = 0;
        // Each ignored request leaves one incoming entry with this note, two in all.
        for (const QJsonObject& e : rig.journal())
            ignored += e["dir"] == "in" && e["kind"] == "ArtIpProg" && e["note"] == "ArtIpProg not supported";
        QCOMPARE(ignored, 2);
        // Everything else is answered as before.
        send(poll22());
        QCOMPARE(receive(1).size(), 1);
    }

    void rdmDelay()
    {
        // Only RDM answers wait; the table of devices does not.
        QJsonObject f{{"ip", "2.0.0.10"}, {"uid", "7ff0:0000000a"}, {"rdmDelayMs", 40}};
        // rdmDelayMs 40 applies to RDM answers only; the journal records the wait on the incoming
        // entry.
        QVERIFY2(rig.loadJson({{"fixtures", QJsonArray{f}}}), qPrintable(rig.lastError()));
        QCOMPARE(rig.fixture(QString::fromLatin1(kFixture))["rdmDelayMs"].toInt(), 40);
        send(hx(kGetDeviceInfo));
        send(hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00"));
        // Both answers arrive; their order is not checked, only the journal's record of the delay.
        QCOMPARE(receive(2).size(), 2);
        QJsonObject rdmIn, todIn;
        for (const QJsonObject& e : rig.journal()) {
            if (e["dir"] == "in" && e["kind"] == "ArtRdm")
                rdmIn = e;
            if (e["dir"] == "in" && e["kind"] == "ArtTodControl")
                todIn = e;
        }
        QCOMPARE(rdmIn["delayMs"].toInt(), 40);
        // The table request's entry has no delayMs key at all.
        QVERIFY(!todIn.contains("delayMs"));
    }

    void address_data()
    {
        QTest::addColumn<QByteArray>("tail"); // NetSwitch .. Command, after the header
        QTest::addColumn<QJsonObject>("expect");
        // Pads or cuts the two names to their 18- and 64-byte fields, so every tail has the same
        // 95-byte length.
        auto names = [](const char* s, const char* l) {
            return QByteArray(s).leftJustified(18, '\0', true) + QByteArray(l).leftJustified(64, '\0', true);
        };
        // Here the switch bytes carry 0x80 and the names are new. The next row uses 0x7f bytes and
        // empty names, and leaves portAddress 0 and both names as loaded.
        QTest::newRow("program universe 0x123 and names")
            << hx("81 01") + names("New", "New long") + hx("83838383 83838383 82 01 00")
            << QJsonObject{{"portAddress", 0x123}, {"shortName", "New"}, {"longName", "New long"}};
        QTest::newRow("no program bit, empty names: nothing changes")
            << hx("7f 01") + names("", "") + hx("7f7f7f7f 7f7f7f7f 7f 01 00")
            << QJsonObject{{"portAddress", 0}, {"shortName", "Spot 1"}, {"longName", "Corvane Test Spot 1"}};
        // The last three rows differ only in the final Command byte: 0x04 for locate, 0x10 for LTP
        // merge and 0x70 for sACN, as the row names give.
        QTest::newRow("AcLedLocate") << hx("80 01") + names("", "") + hx("80808080 80808080 80 01 04")
                                     << QJsonObject{{"locate", true}};
        QTest::newRow("AcMergeLtp0") << hx("80 01") + names("", "") + hx("80808080 80808080 80 01 10")
                                     << QJsonObject{{"mergeMode", "LTP"}};
        QTest::newRow("AcAcnSel0") << hx("80 01") + names("", "") + hx("80808080 80808080 80 01 70")
                                   << QJsonObject{{"protocol", "sACN"}};
    }
    void address()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QJsonObject, expect);
        const QByteArray d = artHeader(0x00, 0x60) + tail;
        // 12 header bytes plus the 95-byte tail.
        QCOMPARE(d.size(), 107);
        // Sent from the other socket, yet the answer is read on sock at 6454.
        send(d, QString::fromLatin1(kFixture), true);
        const auto got = receive(1);
        QCOMPARE(got.size(), 1); // answered with an ArtPollReply, to port 6454
        QCOMPARE(got[0].data().size(), 239);
        QCOMPARE(got[0].data().mid(8, 2), hx("0021"));
        const QJsonObject f = rig.fixture(QString::fromLatin1(kFixture));
        // Compares only the keys the row lists; the rest of the fixture is not checked.
        for (auto it = expect.begin(); it != expect.end(); ++it)
            QCOMPARE(f[it.key()], it.value());
    }

    void addressThenBack()
    {
        // Locate on, then normal; merge LTP then HTP; sACN then Art-Net; 0xFF restores the network defaults.
        const QByteArray pre = hx("80 01") + QByteArray(82, '\0') + hx("80808080 80808080 80 01");
        // Sends six commands in pairs, each pair undoing its first half as the comment above
        // gives; the loop sends all six without waiting.
        for (quint8 c : {0x04, 0x02, 0x10, 0x50, 0x70, 0x60})
            send(artHeader(0x00, 0x60) + pre + QByteArray(1, char(c)));
        // One ArtPollReply comes back for each ArtAddress, six in all.
        QCOMPARE(receive(6).size(), 6);
        QJsonObject f = rig.fixture(QString::fromLatin1(kFixture));
        QCOMPARE(f["locate"].toBool(), false);
        QCOMPARE(f["mergeMode"].toString(), QStringLiteral("HTP"));
        QCOMPARE(f["protocol"].toString(), QStringLiteral("ArtNet"));
        QVERIFY(rig.setState(QString::fromLatin1(kFixture), {{"ip", "2.0.0.77"}, {"mask", "255.255.255.0"}}));
        // Drops stray datagrams, so the next receive takes the answer to 0xFF.
        flush();
        send(artHeader(0x00, 0x60) + pre + QByteArray(1, char(0xFF)), QStringLiteral("2.0.0.77"));
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].data().mid(10, 4), hx("0200000a")); // the answer already names the default address
        f = rig.fixture(QString::fromLatin1(kFixture));
        QCOMPARE(f["mask"].toString(), QStringLiteral("255.0.0.0"));
    }

    void firmwareThreeBlocks()
    {
        // A 1060-byte header with version 2.3.4 (0x02 0x22) and 1000 data bytes: 1030 words, 3 blocks.
        QByteArray file(2060, '\0');
        // Fills the file with (i*7+3) mod 256, then sets bytes 2 and 3 to the version.
        for (int i = 0; i < file.size(); ++i)
            file[i] = char((i * 7 + 3) & 0xFF);
        file[2] = char(0x02);
        file[3] = char(0x22);
        // 2060 bytes are 1030 two-byte words; every block carries this total, not its own size.
        const quint32 words = quint32(file.size() / 2);
        // Sends types 0x00, 0x01 and 0x02 for the first, middle and last block. The expected
        // replies are 0x00, 0x00 and 0x01, so only the last block's reply differs.
        const quint8 types[3] = {0x00, 0x01, 0x02};
        const quint8 expected[3] = {0x00, 0x00, 0x01};
        for (int b = 0; b < 3; ++b) {
            // Blocks start at 0, 1024 and 2048. The last holds only 12 bytes, and firmwareBlock
            // fills it to 1024 with zeros.
            send(firmwareBlock(types[b], quint8(b), words, file.mid(b * 1024, 1024)), QString::fromLatin1(kFixture), true);
            const auto got = receive(1);
            QCOMPARE(got.size(), 1);
            // Each reply is the header, two zero bytes, the reply type and 21 zero bytes, 36 bytes
            // in all.
            QCOMPARE(got[0].data().toHex(),
                     (artHeader(0x00, 0xF3) + hx("0000") + QByteArray(1, char(expected[b])) + QByteArray(21, '\0')).toHex());
        }
        // The stored firmware is exactly the 2060 file bytes, so the zero fill of the last block
        // is not kept.
        QCOMPARE(rig.firmware(QString::fromLatin1(kFixture)), file);
        send(poll22());
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        // The poll reply's VersInfo now carries bytes 2 and 3 of the file.
        QCOMPARE(got[0].data().mid(16, 2), hx("0222")); // the new version
        QCOMPARE(rig.fixture(QString::fromLatin1(kFixture))["firmware"].toString(), QStringLiteral("2.3.4"));
    }

    void firmwareErrors_data()
    {
        QTest::addColumn<QList<int>>("blocks"); // block ids sent in this order (the last one Type last)
        QTest::addColumn<QList<int>>("replies");
        QTest::newRow("block out of order") << QList<int>{0, 2} << QList<int>{0x00, 0xFF};
        QTest::newRow("repeated block answered again") << QList<int>{0, 1, 1, 2} << QList<int>{0x00, 0x00, 0x00, 0x01};
        QTest::newRow("ends too early") << QList<int>{0, 1} << QList<int>{0x00, 0xFF};
        QTest::newRow("no first block") << QList<int>{1} << QList<int>{0xFF};
    }
    void firmwareErrors()
    {
        QFETCH(QList<int>, blocks);
        QFETCH(QList<int>, replies);
        const quint32 words = 1030; // three blocks
        for (int i = 0; i < blocks.size(); ++i) {
            const int id = blocks[i];
            // Block 0 is always sent as the first type, whichever block comes last as the last
            // type, and any other as middle. In "ends too early", block 1 is sent as last although
            // 1030 words need three blocks.
            const quint8 type = id == 0 ? 0x00 : (i == blocks.size() - 1 ? 0x02 : 0x01);
            // Each block's 1024 data bytes are filled with its block id.
            send(firmwareBlock(type, quint8(id), words, QByteArray(1024, char(id))));
            const auto got = receive(1);
            QCOMPARE(got.size(), 1);
            // Byte 14 of each reply holds its type.
            QCOMPARE(int(quint8(got[0].data().at(14))), replies[i]);
        }
        // When the upload did not end with 0x01, nothing may have been stored.
        if (replies.last() != 0x01)
            QVERIFY(rig.firmware(QString::fromLatin1(kFixture)).isEmpty());
    }

    void firmwareFaults_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QList<int>>("replies"); // to blocks 0, 1, 2 (-1: stop sending)
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("lateBlock");
        // `kept` says whether the upload must end up stored; `lateBlock` is the block whose answer
        // the fault delays, or -1 for none.
        QTest::newRow("whole upload fails") << QJsonObject{{"failUpload", true}} << QList<int>{0x00, 0x00, 0xFF} << false << -1;
        QTest::newRow("middle block fails") << QJsonObject{{"replyType", 255}, {"block", 1}} << QList<int>{0x00, 0xFF, 0xFF} << false << -1;
        QTest::newRow("last block with the wrong type") << QJsonObject{{"replyType", 0}, {"block", "last"}}
                                                        << QList<int>{0x00, 0x00, 0x00} << true << -1;
        QTest::newRow("middle block answered late")
            << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 1}, {"delayMs", 300}, {"times", 1}}
            << QList<int>{0x00, 0x00, 0x01} << true << 1;
    }
    void firmwareFaults()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QList<int>, replies);
        QFETCH(bool, kept);
        QFETCH(int, lateBlock);
        QVERIFY2(rig.setFault(QString::fromLatin1(kFixture), fault), qPrintable(rig.lastError()));
        // The file is 2060 bytes, matching the 1030 words sent below. Version bytes 0x03 0x00 make
        // a kept upload read 3.0.0.
        QByteArray file(2060, char(0x5A));
        file[2] = char(0x03);
        file[3] = char(0x00);
        for (int b = 0; b < 3; ++b) {
            // The type equals the block number here: 0, 1 and 2 for first, middle and last.
            send(firmwareBlock(quint8(b), quint8(b), 1030, file.mid(b * 1024, 1024)));
            // A poll sent after the late block is answered before it.
            const bool late = b == lateBlock;
            // The poll goes out after the block whose answer is late, so its reply arriving first
            // proves the delay.
            if (late)
                send(poll22());
            const auto got = receive(late ? 2 : 1);
            QCOMPARE(got.size(), late ? 2 : 1);
            if (late)
                QCOMPARE(got.first().data().size(), 239);
            QCOMPARE(got.last().data().size(), 36);
            QCOMPARE(int(quint8(got.last().data().at(14))), replies[b]);
        }
        // `kept` decides both the stored file and the version: 3.0.0 from the new file, or 1.2.3
        // as loaded.
        QCOMPARE(rig.firmware(QString::fromLatin1(kFixture)) == file, kept);
        QCOMPARE(rig.fixture(QString::fromLatin1(kFixture))["firmware"].toString(),
                 kept ? QStringLiteral("3.0.0") : QStringLiteral("1.2.3"));
    }

    void dmxFlood()
    {
        // The simulator sends five ArtDmx datagrams from the fixture on request; nothing is sent
        // from this side.
        QVERIFY(rig.send({{"kind", "ArtDmx"}, {"ip", "2.0.0.10"}, {"to", "2.0.0.1"}, {"count", 5}, {"portAddress", 0x123}}));
        const auto got = receive(5);
        QCOMPARE(got.size(), 5);
        for (const QNetworkDatagram& d : got) {
            // Each is 18 header bytes plus 512 slots, 530 in all.
            QCOMPARE(d.data().size(), 18 + 512);
            QCOMPARE(d.data().mid(8, 4), hx("0050 000e"));
            QCOMPARE(d.data().mid(14, 4), hx("23 01 0200")); // SubUni, Net, length 512
        }
    }

    // `count` replies are expected after the request. `size` checks the first one unless it is -1,
    // and `check` names an extra test in faults(), empty for none.
    void faults_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("count");     // replies expected
        QTest::addColumn<int>("size");      // size of the first, -1 = as usual
        QTest::addColumn<QString>("check");
        QTest::newRow("drop every reply") << QJsonObject{{"drop", true}} << poll22() << 0 << -1 << "";
        // dropFirst 1 drops the only reply there is, so nothing arrives.
        QTest::newRow("drop the first reply") << QJsonObject{{"dropFirst", 1}} << poll22() << 0 << -1 << "";
        // A drop limited to ArtRdm leaves the poll reply alone.
        QTest::newRow("drop only ArtRdm") << QJsonObject{{"drop", true}, {"reply", "ArtRdm"}} << poll22() << 1 << 239 << "";
        QTest::newRow("duplicate") << QJsonObject{{"duplicate", true}} << poll22() << 2 << 239 << "same";
        QTest::newRow("twice, differing") << QJsonObject{{"twice", true}} << poll22() << 2 << 239 << "differ";
        // truncate 206 cuts the 239-byte poll reply to 206 bytes.
        QTest::newRow("truncate") << QJsonObject{{"truncate", 206}} << poll22() << 1 << 206 << "";
        QTest::newRow("corrupt a field") << QJsonObject{{"corrupt", QJsonObject{{"offset", 16}, {"value", 9}}}} << poll22() << 1 << 239 << "byte16=9";
        // The RDM reply keeps its 68 bytes, but its checksum no longer matches.
        QTest::newRow("corrupt the RDM checksum") << QJsonObject{{"corruptChecksum", true}} << hx(kGetDeviceInfo) << 1 << 68 << "badsum";
        // The NACK replaces the 68-byte DEVICE_INFO answer with a 51-byte one: 68 less the 19 data
        // bytes, plus 2 bytes for the reason.
        QTest::newRow("NACK a PID") << QJsonObject{{"nackPid", "0x0060"}, {"nackReason", 6}} << hx(kGetDeviceInfo) << 1 << 51 << "nack6";
        QTest::newRow("from another address") << QJsonObject{{"fromIp", "2.0.0.200"}} << poll22() << 1 << 239 << "from200";
        // The empty table is 28 bytes: the 34-byte table without its one 6-byte UID.
        QTest::newRow("empty table of devices") << QJsonObject{{"emptyTod", true}}
                                                << hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00") << 1 << 28 << "";
        // Holds the reply back 300 ms; faults() checks this with a marker sent after the request.
        QTest::newRow("delay") << QJsonObject{{"delayMs", 300}} << poll22() << 1 << 239 << "late";
        // replyType forces the firmware reply type: 255 on block 0 in this row, and 1 on any block
        // in the next.
        QTest::newRow("fail a firmware block") << QJsonObject{{"replyType", 255}, {"block", 0}}
                                               << firmwareBlock(0, 0, 1030, {}) << 1 << 36 << "type255";
        QTest::newRow("wrong firmware reply type") << QJsonObject{{"replyType", 1}}
                                                   << firmwareBlock(0, 0, 1030, {}) << 1 << 36 << "type1";
    }
    void faults()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QByteArray, request);
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(QString, check);
        // The fault is set before the request, so it applies to that request's answer.
        QVERIFY2(rig.setFault(QString::fromLatin1(kFixture), fault), qPrintable(rig.lastError()));
        send(request);
        // A late answer comes after a marker the fixture sends at once, asked
        // for after the request.
        const bool late = check == QLatin1String("late");
        // The marker is asked for after the request, so its arriving first means the answer was
        // held back.
        if (late)
            QVERIFY2(rig.send({{"kind", "raw"}, {"ip", QString::fromLatin1(kFixture)}, {"to", rig.pcIp()},
                               {"hex", QString::fromLatin1(kMarker.toHex())}}),
                     qPrintable(rig.lastError()));
        // In the late case the marker counts as one more arrival.
        const int arrivals = count + (late ? 1 : 0);
        // When nothing is expected, receiveNone() alone waits. Otherwise the expected replies are
        // awaited, and receiveNone() then catches any extra.
        QList<QNetworkDatagram> got = arrivals == 0 ? receiveNone() : receive(arrivals);
        if (arrivals > 0)
            got += receiveNone();
        QCOMPARE(got.size(), arrivals);
        // takeFirst removes the marker, so got[0] is the faulted reply checked below.
        if (late)
            QCOMPARE(got.takeFirst().data(), kMarker);
        if (count == 0)
            return;
        const QByteArray r = got[0].data();
        if (size >= 0)
            QCOMPARE(r.size(), size);
        if (check == QLatin1String("same"))
            QCOMPARE(got[1].data(), r);
        if (check == QLatin1String("differ"))
            QVERIFY(got[1].data() != r);
        if (check == QLatin1String("byte16=9"))
            QCOMPARE(int(r[16]), 9);
        if (check == QLatin1String("badsum")) {
            // Uses the same sum as rdmDeviceInfo(); here it must not match the last two bytes.
            quint32 sum = 0xCC;
            for (int i = 24; i < r.size() - 2; ++i)
                sum += quint8(r[i]);
            QVERIFY(quint16(sum) != quint16(quint8(r[r.size() - 2]) << 8 | quint8(r[r.size() - 1])));
        }
        // Compares byte 39 and bytes 43 to 48 of the reply with a fixed table.
        if (check == QLatin1String("nack6"))
            QCOMPARE(r.mid(39, 1) + r.mid(43, 6), hx("02 21 0060 02 0006"));
        if (check == QLatin1String("from200"))
            QCOMPARE(got[0].senderAddress(), QHostAddress(QStringLiteral("2.0.0.200")));
        if (check == QLatin1String("type255"))
            QCOMPARE(quint8(r[14]), quint8(0xFF));
        if (check == QLatin1String("type1"))
            QCOMPARE(quint8(r[14]), quint8(0x01));
        // The dropped or altered answer is in the journal with its fault.
        bool noted = false;
        // Any journal entry carrying a fault counts, apart from the marker's.
        for (const QJsonObject& e : rig.journal())
            noted |= e.contains("fault") && e["kind"] != "NotArtNet"; // not the marker
        // Faults that only choose a different answer (a NACK, an empty table, a forced reply type)
        // are exempt from the journal check.
        QVERIFY(noted || fault.contains("nackPid") || fault.contains("emptyTod") || fault.contains("replyType"));
    }

    void faultTimesAndClear()
    {
        // drop with times 2 drops two replies and then stops.
        QVERIFY(rig.setFault(QString::fromLatin1(kFixture), {{"drop", true}, {"times", 2}}));
        for (int i = 0; i < 3; ++i)
            send(poll22());
        // Of the three polls, only the third gets an answer.
        QCOMPARE(receive(1).size(), 1);
        QVERIFY(receiveNone().isEmpty());
        // drop without times would drop every reply, but clearFaults removes it, so the next poll
        // is answered.
        QVERIFY(rig.setFault(QString::fromLatin1(kFixture), {{"drop", true}}));
        QVERIFY(rig.clearFaults());
        send(poll22());
        QCOMPARE(receive(1).size(), 1);
    }

    void faultSkipLetsTheFirstAnswersThrough()
    {
        // Answers two DEVICE_INFO requests, then falls silent for RDM alone.
        QVERIFY(rig.setFault(QString::fromLatin1(kFixture), {{"reply", "ArtRdm"}, {"drop", true}, {"skip", 2}}));
        // skip 2 lets the first two RDM answers through before the drop applies.
        for (int i = 0; i < 2; ++i) {
            send(hx(kGetDeviceInfo));
            QCOMPARE(receive(1).size(), 1);
        }
        for (int i = 0; i < 2; ++i) {
            send(hx(kGetDeviceInfo));
            QVERIFY(receiveNone().isEmpty());
        }
        // The fault names ArtRdm only, so a poll is still answered.
        send(poll22());
        QCOMPARE(receive(1).size(), 1);
    }

    void longFloodOnOneTimer()
    {
        // Sent count times at the interval, however many.
        QVERIFY(rig.send({{"kind", "ArtDmx"}, {"ip", "2.0.0.10"}, {"to", "2.0.0.1"}, {"count", 40},
                          {"intervalMs", 2}, {"slots", 24}}));
        // Expects 40 datagrams at 2 ms intervals; the 30 s limit only guards against a hang.
        const auto got = receive(40, 30000);
        QCOMPARE(got.size(), 40);
        // Nothing beyond the 40 follows.
        QVERIFY(receiveNone().isEmpty());
    }

    void unsolicitedPollReplies()
    {
        // count 3 sends three unsolicited replies on request.
        QVERIFY(rig.send({{"kind", "ArtPollReply"}, {"ip", "2.0.0.10"}, {"to", "2.0.0.1"}, {"count", 3}}));
        QCOMPARE(receive(3).size(), 3);
        // With unsolicitedMs 20 set as a fault, replies keep coming without a poll; two are
        // awaited.
        QVERIFY(rig.setFault(QString::fromLatin1(kFixture), {{"unsolicitedMs", 20}, {"to", "2.0.0.1"}}));
        QCOMPARE(receive(2).size(), 2);
        // Clears the fault so the test ends with none set; the next test's init() reloads and
        // flushes as well.
        QVERIFY(rig.clearFaults());
    }

    void journalRecordsBothWays()
    {
        send(poll22());
        QCOMPARE(receive(1).size(), 1);
        bool ok = false;
        // waitJournal re-reads the journal until the predicate holds or 2 s pass. The predicate
        // wants exactly two entries that are an incoming ArtPoll or an outgoing ArtPollReply.
        const auto j = rig.waitJournal(
            [](const QList<QJsonObject>& es) {
                int n = 0;
                for (const QJsonObject& e : es)
                    n += (e["kind"] == "ArtPoll" && e["dir"] == "in") || (e["kind"] == "ArtPollReply" && e["dir"] == "out");
                return n == 2;
            },
            2000, &ok);
        QVERIFY(ok);
        // Each incoming ArtPoll entry records source and destination as address:port, the datagram
        // as hex and a positive time.
        for (const QJsonObject& e : j) {
            if (e["kind"] != "ArtPoll")
                continue;
            QCOMPARE(e["src"].toString(), QStringLiteral("2.0.0.1:6454"));
            QCOMPARE(e["dst"].toString(), QStringLiteral("2.0.0.10:6454"));
            QCOMPARE(e["hex"].toString(), QString::fromLatin1(poll22().toHex()));
            QVERIFY(e["t"].toDouble() > 0);
        }
    }

    void loadReplacesAddresses()
    {
        auto rigAddresses = [] {
            QProcess p;
            // Lists the IPv4 addresses on rig0 inside the network namespace named by
            // CORVANE_RIG_NS_RIG, one line per address.
            p.start(QStringLiteral("ip"), {QStringLiteral("-n"), qEnvironmentVariable("CORVANE_RIG_NS_RIG"), QStringLiteral("-4"),
                                           QStringLiteral("-o"), QStringLiteral("addr"), QStringLiteral("show"), QStringLiteral("dev"),
                                           QStringLiteral("rig0")});
            p.waitForFinished(5000);
            return QString::fromLocal8Bit(p.readAllStandardOutput());
        };
        // Before the load, the fixture's /32 address is present.
        QVERIFY(rigAddresses().contains(QLatin1String("2.0.0.10/32")));
        QVERIFY(rig.loadJson({{"fixtures", QJsonArray{QJsonObject{{"ip", "2.0.0.30"}}, QJsonObject{{"ip", "2.0.0.31"}}}}}));
        const QString now = rigAddresses();
        QVERIFY2(!now.contains(QLatin1String("2.0.0.10/32")), qPrintable(now));
        QVERIFY2(now.contains(QLatin1String("2.0.0.30/32")) && now.contains(QLatin1String("2.0.0.31/32")), qPrintable(now));
        QVERIFY(now.contains(QLatin1String("2.255.255.254/8")));
        QCOMPARE(rig.state()["fixtures"].toArray().size(), 2);
        // The new fixture answers from its own address.
        send(poll22(), QStringLiteral("2.0.0.31"));
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].senderAddress(), QHostAddress(QStringLiteral("2.0.0.31")));
    }

    void twoPortNode_data()
    {
        QTest::addColumn<bool>("deviceOnPort1");
        QTest::newRow("a device behind each port") << true;
        QTest::newRow("port 1 empty") << false;
    }
    void twoPortNode()
    {
        // Two entries with one address: ports 1 and 2 of one node.
        QFETCH(bool, deviceOnPort1);
        // Two entries with one ip and BindIndex 1 and 2 form one node; rdmDevices sets whether
        // port 1's line has a device, per the row names.
        const QJsonObject port1{{"ip", "2.0.0.20"}, {"bindIndex", 1}, {"portAddress", 1}, {"uid", "7ff0:00000201"},
                                {"shortName", "Port 1"}, {"rdmDevices", deviceOnPort1}, {"gateway", "2.0.0.254"}};
        const QJsonObject port2{{"ip", "2.0.0.20"}, {"bindIndex", 2}, {"portAddress", 2}, {"uid", "7ff0:00000202"},
                                {"shortName", "Port 2"}};
        QVERIFY2(rig.loadJson({{"fixtures", QJsonArray{port1, port2}}}), qPrintable(rig.lastError()));
        const QJsonArray state = rig.state()["fixtures"].toArray();
        QCOMPARE(state.size(), 2);
        QCOMPARE(state.at(0)["id"].toString(), QStringLiteral("2.0.0.20"));
        QCOMPARE(state.at(1)["id"].toString(), QStringLiteral("2.0.0.20#2"));
        // The node's network settings are its first port's.
        QCOMPARE(state.at(1)["gateway"].toString(), QStringLiteral("2.0.0.254"));

        // One ArtPollReply per port, each with its BindIndex and Port-Address.
        send(poll30(), QStringLiteral("2.0.0.20"));
        // One ArtPollReply comes back per port, in either order; binds are sorted before the
        // comparison.
        const auto replies = receive(2);
        QCOMPARE(replies.size(), 2);
        QList<int> binds;
        for (const QNetworkDatagram& r : replies) {
            QCOMPARE(r.senderAddress(), QHostAddress(QStringLiteral("2.0.0.20")));
            const QByteArray d = r.data();
            const int bind = quint8(d.at(211));
            binds << bind;
            QCOMPARE(int(quint8(d.at(190))), bind);   // Universe = the port's Port-Address here
            QCOMPARE(d.mid(26, 6), QByteArray(bind == 1 ? "Port 1" : "Port 2"));
        }
        std::sort(binds.begin(), binds.end());
        QCOMPARE(binds, (QList<int>{1, 2}));

        // AtcFlush for each Port-Address: only that port answers, with its own table.
        for (int port : {1, 2}) {
            // Byte 23 is the flush's address: 1 or 2 picks the port whose Port-Address matches.
            QByteArray flush = hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00");
            flush[23] = char(port);
            send(flush, QStringLiteral("2.0.0.20"));
            const auto got = receive(1);
            QCOMPARE(got.size(), 1);
            const QByteArray t = got[0].data();
            QCOMPARE(int(quint8(t.at(20))), port);    // BindIndex
            QCOMPARE(int(quint8(t.at(23))), port);    // Address
            // An empty port answers with the 28-byte table and no UID.
            if (port == 1 && !deviceOnPort1) {
                QCOMPARE(t.size(), 28);
                continue;
            }
            // Otherwise the UID from byte 28 on is that port's own.
            QCOMPARE(t.mid(28).toHex(), port == 1 ? QByteArray("7ff000000201") : QByteArray("7ff000000202"));
            QCOMPARE(receiveNone().size(), 0);
        }

        // RDM to port 2's device on Port-Address 2 is answered; on Port-Address 1 it is not.
        auto getInfo = [](int portAddress) {
            // Rebuilds GET DEVICE_INFO for port 2's UID at a chosen Port-Address: byte 23 holds
            // the address and bytes 26 to 31 the destination UID. The checksum is then recomputed
            // as in rdmDeviceInfo() and written high byte first.
            QByteArray d = hx(kGetDeviceInfo);
            d[23] = char(portAddress);
            d.replace(26, 6, hx("7ff000000202"));
            quint32 sum = 0xCC;
            for (int i = 24; i < d.size() - 2; ++i)
                sum += quint8(d.at(i));
            d[d.size() - 2] = char((sum >> 8) & 0xFF);
            d[d.size() - 1] = char(sum & 0xFF);
            return d;
        };
        // Port-Address 1 belongs to port 1, which lacks this UID, so nothing comes back.
        send(getInfo(1), QStringLiteral("2.0.0.20"));
        QCOMPARE(receiveNone().size(), 0);
        send(getInfo(2), QStringLiteral("2.0.0.20"));
        const auto info = receive(1);
        QCOMPARE(info.size(), 1);
        // Bytes 32 to 37 of the answer carry port 2's UID as its source.
        QCOMPARE(info[0].data().mid(32, 6).toHex(), QByteArray("7ff000000202"));

        // ArtIpProg is the node's: one answer, and both ports move.
        send(hx("4172742d4e657400 00f8 000e 0000 86 00 02000021 ffff0000 1936 00000000 00000000"),
             QStringLiteral("2.0.0.20"));
        QCOMPARE(receive(1).size(), 1);
        QCOMPARE(receiveNone().size(), 0);
        QCOMPARE(rig.fixture("2.0.0.20#2")["ip"].toString(), QStringLiteral("2.0.0.33"));
        QCOMPARE(rig.fixture("2.0.0.33")["id"].toString(), QStringLiteral("2.0.0.20"));
        QCOMPARE(rig.fixture("2.0.0.33")["gateway"].toString(), QStringLiteral("2.0.0.254"));

        // ArtAddress picks its port by BindIndex.
        QByteArray address = artHeader(0x00, 0x60) + hx("7f 02") + QByteArray("Renamed").leftJustified(18, '\0')
                             + QByteArray(64, '\0') + hx("7f7f7f7f 7f7f7f7f 7f 01 00");
        // BindIndex 02 picks port 2, and the 0x7f switch bytes program nothing, so only the short
        // name changes.
        send(address, QStringLiteral("2.0.0.33"));
        QCOMPARE(receive(1).size(), 1);
        QCOMPARE(rig.fixture("2.0.0.20#2")["shortName"].toString(), QStringLiteral("Renamed"));
        QCOMPARE(rig.fixture("2.0.0.20")["shortName"].toString(), QStringLiteral("Port 1"));
        // A further port's network settings are set on the first port.
        QVERIFY(!rig.setState("2.0.0.20#2", {{"mask", "255.0.0.0"}}));
    }

    void lineDiscoveryRestartedByFlush()
    {
        // AtcFlush starts a 300 ms discovery of the line, and a second flush
        // starts it again: one table, sent after both.
        QVERIFY(rig.setState(QString::fromLatin1(kFixture), {{"lineDiscoveryMs", 300}}));
        // Cleared after setState, so the order check sees only the flushes and their table.
        rig.clearJournal();
        const QByteArray flush = hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00");
        // Two flushes back to back, so the second lands while the first discovery runs.
        send(flush);
        send(flush);
        const auto got = receive(1);
        QCOMPARE(got.size(), 1);
        // The single table arrives at the end and holds the fixture's UID.
        QCOMPARE(got[0].data().mid(28).toHex(), QByteArray("7ff00000000a"));
        QCOMPARE(receiveNone().size(), 0);
        QStringList order;
        // Collects the flush notes and the outgoing table in journal order.
        for (const QJsonObject& e : rig.journal()) {
            const QString kind = e["kind"].toString();
            if (kind == "ArtTodControl")
                order << e["note"].toString();
            else if (kind == "ArtTodData" && e["dir"].toString() == "out")
                order << "ArtTodData out";
        }
        QCOMPARE(order, (QStringList{"AtcFlush; line discovery of 300 ms started",
                                     "AtcFlush; line discovery of 300 ms restarted", "ArtTodData out"}));
        // An ArtTodRequest is answered at once, from the table as it stands.
        send(hx("4172742d4e657400 0080 000e 0000 00000000000000 00 00 01 00"));
        // A request after the discovery is answered at once.
        QCOMPARE(receive(1).size(), 1);
    }

    void todRequestDuringLineDiscoveryGetsTodNak()
    {
        // While the line is being discovered there is no table: an
        // ArtTodRequest is answered with TodNak and no UID, and the flush's
        // table follows at the end of the discovery, without restarting it.
        QVERIFY(rig.setState(QString::fromLatin1(kFixture), {{"lineDiscoveryMs", 300}}));
        // Cleared after the state change, so only the two requests' notes are collected.
        rig.clearJournal();
        const QByteArray request = hx("4172742d4e657400 0080 000e 0000 00000000000000 00 00 01 00");
        send(hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00"));
        send(request);
        // Expects two arrivals: the TodNak answer to the request, then the flush's table when the
        // discovery ends.
        const auto got = receive(2);
        QCOMPARE(got.size(), 2);
        // Byte 22 is 0xff and there is no UID, 28 bytes in all.
        QCOMPARE(got[0].data().toHex(),
                 hx("4172742d4e657400 0081 000e 01 01 000000000000 01 00 ff 00 0000 00 00").toHex());
        QCOMPARE(got[1].data().toHex(),
                 hx("4172742d4e657400 0081 000e 01 01 000000000000 01 00 00 00 0001 00 01 7ff00000000a").toHex());
        QCOMPARE(receiveNone().size(), 0);
        QStringList notes;
        for (const QJsonObject& e : rig.journal())
            if (e["dir"].toString() == "in")
                notes << e["note"].toString();
        // Only incoming entries are collected, so the table's outgoing entry is not among them.
        QCOMPARE(notes, (QStringList{"AtcFlush; line discovery of 300 ms started", "TodNak: line discovery running"}));
        // Done: the table as it stands.
        send(request);
        const auto after = receive(1);
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].data().size(), 34);
        // Byte 22 is back to 0x00: a full table now.
        QCOMPARE(int(quint8(after[0].data().at(22))), 0x00);
    }

    void lostFlushStartsNoLineDiscovery()
    {
        // The first AtcFlush never reaches the node: no discovery of the
        // line starts, and a request is answered with the table at once.
        QVERIFY(rig.setState(QString::fromLatin1(kFixture), {{"lineDiscoveryMs", 300}}));
        // The fault drops the next incoming ArtTodControl once, before the simulator handles it.
        QVERIFY2(rig.setFault(QString::fromLatin1(kFixture),
                              {{"request", "ArtTodControl"}, {"dropRequest", true}, {"times", 1}}),
                 qPrintable(rig.lastError()));
        rig.clearJournal();
        const QByteArray flush = hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00");
        const QByteArray request = hx("4172742d4e657400 0080 000e 0000 00000000000000 00 00 01 00");
        send(flush);
        // The dropped flush gets nothing.
        QCOMPARE(receiveNone().size(), 0);
        send(request);
        auto got = receive(1);
        QCOMPARE(got.size(), 1);
        // 0x00 in byte 22 and the UID from byte 28 on: a plain table, with no discovery running.
        QCOMPARE(int(quint8(got[0].data().at(22))), 0x00);
        QCOMPARE(got[0].data().mid(28).toHex(), QByteArray("7ff00000000a"));
        QStringList seen;
        for (const QJsonObject& e : rig.journal())
            if (e["kind"].toString() == "ArtTodControl")
                seen << e["dir"].toString() + " " + e["fault"].toString() + e["note"].toString();
        // The only ArtTodControl entry in the journal is the dropped one; its dir, fault and note
        // joined read as shown.
        QCOMPARE(seen, QStringList{"drop request lost"});
        // Once only: the next flush arrives and starts the discovery.
        send(flush);
        send(request);
        got = receive(1);
        QCOMPARE(got.size(), 1);
        // This flush arrived, so the request now meets a running discovery and gets 0xFF.
        QCOMPARE(int(quint8(got[0].data().at(22))), 0xFF);
        // The flush's table follows at the end of the discovery.
        QCOMPARE(receive(1).size(), 1);
    }

    // Covers requests the control channel must refuse: an unknown command, a misspelt field, a
    // duplicate address or port, an unknown fault key, a missing fixture, a start address of 513,
    // and a BindIndex change after loading.
    void badControlRequests_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::newRow("unknown command") << QJsonObject{{"cmd", "frobnicate"}};
        QTest::newRow("fixture field typo") << QJsonObject{{"cmd", "load"}, {"rig", QJsonObject{{"fixtures", QJsonArray{QJsonObject{{"ip", "2.0.0.10"}, {"startAdress", 5}}}}}}};
        QTest::newRow("address used twice") << QJsonObject{{"cmd", "load"}, {"rig", QJsonObject{{"fixtures", QJsonArray{QJsonObject{{"ip", "2.0.0.10"}}, QJsonObject{{"ip", "2.0.0.10"}}}}}}};
        QTest::newRow("unknown fault key") << QJsonObject{{"cmd", "setFault"}, {"ip", "2.0.0.10"}, {"fault", QJsonObject{{"dorp", true}}}};
        QTest::newRow("no such fixture") << QJsonObject{{"cmd", "fixture"}, {"ip", "2.0.0.11"}};
        QTest::newRow("start address out of range") << QJsonObject{{"cmd", "setState"}, {"ip", "2.0.0.10"}, {"state", QJsonObject{{"startAddress", 513}}}};
        QTest::newRow("port given twice") << QJsonObject{{"cmd", "load"}, {"rig", QJsonObject{{"fixtures", QJsonArray{QJsonObject{{"ip", "2.0.0.10"}, {"bindIndex", 2}}, QJsonObject{{"ip", "2.0.0.10"}, {"bindIndex", 2}}}}}}};
        QTest::newRow("BindIndex after loading") << QJsonObject{{"cmd", "setState"}, {"ip", "2.0.0.10"}, {"state", QJsonObject{{"bindIndex", 2}}}};
    }
    void badControlRequests()
    {
        QFETCH(QJsonObject, request);
        const QJsonObject r = rig.request(request);
        // Each must come back with ok false and an error text, and the rig must still answer
        // afterwards.
        QCOMPARE(r["ok"].toBool(), false);
        QVERIFY(!r["error"].toString().isEmpty());
        QVERIFY(rig.isAvailable());
    }
};

CORVANE_TEST_MAIN_CORE(TestFixtureSim)
#include "test_fixture_sim.moc"
