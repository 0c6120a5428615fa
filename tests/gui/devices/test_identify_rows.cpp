// What identify is handed of the device table: one row per table row, in
// table order, read from a table filled by hand, without a window.
#include <QTableWidget>
#include <QtTest>

#include "identify-rows.h"
#include "rdm-columns.h"
#include "rdm-table-roles.h"
#include "table-rows.h"
#include "test-main.h"

namespace {

// Appends one device row at the end and first gives every column an empty item, so each
// named-column item() call below finds an item. Name and ShortName come from the UID's last
// character: "7a7000000003" gives "Fixture 3" and "Fix 3".
void addDevice(QTableWidget* t, const QString& ipText, const QString& currentIp, const QString& uid,
               const QString& universe)
{
    const int row = t->rowCount();
    t->insertRow(row);
    for (int c = 0; c < rdmColumnCount; ++c)
        t->setItem(row, c, new QTableWidgetItem());
    t->item(row, col(RdmColumn::Name))->setText(QStringLiteral("Fixture ") + uid.right(1));
    t->item(row, col(RdmColumn::Ip))->setText(ipText);
    // An empty currentIp leaves CurrentAddressRole unset. This is how fillTable builds its row 2,
    // the row with no current address.
    if (!currentIp.isEmpty())
        t->item(row, col(RdmColumn::Ip))->setData(CurrentAddressRole, currentIp);
    t->item(row, col(RdmColumn::Uid))->setText(uid);
    t->item(row, col(RdmColumn::Universe))->setText(universe);
    t->item(row, col(RdmColumn::ShortName))->setText(QStringLiteral("Fix ") + uid.right(1));
}

void selectRows(QTableWidget* t, const QList<int>& rows)
{
    // Clearing first makes each call replace the selection instead of adding to it. Each listed
    // row is then selected across every column.
    t->clearSelection();
    for (int row : rows)
        t->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, rdmColumnCount - 1), true);
}

// "row uid address universe selected skip" per row.
QStringList texts(const QList<IdentifyRow>& rows)
{
    QStringList out;
    for (const IdentifyRow& r : rows) {
        // Any Skip value other than No and MissingData prints as "reset".
        const char* skip = r.skip == IdentifyRow::Skip::No            ? "-"
                           : r.skip == IdentifyRow::Skip::MissingData ? "missing"
                                                                      : "reset";
        // Empty UIDs and addresses print as '' so every line keeps six space-separated fields and
        // can be compared whole. For example, row 3 of fillTable gives "3 '' '' 0 - missing".
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(r.row)
                   .arg(r.uid.isEmpty() ? QStringLiteral("''") : r.uid)
                   .arg(r.address.isEmpty() ? QStringLiteral("''") : r.address)
                   .arg(r.universe)
                   .arg(r.selected ? "sel" : "-", skip);
    }
    return out;
}

// Rows: 0 subheader, 1 IP edited (not applied), 2 no current address in the
// role, 3 no ShortName item, 4 subheader, 5 reset fixture, 6 universe no number.
void fillTable(QTableWidget* t)
{
    t->setColumnCount(rdmColumnCount);
    // Headings are rows 0 and 4, and devices are rows 1 to 3, 5 and 6. The row indices used below
    // depend on this order.
    addSubheader(t, "Spot Ver. 1.0.0");
    addDevice(t, "2.0.0.99", "2.0.0.1", "7a7000000001", "1");
    addDevice(t, "2.0.0.2", "", "7a7000000002", "2");
    addDevice(t, "2.0.0.3", "2.0.0.3", "7a7000000003", "3");
    // Removes and deletes the ShortName item of row 3, the third device, which the expectations
    // then report as MissingData.
    delete t->takeItem(3, col(RdmColumn::ShortName));
    addSubheader(t, "Wash Ver. 2.0.0");
    addDevice(t, "2.0.0.5", "2.0.0.5", "7a7000000005", "5");
    // FixtureResetRole on row 5's IP item is what the expectations report as "reset".
    t->item(5, col(RdmColumn::Ip))->setData(FixtureResetRole, true);
    addDevice(t, "2.0.0.6", "2.0.0.6", "7a7000000006", "x");
}

} // namespace

