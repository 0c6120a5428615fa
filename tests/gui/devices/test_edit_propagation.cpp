/*
 * Data-driven QtTest cases for the pure helpers in the propagation namespace, checked without
 * building a window. The helpers classify an item edit against its baseline, pick which selected
 * rows receive a copy, and write a copied text into a DeviceInfo record or restore it from a
 * baseline. Two more strip a personality entry down to its name and pick the combo entry a copy
 * should select. Each pair of slots follows the QtTest pattern: the _data slot declares columns
 * and rows, and the plain slot fetches one row and compares a single call's result. Records come
 * from the local record helper, so fields a case does not touch keep known values.
 */
#include <QtTest>

#include "edit-propagation.h"
#include "rdm-columns.h"
#include "test-main.h"

using propagation::ItemEdit;

// Registers ItemEdit with the meta-type system so it can be a QTest column type and pass through
// QFETCH, which stores row values as QVariant.
Q_DECLARE_METATYPE(propagation::ItemEdit)

namespace {
// protocols and merges end with "(unchanged)", failSafes does not, so the comboEntryForCopy rows
// can show the fallback landing on the list's last entry in both cases.
const QStringList protocols{"ArtNet", "sACN", "(unchanged)"};
const QStringList merges{"HTP", "LTP", "(unchanged)"};
const QStringList failSafes{"All Zero", "Hold Last", "All Full", "Playback"};
// Personality entries take the form "name (footprint)", the form personalityName strips before
// matching.
const QStringList spotModes{"Standard (16)", "Extended (24)", "Basic (8)"};

// Every record starts blank with universe 5 and address 33, so copyIntoRecord rows that must leave
// a field alone expect exactly 5 and 33, and shortName is fixed at "S1" by the caller.
DeviceInfo record(const QString& longName, const QString& shortName)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.longName = longName;
    d.shortName = shortName;
    d.universe = 5;
    d.dmxStartAddress = 33;
    return d;
}
} // namespace

class TestEditPropagation : public QObject {
    Q_OBJECT
private slots:
    void classifyItemEdit_data();
    void classifyItemEdit();
    void copyTargets_data();
    void copyTargets();
    void copyIntoRecord_data();
    void copyIntoRecord();
    void restoreRecordField_data();
    void restoreRecordField();
    void personalityName_data();
    void personalityName();
    void comboEntryForCopy_data();
    void comboEntryForCopy();
};

// The rows show these rules. A name equal to its baseline is Plain, and the comparison is
// case-sensitive. A 64-character name is put back to its baseline unless it already equals it,
// while 63 characters are accepted. The length limit applies only to the Name column, since a
// 64-character universe text is still MarkAndCopy. An IP that differs is marked but not copied. An
// empty text against an empty baseline is Plain.
void TestEditPropagation::classifyItemEdit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("baseline");
    QTest::addColumn<ItemEdit>("expected");

    // The 63- and 64-character names sit on either side of the length at which a name edit stops
    // being accepted.
    const QString name63(63, QLatin1Char('n'));
    const QString name64(64, QLatin1Char('n'));
    QTest::newRow("name back to baseline") << col(RdmColumn::Name) << "Spot 1" << "Spot 1" << ItemEdit::Plain;
    QTest::newRow("name differs in case") << col(RdmColumn::Name) << "spot 1" << "Spot 1" << ItemEdit::MarkAndCopy;
    QTest::newRow("name of 63") << col(RdmColumn::Name) << name63 << "Spot 1" << ItemEdit::MarkAndCopy;
    QTest::newRow("name of 64 restored") << col(RdmColumn::Name) << name64 << "Spot 1" << ItemEdit::RestoreBaseline;
    QTest::newRow("name of 64 equal to baseline") << col(RdmColumn::Name) << name64 << name64 << ItemEdit::Plain;
    QTest::newRow("long universe text copied") << col(RdmColumn::Universe) << name64 << "5" << ItemEdit::MarkAndCopy;
    QTest::newRow("ip marked only") << col(RdmColumn::Ip) << "2.0.0.99" << "2.0.0.10" << ItemEdit::MarkOnly;
    QTest::newRow("ip back to baseline") << col(RdmColumn::Ip) << "2.0.0.10" << "2.0.0.10" << ItemEdit::Plain;
    QTest::newRow("universe") << col(RdmColumn::Universe) << "12" << "5" << ItemEdit::MarkAndCopy;
    QTest::newRow("address") << col(RdmColumn::Address) << "40" << "1" << ItemEdit::MarkAndCopy;
    QTest::newRow("absent baseline reads empty") << col(RdmColumn::Universe) << "" << "" << ItemEdit::Plain;
}

