/*
 * Table-driven QtTest checks of the pure addressing helpers, with no window or rig. Each _data
 * slot writes its selection as compact text. fixtures() turns that text into Fixture records, and
 * given() turns a plan's assignments back into "row=address" text, so a whole plan compares as one
 * string. The misfit columns are compared only when a row expects a misfit, because the fits
 * columns carry placeholder zeros.
 */
#include <QtTest>

#include <climits>

#include "addressing.h"
#include "test-main.h"

using addressing::Fixture;
using addressing::Plan;

namespace {

// "row/order/footprint/ctrl ..." -> fixtures, in the order they were selected.
QList<Fixture> fixtures(const QString& text)
{
    // Each token must have four '/'-separated parts, and the fields go to Fixture in the order the
    // token lists them. Any control flag other than "1" reads as false.
    QList<Fixture> list;
    for (const QString& one : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList p = one.split(QLatin1Char('/'));
        list.append({p.at(0).toInt(), p.at(1).toInt(), p.at(2).toInt(), p.at(3) == QLatin1String("1")});
    }
    return list;
}

// "row=address ..." in the order the addresses were given.
QString given(const Plan& plan)
{
    // Assignments are written in plan order, so a row's expected string also checks the order in
    // which addresses were given, not just the addresses.
    QStringList out;
    for (const addressing::Assignment& a : plan.assignments)
        out.append(QStringLiteral("%1=%2").arg(a.row).arg(a.address));
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestAddressing : public QObject {
    Q_OBJECT
private slots:
    void automatic_data();
    void automatic();
    void automaticTrace();
    void fixed_data();
    void fixed();
    void lastSlot_data();
    void lastSlot();
    void displayOrder_data();
    void displayOrder();
    void dialogRows_data();
    void dialogRows();
    void footprintSlots_data();
    void footprintSlots();
};

// Worked example for the first row, with start 1 and gap 2. Row 5 (order 4, 10 slots) takes 1, and
// the next address is 1+10+2=13. Row 6 (order 5, 12 slots plus control) takes 13, and the next is
// 13+12+1+2=28. Row 7 takes 28. Order, not selection, decides the sequence.
void TestAddressing::automatic_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("selected");  // row/order/footprint/ctrl, in selection order
    QTest::addColumn<QString>("expected");  // row=address, in the order given
    QTest::addColumn<int>("misfitRow");
    QTest::addColumn<qint64>("misfitAddress");
    QTest::addColumn<qint64>("misfitLastSlot");

    QTest::newRow("shown 4 5 6, selected out of order, gap 2")
        << 1 << 2 << "7/6/12/0 5/4/10/0 6/5/12/1" << "5=1 6=13 7=28" << -1 << qint64(0) << qint64(0);
    QTest::newRow("footprints 12 and 14 with control channel, gap 0")
        << 1 << 0 << "3/3/14/1 2/2/12/0 4/4/8/0" << "2=1 3=13 4=28" << -1 << qint64(0) << qint64(0);
    // Start 10, gap 3: row 1 has 0 slots but the control channel, so the next address is
    // 10+0+1+3=14. Row 2 has no slots and no control, so the next is 14+3=17.
    QTest::newRow("empty footprint adds gap and control slot only")
        << 10 << 3 << "1/1/0/1 2/2/0/0 3/3/5/0" << "1=10 2=14 3=17" << -1 << qint64(0) << qint64(0);
    QTest::newRow("one row ending at 512") << 472 << 99 << "9/8/40/1" << "9=472" << -1 << qint64(0) << qint64(0);
    QTest::newRow("one row starting at 512 with 41 slots")
        << 512 << 99 << "9/8/40/1" << "" << 9 << qint64(512) << qint64(552);
    QTest::newRow("nothing selected") << 1 << 0 << "" << "" << -1 << qint64(0) << qint64(0);
    QTest::newRow("last fixture ends exactly at 512")
        << 477 << 0 << "1/1/12/0 2/2/12/0 3/3/12/0" << "1=477 2=489 3=501" << -1 << qint64(0) << qint64(0);
    // Start 478, three rows of 12: the third row starts at 502 and ends at 513. The expected
    // string is empty because one misfit leaves the whole plan with no assignments.
    QTest::newRow("last fixture ending at 513 refuses the whole run")
        << 478 << 0 << "1/1/12/0 2/2/12/0 3/3/12/0" << "" << 3 << qint64(502) << qint64(513);
    QTest::newRow("last start 512 with 12 slots refused")
        << 488 << 0 << "1/1/12/0 2/2/12/0 3/3/12/0" << "" << 3 << qint64(512) << qint64(523);
    QTest::newRow("the control channel's slot is one too many")
        << 480 << 0 << "1/1/9/0 2/2/24/1" << "" << 2 << qint64(489) << qint64(513);
    QTest::newRow("24 slots and the control channel end at 512")
        << 480 << 0 << "1/1/8/0 2/2/24/1" << "1=480 2=488" << -1 << qint64(0) << qint64(0);
    // In order 1, 2, 3 the rows cover 470–485, 486–501 and 502–517, so row 8 is named although it
    // was selected second.
    QTest::newRow("misfit named in displayed order, not selection order")
        << 470 << 0 << "7/2/16/0 8/3/16/0 6/1/16/0" << "" << 8 << qint64(502) << qint64(517);
    QTest::newRow("start 0") << 0 << 0 << "1/1/12/0" << "" << 1 << qint64(0) << qint64(11);
    QTest::newRow("start past 512") << 600 << 0 << "1/1/12/0" << "" << 1 << qint64(600) << qint64(611);
    // Footprint INT_MAX plus the control slot gives a last slot of INT_MAX+1, which only fits
    // because the misfit values are qint64.
    QTest::newRow("absurd footprint does not wrap")
        << 1 << 99 << QStringLiteral("1/1/%1/1 2/2/%1/1 3/3/1/0").arg(INT_MAX) << "" << 1 << qint64(1)
        << qint64(INT_MAX) + 1;
    // A footprint of -20 counts as zero slots, so with gap 0 the next row gets the same address,
    // 1.
    QTest::newRow("negative footprint counts as none")
        << 1 << 0 << "1/1/-20/0 2/2/4/0" << "1=1 2=1" << -1 << qint64(0) << qint64(0);
    QTest::newRow("rows without header ordered by row index")
        << 1 << 0 << "4/4/3/0 0/0/3/0" << "0=1 4=4" << -1 << qint64(0) << qint64(0);
}

void TestAddressing::automatic()
{
    QFETCH(int, start);
    QFETCH(int, gap);
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    QFETCH(int, misfitRow);
    QFETCH(qint64, misfitAddress);
    QFETCH(qint64, misfitLastSlot);

    const Plan plan = addressing::automatic(start, gap, fixtures(selected));
    QCOMPARE(given(plan), expected);
    QCOMPARE(plan.fits(), misfitRow < 0);
    QCOMPARE(plan.misfitRow, misfitRow);
    if (misfitRow >= 0) {
        QCOMPARE(plan.misfitAddress, misfitAddress);
        QCOMPARE(plan.misfitLastSlot, misfitLastSlot);
    }
}

// The trace values are the same sums the first automatic row walks through: 1+10+2=13, then
// 13+12+1+2=28.
void TestAddressing::automaticTrace()
{
    // The window traces gap, next address, footprint and row of each step.
    const Plan plan = addressing::automatic(1, 2, fixtures("5/4/10/0 6/5/12/1"));
    QCOMPARE(plan.gap, 2);
    QCOMPARE(plan.assignments.size(), 2);
    QCOMPARE(plan.assignments.at(0).footprint, 10);
    QCOMPARE(plan.assignments.at(0).nextAddress, qint64(13));
    QCOMPARE(plan.assignments.at(1).footprint, 12);
    QCOMPARE(plan.assignments.at(1).nextAddress, qint64(28));
}

void TestAddressing::fixed_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("selected");  // row/order/footprint/ctrl, in selection order
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("misfitRow");
    QTest::addColumn<qint64>("misfitLastSlot");

