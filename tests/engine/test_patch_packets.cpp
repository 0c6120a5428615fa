/*
 * Checks patchpackets' datagram builders and text helpers against byte-exact expectations. The
 * builders cover ArtAddress, command-only ArtAddress, RDM SET requests and ArtIpProg, and the
 * helpers cover name-field encoding, IPv4 parsing and formatting, destination and new-address
 * checks, and protocol and merge command lookup. Each check is a QtTest data-driven pair: the
 * _data slot fills a table of rows, and its partner fetches one row at a time and compares.
 * Expected datagrams are built from the shared header constant and spaced hex strings. They are
 * compared as spaced hex text, so a mismatch points at the differing byte.
 */
#include <QtTest>

#include "patch-packets.h"
#include "rdm-patch.h"
#include "test-main.h"

using namespace patchpackets;

// Byte tables of the datagrams that change a fixture, written out by hand.
class TestPatchPackets : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each _data slot before its partner and then runs the partner once per row;
    // artAddressWithHeldNames has no table and runs once.
    void artAddress_data();
    void artAddress();
    void artAddressCommandOnly_data();
    void artAddressCommandOnly();
    void nameBytes_data();
    void nameBytes();
    void artAddressWithHeldNames();
    void setRequest_data();
    void setRequest();
    void setValueThatDoesNotFit_data();
    void setValueThatDoesNotFit();
    void artIpProg_data();
    void artIpProg();
    void addressText_data();
    void addressText();
    void formatAddress_data();
    void formatAddress();
    void destinations_data();
    void destinations();
    void newAddresses_data();
    void newAddresses();
    void protocolAndMergeCommands_data();
    void protocolAndMergeCommands();
};

namespace {

// Blanks are removed before decoding so tables can be written as spaced byte pairs: "0a ff"
// becomes the two bytes 0x0a and 0xff.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Used to pad expected name fields, which are their text followed by zero bytes up to the field
// width.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// "Art-Net", zero, the OpCode low byte first, protocol version 14.
const char* const addressHeader = "41 72 74 2d 4e 65 74 00 00 60 00 0e";

} // namespace

