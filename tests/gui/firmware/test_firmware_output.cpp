// The reading of the firmware utility's standard output, without a window:
// complete lines across pieces, fixture reports into rows, and the progress,
// block count and success line of an upload run.
#include <QtTest>

#include "firmware-output.h"
#include "test-main.h"

// Lets QTest::addColumn and QFETCH carry DetectedFixture, and lists of it, in the data tables.
Q_DECLARE_METATYPE(DetectedFixture)

namespace {
// Builds one report as the utility prints it: a "Fixture detected:" line, then indented key=value
// lines with fixed mac, estaMan, oemCode and portName values; the upgradeStatus line is added only
// for a non-empty status, so an empty one gives a report without it.
QByteArray report(const QByteArray& ip, const QByteArray& version, const QByteArray& longName,
                  const QByteArray& status)
{
    QByteArray r = "Fixture detected:\n    ip=" + ip + "\n    mac=02:00:02:00:00:0a\n    estaMan=0x7ff0\n"
                   "    oemCode=0x1234\n    version=" + version + "\n    portName=Spot\n    longName=" + longName +
                   "\n";
    if (!status.isEmpty())
        r += "    upgradeStatus=" + status + "\n";
    return r;
}

// A test run as the utility prints it, with the file's summary first.
QByteArray testRun(const QByteArray& reports)
{
    // The summary's own indented version= and blockCount= lines look like report keys but come
    // before any "Fixture detected:" line, which the summary-version row depends on; the reports
    // are followed by a blank line and the closing lines.
    return "# Lumivex Art-Net Fixture Firmware Update Utility (version 0.7 Win32)\n# TEST RUN MODE\n"
           "Opened ALF file /tmp/fw-v1.alf: \n    name=Spot firmware\n    version=1.3.0\n"
           "    data_checksum=0xffff\n    data_length=494W\n    oemCodes=< 0x1234 >\n    blockCount=2\n"
           "########################################\n" +
           reports + "\n1 fixtures to update\n########################################\n"
                     "Skipped update of fixture at 2.0.0.10 due to -t flag\n";
}

// Feeds `text` in pieces of `size` bytes (0: whole) and collects every row.
QList<DetectedFixture> parseInPieces(const QByteArray& text, int size)
{
    DiscoveryOutputParser parser;
    QList<DetectedFixture> rows;
    // Decoding first and then cutting the QString means a cut never falls inside a UTF-8 sequence;
    // sizes count UTF-16 units, not bytes.
    const QString all = QString::fromUtf8(text);
    // With size 0 the whole text goes in one feed; for empty text the loop does not run and only
    // finish() is called.
    const int step = size > 0 ? size : int(all.size());
    for (int i = 0; i < all.size(); i += step)
        rows += parser.feed(all.mid(i, step));
    // finish() gives the row of a last report whose final line has no line end.
    rows += parser.finish();
    return rows;
}

// One row per fixture, the last values winning (what the table keeps).
QList<DetectedFixture> tableOf(const QList<DetectedFixture>& rows)
{
    QList<DetectedFixture> table;
    for (const DetectedFixture& f : rows) {
        // Rows are matched by address only; a later row for the same address changes just the
        // version, so the long name of the first row stays.
        auto it = std::find_if(table.begin(), table.end(), [&](const DetectedFixture& t) { return t.ip == f.ip; });
        if (it != table.end())
            it->version = f.version;
        else
            table.append(f);
    }
    return table;
}
} // namespace

class TestFirmwareOutput : public QObject {
    Q_OBJECT
private slots:
    void lineBuffer();
    void dottedQuad_data();
    void dottedQuad();
    void reports_data();
    void reports();
    void reportsInAnyPieces_data();
    void reportsInAnyPieces();
    void uploadProgress_data();
    void uploadProgress();
    void blockCountCutByThePipe();
    void blockCountAtTheVeryEnd();
    void detectionFailure_data();
    void detectionFailure();
};

