// The utility's option parser, in-process.
#include "command-line.h"
#include "test-main.h"

#include <QtEndian>
#include <QtTest>

#include <vector>

Q_DECLARE_METATYPE(ParseOutcome)

namespace {
quint32 net(quint8 a, quint8 b, quint8 c, quint8 d)
{
    return qToBigEndian(quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | d);
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void nextOptionStops();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<ParseOutcome>("outcome");
    QTest::addColumn<QString>("file");   // "" = no file
    QTest::addColumn<quint32>("dest");
    QTest::addColumn<quint32>("source");
    QTest::addColumn<QString>("flags");  // letters of the set flags: m, i, t, s (source given), d (dest given)

    QTest::newRow("no arguments") << QStringList{} << ParseOutcome::Run << "" << 0u << 0u << "";
    QTest::newRow("-h before -f") << QStringList{"-h", "-f", "x.alf"} << ParseOutcome::Help << "" << 0u << 0u << "";
    QTest::newRow("-h after options") << QStringList{"-t", "-h", "-q"} << ParseOutcome::Help << "" << 0u << 0u << "t";
    QTest::newRow("unknown option") << QStringList{"-m", "-x", "-t"} << ParseOutcome::BadOption << "" << 0u << 0u
                                    << "m";
    QTest::newRow("trailing -f") << QStringList{"-t", "-f"} << ParseOutcome::BadOption << "" << 0u << 0u << "t";
    QTest::newRow("trailing -d") << QStringList{"-d"} << ParseOutcome::BadOption << "" << 0u << 0u << "";
    QTest::newRow("-s with its blank") << QStringList{"-s ", "2.0.0.1"} << ParseOutcome::Run << "" << 0u
                                       << net(2, 0, 0, 1) << "s";
    QTest::newRow("-mi is -m alone") << QStringList{"-mi"} << ParseOutcome::Run << "" << 0u << 0u << "m";
    QTest::newRow("-ffoo takes the next argument")
        << QStringList{"-ffoo", "bar"} << ParseOutcome::Run << "bar" << 0u << 0u << "";
    QTest::newRow("lone - passed over") << QStringList{"-", "-t"} << ParseOutcome::Run << "" << 0u << 0u << "t";
    QTest::newRow("-: passed over") << QStringList{"-:", "-i"} << ParseOutcome::Run << "" << 0u << 0u << "i";
    QTest::newRow("x stops parsing") << QStringList{"x", "-t"} << ParseOutcome::Run << "" << 0u << 0u << "";
    QTest::newRow("-d takes -t as its value")
        << QStringList{"-d", "-t"} << ParseOutcome::BadDestination << "" << 0xFFFFFFFFu << 0u << "d";
    QTest::newRow("-d 2.1 is 2.0.0.1") << QStringList{"-d", "2.1"} << ParseOutcome::Run << "" << net(2, 0, 0, 1)
                                       << 0u << "d";
    QTest::newRow("-d all ones") << QStringList{"-d", "255.255.255.255"} << ParseOutcome::BadDestination << ""
                                 << 0xFFFFFFFFu << 0u << "d";
    QTest::newRow("-d zero") << QStringList{"-d", "0.0.0.0"} << ParseOutcome::BadDestination << "" << 0u << 0u
                             << "d";
    QTest::newRow("-d no address") << QStringList{"-d", "fixture"} << ParseOutcome::BadDestination << ""
                                   << 0xFFFFFFFFu << 0u << "d";
    QTest::newRow("window's discovery arguments")
        << QStringList{"-s ", "2.0.0.1", "-t", "-i", "-f", "/tmp/a b.alf"} << ParseOutcome::Run << "/tmp/a b.alf"
        << 0u << net(2, 0, 0, 1) << "its";
    QTest::newRow("window's upload arguments")
        << QStringList{"-i", "-f", "fw.alf", "-m", "-s ", "2.0.0.1", "-d", "2.0.0.17"} << ParseOutcome::Run
        << "fw.alf" << net(2, 0, 0, 17) << net(2, 0, 0, 1) << "mids";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(ParseOutcome, outcome);
    QFETCH(QString, file);
    QFETCH(quint32, dest);
    QFETCH(quint32, source);
    QFETCH(QString, flags);

    std::vector<QByteArray> storage{QByteArray("corvane-artnet")};
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& s : storage)
        argv.push_back(s.constData());
    argv.push_back(nullptr);

    RunSettings settings;
    QCOMPARE(parseCommandLine(int(storage.size()), argv.data(), settings), outcome);
    QCOMPARE(QString::fromStdString(settings.filePath), file);
    QCOMPARE(settings.fileGiven, !file.isEmpty());
    QCOMPARE(settings.destination, dest);
    QCOMPARE(settings.source, source);
    QCOMPARE(settings.multi, flags.contains('m'));
    QCOMPARE(settings.ignoreVersion, flags.contains('i'));
    QCOMPARE(settings.testRun, flags.contains('t'));
    QCOMPARE(settings.sourceGiven, flags.contains('s'));
    QCOMPARE(settings.destinationGiven, flags.contains('d'));
}

void TestCommandLine::nextOptionStops()
{
    // An unknown option does not advance; the end leaves optind at the stopper.
    const char* argv[] = {"p", "-m", "-y", "z", nullptr};
    OptionParser p;
    QCOMPARE(nextOption(p, 4, argv, kOptionString), int('m'));
    QCOMPARE(nextOption(p, 4, argv, kOptionString), int('?'));
    QCOMPARE(p.optind, 2);
    const char* argv2[] = {"p", "-t", "file", "-m", nullptr};
    OptionParser q;
    QCOMPARE(nextOption(q, 4, argv2, kOptionString), int('t'));
    QCOMPARE(nextOption(q, 4, argv2, kOptionString), -1);
    QCOMPARE(q.optind, 2);
}

CORVANE_TEST_MAIN_CORE(TestCommandLine)
#include "test_command_line.moc"
