// The utility's option parser, in-process.
#include "command-line.h"
#include "test-main.h"

#include <QtEndian>
#include <QtTest>

#include <vector>

// Lets ParseOutcome be a column type of the data table and be read back with QFETCH.
Q_DECLARE_METATYPE(ParseOutcome)

namespace {
// Packs a.b.c.d into one word and puts it in big-endian (network) order, so net(2, 0, 0, 1) has
// the bytes 02 00 00 01 in memory on any host. The rows compare the parser's stored addresses
// against this form.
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

// Each row gives the words after the program name and the whole RunSettings expected afterwards,
// including what was set before a refusal stopped the parse. For example, in "unknown option" the
// -m before -x stays set and the -t after it is never applied.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<ParseOutcome>("outcome");
    QTest::addColumn<QString>("file");   // "" = no file
    QTest::addColumn<quint32>("dest");
    QTest::addColumn<quint32>("source");
    QTest::addColumn<QString>("flags");  // letters of the set flags: m, i, t, s (source given), d (dest given)
    QTest::addColumn<QByteArray>("refusal"); // the error line of a refused command line

    // Rows whose outcome has no refusal line expect an empty one: Run, Help, BadDestination and
    // BadSource.
    const QByteArray none;
    QTest::newRow("no arguments") << QStringList{} << ParseOutcome::Run << "" << 0u << 0u << "" << none;
    // -h ends the parse at once: the -f after it is never read, and in the next row the -q after
    // it is never refused, while the -t before it stays set.
    QTest::newRow("-h before -f") << QStringList{"-h", "-f", "x.alf"} << ParseOutcome::Help << "" << 0u << 0u << ""
                                  << none;
    QTest::newRow("-h after options") << QStringList{"-t", "-h", "-q"} << ParseOutcome::Help << "" << 0u << 0u << "t"
                                      << none;
    QTest::newRow("unknown option") << QStringList{"-m", "-x", "-t"} << ParseOutcome::UnknownOption << "" << 0u << 0u
                                    << "m" << QByteArray("Error: unknown option \"-x\"\n");
    QTest::newRow("trailing -f") << QStringList{"-t", "-f"} << ParseOutcome::MissingValue << "" << 0u << 0u << "t"
                                 << QByteArray("Error: option \"-f\" needs a value\n");
    QTest::newRow("trailing -d") << QStringList{"-d"} << ParseOutcome::MissingValue << "" << 0u << 0u << ""
                                 << QByteArray("Error: option \"-d\" needs a value\n");
    // A blank after the option letter is accepted, so "-s " acts as -s and takes the next word as
    // its value.
    QTest::newRow("-s with its blank") << QStringList{"-s ", "2.0.0.1"} << ParseOutcome::Run << "" << 0u
                                       << net(2, 0, 0, 1) << "s" << none;
    QTest::newRow("blanks after options") << QStringList{"-t ", "-f  ", "a.alf", "-m\t"} << ParseOutcome::Run
                                          << "a.alf" << 0u << 0u << "mt" << none;
    // Options written together are refused, whatever their letters.
    QTest::newRow("-mt") << QStringList{"-f", "fw.alf", "-i", "-mt", "-d", "2.0.0.10"} << ParseOutcome::UnknownOption
                         << "fw.alf" << 0u << 0u << "i" << QByteArray("Error: unknown option \"-mt\"\n");
    // Bundled letters are refused even when each letter alone is a valid flag.
    QTest::newRow("-mi") << QStringList{"-mi"} << ParseOutcome::UnknownOption << "" << 0u << 0u << ""
                         << QByteArray("Error: unknown option \"-mi\"\n");
    QTest::newRow("-t with a blank inside") << QStringList{"- t"} << ParseOutcome::UnknownOption << "" << 0u << 0u
                                            << "" << QByteArray("Error: unknown option \"- t\"\n");
    // A value joined to -f is not split off: the whole word is refused, so "bar" is never reached.
    QTest::newRow("-ffoo") << QStringList{"-ffoo", "bar"} << ParseOutcome::UnknownOption << "" << 0u << 0u << ""
                           << QByteArray("Error: unknown option \"-ffoo\"\n");
    QTest::newRow("lone -") << QStringList{"-", "-t"} << ParseOutcome::UnknownOption << "" << 0u << 0u << ""
                            << QByteArray("Error: unknown option \"-\"\n");
    QTest::newRow("-:") << QStringList{"-:", "-i"} << ParseOutcome::UnknownOption << "" << 0u << 0u << ""
                        << QByteArray("Error: unknown option \"-:\"\n");
    // A non-option word stops the parse where it stands, so the -t after "x" is never applied.
    QTest::newRow("a word first") << QStringList{"x", "-t"} << ParseOutcome::StrayArgument << "" << 0u << 0u << ""
                                  << QByteArray("Error: unexpected argument \"x\"\n");
    // Everything before the stray word (-f, -i, -d) is kept, and the -t after it is not applied.
    QTest::newRow("a stray word before -t")
        << QStringList{"-f", "fw.alf", "-i", "-d", "2.0.0.10", "stray", "-t"} << ParseOutcome::StrayArgument
        << "fw.alf" << net(2, 0, 0, 10) << 0u << "id" << QByteArray("Error: unexpected argument \"stray\"\n");
    QTest::newRow("a stray word last") << QStringList{"-t", "-f", "fw.alf", "more.alf"}
                                       << ParseOutcome::StrayArgument << "fw.alf" << 0u << 0u << "t"
                                       << QByteArray("Error: unexpected argument \"more.alf\"\n");
    // An empty word is still an argument, and the refusal quotes it as "".
    QTest::newRow("an empty word") << QStringList{"-t", ""} << ParseOutcome::StrayArgument << "" << 0u << 0u << "t"
                                   << QByteArray("Error: unexpected argument \"\"\n");
    // The refusal line prints the line break as '?', so the error stays on one line.
    QTest::newRow("a line break in a word") << QStringList{"-t", "a\nb"} << ParseOutcome::StrayArgument << "" << 0u
                                            << 0u << "t" << QByteArray("Error: unexpected argument \"a?b\"\n");
    // A word that starts with '-' is never taken as an option's value, so the option counts as
    // missing its value.
    QTest::newRow("-d takes no -t as its value")
        << QStringList{"-d", "-t"} << ParseOutcome::MissingValue << "" << 0u << 0u << ""
        << QByteArray("Error: option \"-d\" needs a value\n");
    QTest::newRow("-f takes no -t as its value")
        << QStringList{"-f", "-t", "-d", "2.0.0.10"} << ParseOutcome::MissingValue << "" << 0u << 0u << ""
        << QByteArray("Error: option \"-f\" needs a value\n");
    // The refusal quotes the option as written, with its blank.
    QTest::newRow("-s with its blank, then no value")
        << QStringList{"-s ", "-d", "2.0.0.10"} << ParseOutcome::MissingValue << "" << 0u << 0u << ""
        << QByteArray("Error: option \"-s \" needs a value\n");
    // The two-part form puts the last number in the low bytes: "2.1" becomes 2.0.0.1.
    QTest::newRow("-d 2.1 is 2.0.0.1") << QStringList{"-d", "2.1"} << ParseOutcome::Run << "" << net(2, 0, 0, 1)
                                       << 0u << "d" << none;
    // All ones is stored as 0xFFFFFFFF and refused. destinationGiven is still set.
    QTest::newRow("-d all ones") << QStringList{"-d", "255.255.255.255"} << ParseOutcome::BadDestination << ""
                                 << 0xFFFFFFFFu << 0u << "d" << none;
    QTest::newRow("-d zero") << QStringList{"-d", "0.0.0.0"} << ParseOutcome::BadDestination << "" << 0u << 0u
                             << "d" << none;
    // An unparsable word is stored as 0xFFFFFFFF, the same value as all ones.
    QTest::newRow("-d no address") << QStringList{"-d", "fixture"} << ParseOutcome::BadDestination << ""
                                   << 0xFFFFFFFFu << 0u << "d" << none;
    // The -d after the bad -s is still parsed, so the source is checked only after the whole line
    // has been read.
    QTest::newRow("-s no address") << QStringList{"-s ", "eth0", "-d", "2.0.0.10"} << ParseOutcome::BadSource << ""
                                   << net(2, 0, 0, 10) << 0xFFFFFFFFu << "sd" << none;
    QTest::newRow("-s all ones") << QStringList{"-s", "255.255.255.255"} << ParseOutcome::BadSource << "" << 0u
                                 << 0xFFFFFFFFu << "s" << none;
    QTest::newRow("-s empty") << QStringList{"-s ", ""} << ParseOutcome::BadSource << "" << 0u << 0xFFFFFFFFu << "s"
                              << none;
    // A zero source is accepted, unlike a zero destination, and sourceGiven is set with a source
    // of 0.
    QTest::newRow("-s zero is any address") << QStringList{"-s", "0.0.0.0", "-d", "2.0.0.10"} << ParseOutcome::Run
                                            << "" << net(2, 0, 0, 10) << 0u << "sd" << none;
    // A path holding a blank stays one word and is kept whole.
    QTest::newRow("window's discovery arguments")
        << QStringList{"-s ", "2.0.0.1", "-t", "-i", "-f", "/tmp/a b.alf"} << ParseOutcome::Run << "/tmp/a b.alf"
        << 0u << net(2, 0, 0, 1) << "its" << none;
    QTest::newRow("window's upload arguments")
        << QStringList{"-i", "-f", "fw.alf", "-m", "-s ", "2.0.0.1", "-d", "2.0.0.17"} << ParseOutcome::Run
        << "fw.alf" << net(2, 0, 0, 17) << net(2, 0, 0, 1) << "mids" << none;
    // The command lines of the README.
    QTest::newRow("README -f") << QStringList{"-f", "fixture.alf"} << ParseOutcome::Run << "fixture.alf" << 0u
                               << 0u << "" << none;
    QTest::newRow("README -m") << QStringList{"-f", "fixture.alf", "-m"} << ParseOutcome::Run << "fixture.alf"
                               << 0u << 0u << "m" << none;
    QTest::newRow("README -t") << QStringList{"-f", "fixture.alf", "-t"} << ParseOutcome::Run << "fixture.alf"
                               << 0u << 0u << "t" << none;
    QTest::newRow("README -d") << QStringList{"-f", "fixture.alf", "-d", "2.0.0.10"} << ParseOutcome::Run
                               << "fixture.alf" << net(2, 0, 0, 10) << 0u << "d" << none;
    QTest::newRow("README -s") << QStringList{"-s", "2.0.0.1", "-f", "fixture.alf"} << ParseOutcome::Run
                               << "fixture.alf" << 0u << net(2, 0, 0, 1) << "s" << none;
}