// Rows give the universe, both names with nothing held, and the command. Expected short fields are
// 18 bytes and long fields 64, each ending in at least one zero, so a new name gets at most 17 or
// 63 bytes of UTF-8 and is cut only between whole characters.
void TestPatchPackets::artAddress_data()
{
    QTest::addColumn<int>("universe");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("shortField");
    QTest::addColumn<QByteArray>("longField");
    QTest::addColumn<QByteArray>("switches");  // NetSwitch, then SwIn/SwOut, SubSwitch

    // u = 291 = 0x123: Net 1, Sub-Net 2, Universe 3, every switch with the program bit.
    const QByteArray u291Net = hex("81");
    // Worked from 291 = 0x123: Universe 3 goes out with bit 7 set as 0x83 in all eight SwIn/SwOut
    // slots, and Sub-Net 2 becomes 0x82, placed last as SubSwitch; Net 1 gave 0x81 above.
    const QByteArray u291Ports = hex("83 83 83 83 83 83 83 83 82");
    const QByteArray u291 = u291Net + u291Ports;

    QTest::newRow("empty names, AcNone") << 291 << "" << "" << 0x00 << zeros(18) << zeros(64) << u291;
    // The command byte passes through unchanged while the switches still carry the program bit.
    QTest::newRow("reset command 0xff") << 291 << "" << "" << 0xFF << zeros(18) << zeros(64) << u291;
    // 17 letters and 63 x fill each field to its last usable byte, leaving exactly one terminating
    // zero in each.
    QTest::newRow("short 17, long 63 ASCII")
        << 291 << "ABCDEFGHIJKLMNOPQ" << QString(63, QLatin1Char('x')) << 0x60
        << hex("41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 00")
        << QByteArray(63, 'x') + zeros(1) << u291;
    // One byte over in each field: the 18th letter and the 64th y are dropped, so the bytes equal
    // the previous row's with the final zero kept.
    QTest::newRow("short 18 and long 64 ASCII are cut")
        << 291 << "ABCDEFGHIJKLMNOPQR" << QString(64, QLatin1Char('y')) << 0x00
        << hex("41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 00")
        << QByteArray(63, 'y') + zeros(1) << u291;
    // Nine Ä would take 18 UTF-8 bytes and only 17 fit, so eight whole characters (16 bytes) go
    // out and the last two bytes are zero rather than half a character.
    QTest::newRow("two-byte characters over the short field")
        << 291 << QString(9, QChar(0x00C4)) << "Spot" << 0x00
        << hex("c3 84 c3 84 c3 84 c3 84 c3 84 c3 84 c3 84 c3 84 00 00")
        << hex("53 70 6f 74") + zeros(60) << u291;
    // 15 A plus the three-byte euro sign would need 18 bytes; the sign is dropped whole, leaving
    // 15 bytes and three zeros.
    QTest::newRow("euro sign straddling byte 17")
        << 291 << QStringLiteral("AAAAAAAAAAAAAAA\u20AC") << "" << 0x00
        << QByteArray(15, 'A') + hex("00 00 00") << zeros(64) << u291;
    // 62 a plus the two-byte é is 64 bytes, one over the 63 usable, so é is dropped and two zeros
    // follow.
    QTest::newRow("long name: e-acute straddling byte 63")
        << 291 << "" << QString(62, QLatin1Char('a')) + QChar(0x00E9) << 0x00 << zeros(18)
        << QByteArray(62, 'a') + zeros(2) << u291;
    // 60 b plus a four-byte character is 64 bytes, so the character goes and four zeros fill the
    // field.
    QTest::newRow("long name: four-byte character at the end")
        << 291 << "" << QString(60, QLatin1Char('b')) + QStringLiteral("\U0001F600") << 0x00 << zeros(18)
        << QByteArray(60, 'b') + zeros(4) << u291;
    // 59 + 4 = 63 bytes fits exactly, so all four UTF-8 bytes stay and a single zero ends the
    // field.
    QTest::newRow("long name: four-byte character fits")
        << 291 << "" << QString(59, QLatin1Char('b')) + QStringLiteral("\U0001F600") << 0x00 << zeros(18)
        << QByteArray(59, 'b') + hex("f0 9f 98 80 00") << u291;
    // Universe 0 still sets bit 7 on every switch, so each one is programmed to zero rather than
    // left alone.
    QTest::newRow("universe 0") << 0 << "" << "" << 0x00 << zeros(18) << zeros(64)
                                << hex("80 80 80 80 80 80 80 80 80 80");
    // For 0x7fff, Net 0x7f becomes 0xff and the Sub-Net and Universe nibbles 0xf become 0x8f.
    QTest::newRow("universe 0x7fff") << 0x7FFF << "" << "" << 0x00 << zeros(18) << zeros(64)
                                     << hex("ff 8f 8f 8f 8f 8f 8f 8f 8f 8f");
    // Only the low 15 bits are used, so 0x8123 yields the same bytes as 0x123.
    QTest::newRow("bit 15 dropped") << 0x8123 << "" << "" << 0x00 << zeros(18) << zeros(64) << u291;
}

