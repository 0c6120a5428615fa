/*
 * Drives RdmPatch's change operations against a simulated rig reached through RigClient. Each
 * operation is checked three ways: the datagrams that arrive at the simulator, the fixture state
 * it reports afterwards, and the DeviceInfo record the operation updates. init reloads the rig
 * file and clears the journal before each test, so every test starts from the same fixtures.
 * recordFor builds records from the fixture JSON, and arrivals and arrivalsUntilMarker filter the
 * journal's entries by direction and kind. Fixture changes are polled with QTRY timeouts of 3000
 * ms.
 */
#include <QJsonArray>
#include <QtTest>

#include "discovery-packets.h"
#include "patch-packets.h"
#include "rdm-patch.h"
#include "log-lines.h"
#include "rig-client.h"
#include "test-main.h"

// The change operations against simulated fixtures (five, 2.0.0.10 to
// 2.0.0.14, see tests/rigs/patch.json): what reaches the fixture, and how the
// record follows it.
class TestPatchRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void settersChangeTheFixture_data();
    void settersChangeTheFixture();
    void protocolAndMergeTexts_data();
    void protocolAndMergeTexts();
    void laterPacketsCarryTheNewUniverseAndName();
    void heldNamesGoBackAsTheyAre_data();
    void heldNamesGoBackAsTheyAre();
    void newLongNameIsKeptAsSent_data();
    void newLongNameIsKeptAsSent();
    void nextSetterReachesTheNewAddress();
    void newAddressKeepsTheGateway();
    void ipProgQueryIsAnswered();
    void refusedValuesSendNothing();
    void linesOfWrittenDatagrams_data();
    void linesOfWrittenDatagrams();

private:
    QList<QJsonObject> arrivalsUntilMarker(const DeviceInfo& d);

    // One client serves the whole class; init reloads its rig before each test.
    RigClient rig;
    // CORVANE_SOURCE_DIR is joined by string-literal concatenation, so the path is fixed at
    // compile time.
    const QString rigFile = QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json");
};

namespace {

// A record as discovery would fill it for the simulated fixture.
DeviceInfo recordFor(const QJsonObject& f)
{
    // The uid loses its colons and is lowered to the bare hex form the log lines below show. The
    // name texts are derived from the held bytes through heldNameText, so the shown names follow
    // whatever those bytes are.
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = f.value("uid").toString().remove(':').toLower();
    d.ipAddress = f.value("ip").toString();
    d.universe = quint16(f.value("portAddress").toInt());
    d.shortNameBytes = QByteArray::fromHex(f.value("shortNameHex").toString().toLatin1());
    d.longNameBytes = QByteArray::fromHex(f.value("longNameHex").toString().toLatin1());
    d.shortName = discovery::heldNameText(d.shortNameBytes, patchpackets::ShortNameField);
    d.longName = discovery::heldNameText(d.longNameBytes, patchpackets::LongNameField);
    d.protocol = f.value("protocol").toString();
    d.mergeMode = f.value("mergeMode").toString();
    d.subnetMask = f.value("mask").toString();
    d.currentPersonality = quint8(f.value("personality").toInt());
    // personalityCount is the length of the fixture's personality list, not a stored count.
    d.personalityCount = quint8(f.value("personalities").toArray().size());
    d.dmxStartAddress = quint16(f.value("startAddress").toInt());
    d.failSafeMode = quint8(f.value("failSafe").toInt());
    d.controlChannel = quint8(f.value("controlChannel").toInt());
    return d;
}

// Returns record values as text for comparison with table rows; an unknown field gives "?", which
// matches no expected value.
QString recordField(const DeviceInfo& d, const QString& field)
{
    if (field == "portAddress") return QString::number(d.universe);
    if (field == "longName") return d.longName;
    if (field == "protocol") return d.protocol;
    if (field == "mergeMode") return d.mergeMode;
    if (field == "personality") return QString::number(d.currentPersonality);
    if (field == "startAddress") return QString::number(d.dmxStartAddress);
    if (field == "controlChannel") return QString::number(d.controlChannel);
    if (field == "failSafe") return QString::number(d.failSafeMode);
    if (field == "ip") return d.ipAddress;
    if (field == "mask") return d.subnetMask;
    return QStringLiteral("?");
}

// toVariant().toString() turns JSON numbers into text such as "291", so fixture and record values
// compare as strings.
QString fixtureField(RigClient& rig, const QString& ip, const QString& field)
{
    return rig.fixture(ip).value(field).toVariant().toString();
}

// "in" marks datagrams that reached the simulator, as opposed to its replies marked "out".
QList<QJsonObject> arrivals(const QList<QJsonObject>& entries, const QString& kind)
{
    QList<QJsonObject> in;
    for (const QJsonObject& e : entries) {
        if (e.value("dir").toString() == "in" && e.value("kind").toString() == kind)
            in << e;
    }
    return in;
}

QByteArray bytesOf(const QJsonObject& entry)
{
    return QByteArray::fromHex(entry.value("hex").toString().toLatin1());
}

} // namespace