void TestFirmwareOutput::lineBuffer()
{
    // append returns each line completed so far, without its "\n" but with any "\r", and an empty
    // string for an empty line; it keeps the unfinished tail in pending(), and finish() hands that
    // tail out once.
    OutputLineBuffer b;
    QCOMPARE(b.append(QStringLiteral("ab")), QStringList());
    QCOMPARE(b.pending(), QStringLiteral("ab"));
    // "abc" joins the held "ab" with the new "c"; the "\r" of "\r\n" stays in the line, and the
    // two "\n" in a row give the empty third line.
    QCOMPARE(b.append(QStringLiteral("c\r\nde\n\nf")),
             (QStringList{QStringLiteral("abc\r"), QStringLiteral("de"), QString()}));
    QCOMPARE(b.pending(), QStringLiteral("f"));
    QCOMPARE(b.append(QStringLiteral("\n")), QStringList{QStringLiteral("f")});
    QCOMPARE(b.finish(), QStringList());
    b.append(QStringLiteral("tail"));
    QCOMPARE(b.finish(), QStringList{QStringLiteral("tail")});
    // A second finish() does not hand the tail out again.
    QCOMPARE(b.finish(), QStringList());
}

void TestFirmwareOutput::dottedQuad_data()
{
    // strict holds for exactly four dot-separated parts, each of one to three ASCII digits, with
    // no leading zero unless the part is 0, and a value of at most 255; blanks, signs, hex
    // prefixes and empty parts all fail.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("strict");
    QTest::newRow("plain") << "2.0.0.10" << true;
    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("top") << "255.255.255.255" << true;
    QTest::newRow("octet too big") << "2.0.0.256" << false;
    QTest::newRow("leading zero") << "2.0.0.010" << false;
    QTest::newRow("three parts") << "2.0.10" << false;
    QTest::newRow("five parts") << "2.0.0.1.1" << false;
    QTest::newRow("empty part") << "2..0.1" << false;
    QTest::newRow("blank inside") << "2.0. 0.1" << false;
    QTest::newRow("trailing blank") << "2.0.0.1 " << false;
    QTest::newRow("sign") << "2.0.0.+1" << false;
    QTest::newRow("hex") << "2.0.0.0x1" << false;
    QTest::newRow("four digits") << "2.0.0.1000" << false;
    // U+0661 is a Unicode decimal digit that QChar::isDigit accepts, so the check has to test for
    // the ASCII digits themselves.
    QTest::newRow("non-ASCII digit") << QStringLiteral("2.0.0.\u0661") << false;
    QTest::newRow("empty") << "" << false;
}

void TestFirmwareOutput::dottedQuad()
{
    QFETCH(QString, text);
    QFETCH(bool, strict);
    QCOMPARE(isStrictDottedQuad(text), strict);
}

