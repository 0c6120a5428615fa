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
    void remembersTheFixturesItLocates_data();
    void remembersTheFixturesItLocates();
    void fixtureWithoutARowGetsNormal_data();
    void fixtureWithoutARowGetsNormal();
    void returnToNormalNow_data();
    void returnToNormalNow();
    void movedFixtureIsToldWhereItIs();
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

// The lines of the normal indications sent to remembered fixtures.
QStringList rememberedLines()
{
    return LogLines::lines().filter(QRegularExpression("^Turning off identify for UID: "));
}

QString noRowLine(const QString& uid, const QString& ip)
{
    return QString(R"~(Turning off identify for UID: "%1" IP: "%2" (no row in the table))~").arg(uid, ip);
}

// The datagrams that went out to `ip`: each send writes one line of the
// patch naming the address (the loopback addresses here are refused).
int sendsTo(const QString& ip)
{
    int n = 0;
    for (const QString& line : LogLines::lines().filter("[RdmPatch] sendArtAddressLocatePacket")) {
        if (line.contains(QRegularExpression(QRegularExpression::escape(ip) + "\\b")))
            ++n;
    }
    return n;
}

// One of the three passes that send the normal indication, over `rows`: a
// selection change ("select"), the switch-off ("off", 4.5 s later) or the
// window's going ("now"). Returns once the pass has run.
void runPass(RdmIdentify& identify, const QString& pass, const QList<IdentifyRow>& rows)
{
    if (pass == QLatin1String("select")) {
        identify.identifyFixtures(rows);
    } else if (pass == QLatin1String("now")) {
        identify.turnOffIdentifyNow(rows);
    } else {
        identify.turnOffIdentify([rows] { return rows; });
        QTRY_VERIFY_WITH_TIMEOUT(!identify.turnOffPending(), 15000);
    }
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

void TestRdmIdentify::remembersTheFixturesItLocates_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("located");
    QTest::newRow("selected") << int(IdentifyRow::Skip::No) << "7a7000000002" << true
                              << QStringList{"7a7000000001", "7a7000000002"};
    QTest::newRow("not selected") << int(IdentifyRow::Skip::No) << "7a7000000002" << false
                                  << QStringList{"7a7000000001"};
    QTest::newRow("selected, no UID") << int(IdentifyRow::Skip::No) << "" << true << QStringList{"7a7000000001"};
    QTest::newRow("selected, missing data") << int(IdentifyRow::Skip::MissingData) << "7a7000000002" << true
                                            << QStringList{"7a7000000001"};
    QTest::newRow("selected, fixture reset") << int(IdentifyRow::Skip::FixtureReset) << "7a7000000002" << true
                                             << QStringList{"7a7000000001"};
}

// Only a fixture that was sent its locate indication is remembered, and only
// one that can be told from others by its UID.
void TestRdmIdentify::remembersTheFixturesItLocates()
{
    QFETCH(int, skip);
    QFETCH(QString, uid);
    QFETCH(bool, selected);
    QFETCH(QStringList, located);

    IdentifyRow second = device(2, uid, "127.0.0.2", 2);
    second.skip = IdentifyRow::Skip(skip);
    // A selected heading has no UID either.
    QList<IdentifyRow> rows = withSelected({subheader(0), device(1, "7a7000000001", "127.0.0.1", 1)}, {0, 1});
    second.selected = selected;
    rows << second;
    RdmIdentify identify;
    LogLines log;
    identify.identifyFixtures(rows);
    QCOMPARE(identify.locatedFixtures(), located);

    // Switched off: every one of them returned to normal, none left.
    identify.turnOffIdentifyNow({});
    QVERIFY(identify.locatedFixtures().isEmpty());
}

void TestRdmIdentify::fixtureWithoutARowGetsNormal_data()
{
    QTest::addColumn<QString>("pass");
    QTest::newRow("selection change") << "select";
    QTest::newRow("switched off, 4.5 s later") << "off";
    QTest::newRow("window closing") << "now";
}