void TestPatchPackets::artAddress()
{
    QFETCH(int, universe);
    QFETCH(QString, shortName);
    QFETCH(QString, longName);
    QFETCH(int, command);
    QFETCH(QByteArray, shortField);
    QFETCH(QByteArray, longField);
    QFETCH(QByteArray, switches);

    // Field order of the 107 bytes: 12 header, NetSwitch, BindIndex, 18 short, 64 long, 8
    // SwIn/SwOut, SubSwitch, AcnPriority, Command; 12+1+1+18+64+8+1+1+1 = 107.
    QByteArray expected = hex(addressHeader);
    expected += switches.left(1);                      // NetSwitch
    expected += hex("01");                             // BindIndex
    expected += shortField;
    expected += longField;
    expected += switches.mid(1, 8);                    // SwIn, SwOut
    expected += switches.mid(9, 1);                    // SubSwitch
    expected += hex("01");                             // AcnPriority
    expected += char(command);

    // Names with nothing held go as the UTF-8 of their texts.
    const QByteArray d = buildArtAddress(quint16(universe), nameFieldBytes(shortName, {}, ShortNameField),
                                         nameFieldBytes(longName, {}, LongNameField), quint8(command));
    QCOMPARE(d.size(), 107);
    QCOMPARE(d.toHex(' '), expected.toHex(' '));
    // Offset 106 is the last byte, so the command always closes the datagram.
    QCOMPARE(quint8(d.at(106)), quint8(command));
}

// nameFieldBytes gets the name as edited, the bytes the fixture held and the field width. Held
// bytes go back untouched whenever their text still reads as the name, so a round trip does not
// rewrite a name nobody changed.
void TestPatchPackets::nameBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("held");  // the bytes the fixture holds
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("sent");

    // Bytes that still read as the name go back as they are.
    const QByteArray cut = QString::fromUtf8("Bühne Süd 12x").toUtf8() + "\xe2\x82";
    // The held bytes end in the first two bytes of a three-byte character, 17 bytes in all, and
    // are resent with that partial character.
    QTest::newRow("cut inside a character, unchanged")
        << QString::fromUtf8("Bühne Süd 12x") << cut << int(ShortNameField) << cut;
    // 0xe8 is not valid UTF-8 here, yet the text shown for the held bytes equals the name, so the
    // Latin-1 bytes go back as they are.
    QTest::newRow("Latin-1, unchanged") << QString::fromUtf8("Lumière") << QByteArray("Lumi\xe8re")
                                        << int(LongNameField) << QByteArray("Lumi\xe8re");
    // The name lacks the held leading blanks yet still matches; compare the row further down,
    // where dropping the trailing blanks counts as a change.
    QTest::newRow("leading and trailing blanks, unchanged")
        << QStringLiteral("Wash 7  ") << QByteArray("  Wash 7  ") << int(LongNameField) << QByteArray("  Wash 7  ");
    // A held field filled to all 18 bytes with no zero is resent whole, although a newly written
    // short name stops at 17.
    QTest::newRow("18 bytes without terminator, unchanged")
        << QStringLiteral("ABCDEFGHIJKLMNOPQR") << QByteArray("ABCDEFGHIJKLMNOPQR") << int(ShortNameField)
        << QByteArray("ABCDEFGHIJKLMNOPQR");
    // 61 a plus two bytes of a three-byte character make 63 bytes, the long field's usable limit.
    const QByteArray cutLong = QByteArray(61, 'a') + "\xe6\x97";
    QTest::newRow("long name cut inside a character, unchanged")
        << QString(61, 'a') << cutLong << int(LongNameField) << cutLong;

    // Another name goes as UTF-8, cut to whole characters with room for the zero.
    QTest::newRow("changed name") << QStringLiteral("Bühne Nord") << cut << int(ShortNameField)
                                  << QString::fromUtf8("Bühne Nord").toUtf8();
    // "Bühne Süd 12x" is 15 bytes; the three-byte euro sign would make 18, over the 17 allowed, so
    // it is cut and these 15 bytes go instead of the held 17.
    QTest::newRow("the cut character completed")
        << QString::fromUtf8("Bühne Süd 12x€") << cut << int(ShortNameField) << QString::fromUtf8("Bühne Süd 12x").toUtf8();
    QTest::newRow("trailing blanks dropped is another name")
        << QStringLiteral("Wash 7") << QByteArray("Wash 7  ") << int(LongNameField) << QByteArray("Wash 7");
    QTest::newRow("nothing held") << QString::fromUtf8("Café Müller 日本") << QByteArray() << int(LongNameField)
                                  << QString::fromUtf8("Café Müller 日本").toUtf8();
    // 63 é are 126 bytes; 31 take 62, and a 32nd would need 64, over 63.
    QTest::newRow("nothing held, cut") << QString(63, QChar(0x00E9)) << QByteArray() << int(LongNameField)
                                       << QString(31, QChar(0x00E9)).toUtf8();
    // An empty name does not read as the held "Spot", so an empty field is sent.
    QTest::newRow("empty name, bytes held") << QString() << QByteArray("Spot") << int(ShortNameField) << QByteArray();
}

