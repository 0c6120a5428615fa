// Firmware uploads to the simulator, which reassembles what it receives.
#include "test-main.h"
#include "utility-rig.h"

#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {
// A file of exactly `blocks` 1024-byte blocks, less `shortBy` bytes in the last.
QByteArray uploadFile(int blocks, int shortByWords = 0, int seed = 1)
{
    AlfSpec s;
    // The version 0x0200 is what the utility prints as "version=2.0.0", and what the fixture
    // reports as its firmware once an upload has succeeded.
    s.version = 0x0200;
    // The single OEM code 0x1234 is the same one expectedReport is given in the tests below, where
    // the fixture is listed as "upgrade-required".
    s.oemTable = {0x1234};
    s.name = "Upload test";
    // patternData counts 16-bit words, and the file adds 530 words of header, so the file holds
    // blocks * 512 - shortByWords words. For uploadFile(260, 150): 133120 - 530 - 150 = 132440
    // data words, plus 530 is 132970 words or 265940 bytes, which is 300 bytes under 260 * 1024.
    s.data = patternData(blocks * 512 - 530 - shortByWords, seed);
    return makeAlf(s);
}

QByteArray progressOf(const QByteArray& out)
{
    // The marker is four spaces plus "progress=", 13 characters, hence at + 13. A missing marker
    // gives an empty array, which no expected progress text matches.
    const int at = out.indexOf("    progress=");
    if (at < 0)
        return QByteArray();
    const QByteArray rest = out.mid(at + 13);
    // The progress text stops at the "#" that opens the "# Firmware uploaded successfully" line,
    // so a successful run's result keeps the line's trailing newline. With no "#" after it, the
    // rest of the output is returned.
    const int end = rest.indexOf("#");
    return end < 0 ? rest : rest.left(end);
}

// Every block the fixture got, in arrival order and including each block sent again, as journal
// entries whose hex holds the whole datagram.
QList<QJsonObject> blocksReceived(RigClient& rig) { return journalEntries(rig.journal(), "in", "ArtFirmwareMaster"); }
} // namespace

// Runs the corvane-artnet utility against fixtures played by the shared rig. It checks the console
// output, and also what the fixtures' journal recorded on the wire.
class TestUtilityUploadRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void largeFileArrivesWhole();
    void fiveBlocksExactOutput();
    void progressLeavesAsItHappens();
    void lastBlockPaddedOnTheWire();
    void faults_data();
    void faults();
    void staleAcknowledgementBehindArtDmxDrained();
    void limitedBroadcastFixtureUpdated_data();
    void limitedBroadcastFixtureUpdated();
    void twoFixturesOneAfterTheOther();
    void firstFailsSecondSucceeds();
    void refusedCommandLineSendsNothing_data();
    void refusedCommandLineSendsNothing();
    void fileChangedAfterItsCheck_data();
    void fileChangedAfterItsCheck();
    void fileChangedBetweenTwoFixtures();

private:
    // The one rig client every test uses; init() puts it back into a known state before each test.
    RigClient rig;
};

void TestUtilityUploadRig::initTestCase() { REQUIRE_RIG(rig); }

void TestUtilityUploadRig::init()
{
    QVERIFY(rig.clearFaults());
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10", "1.0.0")}), qPrintable(rig.lastError()));
    rig.clearJournal();
}

