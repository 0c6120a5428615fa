#include <QtTest>

#include "rdm-identify.h"
#include "log-lines.h"
#include "test-main.h"

// What identify does with the rows it is given and the lines it writes. The
// rows hold loopback addresses, which the patch refuses as destinations, so
// no datagram leaves; what reaches fixtures is shown by the rig test.
class TestRdmIdentify : public QObject {
    Q_OBJECT
private slots:
    void onePassOverTheTable_data();
    void onePassOverTheTable();
    void rowWithoutAnItemIsSkipped();
    void skippedRows_data();
    void skippedRows();
    void emptyTable();
    void turnOffNow_data();
    void turnOffNow();
    void turnOffReadsTheRowsWhenItSends();
};

namespace {

// A bold subheader row as the window's table gives it: no UID, no address.
IdentifyRow subheader(int row)
{
    IdentifyRow r;
    r.row = row;
    return r;
}

IdentifyRow device(int row, const QString& uid, const QString& address, quint16 universe)
{
    IdentifyRow r;
    r.row = row;
    r.uid = uid;
    r.address = address;
    r.universe = universe;
    return r;
}

QList<IdentifyRow> withSelected(QList<IdentifyRow> rows, const QList<int>& selected)
{
    for (IdentifyRow& r : rows)
        r.selected = selected.contains(r.row);
    return rows;
}

QStringList rowLines()
{
    return LogLines::lines().filter(QRegularExpression("^Row: "));
}

} // namespace

void TestRdmIdentify::onePassOverTheTable_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("rowLines");

    // Table rows: 0 subheader, 1-2 devices, 3 subheader, 4-6 devices.
    const QString sub0 = R"~(Row: 0 UID: "" IP: "" Universe: 0 Selected: false Command: "0x02")~";
    const QString sub3 = R"~(Row: 3 UID: "" IP: "" Universe: 0 Selected: false Command: "0x02")~";
    auto dev = [](int row, const QString& uid, const QString& ip, int universe, bool sel) {
        return QString(R"~(Row: %1 UID: "%2" IP: "%3" Universe: %4 Selected: %5 Command: "%6")~")
            .arg(row)
            .arg(uid, ip)
            .arg(universe)
            .arg(sel ? "true" : "false", sel ? "0x04" : "0x02");
    };
    QTest::newRow("device rows 1 and 3 of five")
        << QList<int>{1, 4}
        << QStringList{sub0,
                       dev(1, "7a7000000001", "127.0.0.1", 1, true),
                       dev(2, "7a7000000002", "127.0.0.2", 2, false),
                       sub3,
                       dev(4, "7a7000000003", "127.0.0.3", 300, true),
                       dev(5, "7a7000000004", "127.0.0.4", 0, false),
                       dev(6, "7a7000000005", "127.0.0.5", 5, false)};
    QTest::newRow("nothing selected")
        << QList<int>{}
        << QStringList{sub0,
                       dev(1, "7a7000000001", "127.0.0.1", 1, false),
                       dev(2, "7a7000000002", "127.0.0.2", 2, false),
                       sub3,
                       dev(4, "7a7000000003", "127.0.0.3", 300, false),
                       dev(5, "7a7000000004", "127.0.0.4", 0, false),
                       dev(6, "7a7000000005", "127.0.0.5", 5, false)};
}

void TestRdmIdentify::onePassOverTheTable()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, rowLines);

    const QList<IdentifyRow> table = withSelected({subheader(0),
                                                   device(1, "7a7000000001", "127.0.0.1", 1),
                                                   device(2, "7a7000000002", "127.0.0.2", 2),
                                                   subheader(3),
                                                   device(4, "7a7000000003", "127.0.0.3", 300),
                                                   device(5, "7a7000000004", "127.0.0.4", 0),
                                                   device(6, "7a7000000005", "127.0.0.5", 5)},
                                                  selected);
    RdmIdentify identify;
    {
        LogLines log;
        identify.identifyFixtures(table);
    }
    const QStringList lines = LogLines::lines();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().startsWith("Selected Rows: QSet("), qPrintable(lines.first()));
    for (int row : selected)
        QVERIFY(lines.first().contains(QString::number(row)));
    QStringList rows;
    for (const QString& l : lines) {
        if (l.startsWith("Row:"))
            rows << l;
    }
    QCOMPARE(rows, rowLines);
    // Every row's send fails at the destination check (subheaders: no address).
    QCOMPARE(lines.filter("[RdmPatch] sendArtAddressLocatePacket => FAIL:").size(), 7);
    QCOMPARE(lines.filter(R"~(FAIL: "No valid destination address: ")~").size(), 2);
    QCOMPARE(lines.filter("127.0.0.99").size(), 0);
}

void TestRdmIdentify::rowWithoutAnItemIsSkipped()
{
    IdentifyRow missing = device(1, "7a7000000002", "127.0.0.2", 2);
    missing.skip = IdentifyRow::Skip::MissingData;
    const QList<IdentifyRow> rows{device(0, "7a7000000001", "127.0.0.1", 1), missing,
                                  device(2, "7a7000000003", "127.0.0.3", 3)};
    RdmIdentify identify;
    {
        LogLines log;
        identify.identifyFixtures(rows);
    }
    const QStringList lines = LogLines::lines();
    QVERIFY(lines.contains("Skipping row 1 due to missing data."));
    QCOMPARE(lines.filter(QRegularExpression("^Row: ")).size(), 2);
    QCOMPARE(lines.filter("127.0.0.2").size(), 0);
}