void TestPatchRig::initTestCase()
{
    QVERIFY2(rig.isAvailable(), qPrintable("This test runs only under tools/rig: " + rig.lastError()));
}

void TestPatchRig::init()
{
    QVERIFY2(rig.load(rigFile), qPrintable(rig.lastError()));
    rig.clearJournal();
}

// Datagrams of one fixture arrive in order: an ArtIpProg query sent after the
// operation marks the end of what the operation sent.
QList<QJsonObject> TestPatchRig::arrivalsUntilMarker(const DeviceInfo& d)
{
    QList<QJsonObject> entries;
    if (!rig.sendMarkersAndWait({d.ipAddress}, 0, &entries))
        return {};
    QList<QJsonObject> before;
    for (const QJsonObject& e : entries) {
        // Stops at the first arriving ArtIpProg, which is the marker only if the operation sent
        // none itself, so this helper suits only operations that send no ArtIpProg.
        if (e.value("dir").toString() == "in" && e.value("kind").toString() == "ArtIpProg")
            break;
        // Outgoing replies are skipped; only datagrams addressed to the fixture are kept.
        if (e.value("dir").toString() == "in")
            before << e;
    }
    return before;
}

// fixtureValue is what the simulator reports after the change and recordValue what the record
// holds; they differ only in the merge row.
void TestPatchRig::settersChangeTheFixture_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("fixtureValue");
    QTest::addColumn<QString>("recordValue");

    QTest::newRow("universe 291") << "2.0.0.10" << "setUniverse" << "" << 291 << "portAddress" << "291" << "291";
    QTest::newRow("universe 32767 from 256")
        << "2.0.0.12" << "setUniverse" << "" << 32767 << "portAddress" << "32767" << "32767";
    // The blanks are trimmed before sending, and the trimmed text is what the record keeps.
    QTest::newRow("long name trimmed")
        << "2.0.0.10" << "setLongName" << "  Downstage Left  " << 0 << "longName" << "Downstage Left"
        << "Downstage Left";
    // 40 Ä take 80 bytes; 31 take 62, and a 32nd would reach 64, over the 63 usable.
    QTest::newRow("long name, over-long UTF-8 cut on a character")
        << "2.0.0.11" << "setLongName" << QString(40, QChar(0x00C4)) << 0 << "longName"
        << QString(31, QChar(0x00C4)) << QString(31, QChar(0x00C4));
    QTest::newRow("protocol sACN") << "2.0.0.10" << "setProtocol" << "sACN" << 0 << "protocol" << "sACN" << "sACN";
    // The fixture switches to LTP while the record keeps HTP, as protocolAndMergeTexts also
    // expects.
    QTest::newRow("merge LTP") << "2.0.0.10" << "setMergeMode" << "LTP" << 0 << "mergeMode" << "LTP" << "HTP";
    QTest::newRow("personality 3") << "2.0.0.10" << "setMode" << "" << 3 << "personality" << "3" << "3";
    QTest::newRow("personality 2 at universe 256")
        << "2.0.0.12" << "setMode" << "" << 2 << "personality" << "2" << "2";
    QTest::newRow("start address 300") << "2.0.0.13" << "setAddress" << "" << 300 << "startAddress" << "300" << "300";
    QTest::newRow("control channel on")
        << "2.0.0.14" << "setControlChannel" << "" << 1 << "controlChannel" << "1" << "1";
    QTest::newRow("fail-safe playback") << "2.0.0.11" << "setFailSafeMode" << "" << 3 << "failSafe" << "3" << "3";
    QTest::newRow("new address") << "2.0.0.10" << "setFixtureNetwork" << "2.0.0.60" << 0 << "ip" << "2.0.0.60"
                                 << "2.0.0.60";
    QTest::newRow("new address with leading zeros")
        << "2.0.0.10" << "setFixtureNetwork" << "2.0.0.010" << 0 << "ip" << "2.0.0.10" << "2.0.0.10";
    // The mask row passes the fixture's own address with the new mask, so only the mask changes.
    QTest::newRow("new mask") << "2.0.0.11" << "setFixtureNetworkMask" << "255.255.0.0" << 0 << "mask"
                              << "255.255.0.0" << "255.255.0.0";
}