void TestPatchPackets::nameBytes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, held);
    QFETCH(int, width);
    QFETCH(QByteArray, sent);
    QCOMPARE(nameFieldBytes(name, held, width).toHex(' '), sent.toHex(' '));
    // Every row also bounds writtenName to width - 1 bytes, the room left once the terminating
    // zero is counted.
    QVERIFY(writtenName(name, width).toUtf8().size() <= width - 1);
}

// Raw byte arrays go straight to buildArtAddress without nameFieldBytes, so these checks cover
// only the builder's padding and truncation to the field widths.
void TestPatchPackets::artAddressWithHeldNames()
{
    // Fields filled to the last byte, as a node may hold them, go out whole.
    const QByteArray shortName("ABCDEFGHIJKLMNOPQR");
    const QByteArray longName = QByteArray(62, 'x') + "\xc3\xa9";
    const QByteArray d = buildArtAddress(291, shortName, longName, 0x00);
    QCOMPARE(d.size(), 107);
    // Offsets: the short field starts at 14 (12 header + NetSwitch + BindIndex), the long at 32
    // (14 + 18), and the switches at 96 (32 + 64).
    QCOMPARE(d.mid(14, 18), shortName);
    QCOMPARE(d.mid(32, 64), longName);
    // These 11 bytes are eight SwIn/SwOut 0x83, SubSwitch 0x82, AcnPriority 1 and the command 0.
    QCOMPARE(d.mid(96, 11).toHex(' '), hex("83 83 83 83 83 83 83 83 82 01 00").toHex(' '));
    // Shorter ones are followed by zero bytes; longer ones stop at the field.
    const QByteArray e = buildArtAddress(291, "Spot", QByteArray(70, 'y'), 0x04);
    QCOMPARE(e.size(), 107);
    QCOMPARE(e.mid(14, 18), QByteArray("Spot") + zeros(14));
    // 70 y are cut to the 64-byte field, leaving no terminating zero.
    QCOMPARE(e.mid(32, 64), QByteArray(64, 'y'));
    QCOMPARE(quint8(e.at(106)), quint8(0x04));
}

void TestPatchPackets::artAddressCommandOnly_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("locate") << 0x04;
    QTest::newRow("normal") << 0x02;
}

// The command-only form leaves names and switches alone on the node and changes only the command,
// yet keeps the full 107-byte length.
void TestPatchPackets::artAddressCommandOnly()
{
    QFETCH(int, command);
    // Switches 0x7f (no change, program bit clear), empty names, AcnPriority 255.
    const QByteArray expected = hex(addressHeader) + hex("7f 01") + zeros(18 + 64)
                                + hex("7f 7f 7f 7f 7f 7f 7f 7f 7f ff") + char(command);
    const QByteArray d = buildArtAddressCommandOnly(quint8(command));
    QCOMPARE(d.size(), 107);
    QCOMPARE(d.toHex(' '), expected.toHex(' '));
}