void TestFirmwareOutput::reports_data()
{
    // Rows come only from reports whose upgradeStatus is upgrade-required and whose ip= value is a
    // strict dotted quad; a line's key is the text before its first "=" and its value is the rest,
    // so names that contain key text stay names.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QList<DetectedFixture>>("table");

    const DetectedFixture spot10{"Spot 10", "2.0.0.10", "1.2.3"};
    QTest::newRow("one to update")
        << testRun(report("2.0.0.10", "1.2.3", "Spot 10", "upgrade-required")) << QList<DetectedFixture>{spot10};
    QTest::newRow("only upgrade-required")
        << testRun(report("2.0.0.11", "1.3.0", "Up to date", "up-to-date") +
                   report("2.0.0.10", "1.2.3", "Spot 10", "upgrade-required") +
                   report("2.0.0.12", "1.2.3", "Other", "incompatible"))
        << QList<DetectedFixture>{spot10};
    // An incompatible report right after a row was added adds nothing and
    // does not change that row.
    QTest::newRow("incompatible after a row")
        << testRun(report("2.0.0.10", "1.2.3", "Spot 10", "upgrade-required") +
                   report("2.0.0.12", "0.9.0", "Other", "incompatible"))
        << QList<DetectedFixture>{spot10};
    // A report with no upgradeStatus line gives no row.
    QTest::newRow("without a file no status")
        << testRun(report("2.0.0.10", "1.2.3", "Spot 10", QByteArray())) << QList<DetectedFixture>();
    // The file's own version line does not make a row of a report without one.
    QTest::newRow("summary version stays out")
        << testRun("Fixture detected:\n    ip=2.0.0.10\n    longName=Spot\n    upgradeStatus=upgrade-required\n")
        << QList<DetectedFixture>();
    QTest::newRow("name with ip=")
        << testRun(report("2.0.0.10", "1.2.3", "ip=9.9.9.9 version=0.0.1", "upgrade-required"))
        << QList<DetectedFixture>{{"ip=9.9.9.9 version=0.0.1", "2.0.0.10", "1.2.3"}};
    QTest::newRow("name with Fixture detected:")
        << testRun(report("2.0.0.10", "1.2.3", "Fixture detected: upgradeStatus=x", "upgrade-required"))
        << QList<DetectedFixture>{{"Fixture detected: upgradeStatus=x", "2.0.0.10", "1.2.3"}};
    QTest::newRow("short name with keys")
        << testRun(report("2.0.0.10", "1.2.3", "Spot", "upgrade-required")
                       .replace("portName=Spot", "portName=ip=1.1.1.1"))
        << QList<DetectedFixture>{{"Spot", "2.0.0.10", "1.2.3"}};
    QTest::newRow("value after the first =")
        << testRun(report("2.0.0.10", "1.2.3", "a=b=c", "upgrade-required"))
        << QList<DetectedFixture>{{"a=b=c", "2.0.0.10", "1.2.3"}};
    QTest::newRow("empty long name")
        << testRun(report("2.0.0.10", "1.2.3", "", "upgrade-required"))
        << QList<DetectedFixture>{{"", "2.0.0.10", "1.2.3"}};
    // Both addresses fail the strict check, one for its leading zero and one because 300 is above
    // 255, so neither report makes a row.
    QTest::newRow("address not a dotted quad")
        << testRun(report("2.0.0.010", "1.2.3", "Spot", "upgrade-required") +
                   report("2.0.0.300", "1.2.3", "Spot", "upgrade-required"))
        << QList<DetectedFixture>();
    // Every line ends in "\r\n", so the "\r" that the line buffer keeps must be dropped before
    // values are compared.
    QTest::newRow("carriage returns")
        << testRun(report("2.0.0.10", "1.2.3", "Spot 10", "upgrade-required")).replace("\n", "\r\n")
        << QList<DetectedFixture>{spot10};
    QTest::newRow("UTF-8 name")
        << testRun(report("2.0.0.10", "1.2.3", "Proj\xc3\xa8" "ctor \xe2\x80\x94 A", "upgrade-required"))
        << QList<DetectedFixture>{{QStringLiteral("Proj\u00e8ctor \u2014 A"), "2.0.0.10", "1.2.3"}};
    // There is no testRun wrapper here: the report's last line has no line end and is read only
    // through finish().
    QTest::newRow("last line without a line end")
        << report("2.0.0.10", "1.2.3", "Spot 10", QByteArray()) + "    upgradeStatus=upgrade-required"
        << QList<DetectedFixture>{spot10};

    QByteArray twenty;
    QList<DetectedFixture> twentyRows;
    // Every fourth report (i = 3, 7, 11, 15, 19) is up-to-date, which leaves 15 rows; the versions
    // run from 1.2.0 to 1.2.9 twice.
    for (int i = 0; i < 20; ++i) {
        const QByteArray ip = "2.0.0." + QByteArray::number(10 + i);
        twenty += report(ip, "1.2." + QByteArray::number(i % 10), "Spot " + QByteArray::number(i),
                         i % 4 == 3 ? "up-to-date" : "upgrade-required");
        if (i % 4 != 3)
            twentyRows.append(
                {QStringLiteral("Spot %1").arg(i), QString::fromLatin1(ip), QStringLiteral("1.2.%1").arg(i % 10)});
    }
    QTest::newRow("twenty fixtures") << testRun(twenty) << twentyRows;
}

void TestFirmwareOutput::reports()
{
    QFETCH(QByteArray, output);
    QFETCH(QList<DetectedFixture>, table);
    QCOMPARE(tableOf(parseInPieces(output, 0)), table);
}

// Whatever the pipe's cut, the rows are those of the whole output.
void TestFirmwareOutput::reportsInAnyPieces_data()
{
    QTest::addColumn<int>("size");
    // Size 1 cuts between every character, so every key, value and line end arrives split.
    for (int size : {1, 2, 3, 7, 64, 100, 512, 4096})
        QTest::addRow("%d", size) << size;
}

void TestFirmwareOutput::reportsInAnyPieces()
{
    QFETCH(int, size);
    QByteArray reports;
    QList<DetectedFixture> expected;
    for (int i = 0; i < 20; ++i) {
        const QByteArray ip = "2.0.1." + QByteArray::number(i + 1);
        // The name's ä is two bytes in UTF-8 but one QChar after decoding, so no cut splits it.
        reports += report(ip, "1.1.0", "Wash \xc3\xa4 " + QByteArray::number(i), "upgrade-required");
        expected.append({QStringLiteral("Wash \u00e4 %1").arg(i), QString::fromLatin1(ip), QStringLiteral("1.1.0")});
    }
    const QList<DetectedFixture> rows = parseInPieces(testRun(reports), size);
    QCOMPARE(tableOf(rows), expected);
    // Each report gives its row once.
    QCOMPARE(rows.size(), expected.size());
}