// Two fixtures locate, a third does not; then the table shows other rows: a
// list without the first, the second in it at row 0. Every pass that sends
// the normal indication reaches the first where it was located, once.
void TestRdmIdentify::fixtureWithoutARowGetsNormal()
{
    QFETCH(QString, pass);

    RdmIdentify identify;
    identify.identifyFixtures(withSelected({subheader(0), device(1, "7a7000000001", "127.0.0.1", 1),
                                            device(2, "7a7000000002", "127.0.0.2", 2),
                                            device(3, "7a7000000003", "127.0.0.3", 3)},
                                           {1, 2}));
    QCOMPARE(identify.locatedFixtures(), (QStringList{"7a7000000001", "7a7000000002"}));

    // Rows of another list: the second fixture, selected again, and one never located.
    const QList<IdentifyRow> next = withSelected(
        {device(0, "7a7000000002", "127.0.0.2", 2), device(1, "7a7000000009", "127.0.0.9", 9)}, {0});
    {
        LogLines log;
        runPass(identify, pass, next);
    }
    QCOMPARE(rememberedLines(), QStringList{noRowLine("7a7000000001", "127.0.0.1")});
    QCOMPARE(sendsTo("127.0.0.1"), 1);
    QCOMPARE(sendsTo("127.0.0.3"), 0);
    QCOMPARE(sendsTo("127.0.0.2"), 1);
    QCOMPARE(sendsTo("127.0.0.9"), 1);
    // The second locates on while a selected row shows it; switched off, nothing is left.
    const QStringList left = pass == QLatin1String("select") ? QStringList{"7a7000000002"} : QStringList{};
    QCOMPARE(identify.locatedFixtures(), left);

    // Forgotten: a later pass without any rows tells only what is still locating.
    {
        LogLines log;
        identify.turnOffIdentifyNow({});
    }
    QStringList lines;
    for (const QString& uid : left)
        lines << noRowLine(uid, "127.0.0.2");
    QCOMPARE(rememberedLines(), lines);
    QCOMPARE(sendsTo("127.0.0.1"), 0);
    QVERIFY(identify.locatedFixtures().isEmpty());
}

void TestRdmIdentify::returnToNormalNow_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("sent");
    QTest::newRow("fixture in locate") << "7a7000000001" << "127.0.0.1" << true;
    QTest::newRow("fixture in normal") << "7a7000000002" << "127.0.0.2" << false;
    QTest::newRow("fixture never seen") << "7a7000000009" << "127.0.0.9" << false;
    QTest::newRow("no UID") << "" << "127.0.0.5" << false;
}

// Before a fixture is reset to its defaults: the normal indication once, if
// identify holds it in locate, and nothing to its old address afterwards,
// from the selection passes and the switch-off alike.
void TestRdmIdentify::returnToNormalNow()
{
    QFETCH(QString, uid);
    QFETCH(QString, ip);
    QFETCH(bool, sent);

    const QList<IdentifyRow> rows = withSelected({device(0, "7a7000000001", "127.0.0.1", 1),
                                                  device(1, "7a7000000002", "127.0.0.2", 2),
                                                  device(2, "7a7000000003", "127.0.0.3", 3),
                                                  device(3, "", "127.0.0.5", 5)},
                                                 {0, 2, 3});
    RdmIdentify identify;
    identify.identifyFixtures(rows);
    {
        LogLines log;
        identify.returnToNormalNow(uid);
    }
    const QStringList once{
        QString(R"~(Turning off identify for UID: "%1" IP: "%2" (before it leaves its address))~").arg(uid, ip)};
    QCOMPARE(rememberedLines(), sent ? once : QStringList{});
    QCOMPARE(LogLines::lines().size(), sent ? 2 : 0);
    QCOMPARE(sendsTo(ip), sent ? 1 : 0);
    QVERIFY(!identify.locatedFixtures().contains(uid));
    QVERIFY(identify.locatedFixtures().contains("7a7000000003"));

    // Its row is held back from now on: the passes leave it alone, and the
    // others, still in locate, are returned to normal.
    QList<IdentifyRow> after = rows;
    for (IdentifyRow& row : after) {
        if (row.uid == uid)
            row.skip = IdentifyRow::Skip::FixtureReset;
    }
    {
        LogLines log;
        identify.returnToNormalNow(uid);
        identify.identifyFixtures(after);
        identify.turnOffIdentify([] { return QList<IdentifyRow>(); });
        QTRY_VERIFY_WITH_TIMEOUT(!identify.turnOffPending(), 15000);
        identify.turnOffIdentifyNow({});
        QCOMPARE(sendsTo(ip), 0);
        QCOMPARE(sendsTo("127.0.0.3"), 2);
    }
    QVERIFY(identify.locatedFixtures().isEmpty());
}

// Apply gave a fixture in locate a new address: the normal indication owed
// to it goes there, not to the address it had.
void TestRdmIdentify::movedFixtureIsToldWhereItIs()
{
    RdmIdentify identify;
    identify.identifyFixtures(withSelected({device(0, "7a7000000001", "127.0.0.1", 1),
                                            device(1, "7a7000000002", "127.0.0.2", 2)},
                                           {0}));
    identify.fixtureMoved("7a7000000001", "127.0.0.7");
    // A fixture not in locate is not remembered by its move.
    identify.fixtureMoved("7a7000000002", "127.0.0.8");
    QCOMPARE(identify.locatedFixtures(), QStringList{"7a7000000001"});
    {
        LogLines log;
        identify.turnOffIdentifyNow({});
    }
    QCOMPARE(rememberedLines(), QStringList{noRowLine("7a7000000001", "127.0.0.7")});
    QCOMPARE(sendsTo("127.0.0.7"), 1);
    QCOMPARE(sendsTo("127.0.0.1"), 0);
    QCOMPARE(sendsTo("127.0.0.8"), 0);
}

CORVANE_TEST_MAIN_CORE(TestRdmIdentify)
#include "test_rdm_identify.moc"
