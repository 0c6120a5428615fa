// Runs of the utility that end before any socket exists: the help, option
// errors, a bad destination and bad files. Each of these paths returns before
// the poll, so they are safe on the host; everything that polls or uploads is
// tested inside the rig.
#include "alf-maker.h"
#include "test-main.h"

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
}

void TestCliErrors::run()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    QProcess p;
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.readAllStandardOutput(), out);
    QCOMPARE(p.readAllStandardError(), err);
    QCOMPARE(p.exitCode(), status);
}

CORVANE_TEST_MAIN_CORE(TestCliErrors)
#include "test_cli_errors.moc"