void TestUtilityUploadRig::largeFileArrivesWhole()
{
    // 260 blocks: the block id wraps at 256; the last block is 300 bytes short.
    const QByteArray file = uploadFile(260, 150);
    QVERIFY(writeFile("large.alf", file));
    // Two minutes are allowed because each of the 260 blocks waits for its acknowledgement in
    // turn.
    const UtilityRun r = runUtility({"-f", "large.alf", "-s ", "2.0.0.1", "-d", "2.0.0.10"}, 120000);
    QVERIFY(r.finished);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    // A loaded machine may make the simulator miss a 50 ms reply wait now
    // and then; such a block shows "T" and is sent again.
    static const QRegularExpression progress(QStringLiteral("^F(T)* (-(T)* ){258}L(T)*G\\n$"));
    // The pattern wants one F, then 258 middle marks "-" each followed by a space, one L, then G,
    // with any number of T after each mark: 1 + 258 + 1 = 260 blocks.
    QVERIFY2(progress.match(QString::fromLatin1(progressOf(r.out))).hasMatch(), progressOf(r.out).constData());
    QVERIFY(r.out.contains("    blockCount=260\n    progress=F"));
    QVERIFY(r.out.endsWith("LG\n# Firmware uploaded successfully\n"));

    const QByteArray got = rig.firmware("2.0.0.10");
    // The fixture may keep more bytes than the file holds, but everything past the file must be
    // zeros.
    QVERIFY2(got.size() >= file.size(), qPrintable(QString::number(got.size())));
    QCOMPARE(got.left(file.size()), file);
    QCOMPARE(got.mid(file.size()), QByteArray(got.size() - file.size(), '\0'));
    qInfo("the fixture kept %lld bytes for a file of %lld", qint64(got.size()), qint64(file.size()));

    // Each block as the fixture received it; a block sent again repeats the one before.
    QList<QJsonObject> blocks;
    QList<QByteArray> heads;
    for (const QJsonObject& b : blocksReceived(rig)) {
        const QByteArray head = QByteArray::fromHex(journalHex(b));
        // Identical neighbouring datagrams are taken as one block sent again after a timeout. Two
        // real neighbours always differ, at least in the id byte, since i % 256 and (i + 1) % 256
        // are never equal.
        if (!heads.isEmpty() && head == heads.last())
            continue;
        blocks << b;
        heads << head;
    }
    // 260 distinct blocks means none was lost, and the wrap of the id at 256 did not merge two
    // blocks.
    QCOMPARE(blocks.size(), 260);
    // The blocks on the wire: the file, then zeros to the end of the last block.
    QByteArray wire;
    for (const QByteArray& head : heads) {
        // 1064 bytes is a 40-byte header plus 1024 data bytes, which holds even for the short last
        // block.
        QCOMPARE(head.size(), 1064);
        wire += head.mid(40);
    }
    QCOMPARE(wire.left(file.size()), file);
    // The file is 265940 bytes, so 260 * 1024 - 265940 = 300 zero bytes fill out the last block.
    QCOMPARE(wire.mid(file.size()), QByteArray(260 * 1024 - file.size(), '\0'));
    // The length field counts the whole file in 16-bit words, big-endian, and is the same in every
    // block: here 265940 / 2 = 132970.
    const quint32 words = quint32(file.size() / 2);
    QByteArray length(4, '\0');
    qToBigEndian(words, length.data());
    // Where each block and each acknowledgement stands in the journal, which
    // the fixture writes in the order things happen.
    QList<int> blockAt;
    QList<int> ackAt;
    QList<qint64> ackStamps;
    {
        const QList<QJsonObject> journal = rig.journal();
        QByteArray lastHead;
        for (int n = 0; n < journal.size(); ++n) {
            const QJsonObject& e = journal.at(n);
            if (e.value("dir").toString() == "in" && e.value("kind").toString() == "ArtFirmwareMaster") {
                const QByteArray head = QByteArray::fromHex(journalHex(e));
                // Only the first sending of each block is recorded, as in the dedup above, so
                // blockAt[i] pairs with blocks[i] and heads[i].
                if (head != lastHead)
                    blockAt << n;
                lastHead = head;
            } else if (e.value("dir").toString() == "out" && e.value("kind").toString() == "ArtFirmwareReply") {
                ackAt << n;
                ackStamps << qint64(e.value("t").toDouble());
            }
        }
    }
    // Pairing by index only works if both passes dropped exactly the same resends.
    QCOMPARE(blockAt.size(), blocks.size());
    qint64 shortestPause = -1;
    for (int i = 0; i < blocks.size(); ++i) {
        const QByteArray& head = heads[i];
        QCOMPARE(blocks[i].value("size").toInt(), 1064);
        // Every block starts with the same fixed 14 bytes, compared raw, including their zero
        // bytes.
        QCOMPARE(head.left(14), QByteArray("Art-Net\0\0\xf2\0\x0e\0\0", 14));
        // The type byte is 0 for the first block, 2 for block 259 (the last), and 1 for every
        // block between.
        QCOMPARE(int(quint8(head[14])), i == 0 ? 0 : i == 259 ? 2 : 1);
        // The id byte counts modulo 256: block 256 carries 0 again, and block 259 carries 3.
        QCOMPARE(int(quint8(head[15])), i % 256);
        QCOMPARE(head.mid(16, 4), length);
        QCOMPARE(head.mid(20, 20), QByteArray(20, '\0'));
        // Never before the block before was acknowledged. Its first
        // acknowledgement is the earliest the utility can have acted on (a
        // block sent again may be acknowledged twice).
        if (i > 0) {
            // Finds the earliest acknowledgement after the previous block's first sending. It must
            // come before this block's first sending, or the utility sent ahead of its
            // acknowledgement.
            int ack = -1;
            for (int k = 0; k < ackAt.size(); ++k)
                if (ackAt[k] > blockAt[i - 1]) {
                    ack = k;
                    break;
                }
            QVERIFY2(ack >= 0 && ackAt[ack] < blockAt[i],
                     qPrintable(QStringLiteral("no acknowledgement before block %1").arg(i)));
            // The pause is measured in the journal's "t" values, which qInfo prints as
            // milliseconds. Only the shortest pause is reported; nothing is asserted about it.
            const qint64 pause = qint64(blocks[i].value("t").toDouble()) - ackStamps[ack];
            if (shortestPause < 0 || pause < shortestPause)
                shortestPause = pause;
        }
    }
    qInfo("shortest pause between an acknowledgement and the next block: %lld ms", shortestPause);
}