void TestPatchRig::settersChangeTheFixture()
{
    QFETCH(QString, ip);
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, field);
    QFETCH(QString, fixtureValue);
    QFETCH(QString, recordValue);

    DeviceInfo d = recordFor(rig.fixture(ip));
    QCOMPARE(d.ipAddress, ip);
    RdmPatch patch;
    bool result = false;
    // op selects the setter; an unknown op leaves result false and fails the QVERIFY.
    if (op == "setUniverse") result = patch.setUniverse(d, ushort(number));
    else if (op == "setLongName") result = patch.setLongName(d, text);
    else if (op == "setProtocol") result = patch.setProtocol(d, text);
    else if (op == "setMergeMode") result = patch.setMergeMode(d, text);
    else if (op == "setMode") result = patch.setMode(d, number);
    else if (op == "setAddress") result = patch.setAddress(d, number);
    else if (op == "setControlChannel") result = patch.setControlChannel(d, number);
    else if (op == "setFailSafeMode") result = patch.setFailSafeMode(d, number);
    else if (op == "setFixtureNetwork") result = patch.setFixtureNetwork(d, text, d.subnetMask, 0x96);
    else if (op == "setFixtureNetworkMask") result = patch.setFixtureNetwork(d, ip, text, 0x96);
    QVERIFY(result);
    // The record is checked at once after the call, while the fixture is polled below.
    QCOMPARE(recordField(d, field), recordValue);

    // The fixture is found by its address after the change.
    const QString nowAt = field == "ip" ? fixtureValue : ip;
    // Polls for up to 3000 ms, since the simulator's reported state can trail the call's return.
    QTRY_COMPARE_WITH_TIMEOUT(fixtureField(rig, nowAt, field), fixtureValue, 3000);
    // (The simulator still knows a moved fixture by its first address, its id.)
    QCOMPARE(rig.fixture(nowAt).value("id").toString(), ip);

    // Every datagram went to the fixture itself, none to a broadcast address.
    for (const QJsonObject& e : rig.journal()) {
        // dst carries a port after the colon; in the address row it is still the old address,
        // because the ArtIpProg goes to where the fixture was.
        if (e.value("dir").toString() == "in")
            QVERIFY2(e.value("dst").toString().startsWith(ip + ":"), qPrintable(e.value("dst").toString()));
    }
}

namespace {

// Names another controller left in a fixture: the short one cut to 17 bytes
// inside a three-byte character, the long one 63 bytes that are no UTF-8.
const QByteArray cutShortName = QString::fromUtf8("Bühne Süd 12x").toUtf8() + "\xe2\x82";
// "Lumi\xe8re " is 8 bytes, 54 x bring it to 62, and the lone lead byte 0xc3 makes 63, filling the
// long field's usable bytes.
const QByteArray latin1LongName = QByteArray("Lumi\xe8re ") + QByteArray(54, 'x') + "\xc3";

// Held name bytes for setState, given as hex text in the form the fixture JSON uses.
QJsonObject heldNames()
{
    return QJsonObject{{"shortNameHex", QString::fromLatin1(cutShortName.toHex())},
                       {"longNameHex", QString::fromLatin1(latin1LongName.toHex())}};
}

// Pads to the field width with zeros; every caller passes a name no longer than the width.
QByteArray field(const QByteArray& name, int width)
{
    return name + QByteArray(width - name.size(), '\0');
}

} // namespace

void TestPatchRig::heldNamesGoBackAsTheyAre_data()
{
    QTest::addColumn<QString>("op");
    QTest::newRow("universe") << "setUniverse";
    QTest::newRow("protocol") << "setProtocol";
    QTest::newRow("merge mode") << "setMergeMode";
    QTest::newRow("long name as shown, with the editor's blanks") << "setLongName";
    QTest::newRow("reset of the network settings") << "reset";
}