void TestFirmwareOutput::uploadProgress_data()
{
    // Each piece's step reports the dashes within that piece, a block count only in the step where
    // it is first read, and succeeded only in the step that completes the success line;
    // finalBlockCount is what blockCount() holds after finish().
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QList<int>>("dashes");
    QTest::addColumn<QList<int>>("blockCounts");
    QTest::addColumn<QList<bool>>("succeeded");
    QTest::addColumn<int>("finalBlockCount");

    // The head ends in the middle of the progress line, after "progress=F", and holds blockCount=5
    // twice: once in the file summary and once for the upload.
    const QString head = QStringLiteral(
        "# Lumivex Art-Net Fixture Firmware Update Utility (version 0.7 Win32)\n"
        "Opened ALF file /tmp/fw.alf: \n    name=Spot\n    version=1.3.0\n    data_checksum=0x1234\n"
        "    data_length=2000W\n    oemCodes=< 0x1234 >\n    blockCount=5\n########################################\n"
        "Fixture detected:\n    ip=2.0.0.10\n    version=1.2.3\n    longName=Spot\n"
        "    upgradeStatus=upgrade-required\n\n"
        "1 fixtures to update\n########################################\nUploading to fixture at 2.0.0.10:\n"
        "    blockCount=5\n    progress=F");
    // "Art-Net" and "upgrade-required" hold one "-" each.
    QTest::newRow("success")
        << QStringList{head, QStringLiteral(" -"), QStringLiteral(" - -"), QStringLiteral(" L"),
                       QStringLiteral("G\n# Firmware uploaded successfully\n")}
        << QList<int>{2, 1, 2, 0, 0} << QList<int>{5, 0, 0, 0, 0} << QList<bool>{false, false, false, false, true}
        << 5;
    // The three dashes count in the second piece although their line is unfinished, while success
    // waits until the third piece completes "# Firmware uploaded successfully".
    QTest::newRow("success line cut")
        << QStringList{head, QStringLiteral(" - - - LG\n# Firmware up"), QStringLiteral("loaded successfully\n")}
        << QList<int>{2, 3, 0} << QList<int>{5, 0, 0} << QList<bool>{false, false, true} << 5;
    // A progress line that ends without the success line leaves succeeded false throughout.
    QTest::newRow("failure")
        << QStringList{head, QStringLiteral(" -TTT\n\n")} << QList<int>{2, 1} << QList<int>{5, 0}
        << QList<bool>{false, false} << 5;
    // The success text after "longName=" on an indented line is not the success line.
    QTest::newRow("success text inside a name")
        << QStringList{QStringLiteral("    longName=# Firmware uploaded successfully\n")} << QList<int>{0}
        << QList<int>{0} << QList<bool>{false} << 0;
    // The 9 on the later line is ignored: once a block count has been read, it stays.
    QTest::newRow("first block count wins")
        << QStringList{QStringLiteral("    blockCount=7\n"), QStringLiteral("    blockCount=9\n")}
        << QList<int>{0, 0} << QList<int>{7, 0} << QList<bool>{false, false} << 7;
    // A zero is not taken as a block count, so the 3 on the next line of the same piece is.
    QTest::newRow("zero is no block count")
        << QStringList{QStringLiteral("    blockCount=0\n    blockCount=3\n")} << QList<int>{0} << QList<int>{3}
        << QList<bool>{false} << 3;
    // With nothing fed, only finish() runs, and the parser reports no block count and no success.
    QTest::newRow("nothing printed") << QStringList() << QList<int>() << QList<int>() << QList<bool>() << 0;
}

void TestFirmwareOutput::uploadProgress()
{
    QFETCH(QStringList, pieces);
    QFETCH(QList<int>, dashes);
    QFETCH(QList<int>, blockCounts);
    QFETCH(QList<bool>, succeeded);
    QFETCH(int, finalBlockCount);

    UploadOutputParser parser;
    for (int i = 0; i < pieces.size(); ++i) {
        const UploadOutputStep s = parser.feed(pieces[i]);
        QCOMPARE(s.dashes, dashes[i]);
        QCOMPARE(s.blockCount, blockCounts[i]);
        QCOMPARE(s.succeeded, succeeded[i]);
    }
    // finish() returns no dashes in these rows, since every dash was already counted in the step
    // of its piece.
    const UploadOutputStep end = parser.finish();
    QCOMPARE(end.dashes, 0);
    QCOMPARE(parser.blockCount(), finalBlockCount);
    // succeeded() stays true once any step has reported success.
    QCOMPARE(parser.succeeded(), succeeded.contains(true));
}

