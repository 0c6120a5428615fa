// The simulator's packet functions without sockets: malformed and truncated
// datagrams are refused cleanly and never read past their end.

#include "node.h"
#include "test-main.h"

#include <QJsonArray>
#include <QRandomGenerator>

using namespace fsim;

namespace {

// Spaces in the literals only group fields for the reader; they are removed before
// QByteArray::fromHex decodes the rest.
QByteArray hx(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Builds one fixture with two personalities, of footprints 4 and 8. If the object is refused, the
// error text is dropped and a default NodeState is returned, so the datagram tests still run.
NodeState node()
{
    QString error;
    const auto n = nodeFromJson({{"ip", "2.0.0.10"},
                                 {"uid", "7ff0:0000000a"},
                                 {"personalities", QJsonArray{QJsonObject{{"name", "A"}, {"footprint", 4}},
                                                              QJsonObject{{"name", "B"}, {"footprint", 8}}}}},
                                &error);
    return n.value_or(NodeState{});
}

// Feeds a datagram to every handler a fixture has.
void feedAll(const QByteArray& d)
{
    // Each datagram gets a fresh node, shared by every handler below. State that one handler
    // changes is seen by the next, but never carries over to the next datagram. Every result is
    // thrown away: the test only checks that each call returns.
    NodeState n = node();
    QString note;
    pollWantsReply(n, d, &note);
    handleIpProg(n, d, &note);
    handleAddress(n, d, &note);
    handleTodControl(n, d, true, &note);
    // The request handler is fed twice, once with each value of its last flag, so both of its
    // paths see the datagram.
    handleTodRequest(n, d, true, false, &note);
    handleTodRequest(n, d, true, true, &note);
    handleRdm(n, d, {}, &note);
    decodeRdm(d);
    handleFirmware(n, d, &note);
    kindName(d);
}

} // namespace

class TestFixtureNode : public QObject
{
    Q_OBJECT

private slots:
    // Holds one well-formed datagram for each handled kind; truncatedAndFlipped cuts and damages
    // each one.
    void truncatedAndFlipped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("ArtPoll") << hx("4172742d4e657400 0020 000e 26 00 0100 0000 f07f f07f");
        QTest::newRow("ArtIpProg") << hx("4172742d4e657400 00f8 000e 0000 96 00 02000063 ffff0000 1936 02000001 00000000");
        QTest::newRow("ArtTodControl") << hx("4172742d4e657400 0082 000e 000000000000000000 00 01 00");
        QTest::newRow("ArtTodRequest") << hx("4172742d4e657400 0080 000e 0000 00000000000000 00 00 02 00 10");
        QTest::newRow("ArtRdm GET") << hx("4172742d4e657400 0083 000e 01 0000000000000000 00 00 00"
                                          " 01 18 7ff00000000a 7a70dc44150a 00 01 00 0000 20 0060 00 0508");
        QTest::newRow("ArtRdm SET") << hx("4172742d4e6574000083000e010000000000000000000000011a7ff00000000a7a70dc44150a00010000003000f002012c05d9");
        // ArtAddress is built in pieces so its size is plain: 14 bytes of header and the two
        // switches, 82 name bytes, then 11 more, 107 in all.
        QByteArray address = hx("4172742d4e657400 0060 000e 81 01") + QByteArray(82, 'x') + hx("83838383 83838383 82 01 04");
        QTest::newRow("ArtAddress") << address;
        // Holds 20 bytes up to and including the word count, 20 zero bytes and a 1024-byte data
        // block: 1064 bytes, the same layout firmwareBlock builds in the simulator test.
        QByteArray fw = hx("4172742d4e657400 00f2 000e 0000 00 00 00000406") + QByteArray(20, '\0') + QByteArray(1024, 'f');
        QTest::newRow("ArtFirmwareMaster") << fw;
    }
    void truncatedAndFlipped()
    {
        QFETCH(QByteArray, datagram);
        // Feeds every prefix, from the empty array to the whole datagram, so each length check
        // meets a datagram one byte short of it.
        for (int len = 0; len <= datagram.size(); ++len)
            feedAll(datagram.left(len));
        auto* rng = QRandomGenerator::global();
        // Makes 500 copies with three random bytes overwritten in each. Two picks may hit the same
        // byte or keep its value, so a copy can carry fewer than three changes.
        for (int i = 0; i < 500; ++i) {
            QByteArray d = datagram;
            for (int k = 0; k < 3; ++k)
                d[rng->bounded(d.size())] = char(rng->bounded(256));
            feedAll(d);
        }
        // Finally sends the intact datagram with 600 bytes of 0xFF appended, so each handler is
        // given more bytes than its message needs.
        feedAll(datagram + QByteArray(600, char(0xFF)));
    }