void TestUtilityUploadRig::fiveBlocksExactOutput()
{
    const QByteArray file = uploadFile(5);
    QVERIFY(writeFile("five.alf", file));
    const UtilityRun r = runUtility({"-f", "five.alf", "-s ", "2.0.0.1", "-d", "2.0.0.10"});
    QVERIFY(r.finished);
    // The expected checksum text is the file's first two bytes read big-endian, in lowercase hex
    // zero-padded to four digits; bytes 0x0a 0x3f would give "0a3f".
    const QByteArray sum = QByteArray::number(quint8(file[0]) << 8 | quint8(file[1]), 16).rightJustified(4, '0');
    // data_length is 5 * 512 - 530 = 2030 words, the data without the header. Five blocks give
    // five marks: F, three "-", then L followed by G.
    QCOMPARE(r.out, kUtilityBanner + "Opened ALF file five.alf: \n    name=Upload test\n    version=2.0.0\n"
                                     "    data_checksum=0x" + sum + "\n    data_length=2030W\n"
                                     "    oemCodes=< 0x1234 >\n    blockCount=5\n"
                                     "########################################\n" +
                        expectedReport({2, 0, 0, 10}, "1.0.0", 0x1234, "upgrade-required") +
                        "\n1 fixtures to update\n"
                        "########################################\n"
                        "Uploading to fixture at 2.0.0.10:\n"
                        "    blockCount=5\n"
                        "    progress=F - - - LG\n"
                        "# Firmware uploaded successfully\n");
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QCOMPARE(rig.firmware("2.0.0.10").left(file.size()), file);
    // After the last block, the fixture reports the file's version 0x0200 as 2.0.0.
    QCOMPARE(rig.fixture("2.0.0.10").value("firmware").toString(), QStringLiteral("2.0.0"));
}

void TestUtilityUploadRig::progressLeavesAsItHappens()
{
    // The window moves its progress bar with every piece of output, so each
    // progress character leaves the program at once; blocks are at least
    // 50 ms apart, so the reader sees them in separate pieces.
    const QByteArray file = uploadFile(5);
    QVERIFY(writeFile("pieces.alf", file));
    QProcess p;
    QList<QByteArray> pieces;
    // Each readyRead adds what has arrived as its own piece, so the list records how the output
    // was split in time.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] { pieces << p.readAllStandardOutput(); });
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // Ends the wait after 60 s if the utility never finishes; the NotRunning check then fails.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), {"-f", "pieces.alf", "-s ", "2.0.0.1", "-d", "2.0.0.10"});
    loop.exec();
    QCOMPARE(p.state(), QProcess::NotRunning);
    // Output that came after the last readyRead is collected, and empty reads are dropped so they
    // do not count as pieces.
    pieces << p.readAllStandardOutput();
    pieces.removeAll(QByteArray());
    const QByteArray out = pieces.join();
    QVERIFY2(out.endsWith("    blockCount=5\n    progress=F - - - LG\n# Firmware uploaded successfully\n"), out.constData());
    // Everything before the first block leaves with its "F", long before the
    // last block (a reader that is slow now and then may see neighbouring
    // marks together, hence no exact count).
    const int progressAt = pieces.first().indexOf("    progress=F");
    // The first piece must hold "    progress=F" but no L after it, so that piece left the program
    // before the last block was sent.
    QVERIFY2(progressAt >= 0 && !pieces.first().mid(progressAt).contains('L'), pieces.first().constData());
    // At least three pieces: the F, later marks, and the closing G and success line cannot all
    // have come together.
    QVERIFY2(pieces.size() >= 3, qPrintable(QStringLiteral("%1 pieces").arg(pieces.size())));
}

void TestUtilityUploadRig::lastBlockPaddedOnTheWire()
{
    // The simulator keeps the firmware without the padding, so this fixture
    // is played by the test itself, on the PC namespace's loopback, to see
    // the datagrams whole.
    QUdpSocket fixture;
    QVERIFY(fixture.bind(QHostAddress(QStringLiteral("127.0.0.2")), 6454));
    QList<QByteArray> masters;
    QObject::connect(&fixture, &QUdpSocket::readyRead, [&] {
        while (fixture.hasPendingDatagrams()) {
            const QNetworkDatagram d = fixture.receiveDatagram(2048);
            const QByteArray b = d.data();
            // Datagrams too short to carry an opcode, or without the eight-byte "Art-Net\0" start,
            // are ignored.
            if (b.size() < 10 || !b.startsWith(QByteArray("Art-Net\0", 8)))
                continue;
            if (b[8] == 0x00 && b[9] == 0x20) { // ArtPoll: a 239-byte reply for 127.0.0.2
                QByteArray reply(239, '\0');
                reply.replace(0, 10, QByteArray("Art-Net\0\x00\x21", 10));
                reply.replace(10, 4, QByteArray("\x7f\x00\x00\x02", 4));
                reply[16] = 1;
                // Bytes 20 and 21 hold 0x12 0x34, the same value as the file's oemTable entry
                // below.
                reply.replace(20, 2, QByteArray("\x12\x34", 2));
                reply.replace(24, 2, QByteArray("\xf0\x7f", 2));
                fixture.writeDatagram(reply, d.senderAddress(), 6454);
            } else if (quint8(b[8]) == 0x00 && quint8(b[9]) == 0xF2) {
                // Each block is kept whole, for the size, header and padding checks after the run.
                masters << b;
                QByteArray reply(36, '\0');
                reply.replace(0, 10, QByteArray("Art-Net\0\x00\xf3", 10));
                reply[11] = 14;
                // Byte 14 of the reply is 1 only when the block's type byte is 2, which marks the
                // last block; every other block gets 0. The faults rows show that a 0 to the last
                // block prints "L " without G, and that a 1 to a middle block ends the upload with
                // an error.
                reply[14] = b[14] == 2 ? 1 : 0;
                fixture.writeDatagram(reply, d.senderAddress(), 6454);
            }
        }
    });
    // Three blocks, the last one carrying 2 bytes of the file.
    AlfSpec s;
    s.version = 0x0200;
    s.oemTable = {0x1234};
    // 495 data words plus the 530-word header are 1025 words, or 2050 bytes: two full 1024-byte
    // blocks, with 2 bytes in the third.
    s.data = patternData(495, 3);
    const QByteArray file = makeAlf(s);
    QVERIFY(writeFile("padded.alf", file));

    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), {"-f", "padded.alf", "-s", "127.0.0.1", "-d", "127.0.0.2"});
    loop.exec();
    QCOMPARE(p.state(), QProcess::NotRunning);
    const QByteArray out = p.readAllStandardOutput();
    QVERIFY2(out.endsWith("    blockCount=3\n    progress=F - LG\n# Firmware uploaded successfully\n"), out.constData());
    QCOMPARE(p.exitCode(), 0);

    // Exactly three datagrams: every block was answered at once, so none was sent again.
    QCOMPARE(masters.size(), 3);
    QByteArray sent;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(masters[i].size(), 1064);
        QCOMPARE(int(masters[i][14]), i == 0 ? 0 : i == 1 ? 1 : 2);
        // 0x00000401 is 1025, the file length in words, and it is the same in every block.
        QCOMPARE(masters[i].mid(16, 4), QByteArray::fromHex("00000401")); // 495 + 530 words
        sent += masters[i].mid(40);
    }
    QCOMPARE(sent.left(file.size()), file);
    // 3 * 1024 - 2050 = 1022 zero bytes fill the rest of the third block.
    QCOMPARE(sent.mid(file.size()), QByteArray(1022, '\0'));
}