void TestPatchRig::heldNamesGoBackAsTheyAre()
{
    QFETCH(QString, op);
    const QString ip = "2.0.0.13";
    QVERIFY(rig.setState(ip, heldNames()));
    DeviceInfo d = recordFor(rig.fixture(ip));
    // The shown short name drops the two bytes of the cut character, and the long name reads as
    // Latin-1 because it is not UTF-8.
    QCOMPARE(d.shortName, QString::fromUtf8("Bühne Süd 12x"));
    QCOMPARE(d.longName, QString::fromLatin1(latin1LongName));
    // Cleared after setState so only the operation's datagrams are counted.
    rig.clearJournal();

    RdmPatch patch;
    bool ok = false;
    // Each op sends one ArtAddress carrying both names; the setLongName case pads the shown text
    // to 73 characters with blanks, and it still reads as the held name.
    if (op == "setUniverse") ok = patch.setUniverse(d, 7);
    else if (op == "setProtocol") ok = patch.setProtocol(d, "sACN");
    else if (op == "setMergeMode") ok = patch.setMergeMode(d, "LTP");
    else if (op == "setLongName") ok = patch.setLongName(d, d.longName.leftJustified(63 + 10, ' '));
    else if (op == "reset") ok = patch.sendArtAddressPacket(d, 0xFF);
    QVERIFY(ok);

    const QList<QJsonObject> in = arrivalsUntilMarker(d);
    // Exactly one datagram precedes the marker, so no separate name write followed.
    QCOMPARE(in.size(), 1);
    const QByteArray b = bytesOf(in.first());
    QCOMPARE(b.size(), 107);
    QCOMPARE(b.mid(14, 18).toHex(' '), field(cutShortName, 18).toHex(' '));
    QCOMPARE(b.mid(32, 64).toHex(' '), field(latin1LongName, 64).toHex(' '));
    // The simulator still stores exactly what setState gave it, so the round trip changed no byte.
    const QJsonObject f = rig.fixture(ip);
    QCOMPARE(f.value("shortNameHex").toString(), heldNames().value("shortNameHex").toString());
    QCOMPARE(f.value("longNameHex").toString(), heldNames().value("longNameHex").toString());
    // The record still tells what the fixture holds.
    QCOMPARE(d.shortNameBytes, cutShortName);
    // The record's held bytes are untouched, so a later operation sends them back the same way.
    QCOMPARE(d.longNameBytes, latin1LongName);
    QCOMPARE(d.longName, QString::fromLatin1(latin1LongName));
}

void TestPatchRig::newLongNameIsKeptAsSent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");  // the record's long name, and the fixture's
    // 63 é are 126 bytes, so 31 (62 bytes) are kept.
    QTest::newRow("63 e-acute") << QString(63, QChar(0x00E9)) << QString(31, QChar(0x00E9));
    // Each CJK character here is three bytes, and 21 × 3 = 63 fills the field exactly.
    QTest::newRow("63 CJK") << QString(63, QChar(0x65E5)) << QString(21, QChar(0x65E5));
    QTest::newRow("blanks around") << "   Front Wash  " << "Front Wash";
    // 62 a, a blank and é need 65 bytes; dropping é leaves a trailing blank, which is trimmed too,
    // giving 62 a.
    QTest::newRow("the cut leaves a blank at the end")
        << QString(62, 'a') + QStringLiteral(" ") + QChar(0x00E9) << QString(62, 'a');
    // 60 + 4 = 64 is one byte over, so the four-byte character is dropped.
    QTest::newRow("a four-byte character") << QString(60, 'b') + QStringLiteral("\U0001F600") << QString(60, 'b');
}

void TestPatchRig::newLongNameIsKeptAsSent()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    const QString ip = "2.0.0.13";
    QVERIFY(rig.setState(ip, heldNames()));
    DeviceInfo d = recordFor(rig.fixture(ip));
    rig.clearJournal();

    RdmPatch patch;
    QVERIFY(patch.setLongName(d, name));
    // The record takes the text actually sent, and its held bytes become that UTF-8, so a later
    // operation resends them unchanged.
    QCOMPARE(d.longName, kept);
    QCOMPARE(d.longNameBytes, kept.toUtf8());

    const QList<QJsonObject> in = arrivalsUntilMarker(d);
    QCOMPARE(in.size(), 1);
    const QByteArray b = bytesOf(in.first());
    QCOMPARE(b.mid(32, 64).toHex(' '), field(kept.toUtf8(), 64).toHex(' '));
    // The short name nobody changed rides along as the fixture holds it.
    QCOMPARE(b.mid(14, 18).toHex(' '), field(cutShortName, 18).toHex(' '));
    const QJsonObject f = rig.fixture(ip);
    // The simulator decodes the new long-name bytes back to the kept text.
    QCOMPARE(f.value("longName").toString(), kept);
    QCOMPARE(f.value("shortNameHex").toString(), heldNames().value("shortNameHex").toString());
}