class TestIdentifyRows : public QObject {
    Q_OBJECT
private slots:
    void rowsOfTheTable_data();
    void rowsOfTheTable();
    void universeText_data();
    void universeText();
    void readLaterReadsTheTableThen();
};

void TestIdentifyRows::rowsOfTheTable_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("rows");
    // Builds the expected lines. For each selected row, the regex swaps the " - " before the last
    // field for " sel ", so "3 '' '' 0 - missing" becomes "3 '' '' 0 sel missing".
    auto rows = [](const QList<int>& selected) {
        const QStringList plain{"0 '' '' 0 - -",
                                "1 7a7000000001 2.0.0.1 1 - -",
                                "2 7a7000000002 2.0.0.2 2 - -",
                                "3 '' '' 0 - missing",
                                "4 '' '' 0 - -",
                                "5 '' '' 0 - reset",
                                "6 7a7000000006 2.0.0.6 0 - -"};
        QStringList out;
        for (int r = 0; r < plain.size(); ++r) {
            QString line = plain[r];
            if (selected.contains(r))
                line.replace(QRegularExpression(" - (\\S+)$"), " sel \\1");
            out << line;
        }
        return out;
    };
    QTest::newRow("nothing selected") << QList<int>{} << rows({});
    QTest::newRow("two device rows") << QList<int>{1, 6} << rows({1, 6});
    // Skipped rows still report their selection.
    QTest::newRow("skipped rows selected") << QList<int>{3, 5} << rows({3, 5});
}

void TestIdentifyRows::rowsOfTheTable()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, rows);
    QTableWidget table;
    fillTable(&table);
    selectRows(&table, selected);
    QCOMPARE(texts(identifyrows::fromTable(&table)), rows);
}

void TestIdentifyRows::universeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("universe");
    QTest::newRow("decimal") << "291" << 291;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    // 65537 is 65536 + 1, so keeping the low 16 bits gives 1.
    QTest::newRow("above 16 bits keeps the low bits") << "65537" << 1;
    QTest::newRow("beyond 32 bits") << "99999999999" << 0;
    QTest::newRow("hex is no number") << "0x10" << 0;
}

void TestIdentifyRows::universeText()
{
    QFETCH(QString, text);
    QFETCH(int, universe);
    // The table has columns but no rows, and one device row with no heading is added, so exactly
    // one row comes back.
    QTableWidget table(0, rdmColumnCount);
    addDevice(&table, "2.0.0.1", "", "7a7000000001", text);
    const QList<IdentifyRow> rows = identifyrows::fromTable(&table);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(int(rows.first().universe), universe);
}

// The rows of a pass that runs later are those of the table then: filled
// again, reordered, selected otherwise; none once the table is gone.
void TestIdentifyRows::readLaterReadsTheTableThen()
{
    // The table is on the heap so it can be deleted while the source returned by readLater still
    // refers to it.
    auto* table = new QTableWidget;
    fillTable(table);
    selectRows(table, {1});
    const IdentifyRowSource later = identifyrows::readLater(table);

    // Emptying and refilling in a new order, then selecting row 0, shows that the source reads the
    // table when it is called, not when it was made.
    table->setRowCount(0);
    addDevice(table, "2.0.0.8", "2.0.0.8", "7a7000000008", "8");
    addDevice(table, "2.0.0.7", "2.0.0.7", "7a7000000007", "7");
    selectRows(table, {0});
    QCOMPARE(texts(later()), (QStringList{"0 7a7000000008 2.0.0.8 8 sel -", "1 7a7000000007 2.0.0.7 7 - -"}));

    // After the delete, the source must notice that the table is gone and return no rows.
    delete table;
    QVERIFY(later().isEmpty());
}

CORVANE_TEST_MAIN(TestIdentifyRows)
#include "test_identify_rows.moc"