// Each row is one RDM SET wrapped in Art-Net. The universe is split across the outer Net and
// Address bytes: 291 gives 01 and 23, 256 gives 01 and 00, and 0x7fff gives 7f and ff.
void TestPatchPackets::setRequest_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("universe");
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");

    // Header, RdmVer, fillers; then Net, ArProcess, Address; sub-start, length.
    QTest::newRow("personality 3, universe 291")
        << "7a7000000001" << 291 << 0x00E0 << 3
        << hex("41 72 74 2d 4e 65 74 00 00 83 00 0e 01 00 00 00 00 00 00 00 00 01 00 23 01 19"
               " 7a 70 00 00 00 01 7a 70 dc 44 15 0a 00 01 00 00 00 30 00 e0 01 03 05 0f");
    // Start address is the one parameter sent as two bytes: 300 goes out as 01 2c, and both length
    // bytes rise by one (1a for 19, 02 for 01).
    QTest::newRow("start address 300, universe 256")
        << "7a7000000001" << 256 << 0x00F0 << 300
        << hex("41 72 74 2d 4e 65 74 00 00 83 00 0e 01 00 00 00 00 00 00 00 00 01 00 00 01 1a"
               " 7a 70 00 00 00 01 7a 70 dc 44 15 0a 00 01 00 00 00 30 00 f0 02 01 2c 05 4b");
    QTest::newRow("control channel on, universe 0x7fff")
        << "0a0b0c0d0e0f" << 0x7FFF << 0xFFD5 << 1
        << hex("41 72 74 2d 4e 65 74 00 00 83 00 0e 01 00 00 00 00 00 00 00 00 7f 00 ff 01 19"
               " 0a 0b 0c 0d 0e 0f 7a 70 dc 44 15 0a 00 01 00 00 00 30 ff d5 01 01 05 61");
    QTest::newRow("fail-safe playback, universe 5")
        << "7a7000000001" << 5 << 0xFFE2 << 3
        << hex("41 72 74 2d 4e 65 74 00 00 83 00 0e 01 00 00 00 00 00 00 00 00 00 00 05 01 19"
               " 7a 70 00 00 00 01 7a 70 dc 44 15 0a 00 01 00 00 00 30 ff e2 01 03 06 10");
}

void TestPatchPackets::setRequest()
{
    QFETCH(QString, uid);
    QFETCH(int, universe);
    QFETCH(int, pid);
    QFETCH(int, value);
    QFETCH(QByteArray, expected);
    const QByteArray d = buildSetRequest(uid, quint16(universe), quint16(pid), value);
    QCOMPARE(d.toHex(' '), expected.toHex(' '));
    // 50 and 51 are 49 fixed bytes plus a one- or two-byte value.
    QCOMPARE(d.size(), pid == 0x00F0 ? 51 : 50);
}

// Rows fix the accepted value range per PID. Personality takes 255 but not 256 or -1, control
// channel and failSafe refuse 256 and 1000, and start address takes 0 through 65535. Outside
// these, buildSetRequest returns an empty array instead of a truncated value.
void TestPatchPackets::setValueThatDoesNotFit_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("fits");
    QTest::newRow("personality 255") << 0x00E0 << qint64(255) << true;
    QTest::newRow("personality 256") << 0x00E0 << qint64(256) << false;
    QTest::newRow("personality -1") << 0x00E0 << qint64(-1) << false;
    QTest::newRow("control channel 256") << 0xFFD5 << qint64(256) << false;
    QTest::newRow("fail-safe 1000") << 0xFFE2 << qint64(1000) << false;
    QTest::newRow("start address 0") << 0x00F0 << qint64(0) << true;
    QTest::newRow("start address 65535") << 0x00F0 << qint64(65535) << true;
    QTest::newRow("start address 65536") << 0x00F0 << qint64(65536) << false;
}