    // With a fixed address every row gets the same start, and rows keep their selection order
    // here, unlike the automatic plan.
    QTest::newRow("selection order kept") << 7 << "3/3/12/0 1/1/12/0 2/2/12/0" << "3=7 1=7 2=7" << -1 << qint64(0);
    QTest::newRow("512 for one slot") << 512 << "1/1/1/0" << "1=512" << -1 << qint64(0);
    QTest::newRow("512 with the footprint unknown") << 512 << "1/1/0/0" << "1=512" << -1 << qint64(0);
    QTest::newRow("1") << 1 << "4/4/12/0 5/5/12/0" << "4=1 5=1" << -1 << qint64(0);
    // The misfit's last slot is the address plus the footprint minus one: 0+12-1=11.
    QTest::newRow("0 refused") << 0 << "4/4/12/0 5/5/12/0" << "" << 4 << qint64(11);
    QTest::newRow("513 refused") << 513 << "4/4/1/0" << "" << 4 << qint64(513);
    QTest::newRow("500 for 24 slots and the control channel refused") << 500 << "1/1/24/1" << "" << 1 << qint64(524);
    QTest::newRow("488 for 24 slots and the control channel ends at 512") << 488 << "1/1/24/1" << "1=488" << -1
                                                                          << qint64(0);
    QTest::newRow("512 for 15 slots refused") << 512 << "1/1/15/0" << "" << 1 << qint64(526);
    // At 500, row 5 ends at 519 and row 3 ends at 515. Row 3 comes first in displayed order, so it
    // is the one named.
    QTest::newRow("first misfit in displayed order named")
        << 500 << "5/5/20/0 4/4/8/0 3/3/16/0" << "" << 3 << qint64(515);
    QTest::newRow("nothing selected") << 9 << "" << "" << -1 << qint64(0);
}