void TestEditPropagation::classifyItemEdit()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, baseline);
    QFETCH(ItemEdit, expected);
    QCOMPARE(propagation::classifyItemEdit(column, text, baseline), expected);
}

// Expected lists show the result keeps the selection's own order, drops the source row and any row
// the predicate rejects, and is empty when the source itself is not among the selected rows.
void TestEditPropagation::copyTargets_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("source");
    QTest::addColumn<QList<int>>("subheaders");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("rows 3 5 8, edit in 5") << QList<int>{3, 5, 8} << 5 << QList<int>{} << QList<int>{3, 8};
    QTest::newRow("selection order kept") << QList<int>{8, 3, 5} << 5 << QList<int>{} << QList<int>{8, 3};
    QTest::newRow("subheader skipped") << QList<int>{0, 3, 5} << 5 << QList<int>{0} << QList<int>{3};
    QTest::newRow("source alone") << QList<int>{5} << 5 << QList<int>{} << QList<int>{};
    QTest::newRow("source not selected") << QList<int>{3, 8} << 5 << QList<int>{} << QList<int>{};
    QTest::newRow("nothing selected") << QList<int>{} << 5 << QList<int>{} << QList<int>{};
}

void TestEditPropagation::copyTargets()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, source);
    QFETCH(QList<int>, subheaders);
    QFETCH(QList<int>, expected);
    // Every row not listed in subheaders counts as a device; the lambda captures the fetched list
    // by reference, which stays alive for the single call below.
    const auto isDevice = [&](int row) { return !subheaders.contains(row); };
    QCOMPARE(propagation::copyTargets(selected, source, isDevice), expected);
}

// The rows show these rules. A name goes into longName when the record has one, otherwise into
// shortName, and trailing blanks are dropped. A universe is parsed as a number: 65535 is kept,
// while 65536 or a non-number gives 0. An address keeps only its low 16 bits, and a non-number
// gives 0. Any other column leaves the record alone.
void TestEditPropagation::copyIntoRecord_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("expectLong");
    QTest::addColumn<QString>("expectShort");
    QTest::addColumn<int>("expectUniverse");
    QTest::addColumn<int>("expectAddress");

    QTest::newRow("name into long name") << col(RdmColumn::Name) << "Wash" << "Spot 1" << "Wash" << "S1" << 5 << 33;
    QTest::newRow("name into short name when long is empty")
        << col(RdmColumn::Name) << "Wash" << "" << "" << "Wash" << 5 << 33;
    // As the name editor commits it: padded with blanks to 63 characters.
    const QString padded = QStringLiteral("Wash 2").leftJustified(63, QLatin1Char(' '));
    QTest::newRow("padded name into long name") << col(RdmColumn::Name) << padded << "Spot 1" << "Wash 2" << "S1" << 5
                                                << 33;
    QTest::newRow("padded name into short name") << col(RdmColumn::Name) << padded << "" << "" << "Wash 2" << 5 << 33;
    QTest::newRow("universe") << col(RdmColumn::Universe) << "12" << "L" << "L" << "S1" << 12 << 33;
    QTest::newRow("universe 65535") << col(RdmColumn::Universe) << "65535" << "L" << "L" << "S1" << 65535 << 33;
    QTest::newRow("universe above 65535") << col(RdmColumn::Universe) << "65536" << "L" << "L" << "S1" << 0 << 33;
    QTest::newRow("universe no number") << col(RdmColumn::Universe) << "x" << "L" << "L" << "S1" << 0 << 33;
    QTest::newRow("address") << col(RdmColumn::Address) << "300" << "L" << "L" << "S1" << 5 << 300;
    // 70000 & 0xFFFF is 70000 - 65536 = 4464, so the address is truncated rather than refused.
    QTest::newRow("address kept in 16 bits") << col(RdmColumn::Address) << "70000" << "L" << "L" << "S1" << 5
                                             << (70000 & 0xFFFF);
    QTest::newRow("address no number") << col(RdmColumn::Address) << "a1" << "L" << "L" << "S1" << 5 << 0;
    QTest::newRow("other column leaves the record") << col(RdmColumn::CurrentPersonality) << "3" << "L" << "L"
                                                    << "S1" << 5 << 33;
}