void TestUtilityUploadRig::faults_data()
{
    // Each row gives the fault set on the fixture (empty for none) and whether an ArtDmx flood
    // runs. It also gives the progress text after "progress=", the exact stderr, the exit status,
    // and the block ids as the fixture received them.
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("flood");
    QTest::addColumn<QByteArray>("progress");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("blockIds"); // block ids as the fixture received them

    const QByteArray failed = "Error: Firmware upload failed.\n";
    // once: each of the five blocks exactly once. secondAgain: block 2 a second time, after its
    // first acknowledgement went unseen.
    const QList<int> once = {0, 1, 2, 3, 4};
    const QList<int> secondAgain = {0, 1, 2, 2, 3, 4};
    // Drops the first reply to block 2. The utility's wait runs out and prints T, then block 2
    // goes again and its second reply is answered.
    QTest::newRow("middle acknowledgement dropped once")
        << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 2}, {"dropFirst", 1}} << false
        << QByteArray("F - -T - LG\n") << QByteArray() << 0 << secondAgain;
    // 60 ms is longer than the 50 ms reply wait, so the delayed reply counts as missed just like a
    // dropped one.
    QTest::newRow("acknowledgement 60 ms late")
        << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 2}, {"delayMs", 60}, {"times", 1}} << false
        << QByteArray("F - -T - LG\n") << QByteArray() << 0 << secondAgain;
    // With every reply to block 0 dropped, the block goes three times, each ending in T, and then
    // the utility gives up. The progress line is ended with an empty line after it, and block 1 is
    // never sent.
    QTest::newRow("first block never acknowledged")
        << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 0}, {"drop", true}} << false
        << QByteArray("FTTT\n\n") << failed << 1 << QList<int>{0, 0, 0};
    // Reply type 0xFF to block 1 stops the upload at once with "B", with no resend; the error line
    // names type 255.
    QTest::newRow("FirmFail") << QJsonObject{{"block", 1}, {"replyType", 0xFF}} << false << QByteArray("F -B\n\n")
                              << "    Error: unexpected reply type=255\n" + failed << 1 << QList<int>{0, 1};
    // Type 1 is accepted only for the last block; sent for block 1, it is refused like any
    // unexpected type.
    QTest::newRow("FirmAllGood to a middle block")
        << QJsonObject{{"block", 1}, {"replyType", 1}} << false << QByteArray("F -B\n\n")
        << "    Error: unexpected reply type=1\n" + failed << 1 << QList<int>{0, 1};
    // Type 0 to the last block prints a space where G would be. The upload still counts as a
    // success, with status 0 and no error.
    QTest::newRow("FirmBlockGood to the last block")
        << QJsonObject{{"block", "last"}, {"replyType", 0}} << false << QByteArray("F - - - L \n") << QByteArray() << 0
        << once;
    QTest::newRow("reply from another address")
        << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 2}, {"fromIp", "2.0.0.99"}, {"times", 1}} << false
        << QByteArray("F - -T - LG\n") << QByteArray() << 0 << secondAgain;
    // One byte short of the 36-byte reply, this reply is ignored the same way.
    QTest::newRow("35-byte reply")
        << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 2}, {"truncate", 35}, {"times", 1}} << false
        << QByteArray("F - -T - LG\n") << QByteArray() << 0 << secondAgain;
    // Byte 11 holds the version, which is 14 in the replies the test builds itself. A reply
    // carrying 13 there is ignored with a warning on stderr, but the upload still ends with status
    // 0.
    QTest::newRow("protocol version 13")
        << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 2}, {"corrupt", QJsonObject{{"offset", 11}, {"value", 13}}},
                       {"times", 1}}
        << false << QByteArray("F - -T - LG\n") << QByteArray("    Reply has unexpected artnet protocol version\n") << 0
        << secondAgain;
    // No fault is set: the flood alone must change neither the output nor the number of sends.
    QTest::newRow("ArtDmx flood during the upload") << QJsonObject{} << true << QByteArray("F - - - LG\n") << QByteArray()
                                                    << 0 << once;
    // Frames longer than a reply arrive every 2 ms, so no 50 ms receive runs
    // out: only the wait's deadline ends it, long before the flood stops.
    QTest::newRow("acknowledgement dropped during an ArtDmx flood")
        << QJsonObject{{"reply", "ArtFirmwareReply"}, {"block", 2}, {"dropFirst", 1}} << true
        << QByteArray("F - -T - LG\n") << QByteArray() << 0 << secondAgain;
}