// Builds an argv the way the system hands it to main: the program name first, the UTF-8 of each
// word after it, and a null at the end. storage is filled completely before any pointer is taken,
// and it outlives argv.
void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(ParseOutcome, outcome);
    QFETCH(QString, file);
    QFETCH(quint32, dest);
    QFETCH(quint32, source);
    QFETCH(QString, flags);
    QFETCH(QByteArray, refusal);

    std::vector<QByteArray> storage{QByteArray("corvane-artnet")};
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& s : storage)
        argv.push_back(s.constData());
    argv.push_back(nullptr);

    RunSettings settings;
    // argc counts storage and not the trailing null, so argv[argc] is nullptr, as in a real main.
    const ParseResult result = parseCommandLine(int(storage.size()), argv.data(), settings);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(QByteArray::fromStdString(refusalLine(result)), refusal);
    QCOMPARE(QString::fromStdString(settings.filePath), file);
    // A row with an empty file expects both an empty path and fileGiven false.
    QCOMPARE(settings.fileGiven, !file.isEmpty());
    QCOMPARE(settings.destination, dest);
    QCOMPARE(settings.source, source);
    QCOMPARE(settings.multi, flags.contains('m'));
    QCOMPARE(settings.ignoreVersion, flags.contains('i'));
    QCOMPARE(settings.testRun, flags.contains('t'));
    QCOMPARE(settings.sourceGiven, flags.contains('s'));
    QCOMPARE(settings.destinationGiven, flags.contains('d'));
}