void TestPatchPackets::setValueThatDoesNotFit()
{
    QFETCH(int, pid);
    QFETCH(qint64, value);
    QFETCH(bool, fits);
    const QByteArray d = buildSetRequest("7a7000000001", 0, quint16(pid), value);
    QCOMPARE(!d.isEmpty(), fits);
    if (fits) {
        // Offset 46 carries the parameter data length and offset 25 the count 24 + pdl, so for a
        // start address they read 2 and 26.
        const int pdl = pid == 0x00F0 ? 2 : 1;
        QCOMPARE(d.size(), 49 + pdl);
        QCOMPARE(int(d.at(46)), pdl);
        QCOMPARE(int(quint8(d.at(25))), 24 + pdl);
    }
    // A UID that is not 12 hex digits gives no request either.
    QVERIFY(buildSetRequest("7a70000001", 0, quint16(pid), 1).isEmpty());
}

// The mode argument is not copied verbatim: 0 goes out as Command 0, 0xff as 0x88, and 0x86 and
// 0x01 both as 0x86. The query and reset rows carry ff in the four bytes before the spare; the
// programming rows carry zeros there.
void TestPatchPackets::artIpProg_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("expected");

    // Header, OpCode 0xf800, version, fillers, Command, filler, ProgIp, ProgSm,
    // ProgPort, ProgDg, spare.
    QTest::newRow("query")
        << "2.0.0.10" << "0.0.0.0" << 0x00
        << hex("41 72 74 2d 4e 65 74 00 00 f8 00 0e 00 00 00 00 02 00 00 0a 00 00 00 00"
               " 19 36 ff ff ff ff 00 00 00 00");
    // Address and mask only (0x86): the gateway bytes are zero and bit 4 clear,
    // so the node keeps its default gateway.
    QTest::newRow("program address and mask")
        << "2.1.2.3" << "255.0.0.0" << 0x86
        << hex("41 72 74 2d 4e 65 74 00 00 f8 00 0e 00 00 86 00 02 01 02 03 ff 00 00 00"
               " 19 36 00 00 00 00 00 00 00 00");
    // Even for a reset, the given address and mask are written into ProgIp and ProgSm.
    QTest::newRow("reset 0xff")
        << "10.20.30.40" << "255.255.0.0" << 0xFF
        << hex("41 72 74 2d 4e 65 74 00 00 f8 00 0e 00 00 88 00 0a 14 1e 28 ff ff 00 00"
               " 19 36 ff ff ff ff 00 00 00 00");
    QTest::newRow("other mode programs")
        << "2.0.0.200" << "255.255.255.0" << 0x01
        << hex("41 72 74 2d 4e 65 74 00 00 f8 00 0e 00 00 86 00 02 00 00 c8 ff ff ff 00"
               " 19 36 00 00 00 00 00 00 00 00");
}

void TestPatchPackets::artIpProg()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(int, mode);
    QFETCH(QByteArray, expected);
    // Every row gives valid dotted text, so both parses hold a value.
    const QByteArray d = buildArtIpProg(*parseIPv4(ip), *parseIPv4(mask), quint8(mode));
    QCOMPARE(d.size(), 34);
    QCOMPARE(d.toHex(' '), expected.toHex(' '));
}

