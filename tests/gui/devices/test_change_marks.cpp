// The four change marks of the device table's cells, and reading them back.
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QtTest>

#include "change-marks.h"
#include "rdm-columns.h"
#include "test-main.h"

// ChangeMark must be a registered metatype to serve as a QTest data column and to be read with
// QFETCH.
Q_DECLARE_METATYPE(ChangeMark)

using namespace changemarks;

// Exercises the change-mark functions on bare widgets, items and a small table, without a window.
class TestChangeMarks : public QObject {
    Q_OBJECT
private slots:
    void widgetStyles_data();
    void widgetStyles();
    void items_data();
    void items();
    void plainClearsEveryMark_data();
    void plainClearsEveryMark();
    void failedLeavesTheFont();
    void markCellFindsWidgetOrItem();
    void markAgainstBaseline_data();
    void markAgainstBaseline();
    void readStylesBack_data();
    void readStylesBack();
    void itemsMarkedByOthersReadBack();
};

void TestChangeMarks::widgetStyles_data()
{
    QTest::addColumn<ChangeMark>("mark");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("check");
    // Plain clears the combo box's style sheet entirely, while the check box keeps its centring
    // margins.
    QTest::newRow("plain") << ChangeMark::Plain << "" << "margin-left: auto; margin-right: auto;";
    QTest::newRow("pending") << ChangeMark::Pending << "QComboBox { color: #ffff00; }"
                             << "QCheckBox { color: #ffff00; margin-left: auto; margin-right: auto; }";
    // Comparisons are exact strings, so the missing space before the closing brace in the applied
    // and failed check-box styles is part of what is checked.
    QTest::newRow("applied") << ChangeMark::Applied << "QComboBox { color: #00ff00; }"
                             << "QCheckBox { color: #00ff00; margin-left: auto; margin-right: auto;}";
    QTest::newRow("failed") << ChangeMark::Failed << "QComboBox { color: red; }"
                            << "QCheckBox { color: red; margin-left: auto; margin-right: auto;}";
}

void TestChangeMarks::widgetStyles()
{
    QFETCH(ChangeMark, mark);
    QFETCH(QString, combo);
    QFETCH(QString, check);
    QCOMPARE(comboBoxStyle(mark), combo);
    QCOMPARE(checkBoxStyle(mark), check);

    QComboBox comboBox;
    // Starting from a blue sheet shows that markComboBox replaces the whole style sheet rather
    // than appending to it.
    comboBox.setStyleSheet(QStringLiteral("QComboBox { color: blue; }"));
    markComboBox(&comboBox, mark);
    QCOMPARE(comboBox.styleSheet(), combo);
    QCheckBox box;
    markCheckBox(&box, mark);
    QCOMPARE(box.styleSheet(), check);
    // Null widgets are accepted; the test passes as long as these calls return.
    markComboBox(nullptr, mark);
    markCheckBox(nullptr, mark);
}

void TestChangeMarks::items_data()
{
    QTest::addColumn<ChangeMark>("mark");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<bool>("redBackground");
    QTest::addColumn<int>("weight");

    const int name = col(RdmColumn::Name);
    QTest::newRow("pending") << ChangeMark::Pending << name << QColor(Qt::yellow) << false << int(QFont::Bold);
    // A pending IP cell looks the same as a pending name cell, with no background.
    QTest::newRow("pending ip") << ChangeMark::Pending << col(RdmColumn::Ip) << QColor(Qt::yellow) << false
                                << int(QFont::Bold);
    QTest::newRow("applied") << ChangeMark::Applied << name << QColor(QStringLiteral("#00ff00")) << false
                             << int(QFont::Normal);
    QTest::newRow("failed name") << ChangeMark::Failed << name << QColor(Qt::red) << false << int(QFont::Normal);
    QTest::newRow("failed universe") << ChangeMark::Failed << col(RdmColumn::Universe) << QColor(Qt::red) << false
                                     << int(QFont::Normal);
    // Only failed IP and address cells also get a red background; failed name and universe cells
    // change only the text colour.
    QTest::newRow("failed ip") << ChangeMark::Failed << col(RdmColumn::Ip) << QColor(Qt::red) << true
                               << int(QFont::Normal);
    QTest::newRow("failed address") << ChangeMark::Failed << col(RdmColumn::Address) << QColor(Qt::red) << true
                                    << int(QFont::Normal);
}