// Drives the low-level scanner directly to check where optind is left after each kind of stop.
void TestCommandLine::nextOptionStops()
{
    // A refused argument does not advance; the end leaves optind at the stopper.
    const char* argv[] = {"p", "-m", "-y", "z", nullptr};
    OptionParser p;
    QCOMPARE(nextOption(p, 4, argv, kOptionString), int('m'));
    // "-y" is refused with '?', and optind stays at 2, on "-y" itself.
    QCOMPARE(nextOption(p, 4, argv, kOptionString), int('?'));
    QCOMPARE(p.optind, 2);
    const char* argv2[] = {"p", "-t", "file", "-m", nullptr};
    OptionParser q;
    QCOMPARE(nextOption(q, 4, argv2, kOptionString), int('t'));
    // The non-option "file" ends the scan with -1, so the "-m" after it is never seen.
    QCOMPARE(nextOption(q, 4, argv2, kOptionString), -1);
    QCOMPARE(q.optind, 2);
    const char* argv3[] = {"p", "-s ", "2.1", "-mt", "-d", "-t", nullptr};
    OptionParser r;
    QCOMPARE(nextOption(r, 6, argv3, kOptionString), int('s'));
    // optarg points at the very next word of argv, not at a copy of it.
    QCOMPARE(r.optarg, argv3[2]);
    QCOMPARE(nextOption(r, 6, argv3, kOptionString), int('?'));
    QCOMPARE(r.optind, 3);
    // After a refusal the scanner does not advance by itself, so the test steps past "-mt" by
    // hand.
    ++r.optind;
    // "-d" followed by "-t" gives ':' for a missing value, and optind stays on "-d".
    QCOMPARE(nextOption(r, 6, argv3, kOptionString), int(':'));
    QCOMPARE(r.optind, 4);
}

CORVANE_TEST_MAIN_CORE(TestCommandLine)
#include "test_command_line.moc"
