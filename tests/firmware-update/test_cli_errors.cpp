// Runs of the utility that end before any socket exists: the help, option
// errors, a bad destination and bad files. Each of these paths returns before
// the poll, so they are safe on the host; everything that polls or uploads is
// tested inside the rig.
#include "alf-maker.h"
#include "test-main.h"
#include "utility-texts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

class TestCliErrors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void run_data();
    void run();
};

void TestCliErrors::initTestCase()
{
    AlfSpec bad;
    bad.name = "Bad";
    bad.data = QByteArray::fromHex("01020304");
    bad.autoChecksum = false;
    bad.checksum = 0x1111;
    QVERIFY(writeFile(QStringLiteral("bad.alf"), makeAlf(bad)));
    QVERIFY(writeFile(QStringLiteral("short.alf"), QByteArray(100, 'x')));
    // Opening a FIFO for reading waits for a writer; none ever comes.
    QFile::remove(QStringLiteral("pipe.alf"));
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {QStringLiteral("pipe.alf")}), 0);
    QVERIFY(QDir().mkpath(QStringLiteral("folder.alf")));
    // A header announcing 0xFFFFFFFF words: the upload's 32-bit length of the
    // whole file would wrap. No 8 GiB file is needed to show the refusal.
    AlfSpec huge;
    huge.name = "Huge";
    huge.data = QByteArray::fromHex("01020304");
    QByteArray hugeFile = makeAlf(huge);
    hugeFile[1056] = hugeFile[1057] = hugeFile[1058] = hugeFile[1059] = char(0xFF);
    QVERIFY(writeFile(QStringLiteral("huge.alf"), hugeFile));
    // The largest length that still fits.
    QByteArray edge = makeAlf(huge);
    edge[1056] = char(0xFF);
    edge[1057] = char(0xFF);
    edge[1058] = char(0xFD);
    edge[1059] = char(0xED);
    QVERIFY(writeFile(QStringLiteral("edge.alf"), edge));
}

void TestCliErrors::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    QTest::newRow("-h") << QStringList{"-h"} << kUtilityBanner + kUtilityHelp << QByteArray() << 0;
    QTest::newRow("-h before a bad file") << QStringList{"-t", "-h", "-f", "bad.alf"} << kUtilityBanner + kUtilityHelp
                                          << QByteArray() << 0;
    // A command line not understood: the error line, the help, status 1, and
    // nothing opened (bad.alf would give its checksum error).
    QTest::newRow("unknown option") << QStringList{"-t", "-q"} << kUtilityBanner + kUtilityHelp
                                    << QByteArray("Error: unknown option \"-q\"\n") << 1;
    QTest::newRow("missing value") << QStringList{"-m", "-f"} << kUtilityBanner + kUtilityHelp
                                   << QByteArray("Error: option \"-f\" needs a value\n") << 1;
    QTest::newRow("-d followed by -t") << QStringList{"-f", "bad.alf", "-d", "-t"} << kUtilityBanner + kUtilityHelp
                                       << QByteArray("Error: option \"-d\" needs a value\n") << 1;
    QTest::newRow("options written together") << QStringList{"-f", "bad.alf", "-i", "-mt", "-d", "2.0.0.10"}
                                              << kUtilityBanner + kUtilityHelp << QByteArray("Error: unknown option \"-mt\"\n")
                                              << 1;
    QTest::newRow("a stray word") << QStringList{"-f", "bad.alf", "-d", "2.0.0.10", "stray", "-t"}
                                  << kUtilityBanner + kUtilityHelp << QByteArray("Error: unexpected argument \"stray\"\n") << 1;
    QTest::newRow("-d with an address that is no unicast one")
        << QStringList{"-f", "bad.alf", "-d", "0.0.0.0"} << kUtilityBanner
        << QByteArray("Error: invalid destination address\n") << 1;
    QTest::newRow("-d all ones") << QStringList{"-d", "255.255.255.255"} << kUtilityBanner
                                 << QByteArray("Error: invalid destination address\n") << 1;
    QTest::newRow("-s no address") << QStringList{"-f", "bad.alf", "-s ", "eth0", "-d", "2.0.0.10"}
                                   << kUtilityBanner << QByteArray("Error: invalid source address\n") << 1;
    QTest::newRow("missing file") << QStringList{"-f", "nothing.alf"} << kUtilityBanner
                                  << QByteArray("Error: failed to open ALF file at nothing.alf\n") << 1;
    QTest::newRow("short file") << QStringList{"-t", "-f", "short.alf"}
                                << kUtilityBanner + "# TEST RUN MODE\nOpened ALF file short.alf: \n"
                                << QByteArray("Error: Failed to read ALF header data\n") << 1;
    QTest::newRow("bad checksum")
        << QStringList{"-f", "bad.alf", "-m"}
        << kUtilityBanner + "Opened ALF file bad.alf: \n    name=Bad\n    version=1.2.3\n    data_checksum=0x1111\n"
                     "    data_length=2W\n    oemCodes=< 0x1234 >\n    blockCount=2\n"
        << QByteArray("Error: data checksum is invalid (expected=0x1111 actual=0xf9fb)\n") << 1;
    QTest::newRow("FIFO") << QStringList{"-t", "-f", "pipe.alf"} << kUtilityBanner + "# TEST RUN MODE\n"
                          << QByteArray("Error: ALF file at pipe.alf is not a regular file\n") << 1;
    QTest::newRow("directory") << QStringList{"-f", "folder.alf"} << kUtilityBanner
                               << QByteArray("Error: ALF file at folder.alf is not a regular file\n") << 1;
    QTest::newRow("device") << QStringList{"-f", "/dev/zero"} << kUtilityBanner
                            << QByteArray("Error: ALF file at /dev/zero is not a regular file\n") << 1;
    const QByteArray hugeSummary = "    name=Huge\n    version=1.2.3\n    data_checksum=0xf9fb\n";
    QTest::newRow("0xFFFFFFFF words")
        << QStringList{"-t", "-f", "huge.alf"}
        << kUtilityBanner + "# TEST RUN MODE\nOpened ALF file huge.alf: \n" + hugeSummary +
               "    data_length=4294967295W\n    oemCodes=< 0x1234 >\n    blockCount=8388610\n"
        << QByteArray("Error: ALF file data length of 4294967295W does not fit an upload (at most 4294966765W)\n")
        << 1;
    // One word less than the limit fits the field: only the file's length is wrong.
    QTest::newRow("largest length that fits")
        << QStringList{"-t", "-f", "edge.alf"}
        << kUtilityBanner + "# TEST RUN MODE\nOpened ALF file edge.alf: \n" + hugeSummary +
               "    data_length=4294966765W\n    oemCodes=< 0x1234 >\n    blockCount=8388608\n"
        << QByteArray("Error: ALF file length does not agree with header (expected=8589934590B actual=1064B)\n")
        << 1;
}

void TestCliErrors::run()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), args);
    // Only a guard against a run that never ends (a FIFO used to block it for ever).
    const bool finished = p.waitForFinished(10000);
    if (!finished)
        p.kill();
    QVERIFY2(finished, "the utility did not end");
    qInfo("ended after %lld ms", clock.elapsed());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.readAllStandardOutput(), out);
    QCOMPARE(p.readAllStandardError(), err);
    QCOMPARE(p.exitCode(), status);
}

CORVANE_TEST_MAIN_CORE(TestCliErrors)
#include "test_cli_errors.moc"