void TestRdmIdentify::skippedRows_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("line");
    QTest::newRow("missing data") << int(IdentifyRow::Skip::MissingData)
                                  << "Skipping row 1 due to missing data.";
    QTest::newRow("fixture reset") << int(IdentifyRow::Skip::FixtureReset)
                                   << "Skipping row 1 whose fixture was reset to its default network settings.";
}

// A skipped row, selected, is named among the selected rows but gets
// nothing, in the identify pass and in the turn-off pass alike.
void TestRdmIdentify::skippedRows()
{
    QFETCH(int, skip);
    QFETCH(QString, line);
    IdentifyRow skipped = device(1, "7a7000000002", "127.0.0.2", 2);
    skipped.skip = IdentifyRow::Skip(skip);
    skipped.selected = true;
    const QList<IdentifyRow> rows{device(0, "7a7000000001", "127.0.0.1", 1), skipped,
                                  device(2, "7a7000000003", "127.0.0.3", 3)};
    RdmIdentify identify;
    {
        LogLines log;
        identify.identifyFixtures(rows);
    }
    QCOMPARE(LogLines::lines().first(), QStringLiteral("Selected Rows: QSet(1)"));
    QCOMPARE(LogLines::count(line), 1);
    QCOMPARE(rowLines().size(), 2);
    QCOMPARE(LogLines::lines().filter("127.0.0.2").size(), 0);
    QCOMPARE(LogLines::lines().filter("7a7000000002").size(), 0);

    {
        LogLines log;
        identify.turnOffIdentifyNow(rows);
    }
    QCOMPARE(LogLines::count(line), 1);
    QCOMPARE(rowLines(), (QStringList{R"~(Row: 0 Turning off identify for UID: "7a7000000001")~",
                                      R"~(Row: 2 Turning off identify for UID: "7a7000000003")~"}));
    QCOMPARE(LogLines::lines().filter("127.0.0.2").size(), 0);
}

void TestRdmIdentify::emptyTable()
{
    RdmIdentify identify;
    {
        LogLines log;
        identify.identifyFixtures({});
    }
    QCOMPARE(LogLines::lines(), QStringList{"Selected Rows: QSet()"});
}

void TestRdmIdentify::turnOffNow_data()
{
    // What came before: identify switched on, switched off (its pass
    // pending), or off and on again (no pass left to come).
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("pending");
    QTest::newRow("identify on") << "on" << false;
    QTest::newRow("switched off, pass pending") << "on off" << true;
    QTest::newRow("switched off twice") << "on off off" << true;
    QTest::newRow("off and on again") << "on off on" << false;
}

void TestRdmIdentify::turnOffNow()
{
    QFETCH(QString, before);
    QFETCH(bool, pending);

    const QList<IdentifyRow> rows = withSelected(
        {subheader(0), device(1, "7a7000000001", "127.0.0.1", 1), device(2, "7a7000000002", "127.0.0.2", 2)}, {1});

    RdmIdentify identify;
    QVERIFY(!identify.turnOffPending());
    for (const QString& step : before.split(' ')) {
        if (step == QLatin1String("on"))
            identify.identifyFixtures(rows);
        else
            identify.turnOffIdentify([rows] { return rows; });
    }
    QCOMPARE(identify.turnOffPending(), pending);

    // Every row within the call; nothing is left to come.
    {
        LogLines log;
        identify.turnOffIdentifyNow(rows);
    }
    QCOMPARE(rowLines(), (QStringList{R"~(Row: 0 Turning off identify for UID: "")~",
                                      R"~(Row: 1 Turning off identify for UID: "7a7000000001")~",
                                      R"~(Row: 2 Turning off identify for UID: "7a7000000002")~"}));
    QVERIFY(!identify.turnOffPending());

    // A second identify switched off now: a pass of the first one left
    // pending would come before this one's.
    RdmIdentify control;
    {
        LogLines log;
        control.turnOffIdentify([] { return QList<IdentifyRow>{device(0, "7a70000000ff", "127.0.0.9", 9)}; });
        QTRY_VERIFY_WITH_TIMEOUT(!rowLines().isEmpty(), 15000);
        QCOMPARE(rowLines(), QStringList{R"~(Row: 0 Turning off identify for UID: "7a70000000ff")~"});
    }
}

// The turn-off pass asks for the rows when it sends, not when it is
// scheduled: the table may have been filled again meanwhile.
void TestRdmIdentify::turnOffReadsTheRowsWhenItSends()
{
    QList<IdentifyRow> table{device(0, "7a7000000001", "127.0.0.1", 1)};
    int reads = 0;
    RdmIdentify identify;
    LogLines log;
    identify.turnOffIdentify([&] {
        ++reads;
        return table;
    });
    QCOMPARE(reads, 0);
    QVERIFY(identify.turnOffPending());
    table = {subheader(0), device(1, "7a7000000005", "127.0.0.5", 5)};
    QTRY_VERIFY_WITH_TIMEOUT(!identify.turnOffPending(), 15000);
    QCOMPARE(reads, 1);
    QCOMPARE(rowLines(), (QStringList{R"~(Row: 0 Turning off identify for UID: "")~",
                                      R"~(Row: 1 Turning off identify for UID: "7a7000000005")~"}));
}

CORVANE_TEST_MAIN_CORE(TestRdmIdentify)
#include "test_rdm_identify.moc"
