// Runs of the utility that end before any socket exists: the help, option
// errors, a bad destination and bad files. Each of these paths returns before
// the poll, so they are safe on the host; everything that polls or uploads is
// tested inside the rig.
#include "alf-maker.h"
#include "test-main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {
const QByteArray kBanner = "# Lumivex Art-Net Fixture Firmware Update Utility (version 0.7 Win32)\n";
const QByteArray kHelp =
    "Parameters:\n"
    "    File:                  -f [fw.alf]    (skip to only perform fixture detection without update)\n"
    "    Destination IP:        -d [x.x.x.x]   (skip to detect connected fixtures)\n"
    "    Source IP:             -s [0.0.0.0]   (skip to choose automatically)\n"
    "    Multi-fixture upload:  -m\n"
    "    Ignore version check:  -i\n"
    "    Test run:              -t             (specify to prevent actual programming taking place)\n"
    "    Show help message:     -h\n";
} // namespace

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

    QTest::newRow("-h") << QStringList{"-h"} << kBanner + kHelp << QByteArray() << 0;
    QTest::newRow("-h before a bad file") << QStringList{"-t", "-h", "-f", "bad.alf"} << kBanner + kHelp
                                          << QByteArray() << 0;
    QTest::newRow("unknown option") << QStringList{"-t", "-q"} << kBanner + kHelp << QByteArray() << 1;
    QTest::newRow("missing value") << QStringList{"-m", "-f"} << kBanner + kHelp << QByteArray() << 1;
    QTest::newRow("-d then -t") << QStringList{"-f", "bad.alf", "-d", "-t"} << kBanner
                                << QByteArray("Error: invalid destination address\n") << 1;
    QTest::newRow("-d all ones") << QStringList{"-d", "255.255.255.255"} << kBanner
                                 << QByteArray("Error: invalid destination address\n") << 1;
    QTest::newRow("missing file") << QStringList{"-f", "nothing.alf"} << kBanner
                                  << QByteArray("Error: failed to open ALF file at nothing.alf\n") << 1;
    QTest::newRow("short file") << QStringList{"-t", "-f", "short.alf"}
                                << kBanner + "# TEST RUN MODE\nOpened ALF file short.alf: \n"
                                << QByteArray("Error: Failed to read ALF header data\n") << 1;
    QTest::newRow("bad checksum")
        << QStringList{"-f", "bad.alf", "-m"}
        << kBanner + "Opened ALF file bad.alf: \n    name=Bad\n    version=1.2.3\n    data_checksum=0x1111\n"
                     "    data_length=2W\n    oemCodes=< 0x1234 >\n    blockCount=2\n"
        << QByteArray("Error: data checksum is invalid (expected=0x1111 actual=0xf9fb)\n") << 1;
    QTest::newRow("FIFO") << QStringList{"-t", "-f", "pipe.alf"} << kBanner + "# TEST RUN MODE\n"
                          << QByteArray("Error: ALF file at pipe.alf is not a regular file\n") << 1;
    QTest::newRow("directory") << QStringList{"-f", "folder.alf"} << kBanner
                               << QByteArray("Error: ALF file at folder.alf is not a regular file\n") << 1;
    QTest::newRow("device") << QStringList{"-f", "/dev/zero"} << kBanner
                            << QByteArray("Error: ALF file at /dev/zero is not a regular file\n") << 1;
    const QByteArray hugeSummary = "    name=Huge\n    version=1.2.3\n    data_checksum=0xf9fb\n";
    QTest::newRow("0xFFFFFFFF words")
        << QStringList{"-t", "-f", "huge.alf"}
        << kBanner + "# TEST RUN MODE\nOpened ALF file huge.alf: \n" + hugeSummary +
               "    data_length=4294967295W\n    oemCodes=< 0x1234 >\n    blockCount=8388610\n"
        << QByteArray("Error: ALF file data length of 4294967295W does not fit an upload (at most 4294966765W)\n")
        << 1;
    // One word less than the limit fits the field: only the file's length is wrong.
    QTest::newRow("largest length that fits")
        << QStringList{"-t", "-f", "edge.alf"}
        << kBanner + "# TEST RUN MODE\nOpened ALF file edge.alf: \n" + hugeSummary +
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