    void rdmNeedsExactLengthAndChecksum()
    {
        NodeState n = node();
        QString note;
        const QByteArray ok = hx("4172742d4e657400 0083 000e 01 0000000000000000 00 00 00"
                                 " 01 18 7ff00000000a 7a70dc44150a 00 01 00 0000 20 0060 00 0508");
        // The unchanged request gets a reply, so the refusal below comes from the one altered
        // byte.
        QVERIFY(handleRdm(n, ok, {}, &note).has_value());
        QByteArray pdlWrong = ok;
        // The checksum is left as it was. The note must mention the length, so the handler reports
        // the length mismatch.
        pdlWrong[46] = char(1); // PDL 1 but no data byte
        QVERIFY(!handleRdm(n, pdlWrong, {}, &note).has_value());
        QVERIFY(note.contains(QLatin1String("length")));
    }

    void ipProgFollowsCommandBits_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        // ProgIp 2.0.0.99, ProgSm 255.255.0.0, ProgDg 2.0.0.1 in every request.
        QTest::newRow("0x96: address, mask, gateway") << 0x96 << "2.0.0.99" << "255.255.0.0" << "2.0.0.1";
        QTest::newRow("0x86: address and mask, gateway kept") << 0x86 << "2.0.0.99" << "255.255.0.0" << "2.0.0.254";
        QTest::newRow("0x90: gateway only") << 0x90 << "2.0.0.10" << "255.0.0.0" << "2.0.0.1";
        QTest::newRow("0x16: no enable bit, nothing") << 0x16 << "2.0.0.10" << "255.0.0.0" << "2.0.0.254";
        QTest::newRow("0x00: query") << 0x00 << "2.0.0.10" << "255.0.0.0" << "2.0.0.254";
    }
    void ipProgFollowsCommandBits()
    {
        QFETCH(int, command);
        NodeState n = node();
        n.gateway = *parseIp("2.0.0.254");
        QByteArray d = hx("4172742d4e657400 00f8 000e 0000 00 00 02000063 ffff0000 1936 02000001 00000000");
        // Byte 14 holds the command; the rest of the template stays as in the 0x96 request.
        d[14] = char(command);
        QString note;
        const auto reply = handleIpProg(n, d, &note);
        QVERIFY(reply.has_value());
        QTEST(ipText(n.ip), "ip");
        QTEST(ipText(n.mask), "mask");
        QTEST(ipText(n.gateway), "gateway");
        // The reply reports the gateway it now has.
        QCOMPARE(ipText(quint32(quint8(reply->at(28))) << 24 | quint32(quint8(reply->at(29))) << 16
                        | quint32(quint8(reply->at(30))) << 8 | quint8(reply->at(31))),
                 ipText(n.gateway));
    }

    // Each row has one bad field and names the text the error must start with, so the refusal is
    // traced to that field and not to another.
    void rigFieldsRefused_data()
    {
        QTest::addColumn<QJsonObject>("fixture");
        QTest::addColumn<QString>("message");
        QTest::newRow("no address") << QJsonObject{{"shortName", "x"}} << "ip";
        QTest::newRow("bad address") << QJsonObject{{"ip", "2.0.0.256"}} << "ip";
        QTest::newRow("bad mac") << QJsonObject{{"ip", "2.0.0.1"}, {"mac", "00:11:22"}} << "mac";
        QTest::newRow("bad uid") << QJsonObject{{"ip", "2.0.0.1"}, {"uid", "7ff0:0000000g"}} << "uid";
        QTest::newRow("universe too big") << QJsonObject{{"ip", "2.0.0.1"}, {"universe", 16}} << "universe";
        QTest::newRow("personality beyond the list") << QJsonObject{{"ip", "2.0.0.1"}, {"personality", 2}} << "personality";
        QTest::newRow("bad firmware") << QJsonObject{{"ip", "2.0.0.1"}, {"firmware", "1.2"}} << "firmware";
        QTest::newRow("RDM delay too long") << QJsonObject{{"ip", "2.0.0.1"}, {"rdmDelayMaxMs", 1001}} << "rdmDelayMaxMs";
        QTest::newRow("ipProg not a flag") << QJsonObject{{"ip", "2.0.0.1"}, {"ipProg", "no"}} << "ipProg";
        QTest::newRow("unknown field") << QJsonObject{{"ip", "2.0.0.1"}, {"colour", "red"}} << "colour";
        // The three hex-name rows cover a non-hexadecimal digit, a zero byte inside the name and
        // an odd count of digits; each must be refused rather than decoded loosely.
        QTest::newRow("name bytes not hexadecimal") << QJsonObject{{"ip", "2.0.0.1"}, {"shortNameHex", "4g"}}
                                                    << "shortNameHex";
        QTest::newRow("name bytes with a zero byte") << QJsonObject{{"ip", "2.0.0.1"}, {"longNameHex", "4100"}}
                                                     << "longNameHex";
        QTest::newRow("name bytes of an odd count of digits") << QJsonObject{{"ip", "2.0.0.1"}, {"longNameHex", "414"}}
                                                              << "longNameHex";
    }

    // Names are kept as bytes, whatever they are: set by the rig, carried in the
    // ArtPollReply, replaced by an ArtAddress and reported as they are.
    void namesAreBytes()
    {
        // Builds 17 bytes: the 15 UTF-8 bytes of the text plus two more kept as they are, so the
        // 18-byte short name field holds them with one zero after.
        const QByteArray cut = QString::fromUtf8("Bühne Süd 12x").toUtf8() + hx("e282");
        QString error;
        // The short name goes in as hex, so its bytes reach the node without any text decoding;
        // the long name goes in as text and is stored as its UTF-8 bytes.
        auto n = nodeFromJson({{"ip", "2.0.0.10"}, {"shortNameHex", QString::fromLatin1(cut.toHex())},
                               {"longName", QString::fromUtf8("Café")}},
                              &error);
        QVERIFY2(n.has_value(), qPrintable(error));
        const QByteArray reply = buildPollReply(*n);
        // Offset 26 starts the 18-byte short name field. At 44 the long name starts, and its first
        // six bytes are checked: the five UTF-8 bytes of the name and a zero.
        QCOMPARE(reply.mid(26, 18), cut + QByteArray(1, '\0'));
        QCOMPARE(reply.mid(44, 6), QString::fromUtf8("Café").toUtf8() + QByteArray(1, '\0'));

        // Holds a single byte above 0x7F in the middle of the name, which the node must store
        // exactly as received.
        const QByteArray latin1("Lumi\xe8re");
        QByteArray address = hx("4172742d4e657400 0060 000e 7f 01");
        // Pads the names to their 18- and 64-byte fields; the check below confirms 107 bytes in
        // all.
        address += cut.leftJustified(18, '\0') + latin1.leftJustified(64, '\0');
        address += hx("7f7f7f7f 7f7f7f7f 7f 01 00");
        QCOMPARE(address.size(), 107);
        QString note;
        // The ArtAddress replaces both names, and nodeToJson then reports them in hex form, byte
        // for byte.
        QVERIFY(handleAddress(*n, address, &note).has_value());
        QCOMPARE(n->shortName, cut);
        QCOMPARE(n->longName, latin1);
        const QJsonObject o = nodeToJson(*n);
        QCOMPARE(o.value("shortNameHex").toString(), QString::fromLatin1(cut.toHex()));
        QCOMPARE(o.value("longNameHex").toString(), QString::fromLatin1(latin1.toHex()));
    }
    // Loading must fail, and the error text must begin with the row's field name.
    void rigFieldsRefused()
    {
        QFETCH(QJsonObject, fixture);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!nodeFromJson(fixture, &error).has_value());
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }
};

CORVANE_TEST_MAIN_CORE(TestFixtureNode)
#include "test_fixture_node.moc"