void TestUtilityUploadRig::faults()
{
    QFETCH(QJsonObject, fault);
    QFETCH(bool, flood);
    QFETCH(QByteArray, progress);
    QFETCH(QByteArray, err);
    QFETCH(int, status);
    QFETCH(QList<int>, blockIds);

    const QByteArray file = uploadFile(5);
    QVERIFY(writeFile("fault.alf", file));
    // An empty fault object means the row sets no fault.
    if (!fault.isEmpty())
        QVERIFY2(rig.setFault("2.0.0.10", fault), qPrintable(rig.lastError()));
    const QStringList args{"-f", "fault.alf", "-s ", "2.0.0.1", "-d", "2.0.0.10"};
    // A flood of full ArtDmx frames from the fixture, kept up while the
    // utility runs (11 bursts of about a second at most).
    const QJsonObject burst{{"kind", "ArtDmx"}, {"ip", "2.0.0.10"}, {"to", "2.0.0.1"}, {"count", 500}, {"intervalMs", 2}};
    // Under a flood, the helper keeps up to 11 bursts of 500 frames, 2 ms apart, going while the
    // utility runs; otherwise it is a plain run.
    const UtilityRun r = flood ? runUtilityUnderFlood(rig, args, burst, 11) : runUtility(args);
    QVERIFY2(r.finished, qPrintable(rig.lastError()));
    if (flood) {
        qInfo("the upload under an ArtDmx flood took %lld ms", r.elapsedMs);
        // Bursts left over show the upload ended before the flood did, so the flood did not
        // stretch its reply waits.
        QVERIFY2(r.floodBurstsLeft > 0, "the upload's reply waits followed the flood");
        // Flood frames after the last block show the flood covered the whole upload.
        QVERIFY2(floodFramesAfterLast(rig.journal(), "ArtFirmwareMaster") > 0, "no flood while the upload ran");
    }
    QVERIFY2(r.out.contains("\n    blockCount=5\n    progress=" + progress), r.out.constData());
    // The success line is present exactly when the row expects status 0.
    QCOMPARE(r.out.endsWith("# Firmware uploaded successfully\n"), status == 0);
    QCOMPARE(r.err, err);
    QCOMPARE(r.status, status);
    QList<int> ids;
    for (const QJsonObject& b : blocksReceived(rig))
        ids << int(quint8(QByteArray::fromHex(journalHex(b))[15]));
    QCOMPARE(ids, blockIds);
    if (status == 0)
        QCOMPARE(rig.firmware("2.0.0.10").left(file.size()), file);
}

void TestUtilityUploadRig::staleAcknowledgementBehindArtDmxDrained()
{
    // Block 2 is acknowledged 60 ms late: it is sent again and acknowledged,
    // and the late acknowledgement arrives during the pause after it, queued
    // behind ArtDmx frames longer than a reply. The acknowledgement of block 3
    // is lost. The drain before block 3 reads past the long frames and takes
    // the stale acknowledgement away, so block 3 waits, times out and goes
    // again; a drain that stopped at the first long frame would leave the
    // stale acknowledgement to answer for block 3.
    const QByteArray file = uploadFile(5);
    QVERIFY(writeFile("stale.alf", file));
    // Holds the first reply to block 2 back by 60 ms, once.
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtFirmwareReply"}, {"block", 2}, {"delayMs", 60}, {"times", 1}}),
             qPrintable(rig.lastError()));
    // Drops the first reply to block 3.
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtFirmwareReply"}, {"block", 3}, {"dropFirst", 1}}),
             qPrintable(rig.lastError()));
    const QJsonObject burst{{"kind", "ArtDmx"}, {"ip", "2.0.0.10"}, {"to", "2.0.0.1"}, {"count", 500}, {"intervalMs", 2}};
    const UtilityRun r =
        runUtilityUnderFlood(rig, {"-f", "stale.alf", "-s ", "2.0.0.1", "-d", "2.0.0.10"}, burst, 11);
    QVERIFY2(r.finished, qPrintable(rig.lastError()));
    QVERIFY2(r.out.contains("\n    blockCount=5\n    progress=F - -T -T LG\n# Firmware uploaded successfully\n"),
             r.out.constData());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QList<int> ids;
    for (const QJsonObject& b : blocksReceived(rig))
        ids << int(quint8(QByteArray::fromHex(journalHex(b))[15]));
    // Block 3 going twice shows the stale acknowledgement was drained, not taken as block 3's
    // answer.
    QCOMPARE(ids, QList<int>({0, 1, 2, 2, 3, 3, 4}));
    QCOMPARE(rig.firmware("2.0.0.10").left(file.size()), file);
}