void TestPatchRig::protocolAndMergeTexts_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("startState");  // the fixture's value before
    QTest::addColumn<int>("command");          // -1: no datagram
    QTest::addColumn<QString>("recordAfter");
    QTest::addColumn<QString>("fixtureAfter");

    // The record starts as "ArtNet" / "HTP" or as the start state where given.
    QTest::newRow("protocol ArtNet") << "protocol" << "ArtNet" << "sACN" << 0x60 << "ArtNet" << "ArtNet";
    // The record keeps the text as typed, while the fixture reports its own spelling.
    QTest::newRow("protocol artnet") << "protocol" << "artnet" << "sACN" << 0x60 << "artnet" << "ArtNet";
    QTest::newRow("protocol ARTNET") << "protocol" << "ARTNET" << "sACN" << 0x60 << "ARTNET" << "ArtNet";
    QTest::newRow("protocol sACN") << "protocol" << "sACN" << "ArtNet" << 0x70 << "sACN" << "sACN";
    QTest::newRow("protocol SACN") << "protocol" << "SACN" << "ArtNet" << 0x70 << "SACN" << "sACN";
    QTest::newRow("protocol sacn") << "protocol" << "sacn" << "ArtNet" << 0x70 << "sacn" << "sACN";
    QTest::newRow("protocol (unchanged)") << "protocol" << "(unchanged)" << "sACN" << -1 << "sACN" << "sACN";
    // Text that matches no protocol sends nothing and leaves the record alone, yet the setter
    // still returns true, which the QVERIFY below relies on.
    QTest::newRow("protocol other text") << "protocol" << "DMX" << "ArtNet" << -1 << "ArtNet" << "ArtNet";
    // For the merge rows the record stays at the start state while the fixture takes the new mode.
    QTest::newRow("merge HTP") << "merge" << "HTP" << "LTP" << 0x50 << "LTP" << "HTP";
    QTest::newRow("merge htp") << "merge" << "htp" << "LTP" << 0x50 << "LTP" << "HTP";
    QTest::newRow("merge LTP") << "merge" << "LTP" << "HTP" << 0x10 << "HTP" << "LTP";
    QTest::newRow("merge ltp") << "merge" << "ltp" << "HTP" << 0x10 << "HTP" << "LTP";
    QTest::newRow("merge Ltp") << "merge" << "Ltp" << "HTP" << 0x10 << "HTP" << "LTP";
    QTest::newRow("merge (unchanged)") << "merge" << "(unchanged)" << "LTP" << -1 << "LTP" << "LTP";
}

void TestPatchRig::protocolAndMergeTexts()
{
    QFETCH(QString, setter);
    QFETCH(QString, text);
    QFETCH(QString, startState);
    QFETCH(int, command);
    QFETCH(QString, recordAfter);
    QFETCH(QString, fixtureAfter);

    const QString ip = "2.0.0.13";
    const QString field = setter == "protocol" ? "protocol" : "mergeMode";
    // setState writes the one field, and the record is built afterwards so it starts from that
    // state.
    QVERIFY(rig.setState(ip, QJsonObject{{field, startState}}));
    DeviceInfo d = recordFor(rig.fixture(ip));
    QCOMPARE(recordField(d, field), startState);
    rig.clearJournal();

    RdmPatch patch;
    QVERIFY(setter == "protocol" ? patch.setProtocol(d, text) : patch.setMergeMode(d, text));
    QCOMPARE(recordField(d, field), recordAfter);

    const QList<QJsonObject> in = arrivalsUntilMarker(d);
    // With no command expected, the marker must be the first arrival.
    if (command < 0) {
        QVERIFY(in.isEmpty());
    } else {
        QCOMPARE(in.size(), 1);
        QCOMPARE(in.first().value("kind").toString(), QString("ArtAddress"));
        const QByteArray b = bytesOf(in.first());
        QCOMPARE(b.size(), 107);
        // The last byte, offset 106, carries the protocol or merge code that protocolCommand or
        // mergeCommand gives for the text.
        QCOMPARE(int(quint8(b.at(106))), command);
    }
    QCOMPARE(fixtureField(rig, ip, field), fixtureAfter);
    // Nothing else of the fixture moved.
    const QJsonObject f = rig.fixture(ip);
    // 291 and "Stage Spot 4" are this fixture's values from the rig file and must survive the
    // ArtAddress unchanged.
    QCOMPARE(f.value("portAddress").toInt(), 291);
    QCOMPARE(f.value("longName").toString(), QString("Stage Spot 4"));
}