void TestAddressing::fixed()
{
    QFETCH(int, address);
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    QFETCH(int, misfitRow);
    QFETCH(qint64, misfitLastSlot);

    const Plan plan = addressing::fixed(address, fixtures(selected));
    QCOMPARE(given(plan), expected);
    QCOMPARE(plan.misfitRow, misfitRow);
    if (misfitRow >= 0) {
        // A fixed plan reports the given address itself as the misfit address, so that column is
        // not listed in the data.
        QCOMPARE(plan.misfitAddress, qint64(address));
        QCOMPARE(plan.misfitLastSlot, misfitLastSlot);
    }
}

void TestAddressing::lastSlot_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("footprint");
    QTest::addColumn<bool>("controlChannel");
    QTest::addColumn<qint64>("expected");

    // The last slot is start+footprint-1, plus one when the control channel is on. For example,
    // 488+24-1+1=512. A footprint of zero or below leaves the last slot at the start, and the
    // control channel alone leaves it there too.
    QTest::newRow("one slot") << qint64(1) << 1 << false << qint64(1);
    QTest::newRow("footprint unknown") << qint64(7) << 0 << false << qint64(7);
    QTest::newRow("control channel alone") << qint64(7) << 0 << true << qint64(7);
    QTest::newRow("24 and the control channel from 488") << qint64(488) << 24 << true << qint64(512);
    QTest::newRow("12 from 500") << qint64(500) << 12 << false << qint64(511);
    QTest::newRow("negative footprint") << qint64(5) << -9 << false << qint64(5);
    QTest::newRow("largest footprint") << qint64(1) << INT_MAX << true << qint64(INT_MAX) + 1;
}

void TestAddressing::lastSlot()
{
    QFETCH(qint64, start);
    QFETCH(int, footprint);
    QFETCH(bool, controlChannel);
    QFETCH(qint64, expected);
    QCOMPARE(addressing::lastSlot(start, footprint, controlChannel), expected);
}

void TestAddressing::displayOrder_data()
{
    QTest::addColumn<bool>("hasHeader");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("expected");

    // The number comes from the header text. Empty or non-numeric text gives 0, and only a missing
    // header item falls back to the row index.
    QTest::newRow("number") << true << "4" << 9 << 4;
    QTest::newRow("subheader's empty text") << true << "" << 9 << 0;
    QTest::newRow("no number") << true << "x" << 3 << 0;
    QTest::newRow("no header item") << false << "" << 9 << 9;
}

void TestAddressing::displayOrder()
{
    QFETCH(bool, hasHeader);
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(int, expected);
    QCOMPARE(addressing::displayOrder(hasHeader, text, row), expected);
}

void TestAddressing::dialogRows_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("expected");

    // A clicked row inside the selection brings in the whole selection, in selection order. A row
    // outside the selection, or a click with nothing selected, stands alone.
    QTest::newRow("among the selected, in selection order") << QList<int>{5, 2, 3} << 2 << QList<int>{5, 2, 3};
    QTest::newRow("the only one selected") << QList<int>{4} << 4 << QList<int>{4};
    QTest::newRow("outside the selection") << QList<int>{2, 3} << 5 << QList<int>{5};
    QTest::newRow("nothing selected") << QList<int>{} << 1 << QList<int>{1};
}

void TestAddressing::dialogRows()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(QList<int>, expected);
    QCOMPARE(addressing::dialogRows(selected, row), expected);
}

void TestAddressing::footprintSlots_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    // Text that is not a whole number in int range, or that is negative, yields 0 slots.
    QTest::newRow("number") << "12" << 12;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("no number") << "twelve" << 0;
    QTest::newRow("negative") << "-4" << 0;
    QTest::newRow("too large for int") << "99999999999" << 0;
}

void TestAddressing::footprintSlots()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(addressing::footprintSlots(text), expected);
}

CORVANE_TEST_MAIN_CORE(TestAddressing)
#include "test_addressing.moc"