// Accepted text is exactly four dot-separated parts of one to three ASCII digits, each at most
// 255, with no blanks, signs or prefixes. Leading zeros read as decimal, and canonical is what
// formatIPv4 writes back.
void TestPatchPackets::addressText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("plain") << "2.0.0.10" << true << "2.0.0.10";
    QTest::newRow("all zero") << "0.0.0.0" << true << "0.0.0.0";
    QTest::newRow("all 255") << "255.255.255.255" << true << "255.255.255.255";
    QTest::newRow("leading zeros are decimal") << "010.001.02.0" << true << "10.1.2.0";
    QTest::newRow("08 is eight") << "2.08.0.09" << true << "2.8.0.9";
    QTest::newRow("three-digit zeros") << "002.000.000.001" << true << "2.0.0.1";
    QTest::newRow("part 256") << "2.0.0.256" << false << "";
    QTest::newRow("part 300 first") << "300.0.0.1" << false << "";
    QTest::newRow("four digits") << "2.0.0.0010" << false << "";
    QTest::newRow("three parts") << "2.0.10" << false << "";
    QTest::newRow("five parts") << "2.0.0.1.5" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("empty part") << "2..0.1" << false << "";
    QTest::newRow("trailing dot") << "2.0.0.1." << false << "";
    QTest::newRow("leading dot") << ".2.0.0.1" << false << "";
    QTest::newRow("leading blank") << " 2.0.0.1" << false << "";
    QTest::newRow("trailing blank") << "2.0.0.1 " << false << "";
    QTest::newRow("inner blank") << "2.0. 0.1" << false << "";
    QTest::newRow("trailing line feed") << "2.0.0.1\n" << false << "";
    QTest::newRow("sign") << "2.0.0.+1" << false << "";
    QTest::newRow("hex") << "0x2.0.0.1" << false << "";
    QTest::newRow("arabic-indic digit") << QStringLiteral("2.0.0.\u0661") << false << "";
    QTest::newRow("one number") << "33554433" << false << "";
}

void TestPatchPackets::addressText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, canonical);
    // RdmPatch::isValidIPAddress and parseIPv4 must agree on every row, so the patch check and the
    // parser used for packets accept the same text.
    QCOMPARE(RdmPatch::isValidIPAddress(text), valid);
    const std::optional<quint32> a = parseIPv4(text);
    QCOMPARE(a.has_value(), valid);
    if (valid)
        QCOMPARE(formatIPv4(*a), canonical);
}

// The first part sits in the high byte: 0x0200000A prints as 2.0.0.10.
void TestPatchPackets::formatAddress_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.0.0.10") << quint32(0x0200000A) << "2.0.0.10";
    QTest::newRow("zero") << quint32(0) << "0.0.0.0";
    QTest::newRow("max") << quint32(0xFFFFFFFF) << "255.255.255.255";
}

void TestPatchPackets::formatAddress()
{
    QFETCH(quint32, address);
    QFETCH(QString, text);
    QCOMPARE(formatIPv4(address), text);
}

// destinationProblem returns an empty string for an allowed destination and a non-empty one
// otherwise. The unspecified, limited broadcast, loopback and multicast addresses are refused, and
// a directed broadcast is refused only when a mask is given and all host bits are ones.
void TestPatchPackets::destinations_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("fixture") << "2.0.0.10" << "255.0.0.0" << true;
    // With an empty mask no directed-broadcast check can be made, so the host is allowed.
    QTest::newRow("fixture, no mask") << "2.0.0.10" << "" << true;
    QTest::newRow("unspecified") << "0.0.0.0" << "255.0.0.0" << false;
    QTest::newRow("limited broadcast") << "255.255.255.255" << "" << false;
    QTest::newRow("directed broadcast /8") << "2.255.255.255" << "255.0.0.0" << false;
    QTest::newRow("directed broadcast /24") << "192.168.1.255" << "255.255.255.0" << false;
    QTest::newRow("x.255 under /8 is a host") << "2.0.0.255" << "255.0.0.0" << true;
    // A /32 mask leaves no host bits, so no address counts as its broadcast.
    QTest::newRow("/32 has no broadcast") << "2.255.255.255" << "255.255.255.255" << true;
    QTest::newRow("loopback") << "127.0.0.1" << "255.0.0.0" << false;
    QTest::newRow("loopback other") << "127.1.2.3" << "" << false;
    QTest::newRow("multicast") << "224.0.0.1" << "" << false;
    QTest::newRow("multicast top") << "239.255.255.250" << "" << false;
}

void TestPatchPackets::destinations()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(bool, allowed);
    QCOMPARE(destinationProblem(*parseIPv4(ip), mask).isEmpty(), allowed);
}