void TestEditPropagation::copyIntoRecord()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, longName);
    QFETCH(QString, expectLong);
    QFETCH(QString, expectShort);
    QFETCH(int, expectUniverse);
    QFETCH(int, expectAddress);

    DeviceInfo d = record(longName, QStringLiteral("S1"));
    propagation::copyIntoRecord(d, column, text);
    QCOMPARE(d.longName, expectLong);
    QCOMPARE(d.shortName, expectShort);
    QCOMPARE(int(d.universe), expectUniverse);
    QCOMPARE(int(d.dmxStartAddress), expectAddress);
}

// The rows show the baseline going back into the field a copy wrote. For a name, that is longName
// when the record's long name is non-empty, otherwise shortName. A long name that differs from the
// baseline only by trailing blanks is left as it is. An invalid QVariant baseline changes nothing,
// and so does a column that no copy writes.
void TestEditPropagation::restoreRecordField_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("longName");  // the record's, after a copy
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("universe");
    QTest::addColumn<int>("address");
    QTest::addColumn<QVariant>("baseline");
    QTest::addColumn<QString>("expect");  // long|short|universe|address

    const int name = col(RdmColumn::Name);
    const int universe = col(RdmColumn::Universe);
    const int address = col(RdmColumn::Address);

    // Record "Copied" with baseline "Spot 1" yields "Spot 1|S1|5|33": only the long name changes.
    QTest::newRow("copied long name") << name << "Copied" << "S1" << 5 << 33 << QVariant("Spot 1")
                                      << "Spot 1|S1|5|33";
    QTest::newRow("copied short name") << name << "" << "Copied" << 5 << 33 << QVariant("S1") << "|S1|5|33";
    QTest::newRow("name showing as its baseline keeps its blanks")
        << name << "Spot 1   " << "S1" << 5 << 33 << QVariant("Spot 1") << "Spot 1   |S1|5|33";
    QTest::newRow("copied universe") << universe << "L" << "S1" << 12 << 33 << QVariant(5) << "L|S1|5|33";
    QTest::newRow("copied address") << address << "L" << "S1" << 5 << 300 << QVariant(33) << "L|S1|5|33";
    // With an invalid QVariant the copied universe 12 stays, so no baseline means no restore.
    QTest::newRow("no baseline") << universe << "L" << "S1" << 12 << 33 << QVariant() << "L|S1|12|33";
    QTest::newRow("a column no copy writes") << col(RdmColumn::Ip) << "L" << "S1" << 12 << 300
                                             << QVariant("2.0.0.9") << "L|S1|12|300";
}

void TestEditPropagation::restoreRecordField()
{
    QFETCH(int, column);
    QFETCH(QString, longName);
    QFETCH(QString, shortName);
    QFETCH(int, universe);
    QFETCH(int, address);
    QFETCH(QVariant, baseline);
    QFETCH(QString, expect);

    DeviceInfo d = record(longName, shortName);
    d.universe = quint16(universe);
    d.dmxStartAddress = quint16(address);
    // Given a known IP so the last check can show that restoring never touches ipAddress, even for
    // the Ip column.
    d.ipAddress = QStringLiteral("2.0.0.1");
    propagation::restoreRecordField(d, column, baseline);
    // Joining the four fields as "long|short|universe|address" lets one expected string cover the
    // whole record per row.
    QCOMPARE(QStringLiteral("%1|%2|%3|%4").arg(d.longName, d.shortName).arg(d.universe).arg(d.dmxStartAddress),
             expect);
    QCOMPARE(d.ipAddress, QStringLiteral("2.0.0.1"));
}

