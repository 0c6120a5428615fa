#include <QTableWidget>
#include <QtTest>

#include "rdm-columns.h"
#include "rdm-identify.h"
#include "table-rows.h"
#include "rdm-table-roles.h"
#include "log-capture.h"
#include "test-main.h"

// What identify reads from the table and the lines it writes. The rows hold
// loopback addresses, which the patch refuses as destinations, so no datagram
// leaves; what reaches fixtures is shown by the rig test.
class TestRdmIdentify : public QObject {
    Q_OBJECT
private slots:
    void onePassOverTheTable_data();
    void onePassOverTheTable();
    void rowWithoutAnItemIsSkipped();
    void emptyTable();
    void universeText_data();
    void universeText();
    void turnOffNow_data();
    void turnOffNow();
};

namespace {


void addDevice(QTableWidget* t, const QString& name, const QString& ipText, const QString& currentIp,
               const QString& uid, const QString& universe)
{
    const int row = t->rowCount();
    t->insertRow(row);
    t->setItem(row, col(RdmColumn::Name), new QTableWidgetItem(name));
    auto* ip = new QTableWidgetItem(ipText);
    if (!currentIp.isEmpty())
        ip->setData(CurrentAddressRole, currentIp);
    t->setItem(row, col(RdmColumn::Ip), ip);
    t->setItem(row, col(RdmColumn::Uid), new QTableWidgetItem(uid));
    t->setItem(row, col(RdmColumn::Universe), new QTableWidgetItem(universe));
    t->setItem(row, col(RdmColumn::ShortName), new QTableWidgetItem(name.left(10)));
}

void selectRow(QTableWidget* t, int row)
{
    t->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, rdmColumnCount - 1), true);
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

    QTableWidget table(0, rdmColumnCount);
    addSubheader(&table, "Spot Ver. 1.0.0");
    addDevice(&table, "One", "127.0.0.1", "127.0.0.1", "7a7000000001", "1");
    // An IP edit not applied yet: identify still goes to the current address.
    addDevice(&table, "Two", "127.0.0.99", "127.0.0.2", "7a7000000002", "2");
    addSubheader(&table, "Wash Ver. 2.0.0");
    addDevice(&table, "Three", "127.0.0.3", "", "7a7000000003", "300");
    addDevice(&table, "Four", "127.0.0.4", "127.0.0.4", "7a7000000004", "x");
    addDevice(&table, "Five", "127.0.0.5", "127.0.0.5", "7a7000000005", "5");
    for (int row : selected)
        selectRow(&table, row);

    RdmIdentify identify;
    {
        LogCapture log;
        identify.identifyFixtures(nullptr, &table);
    }
    const QStringList lines = LogCapture::lines();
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
    QTableWidget table(0, rdmColumnCount);
    addDevice(&table, "One", "127.0.0.1", "", "7a7000000001", "1");
    addDevice(&table, "Two", "127.0.0.2", "", "7a7000000002", "2");
    delete table.takeItem(1, col(RdmColumn::ShortName));
    addDevice(&table, "Three", "127.0.0.3", "", "7a7000000003", "3");

    RdmIdentify identify;
    {
        LogCapture log;
        identify.identifyFixtures(nullptr, &table);
    }
    const QStringList lines = LogCapture::lines();
    QVERIFY(lines.contains("Skipping row 1 due to missing data."));
    QCOMPARE(lines.filter(QRegularExpression("^Row: ")).size(), 2);
    QCOMPARE(lines.filter("127.0.0.2").size(), 0);
}

void TestRdmIdentify::emptyTable()
{
    QTableWidget table(0, rdmColumnCount);
    RdmIdentify identify;
    {
        LogCapture log;
        identify.identifyFixtures(nullptr, &table);
    }
    QCOMPARE(LogCapture::lines(), QStringList{"Selected Rows: QSet()"});
}

void TestRdmIdentify::universeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("universe");
    QTest::newRow("decimal") << "291" << 291;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("above 16 bits keeps the low bits") << "65537" << 1;
    QTest::newRow("beyond 32 bits") << "99999999999" << 0;
    QTest::newRow("hex is no number") << "0x10" << 0;
}

void TestRdmIdentify::universeText()
{
    QFETCH(QString, text);
    QFETCH(int, universe);
    QTableWidget table(0, rdmColumnCount);
    addDevice(&table, "One", "127.0.0.1", "", "7a7000000001", text);
    RdmIdentify identify;
    {
        LogCapture log;
        identify.identifyFixtures(nullptr, &table);
    }
    const QStringList rows = LogCapture::lines().filter(QRegularExpression("^Row: 0 "));
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows.first().contains(QString("Universe: %1 ").arg(universe)), qPrintable(rows.first()));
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

    QTableWidget table(0, rdmColumnCount);
    addSubheader(&table, "Spot Ver. 1.0.0");
    addDevice(&table, "One", "127.0.0.1", "", "7a7000000001", "1");
    addDevice(&table, "Two", "127.0.0.2", "", "7a7000000002", "2");
    selectRow(&table, 1);

    RdmIdentify identify;
    QVERIFY(!identify.turnOffPending());
    for (const QString& step : before.split(' ')) {
        if (step == QLatin1String("on"))
            identify.identifyFixtures(nullptr, &table);
        else
            identify.turnOffIdentify(nullptr, &table);
    }
    QCOMPARE(identify.turnOffPending(), pending);

    // Every row within the call; nothing is left to come.
    {
        LogCapture log;
        identify.turnOffIdentifyNow(&table);
    }
    QCOMPARE(LogCapture::lines().filter(QRegularExpression("^Row: ")),
             (QStringList{R"~(Row: 0 Turning off identify for UID: "")~",
                          R"~(Row: 1 Turning off identify for UID: "7a7000000001")~",
                          R"~(Row: 2 Turning off identify for UID: "7a7000000002")~"}));
    QVERIFY(!identify.turnOffPending());

    // A second identify switched off now: a pass of the first one left
    // pending would come before this one's.
    QTableWidget controlTable(0, rdmColumnCount);
    addDevice(&controlTable, "Control", "127.0.0.9", "", "7a70000000ff", "9");
    RdmIdentify control;
    {
        LogCapture log;
        control.turnOffIdentify(nullptr, &controlTable);
        QTRY_VERIFY_WITH_TIMEOUT(!LogCapture::lines().filter(QRegularExpression("^Row: ")).isEmpty(), 15000);
        QCOMPARE(LogCapture::lines().filter(QRegularExpression("^Row: ")),
                 QStringList{R"~(Row: 0 Turning off identify for UID: "7a70000000ff")~"});
    }
}

CORVANE_TEST_MAIN(TestRdmIdentify)
#include "test_rdm_identify.moc"