void TestFirmwareOutput::blockCountCutByThePipe()
{
    UploadOutputParser parser;
    // The block count line reaches the parser in four pieces and is read only when its "\n"
    // arrives, giving 128 rather than the 1 or 12 seen on the way.
    QCOMPARE(parser.feed(QStringLiteral("    blockCo")).blockCount, 0);
    QCOMPARE(parser.feed(QStringLiteral("unt=1")).blockCount, 0);
    QCOMPARE(parser.feed(QStringLiteral("2")).blockCount, 0);
    QCOMPARE(parser.feed(QStringLiteral("8\n    progress=F")).blockCount, 128);
    QCOMPARE(parser.blockCount(), 128);
}

void TestFirmwareOutput::blockCountAtTheVeryEnd()
{
    UploadOutputParser parser;
    // Without a final line end, the value stays pending until finish() reads it.
    QCOMPARE(parser.feed(QStringLiteral("    blockCount=12")).blockCount, 0);
    const UploadOutputStep end = parser.finish();
    QCOMPARE(end.blockCount, 12);
    QCOMPARE(parser.blockCount(), 12);
}

void TestFirmwareOutput::detectionFailure_data()
{
    // The rows show that an exit status of 0 gives no box whatever standard error holds; after a
    // nonzero status, "no fixture to update" and "multiple fixtures detected" give no box even
    // with other error lines around them; otherwise the non-blank error lines are shown trimmed,
    // or a message naming the status when there are none.
    QTest::addColumn<bool>("exitedNormally");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorOutput");
    QTest::addColumn<QString>("shown");  // empty: no box

    const QString checksum = QStringLiteral("Error: data checksum is invalid (expected=0xbb97 actual=0xba97)\n");
    QTest::newRow("fixtures found") << true << 0 << "" << "";
    QTest::newRow("status 0 with an error line") << true << 0 << checksum << "";
    QTest::newRow("corrupt file") << true << 1 << checksum
                                  << "Error: data checksum is invalid (expected=0xbb97 actual=0xba97)";
    // The trailing "\r\n" is trimmed from the shown text.
    QTest::newRow("truncated file")
        << true << 1 << "Error: ALF file length does not agree with header (expected=4032B actual=1000B)\r\n"
        << "Error: ALF file length does not agree with header (expected=4032B actual=1000B)";
    QTest::newRow("no fixture needs the file") << true << 1 << "Error: no fixture to update.\n" << "";
    QTest::newRow("no fixture, after a reply it ignored")
        << true << 1
        << "Error: reply from 2.0.0.9 names the address 10.0.0.9 outside the network, ignored\n"
           "Error: no fixture to update.\n"
        << "";
    QTest::newRow("several fixtures found, no -m")
        << true << 1
        << "Error: multiple fixtures detected.\n# Connect only one, or specify which to use with -d, or use -m to "
           "allow multiple upload.\n"
        << "";
    // Blank lines before, between and after the errors are left out of the shown text.
    QTest::newRow("several lines, blank ones dropped")
        << true << 1 << "\nError: Failed to bind UDP socket: Address in use\n\nError: run_poll failed\n"
        << "Error: Failed to bind UDP socket: Address in use\nError: run_poll failed";
    QTest::newRow("failed, nothing said") << true << 2 << "" << "The firmware utility ended with exit status 2.";
    // A crash shows the error output when there is any, even the no-fixture line that a normal
    // exit keeps quiet, and a fixed message otherwise.
    QTest::newRow("crashed") << false << 0 << "" << "The firmware utility stopped unexpectedly.";
    QTest::newRow("crashed after saying no fixture")
        << false << 0 << "Error: no fixture to update.\n" << "Error: no fixture to update.";
}

void TestFirmwareOutput::detectionFailure()
{
    QFETCH(bool, exitedNormally);
    QFETCH(int, exitCode);
    QFETCH(QString, errorOutput);
    QFETCH(QString, shown);
    // The :: picks the free function; without it, the name would find this test slot, which takes
    // no arguments.
    const std::optional<QString> failure = ::detectionFailure(exitedNormally, exitCode, errorOutput);
    // An expected empty text stands for no box.
    QCOMPARE(failure.has_value(), !shown.isEmpty());
    if (failure)
        QCOMPARE(*failure, shown);
}

CORVANE_TEST_MAIN_CORE(TestFirmwareOutput)
#include "test_firmware_output.moc"