// The rows show the name is the trimmed text before the first " (" (a blank then a bracket).
// "Basic (dimmer) (8)" gives "Basic", while "RGB(W) (5)" keeps its bracket because no blank
// precedes it.
void TestEditPropagation::personalityName_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");

    QTest::newRow("with footprint") << "Mode 2 (17)" << "Mode 2";
    QTest::newRow("name alone") << "Mode 2" << "Mode 2";
    QTest::newRow("cut at the first bracket") << "Basic (dimmer) (8)" << "Basic";
    QTest::newRow("trimmed") << "  Standard  (16)" << "Standard";
    QTest::newRow("bracket without blank stays") << "RGB(W) (5)" << "RGB(W)";
    QTest::newRow("empty") << "" << "";
}

void TestEditPropagation::personalityName()
{
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    QCOMPARE(propagation::personalityName(entry), expected);
}

// The rows show these rules. Protocol, merge and fail safe match the text exactly and
// case-sensitively, and otherwise fall back to the list's last entry. Personalities match by
// personalityName, take the first entry with that name, and ignore footprints. No personality
// match or an empty list gives -1.
void TestEditPropagation::comboEntryForCopy_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("protocol found") << col(RdmColumn::Protocol) << protocols << "sACN" << 1;
    // In this two-entry list "(unchanged)" is at index 1, the last entry, so sACN's absence lands
    // there.
    QTest::newRow("protocol missing -> (unchanged)") << col(RdmColumn::Protocol) << QStringList{"ArtNet", "(unchanged)"}
                                                     << "sACN" << 1;
    QTest::newRow("protocol compared with case") << col(RdmColumn::Protocol) << protocols << "artnet" << 2;
    QTest::newRow("merge found") << col(RdmColumn::Merge) << merges << "LTP" << 1;
    QTest::newRow("merge (unchanged)") << col(RdmColumn::Merge) << merges << "(unchanged)" << 2;
    QTest::newRow("fail safe by text") << col(RdmColumn::FailSafe) << failSafes << "All Full" << 2;
    QTest::newRow("fail safe missing -> last") << col(RdmColumn::FailSafe) << failSafes << "Scene" << 3;
    QTest::newRow("personality same name, other footprint")
        << col(RdmColumn::Personalities) << spotModes << "Extended (25)" << 1;
    QTest::newRow("personality without footprint") << col(RdmColumn::Personalities) << spotModes << "Basic" << 2;
    // "B (9)" reduces to "B", which both "B (2)" and "B (3)" carry; index 1, the first of them,
    // wins.
    QTest::newRow("personality first of two with that name")
        << col(RdmColumn::Personalities) << QStringList{"A (1)", "B (2)", "B (3)"} << "B (9)" << 1;
    // "basic" against "Basic" gives -1: name matching for personalities is case-sensitive, with no
    // fallback entry.
    QTest::newRow("personality name with case") << col(RdmColumn::Personalities) << spotModes << "basic (8)" << -1;
    QTest::newRow("personality missing leaves the row")
        << col(RdmColumn::Personalities) << spotModes << "Mode 4 (12)" << -1;
    QTest::newRow("empty combo") << col(RdmColumn::Protocol) << QStringList{} << "sACN" << -1;
}

void TestEditPropagation::comboEntryForCopy()
{
    QFETCH(int, column);
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(propagation::comboEntryForCopy(column, entries, text), expected);
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
CORVANE_TEST_MAIN_CORE(TestEditPropagation)
#include "test_edit_propagation.moc"