// newAddressProblem refuses the same classes for a new address, including the broadcast of its own
// network. newMaskProblem accepts only contiguous masks, refusing /0, /31 and /32.
void TestPatchPackets::newAddresses_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("addressUsable");
    QTest::addColumn<bool>("maskUsable");
    QTest::newRow("usable") << "2.0.0.20" << "255.0.0.0" << true << true;
    QTest::newRow("usable /24") << "192.168.1.20" << "255.255.255.0" << true << true;
    QTest::newRow("unspecified") << "0.0.0.0" << "255.0.0.0" << false << true;
    QTest::newRow("limited broadcast") << "255.255.255.255" << "255.0.0.0" << false << true;
    QTest::newRow("loopback") << "127.0.0.1" << "255.0.0.0" << false << true;
    QTest::newRow("multicast") << "230.1.2.3" << "255.0.0.0" << false << true;
    QTest::newRow("broadcast of its network") << "2.255.255.255" << "255.0.0.0" << false << true;
    QTest::newRow("mask with a hole") << "2.0.0.20" << "255.0.255.0" << true << false;
    QTest::newRow("mask inverted") << "2.0.0.20" << "0.0.0.255" << true << false;
    QTest::newRow("mask /30") << "2.0.0.20" << "255.255.255.252" << true << true;
    // /31 and /32 leave the fixture no peer on its link; /0 makes everything its network.
    QTest::newRow("mask /31") << "2.0.0.20" << "255.255.255.254" << true << false;
    QTest::newRow("mask /32") << "2.0.0.20" << "255.255.255.255" << true << false;
    QTest::newRow("mask /0") << "2.0.0.20" << "0.0.0.0" << true << false;
    // /1, one bit set, is the widest mask accepted.
    QTest::newRow("mask /1") << "2.0.0.20" << "128.0.0.0" << true << true;
}

void TestPatchPackets::newAddresses()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(bool, addressUsable);
    QFETCH(bool, maskUsable);
    QCOMPARE(newAddressProblem(*parseIPv4(ip), *parseIPv4(mask)).isEmpty(), addressUsable);
    QCOMPARE(newMaskProblem(*parseIPv4(mask)).isEmpty(), maskUsable);
}

// protocolCommand and mergeCommand ignore letter case and never both match: protocol texts give
// 0x60 or 0x70, merge texts 0x50 or 0x10. "(unchanged)", the empty string and the hyphenated
// "Art-Net" give neither.
void TestPatchPackets::protocolAndMergeCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("protocol");  // -1: none
    QTest::addColumn<int>("merge");
    QTest::newRow("ArtNet") << "ArtNet" << 0x60 << -1;
    QTest::newRow("artnet") << "artnet" << 0x60 << -1;
    QTest::newRow("sACN") << "sACN" << 0x70 << -1;
    QTest::newRow("SACN") << "SACN" << 0x70 << -1;
    QTest::newRow("HTP") << "HTP" << -1 << 0x50;
    QTest::newRow("htp") << "htp" << -1 << 0x50;
    QTest::newRow("LTP") << "LTP" << -1 << 0x10;
    QTest::newRow("ltp") << "ltp" << -1 << 0x10;
    QTest::newRow("(unchanged)") << "(unchanged)" << -1 << -1;
    QTest::newRow("empty") << "" << -1 << -1;
    QTest::newRow("Art-Net") << "Art-Net" << -1 << -1;
}

void TestPatchPackets::protocolAndMergeCommands()
{
    QFETCH(QString, text);
    QFETCH(int, protocol);
    QFETCH(int, merge);
    const std::optional<quint8> p = protocolCommand(text);
    const std::optional<quint8> m = mergeCommand(text);
    // An empty optional maps to -1, so one int column covers both outcomes.
    QCOMPARE(p ? int(*p) : -1, protocol);
    QCOMPARE(m ? int(*m) : -1, merge);
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
CORVANE_TEST_MAIN_CORE(TestPatchPackets)
#include "test_patch_packets.moc"