void TestChangeMarks::items()
{
    QFETCH(ChangeMark, mark);
    QFETCH(int, column);
    QFETCH(QColor, foreground);
    QFETCH(bool, redBackground);
    QFETCH(int, weight);

    QTableWidgetItem item(QStringLiteral("Spot 1"));
    // markItem takes the column because the column decides whether a failed mark paints the
    // background.
    markItem(&item, column, mark);
    QCOMPARE(item.foreground().style(), Qt::SolidPattern);
    QCOMPARE(item.foreground().color(), foreground);
    QCOMPARE(item.font().weight(), weight);
    if (redBackground) {
        QCOMPARE(item.background().style(), Qt::SolidPattern);
        QCOMPARE(item.background().color(), QColor(Qt::red));
    } else {
        QCOMPARE(item.background().style(), Qt::NoBrush);
    }
    // Marking changes only the look, never the text.
    QCOMPARE(item.text(), QStringLiteral("Spot 1"));
    markItem(nullptr, column, mark);
}

void TestChangeMarks::plainClearsEveryMark_data()
{
    QTest::addColumn<ChangeMark>("before");
    QTest::newRow("pending") << ChangeMark::Pending;
    QTest::newRow("applied") << ChangeMark::Applied;
    QTest::newRow("failed") << ChangeMark::Failed;
}

void TestChangeMarks::plainClearsEveryMark()
{
    QFETCH(ChangeMark, before);
    for (const int column : {col(RdmColumn::Name), col(RdmColumn::Ip), col(RdmColumn::Address)}) {
        QTableWidgetItem item(QStringLiteral("10"));
        // Starting from Pending gives each case a bold font and a brush before the mark under
        // test, so Plain has to undo both.
        markItem(&item, column, ChangeMark::Pending);
        markItem(&item, column, before);
        markItem(&item, column, ChangeMark::Plain);
        QCOMPARE(item.foreground().style(), Qt::NoBrush);
        QCOMPARE(item.background().style(), Qt::NoBrush);
        // No brush left at all: the table's palette colours the text.
        QVERIFY(!item.data(Qt::ForegroundRole).isValid());
        QVERIFY(!item.data(Qt::BackgroundRole).isValid());
        // Plain restores normal weight even after Pending made the text bold.
        QCOMPARE(item.font().weight(), int(QFont::Normal));
        QVERIFY(!itemCarriesMark(&item));
        QVERIFY(!itemIsPending(&item));
        QVERIFY(!itemIsApplied(&item));
    }
}

void TestChangeMarks::failedLeavesTheFont()
{
    QTableWidgetItem item(QStringLiteral("12"));
    markItem(&item, col(RdmColumn::Universe), ChangeMark::Pending);
    markItem(&item, col(RdmColumn::Universe), ChangeMark::Failed);
    // Failed changes the colour but keeps the weight set before it: bold after Pending, whereas a
    // fresh item marked Failed stays normal.
    QCOMPARE(item.font().weight(), int(QFont::Bold));
    QCOMPARE(item.foreground().color(), QColor(Qt::red));
}

void TestChangeMarks::markCellFindsWidgetOrItem()
{
    // The table has one row with the device table's column count, so col() indices are valid.
    QTableWidget table(1, rdmColumnCount);
    auto* combo = new QComboBox(&table);
    table.setCellWidget(0, col(RdmColumn::Protocol), combo);
    auto* box = new QCheckBox(&table);
    table.setCellWidget(0, col(RdmColumn::CtrlChannel), box);
    auto* item = new QTableWidgetItem(QStringLiteral("2.0.0.10"));
    table.setItem(0, col(RdmColumn::Ip), item);

    // markCell styles a cell widget where there is one and marks the item otherwise.
    markCell(&table, 0, col(RdmColumn::Protocol), ChangeMark::Pending);
    markCell(&table, 0, col(RdmColumn::CtrlChannel), ChangeMark::Applied);
    markCell(&table, 0, col(RdmColumn::Ip), ChangeMark::Failed);
    markCell(&table, 0, col(RdmColumn::Merge), ChangeMark::Pending); // empty cell: nothing
    markCell(&table, 5, 0, ChangeMark::Pending);                     // no such row
    markCell(nullptr, 0, 0, ChangeMark::Pending);

    QCOMPARE(combo->styleSheet(), QStringLiteral("QComboBox { color: #ffff00; }"));
    QCOMPARE(box->styleSheet(), QStringLiteral("QCheckBox { color: #00ff00; margin-left: auto; margin-right: auto;}"));
    QCOMPARE(item->foreground().color(), QColor(Qt::red));
    // A failed IP cell reached through markCell also gets the red background.
    QCOMPARE(item->background().color(), QColor(Qt::red));
}