void TestUtilityUploadRig::limitedBroadcastFixtureUpdated_data()
{
    // args is the command line. firmwareRepliesToo says whether the acknowledgements also go to
    // the limited broadcast address, not only the poll reply.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("firmwareRepliesToo");
    // The window's own arguments for one row.
    const QStringList window{"-i", "-f", "limited.alf", "-m", "-s ", "2.0.0.1", "-d", "2.0.0.10"};
    QTest::newRow("as the window runs it") << window << false;
    QTest::newRow("as the window runs it, acknowledgements broadcast too") << window << true;
    // With only -f, the utility has to find the fixture by polling; this row has the
    // acknowledgements broadcast as well.
    QTest::newRow("found by a broadcast poll") << QStringList{"-f", "limited.alf"} << true;
}

void TestUtilityUploadRig::limitedBroadcastFixtureUpdated()
{
    // Its poll reply (and its acknowledgements) go to 255.255.255.255.
    QFETCH(QStringList, args);
    QFETCH(bool, firmwareRepliesToo);
    QJsonObject f = simFixture("2.0.0.10", "1.0.0");
    f.insert("pollReply", "limited");
    if (firmwareRepliesToo)
        f.insert("firmwareReply", "limited");
    QVERIFY2(loadFixtures(rig, {f}), qPrintable(rig.lastError()));
    rig.clearJournal();
    // Four blocks give "F - - LG".
    const QByteArray file = uploadFile(4);
    QVERIFY(writeFile("limited.alf", file));
    const UtilityRun r = runUtility(args);
    QVERIFY(r.finished);
    QVERIFY2(r.out.contains(expectedReport({2, 0, 0, 10}, "1.0.0", 0x1234, "upgrade-required")), r.out.constData());
    QVERIFY2(r.out.endsWith("Uploading to fixture at 2.0.0.10:\n    blockCount=4\n    progress=F - - LG\n"
                            "# Firmware uploaded successfully\n"),
             r.out.constData());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QCOMPARE(rig.firmware("2.0.0.10").left(file.size()), file);
    if (firmwareRepliesToo) {
        const QList<QJsonObject> acks = journalEntries(rig.journal(), "out", "ArtFirmwareReply");
        QCOMPARE(acks.size(), 4);
        for (const QJsonObject& a : acks)
            QCOMPARE(a.value("dst").toString(), QStringLiteral("255.255.255.255:6454"));
    }
}

void TestUtilityUploadRig::twoFixturesOneAfterTheOther()
{
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.11", "1.0.0"), simFixture("2.0.0.10", "1.0.0")}),
             qPrintable(rig.lastError()));
    rig.clearJournal();
    // uploadFile(3, 7, 5): 3 * 512 - 530 - 7 = 999 data words, so the file is 1529 words or 3058
    // bytes, 14 bytes short of three blocks.
    const QByteArray file = uploadFile(3, 7, 5);
    QVERIFY(writeFile("multi.alf", file));
    const UtilityRun r = runUtility({"-m", "-f", "multi.alf"});
    QVERIFY(r.finished);
    QVERIFY2(r.out.contains("\n2 fixtures to update\n"
                            "########################################\n"
                            "Uploading to fixture at 2.0.0.10:\n"
                            "    blockCount=3\n"
                            "    progress=F - LG\n"
                            "# Firmware uploaded successfully\n"
                            "########################################\n"
                            "Uploading to fixture at 2.0.0.11:\n"
                            "    blockCount=3\n"
                            "    progress=F - LG\n"
                            "# Firmware uploaded successfully\n"),
             r.out.constData());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QCOMPARE(rig.firmware("2.0.0.10").left(file.size()), file);
    QCOMPARE(rig.firmware("2.0.0.11").left(file.size()), file);
    // One after the other: every block of the first before any of the second.
    QStringList order;
    for (const QJsonObject& b : blocksReceived(rig))
        order << b.value("ip").toString();
    // Three blocks each, none sent again, and the second fixture's first block only after the
    // first fixture's last.
    QCOMPARE(order, QStringList({"2.0.0.10", "2.0.0.10", "2.0.0.10", "2.0.0.11", "2.0.0.11", "2.0.0.11"}));
}