void TestPatchRig::laterPacketsCarryTheNewUniverseAndName()
{
    // A SET only reaches a fixture at its Port-Address: after setUniverse the
    // record's new universe must be in the request.
    DeviceInfo d = recordFor(rig.fixture("2.0.0.10"));
    RdmPatch patch;
    QVERIFY(patch.setUniverse(d, 300));
    QVERIFY(patch.setLongName(d, "Renamed"));
    QVERIFY(patch.setMode(d, 2));
    QVERIFY(patch.setProtocol(d, "sACN"));
    // Only the last two changes are awaited; datagrams of one fixture arrive in order, so once
    // these show, the earlier ones have landed.
    QTRY_COMPARE_WITH_TIMEOUT(fixtureField(rig, "2.0.0.10", "personality"), QString("2"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(fixtureField(rig, "2.0.0.10", "protocol"), QString("sACN"), 3000);
    const QJsonObject f = rig.fixture("2.0.0.10");
    QCOMPARE(f.value("portAddress").toInt(), 300);
    QCOMPARE(f.value("longName").toString(), QString("Renamed"));
    // The short name was never edited, so its held bytes ride along in each ArtAddress and it
    // stays "Spot 1".
    QCOMPARE(f.value("shortName").toString(), QString("Spot 1"));
}

void TestPatchRig::nextSetterReachesTheNewAddress()
{
    DeviceInfo d = recordFor(rig.fixture("2.0.0.11"));
    RdmPatch patch;
    // Leading zeros are decimal: 2.0.0.061 is 2.0.0.61, not 2.0.0.49.
    QVERIFY(patch.setFixtureNetwork(d, "2.0.0.061", "255.0.0.0", 0x96));
    // The record moves at once to the canonical new address and the given mask.
    QCOMPARE(d.ipAddress, QString("2.0.0.61"));
    QCOMPARE(d.subnetMask, QString("255.0.0.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture("2.0.0.61").isEmpty(), 3000);
    QCOMPARE(rig.fixture("2.0.0.61").value("id").toString(), QString("2.0.0.11"));
    QCOMPARE(rig.fixture("2.0.0.11").value("ip").toString(), QString("2.0.0.61"));
    QVERIFY(rig.fixture("2.0.0.49").isEmpty());
    // Cleared so only the next three setters' datagrams are checked below.
    rig.clearJournal();

    QVERIFY(patch.setAddress(d, 42));
    QVERIFY(patch.setFailSafeMode(d, 2));
    QVERIFY(patch.setUniverse(d, 7));
    // The universe change is sent last, so it is the one polled; the other two are checked once it
    // shows.
    QTRY_COMPARE_WITH_TIMEOUT(fixtureField(rig, "2.0.0.61", "portAddress"), QString("7"), 3000);
    QCOMPARE(fixtureField(rig, "2.0.0.61", "startAddress"), QString("42"));
    QCOMPARE(fixtureField(rig, "2.0.0.61", "failSafe"), QString("2"));
    for (const QJsonObject& e : rig.journal()) {
        // Every later datagram goes to the new address, so the setters read the address from the
        // moved record.
        if (e.value("dir").toString() == "in")
            QCOMPARE(e.value("dst").toString(), QString("2.0.0.61:6454"));
    }

    // A query or reset does not move the record.
    DeviceInfo other = recordFor(rig.fixture("2.0.0.12"));
    QVERIFY(patch.setFixtureNetwork(other, "2.0.0.12", "0.0.0.0", 0));
    QCOMPARE(other.ipAddress, QString("2.0.0.12"));
    QCOMPARE(other.subnetMask, QString("255.0.0.0"));
}

void TestPatchRig::newAddressKeepsTheGateway()
{
    // A node that follows the Command bits takes the gateway only with bit 4.
    QVERIFY(rig.setState("2.0.0.13", QJsonObject{{"gateway", "2.0.0.254"}}));
    DeviceInfo d = recordFor(rig.fixture("2.0.0.13"));
    RdmPatch patch;
    QVERIFY(patch.setFixtureNetwork(d, "2.0.0.63", "255.255.0.0", 0x86));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture("2.0.0.63").isEmpty(), 3000);
    const QJsonObject f = rig.fixture("2.0.0.63");
    QCOMPARE(f.value("mask").toString(), QString("255.255.0.0"));
    QCOMPARE(f.value("gateway").toString(), QString("2.0.0.254"));
    // arrivals is used instead of arrivalsUntilMarker, because the operation's own ArtIpProg would
    // end the marker search.
    const QList<QJsonObject> in = arrivals(rig.journal(), "ArtIpProg");
    QCOMPARE(in.size(), 1);
    const QByteArray b = bytesOf(in.first());
    // Command 0x86 sits at offset 14 and the gateway bytes at 26 to 29 are zero, yet the fixture
    // keeps 2.0.0.254.
    QCOMPARE(int(quint8(b.at(14))), 0x86);
    QCOMPARE(b.mid(26, 4), QByteArray(4, '\0'));
}

void TestPatchRig::ipProgQueryIsAnswered()
{
    // The query of discovery: Command 0, ProgIp the fixture's own address,
    // ProgSm zero; it changes nothing.
    const DeviceInfo d = recordFor(rig.fixture("2.0.0.14"));
    RdmPatch patch;
    // The record's own address with a zero mask and mode 0 builds the query form.
    QVERIFY(patch.sendArtIPProgPacket(d, d.ipAddress, "0.0.0.0", 0));
    bool ok = false;
    // Waits up to 3000 ms for the simulator's reply to appear as an outgoing ArtIpProgReply; ok
    // tells whether it came.
    const QList<QJsonObject> entries = rig.waitJournal(
        [](const QList<QJsonObject>& e) {
            for (const QJsonObject& x : e) {
                if (x.value("dir").toString() == "out" && x.value("kind").toString() == "ArtIpProgReply")
                    return true;
            }
            return false;
        },
        3000, &ok);
    QVERIFY(ok);
    const QList<QJsonObject> in = arrivals(entries, "ArtIpProg");
    QCOMPARE(in.size(), 1);
    QCOMPARE(bytesOf(in.first()).toHex(' '),
             QByteArray("41 72 74 2d 4e 65 74 00 00 f8 00 0e 00 00 00 00 02 00 00 0e 00 00 00 00 "
                        "19 36 ff ff ff ff 00 00 00 00"));
    const QJsonObject f = rig.fixture("2.0.0.14");
    QCOMPARE(f.value("ip").toString(), QString("2.0.0.14"));
    QCOMPARE(f.value("mask").toString(), QString("255.0.0.0"));
}

void TestPatchRig::refusedValuesSendNothing()
{
    DeviceInfo d = recordFor(rig.fixture("2.0.0.10"));
    // A copy taken first, to show the refused calls leave the record unchanged.
    const DeviceInfo before = d;
    RdmPatch patch;
    // 256 does not fit in one byte.
    QVERIFY(!patch.setMode(d, 256));
    // 70000 is over 65535.
    QVERIFY(!patch.setAddress(d, 70000));
    QVERIFY(!patch.setControlChannel(d, -1));
    // The trailing line feed makes the address text invalid.
    QVERIFY(!patch.setFixtureNetwork(d, "2.0.0.255\n", "255.0.0.0", 0x96));
    QVERIFY(!patch.setFixtureNetwork(d, "0.0.0.0", "255.0.0.0", 0x96));
    // A mask with a hole is refused even though the address is usable.
    QVERIFY(!patch.setFixtureNetwork(d, "2.0.0.70", "255.0.255.0", 0x96));
    QCOMPARE(d.currentPersonality, before.currentPersonality);
    QCOMPARE(d.dmxStartAddress, before.dmxStartAddress);
    QCOMPARE(d.ipAddress, before.ipAddress);
    // Only the marker arrives, so none of the six refused calls sent anything.
    QVERIFY(arrivalsUntilMarker(d).isEmpty());
    QCOMPARE(rig.fixture("2.0.0.10").value("ip").toString(), QString("2.0.0.10"));
}

void TestPatchRig::linesOfWrittenDatagrams_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("lines");
    // Template for the success line of an ArtAddress send; %1 is the command written as 0x and two
    // hex digits.
    const QString ok = R"~([RdmPatch] sendArtAddressPacket => OK => IP: "2.0.0.10" cmd: "%1")~";
    QTest::newRow("setUniverse") << "setUniverse"
                                 << QStringList{R"~(Setting universe to 291 for device IP: "2.0.0.10")~", ok.arg("0x00")};
    // setLongName logs the text as given, then again after trimming.
    QTest::newRow("setLongName") << "setLongName"
                                 << QStringList{R"~([RdmPatch] setLongName => " Front " for IP: "2.0.0.10")~",
                                                R"~([RdmPatch] setLongName => "Front" for IP: "2.0.0.10")~", ok.arg("0x00")};
    QTest::newRow("setProtocol") << "setProtocol"
                                 << QStringList{R"~([RdmPatch] setProtocol => "sACN" for IP: "2.0.0.10")~", ok.arg("0x70")};
    QTest::newRow("setMergeMode") << "setMergeMode"
                                  << QStringList{R"~([RdmPatch] setMergeMode => "LTP" for IP: "2.0.0.10")~", ok.arg("0x10")};
    QTest::newRow("sendArtAddressPacket 0xff") << "sendArtAddressPacket" << QStringList{ok.arg("0xff")};
    QTest::newRow("setMode") << "setMode"
                             << QStringList{R"~([RdmPatch] setMode => 2 for IP: "2.0.0.10")~",
                                            R"~(Successfully sent ArtRdm packet (mode) to IP: "2.0.0.10" UID: "7ff00000000a")~"};
    QTest::newRow("setAddress") << "setAddress"
                                << QStringList{R"~([RdmPatch] setAddress => 300 for IP: "2.0.0.10")~",
                                               R"~(Successfully set address for IP: "2.0.0.10" UID: "7ff00000000a" to 300)~"};
    QTest::newRow("setControlChannel")
        << "setControlChannel"
        << QStringList{R"~([RdmPatch] setControlChannel => 1 for IP: "2.0.0.10")~",
                       R"~(Successfully set Control Channel for IP: "2.0.0.10" UID: "7ff00000000a" to 1)~"};
    QTest::newRow("setFailSafeMode")
        << "setFailSafeMode"
        << QStringList{R"~([RdmPatch] setFailSafeMode => 3 for IP: "2.0.0.10")~",
                       R"~(Successfully set failsafe for IP: "2.0.0.10" UID: "7ff00000000a" to 3)~"};
    QTest::newRow("setFixtureNetwork")
        << "setFixtureNetwork"
        << QStringList{R"~([RdmPatch] setFixtureNetwork => IP: "2.0.0.60" Subnet: "255.0.0.0" for IP: "2.0.0.10")~",
                       R"~([RdmPatch] sendArtIPProgPacket => "2.0.0.60" for IP: "2.0.0.10")~", "ip 33554492",
                       R"~([RdmPatch] sendArtIPProgPacket => OK => Sent to IP: "2.0.0.10" New IP: "2.0.0.60")~"};
    QTest::newRow("sendArtAddressLocatePacket")
        << "sendArtAddressLocatePacket"
        << QStringList{R"~([RdmPatch] sendArtAddressLocatePacket => OK => IP: "2.0.0.10" cmd: "0x04")~"};
}

void TestPatchRig::linesOfWrittenDatagrams()
{
    QFETCH(QString, op);
    QFETCH(QStringList, lines);
    DeviceInfo d = recordFor(rig.fixture("2.0.0.10"));
    RdmPatch patch;
    bool result = false;
    {
        // The LogLines object lives only inside the braces, so its capture covers just the one
        // operation.
        LogLines log;
        if (op == "setUniverse") result = patch.setUniverse(d, 291);
        else if (op == "setLongName") result = patch.setLongName(d, " Front ");
        else if (op == "setProtocol") result = patch.setProtocol(d, "sACN");
        else if (op == "setMergeMode") result = patch.setMergeMode(d, "LTP");
        else if (op == "sendArtAddressPacket") result = patch.sendArtAddressPacket(d, 0xFF);
        else if (op == "setMode") result = patch.setMode(d, 2);
        else if (op == "setAddress") result = patch.setAddress(d, 300);
        else if (op == "setControlChannel") result = patch.setControlChannel(d, 1);
        else if (op == "setFailSafeMode") result = patch.setFailSafeMode(d, 3);
        else if (op == "setFixtureNetwork") result = patch.setFixtureNetwork(d, "2.0.0.60", "255.0.0.0", 0x96);
        else if (op == "sendArtAddressLocatePacket") result = patch.sendArtAddressLocatePacket(d, 0x04);
    }
    QVERIFY(result);
    // The captured lines must match the row in count and order, so any extra line fails.
    QCOMPARE(LogLines::lines(), lines);
}

CORVANE_TEST_MAIN_CORE(TestPatchRig)
#include "test_patch_rig.moc"