void TestChangeMarks::markAgainstBaseline_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVariant>("baseline");
    QTest::addColumn<ChangeMark>("mark");
    // markAgainst compares the text with the baseline as text. Case counts, the integer 12 equals
    // "12", and a missing baseline reads as empty, so "" stays plain while "0" is pending.
    QTest::newRow("equal text") << "ArtNet" << QVariant(QStringLiteral("ArtNet")) << ChangeMark::Plain;
    QTest::newRow("other text") << "sACN" << QVariant(QStringLiteral("ArtNet")) << ChangeMark::Pending;
    QTest::newRow("case counts") << "artnet" << QVariant(QStringLiteral("ArtNet")) << ChangeMark::Pending;
    QTest::newRow("integer baseline") << "12" << QVariant(12) << ChangeMark::Plain;
    QTest::newRow("missing baseline reads empty") << "" << QVariant() << ChangeMark::Plain;
    QTest::newRow("missing baseline, a value") << "0" << QVariant() << ChangeMark::Pending;
}

void TestChangeMarks::markAgainstBaseline()
{
    QFETCH(QString, value);
    QFETCH(QVariant, baseline);
    QFETCH(ChangeMark, mark);
    QCOMPARE(markAgainst(value, baseline), mark);
}

void TestChangeMarks::readStylesBack_data()
{
    QTest::addColumn<ChangeMark>("mark");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("applied");
    QTest::newRow("plain") << ChangeMark::Plain << false << false;
    QTest::newRow("pending") << ChangeMark::Pending << true << false;
    QTest::newRow("applied") << ChangeMark::Applied << false << true;
    // Failed reads as neither pending nor applied, though itemCarriesMark still reports it.
    QTest::newRow("failed") << ChangeMark::Failed << false << false;
}

void TestChangeMarks::readStylesBack()
{
    QFETCH(ChangeMark, mark);
    QFETCH(bool, pending);
    QFETCH(bool, applied);
    // Pending and applied are read back from the style sheet text itself.
    QCOMPARE(styleIsPending(comboBoxStyle(mark)), pending);
    QCOMPARE(styleIsPending(checkBoxStyle(mark)), pending);
    QCOMPARE(styleIsApplied(comboBoxStyle(mark)), applied);
    QCOMPARE(styleIsApplied(checkBoxStyle(mark)), applied);

    QTableWidgetItem item;
    markItem(&item, col(RdmColumn::Name), mark);
    QCOMPARE(itemIsPending(&item), pending);
    QCOMPARE(itemIsApplied(&item), applied);
    QCOMPARE(itemCarriesMark(&item), mark != ChangeMark::Plain);
}

void TestChangeMarks::itemsMarkedByOthersReadBack()
{
    // The address dialog paints its cells yellow itself; they count as pending.
    QTableWidgetItem addressed;
    // The check reads the colour, so a solid yellow foreground set by other code counts as
    // pending.
    addressed.setForeground(QBrush(QColor(Qt::yellow), Qt::SolidPattern));
    QVERIFY(itemIsPending(&addressed));
    QVERIFY(itemCarriesMark(&addressed));

    // A brush cleared to an empty black one, or a transparent one, is no mark.
    QTableWidgetItem cleared;
    cleared.setForeground(QBrush());
    QVERIFY(!itemCarriesMark(&cleared));
    QTableWidgetItem transparent;
    transparent.setForeground(QBrush(QColor(Qt::transparent)));
    QVERIFY(!itemCarriesMark(&transparent));
    // A null item reads as unmarked.
    QVERIFY(!itemCarriesMark(nullptr));
    QVERIFY(!itemIsPending(nullptr));
    QVERIFY(!itemIsApplied(nullptr));
}

CORVANE_TEST_MAIN(TestChangeMarks)
#include "test_change_marks.moc"