void TestUtilityUploadRig::firstFailsSecondSucceeds()
{
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10", "1.0.0"), simFixture("2.0.0.11", "1.0.0")}),
             qPrintable(rig.lastError()));
    QVERIFY2(rig.setFault("2.0.0.10", {{"block", 1}, {"replyType", 0xFF}}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const QByteArray file = uploadFile(3, 7, 9);
    QVERIFY(writeFile("multi.alf", file));
    const UtilityRun r = runUtility({"-f", "multi.alf", "-m"});
    QVERIFY(r.finished);
    QVERIFY2(r.out.contains("Uploading to fixture at 2.0.0.10:\n"
                            "    blockCount=3\n"
                            "    progress=F -B\n\n"
                            "########################################\n"
                            "Uploading to fixture at 2.0.0.11:\n"
                            "    blockCount=3\n"
                            "    progress=F - LG\n"
                            "# Firmware uploaded successfully\n"),
             r.out.constData());
    // The indented reason comes first, then the overall failure; the status is 1 even though the
    // second fixture succeeded.
    QCOMPARE(r.err, QByteArray("    Error: unexpected reply type=255\nError: Firmware upload failed.\n"));
    QCOMPARE(r.status, 1);
    QCOMPARE(rig.firmware("2.0.0.11").left(file.size()), file);
}

void TestUtilityUploadRig::refusedCommandLineSendsNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("err");
    // help says whether the help text follows the banner on stdout.
    QTest::addColumn<bool>("help");
    // Each would have polled, most would have uploaded, had the argument been
    // passed over or misread.
    QTest::newRow("options written together")
        << QStringList{"-f", "refused.alf", "-i", "-mt", "-d", "2.0.0.10"}
        << QByteArray("Error: unknown option \"-mt\"\n") << true;
    QTest::newRow("a stray word before -t")
        << QStringList{"-f", "refused.alf", "-i", "-d", "2.0.0.10", "stray", "-t"}
        << QByteArray("Error: unexpected argument \"stray\"\n") << true;
    // "-t" is not taken as the value of "-s ": an option-like word leaves "-s " with no value.
    QTest::newRow("-s without its value, then -t")
        << QStringList{"-f", "refused.alf", "-i", "-s ", "-t", "-d", "2.0.0.10"}
        << QByteArray("Error: option \"-s \" needs a value\n") << true;
    QTest::newRow("-f without its value")
        << QStringList{"-i", "-d", "2.0.0.10", "-f"} << QByteArray("Error: option \"-f\" needs a value\n") << true;
    // "eth0" is a value, but not an address; this error comes without the help text.
    QTest::newRow("-s with no address") << QStringList{"-f", "refused.alf", "-i", "-s", "eth0", "-d", "2.0.0.10"}
                                        << QByteArray("Error: invalid source address\n") << false;
}

void TestUtilityUploadRig::refusedCommandLineSendsNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, err);
    QFETCH(bool, help);
    QVERIFY(writeFile("refused.alf", uploadFile(3)));
    const UtilityRun r = runUtility(args);
    QVERIFY(r.finished);
    // Nothing left this side: no block, not even a poll.
    QVERIFY(rig.sendMarkersAndWait({"2.0.0.10"}));
    const QList<QJsonObject> journal = rig.journal();
    QCOMPARE(journalEntries(journal, "in", "ArtFirmwareMaster").size(), 0);
    QCOMPARE(rig.firmware("2.0.0.10"), QByteArray());
    QCOMPARE(journalEntries(journal, "in", "ArtPoll").size(), 0);
    // In every row the output is the banner, plus the help text when the row asks for it, and the
    // status is 1.
    QCOMPARE(r.out, help ? kUtilityBanner + kUtilityHelp : kUtilityBanner);
    QCOMPARE(r.err, err);
    QCOMPARE(r.status, 1);
}

void TestUtilityUploadRig::fileChangedAfterItsCheck_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refused");
    QTest::newRow("16 data bytes overwritten in place") << "data" << true;
    QTest::newRow("the version in the header overwritten in place") << "version" << true;
    // "truncate" cuts the file to 1060 bytes, which is the 530-word header alone.
    QTest::newRow("cut back to its header") << "truncate" << true;
    QTest::newRow("one byte added") << "grow" << true;
    // The same bytes written again are not a change, so the upload goes ahead.
    QTest::newRow("written again with the same bytes") << "same" << false;
}

void TestUtilityUploadRig::fileChangedAfterItsCheck()
{
    // The file is read and checked once, before the poll, and an upload sends
    // those bytes; a file that no longer holds them is not uploaded at all.
    // The fixture answers the poll 1.5 s late, so the file changes while the
    // utility waits for it.
    QFETCH(QString, change);
    QFETCH(bool, refused);
    QJsonObject slow = simFixture("2.0.0.10", "1.0.0");
    // The 1.5 s delay on the poll reply leaves the window in which the file is changed.
    slow.insert("replyDelayMs", 1500);
    QVERIFY2(loadFixtures(rig, {slow}), qPrintable(rig.lastError()));
    rig.clearJournal();
    const QByteArray file = uploadFile(5);
    QVERIFY(writeFile("changing.alf", file));

    QProcess p;
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"),
            {"-i", "-f", "changing.alf", "-m", "-s ", "2.0.0.1", "-d", "2.0.0.10"});
    bool polled = false;
    // Waits up to 10 s for the poll to reach the fixture; the utility has read and checked the
    // file by then.
    rig.waitJournal([](const QList<QJsonObject>& j) { return !journalEntries(j, "in", "ArtPoll").isEmpty(); }, 10000,
                    &polled);
    QVERIFY(polled);
    if (change == "same") {
        QVERIFY(writeFile("changing.alf", file));
    } else {
        QFile f("changing.alf");
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (change == "data") {
            // Offset 3000 lies in the data: past the 1060-byte header and inside the 5120-byte
            // file.
            QVERIFY(f.seek(3000));
            QCOMPARE(f.write(QByteArray(16, char(0xA5))), qint64(16));
        } else if (change == "version") {
            // Two bytes at offset 2, inside the header, are overwritten, so the file keeps its
            // size.
            QVERIFY(f.seek(2));
            QCOMPARE(f.write(QByteArray("\x09\x00", 2)), qint64(2));
        } else if (change == "grow") {
            // Grows the file by a single zero byte at its end.
            QVERIFY(f.seek(f.size()));
            QCOMPARE(f.write(QByteArray(1, '\0')), qint64(1));
        } else {
            QVERIFY(f.resize(1060));
        }
    }
    // The change came before the first block.
    QVERIFY(journalEntries(rig.journal(), "out", "ArtPollReply").isEmpty());
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    if (refused) {
        // The output stops right after the upload header: the file is checked again once the
        // fixture is chosen and before any block.
        QVERIFY2(out.endsWith("Uploading to fixture at 2.0.0.10:\n"), out.constData());
        QCOMPARE(err, QByteArray("Error: ALF file changing.alf changed after it was checked\n"));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(journalEntries(rig.journal(), "in", "ArtFirmwareMaster").isEmpty());
        // No block was taken, so the fixture still reports 1.0.0.
        QCOMPARE(rig.fixture("2.0.0.10").value("firmware").toString(), QStringLiteral("1.0.0"));
        return;
    }
    QVERIFY2(out.endsWith("    blockCount=5\n    progress=F - - - LG\n# Firmware uploaded successfully\n"),
             out.constData());
    QCOMPARE(err, QByteArray());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(rig.firmware("2.0.0.10").left(file.size()), file);
    QCOMPARE(rig.fixture("2.0.0.10").value("firmware").toString(), QStringLiteral("2.0.0"));
}

void TestUtilityUploadRig::fileChangedBetweenTwoFixtures()
{
    // The file is looked at again before each upload, not only the first:
    // changed while the first fixture takes it, it goes to no other.
    // The first fixture acknowledges its last block 3 s late, well within
    // the utility's wait for it, so the change lands during its upload.
    QVERIFY2(loadFixtures(rig, {simFixture("2.0.0.10", "1.0.0"), simFixture("2.0.0.11", "1.0.0")}),
             qPrintable(rig.lastError()));
    QVERIFY2(rig.setFault("2.0.0.10", {{"reply", "ArtFirmwareReply"}, {"block", "last"}, {"delayMs", 3000}}),
             qPrintable(rig.lastError()));
    rig.clearJournal();
    // The same length is used below with seed 12, so only the contents differ between the checked
    // file and the rewritten one.
    const QByteArray file = uploadFile(3, 7, 11);
    QVERIFY(writeFile("between.alf", file));

    QProcess p;
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), {"-m", "-f", "between.alf"});
    QByteArray out;
    // Reads stdout until the first upload header shows; a 30 s wait with nothing to read also ends
    // the loop.
    while (!out.contains("Uploading to fixture at") && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    QVERIFY2(out.contains("Uploading to fixture at 2.0.0.10:\n"), out.constData());
    // Its first block has arrived: the first fixture's own check is behind it.
    bool started = false;
    rig.waitJournal(
        [](const QList<QJsonObject>& j) {
            for (const QJsonObject& b : journalEntries(j, "in", "ArtFirmwareMaster"))
                if (b.value("ip").toString() == "2.0.0.10")
                    return true;
            return false;
        },
        10000, &started);
    QVERIFY(started);
    // Rewrites the file during the first fixture's upload, after its own check has passed.
    QVERIFY(writeFile("between.alf", uploadFile(3, 7, 12)));

    const bool ended = p.waitForFinished(60000);
    if (!ended)
        p.kill();
    QVERIFY2(ended, "the utility did not end");
    out += p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(out.endsWith("Uploading to fixture at 2.0.0.10:\n"
                          "    blockCount=3\n"
                          "    progress=F - LG\n"
                          "# Firmware uploaded successfully\n"
                          "########################################\n"
                          "Uploading to fixture at 2.0.0.11:\n"),
             out.constData());
    QCOMPARE(err, QByteArray("Error: ALF file between.alf changed after it was checked\n"));
    // A normal exit with code 1: the utility ended by itself and reported the change.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // The first fixture has the file as it was checked, whole; the second nothing.
    QCOMPARE(rig.firmware("2.0.0.10").left(file.size()), file);
    QStringList order;
    for (const QJsonObject& b : blocksReceived(rig))
        order << b.value("ip").toString();
    QCOMPARE(order, QStringList({"2.0.0.10", "2.0.0.10", "2.0.0.10"}));
    QCOMPARE(rig.firmware("2.0.0.11"), QByteArray());
    QCOMPARE(rig.fixture("2.0.0.11").value("firmware").toString(), QStringLiteral("1.0.0"));
}

CORVANE_TEST_MAIN_CORE(TestUtilityUploadRig)
#include "test_utility_upload_rig.moc"
