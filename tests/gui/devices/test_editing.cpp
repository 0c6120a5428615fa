// Editing in the real window's device table: item edits and their copies to
// the other selected rows, combo box and check box copies, the subheader
// click, the double-click roads of the Name, Address and IP columns, and
// addressing. The table is filled from records through the engine's signal.
// Builds the real window, whose engine sends, so it runs in an empty rig.
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "editing-window.h"
#include "log-lines.h"
#include "modal-answerer.h"
#include "rdm-table-roles.h"
#include "test-main.h"

using namespace editing;

namespace {

// "row=text/mark ..." of one item column over every device row.
QString itemColumn(QTableWidget* t, RdmColumn c)
{
    // Writes one "row=text/mark" token per row of deviceRows, in that order (the strings here list
    // rows 1, 2, 3, 5 and 6), joined with blanks, so a whole column compares as one string in a
    // single QCOMPARE.
    QStringList out;
    for (int r : deviceRows)
        out.append(QStringLiteral("%1=%2/%3").arg(r).arg(text(t, r, c), itemMark(item(t, r, c))));
    return out.join(QLatin1Char(' '));
}

// Same walk without the mark, used for the Footprint column that copies change but that carries no
// mark in these checks.
QString plainColumn(QTableWidget* t, RdmColumn c)
{
    QStringList out;
    for (int r : deviceRows)
        out.append(QStringLiteral("%1=%2").arg(r).arg(text(t, r, c)));
    return out.join(QLatin1Char(' '));
}

// The record field that an edit of this column copies into other rows.
QString recordColumn(const QMap<int, DeviceInfo>& records, RdmColumn c)
{
    // records.value gives a default DeviceInfo for a row missing from the map. The Ip column shows
    // address and mask joined by "|" because the IP dialog writes the mask but not the address.
    // Columns other than these four read "?".
    QStringList out;
    for (int r : deviceRows) {
        const DeviceInfo d = records.value(r);
        QString v;
        switch (c) {
        case RdmColumn::Name: v = d.longName; break;
        case RdmColumn::Universe: v = QString::number(d.universe); break;
        case RdmColumn::Address: v = QString::number(d.dmxStartAddress); break;
        case RdmColumn::Ip: v = d.ipAddress + QLatin1Char('|') + d.subnetMask; break;
        default: v = QStringLiteral("?"); break;
        }
        out.append(QStringLiteral("%1=%2").arg(r).arg(v));
    }
    return out.join(QLatin1Char(' '));
}

// Values addressByDialog types into the address dialog: gap goes to gapSpinBox and automatic to
// autoAddressCheckBox, and apply chooses the apply or the cancel button. Left at their defaults,
// they give a fixed address, no gap and Apply.
struct AddressAnswer {
    QString address;
    int gap = 0;
    bool automatic = false;
    bool apply = true;
};

} // namespace

// Relies on table, window, answerer, page() and access() from WindowTest; init opens a fresh
// window before each test and cleanup closes it after.
class TestEditing : public WindowTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemEdits_data();
    void itemEdits();
    void copyTypedBackLeavesTheRecord_data();
    void copyTypedBackLeavesTheRecord();
    void universeTypedInTheEditor();
    void nameEditorClosedWithoutTyping();
    void comboCopies_data();
    void comboCopies();
    void checkBoxCopies();
    void comboCopiesKeepTheReorderSnapshot();
    void subheaderClickSelectsItsGroup();
    void nameDoubleClickKeepsTheRowSelected();
    void windowClosedWithAnEditorOpen();

    void automaticAddressingByDoubleClick();
    void automaticAddressingFollowsPersonality_data();
    void automaticAddressingFollowsPersonality();
    void fixedAddress();
    void addressingThatChangesNothing_data();
    void addressingThatChangesNothing();
    void addressingThatDoesNotFitIsRefused_data();
    void addressingThatDoesNotFitIsRefused();
    void fixtureNameInTheBoxIsPlainText_data();
    void fixtureNameInTheBoxIsPlainText();

    void ipDialogChecks_data();
    void ipDialogChecks();
    void ipDialogChanges_data();
    void ipDialogChanges();
    void ipDialogKeepsTheSelection();
    void ipBackToBaselineIsPlain();
    void ipMaskComparedWithTheFixture();
    void ipResetVoidsAWaitingMask();
    void ipWithoutRecord();
    void tableRefilledUnderADialog_data();
    void tableRefilledUnderADialog();
    void resetUnderARefillHoldsTheNewRow();

private:
    // Double-clicks the Address cell of `row` and answers the address dialog,
    // noting the dialog's device count text.
    void addressByDialog(int row, const AddressAnswer& answer, QString* countText = nullptr);
    // Double-clicks the Ip cell of `row` and fills the IP dialog.
    void ipByDialog(int row, const QString& ip, const QString& mask);
};

void TestEditing::init()
{
    // Opens the window before each test and checks the fill: known names in S1 and W2, with Apply
    // and Reset disabled because nothing is edited yet.
    openEditingWindow();
    // A failed open leaves no table to check, so init stops and the failure stands for this test.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(text(table, S1, RdmColumn::Name), QStringLiteral("Test Spot 21"));
    QCOMPARE(text(table, W2, RdmColumn::Name), QStringLiteral("Test Wash 32"));
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());
    // Clears what the answerer has seen during the fill, so each test's seen() indexes start at 0.
    answerer->clear();
}

void TestEditing::cleanup() { closeEditingWindow(); }

// Each row selects rows, optionally types before to move the cell away from its baseline, then
// types typed into one cell. It then checks every device row's cell and mark, and every record's
// field for that column.
void TestEditing::itemEdits_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("before");  // typed first, when not empty
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("records");

    const int universe = col(RdmColumn::Universe);
    const int name = col(RdmColumn::Name);
    const int ip = col(RdmColumn::Ip);

    // Universes at filling: S1 1, S2 2, S3 3, W1 3, W2 0.
    QTest::newRow("universe with three rows selected")
        << QList<int>{S1, S3, W1} << int(S3) << universe << "" << "12"
        << "1=12/pending 2=2/plain 3=12/pending 5=12/pending 6=0/plain"
        << "1=12 2=2 3=3 5=12 6=0";  // the edited row's own record waits for Apply
    // With only the source selected there is no target, so only S3's cell is pending and no record
    // changes.
    QTest::newRow("universe with its row alone selected")
        << QList<int>{S3} << int(S3) << universe << "" << "12"
        << "1=1/plain 2=2/plain 3=12/pending 5=3/plain 6=0/plain" << "1=1 2=2 3=3 5=3 6=0";
    // 9 then 3 returns S3 to its baseline 3, so the cell is plain again, yet both buttons stay
    // enabled as itemEdits checks.
    QTest::newRow("universe typed back to its baseline")
        << QList<int>{S3} << int(S3) << universe << "9" << "3"
        << "1=1/plain 2=2/plain 3=3/plain 5=3/plain 6=0/plain" << "1=1 2=2 3=3 5=3 6=0";
    QTest::newRow("ip edit is not copied")
        << QList<int>{S1, S2, S3} << int(S2) << ip << "" << "2.0.0.99"
        << "1=2.0.0.21/plain 2=2.0.0.99/pending 3=2.0.0.23/plain 5=2.0.0.31/plain 6=2.0.0.32/plain"
        << "1=2.0.0.21|255.0.0.0 2=2.0.0.22|255.0.0.0 3=2.0.0.23|255.0.0.0 5=2.0.0.31|255.0.0.0 "
           "6=2.0.0.32|255.0.0.0";
    // A name copies from a wash into a spot. S1's record takes "Front Wash" while W1's own record
    // keeps "Test Wash 31" until Apply.
    QTest::newRow("name across models")
        << QList<int>{S1, W1} << int(W1) << name << "" << "Front Wash"
        << "1=Front Wash/pending 2=Test Spot 22/plain 3=Test Spot 23/plain 5=Front Wash/pending "
           "6=Test Wash 32/plain"
        << "1=Front Wash 2=Test Spot 22 3=Test Spot 23 5=Test Wash 31 6=Test Wash 32";
    // A 64-character name is put back to "Test Spot 21", so nothing is pending or copied, while
    // the buttons still enable.
    QTest::newRow("name of 64 characters is put back")
        << QList<int>{S1, S2} << int(S1) << name << "" << QString(64, QLatin1Char('x'))
        << "1=Test Spot 21/plain 2=Test Spot 22/plain 3=Test Spot 23/plain 5=Test Wash 31/plain "
           "6=Test Wash 32/plain"
        << "1=Test Spot 21 2=Test Spot 22 3=Test Spot 23 5=Test Wash 31 6=Test Wash 32";
    // At 63 characters both cells show the name and are pending; only S2's record takes it, as the
    // copy's target.
    QTest::newRow("name of 63 characters is taken")
        << QList<int>{S1, S2} << int(S1) << name << "" << QString(63, QLatin1Char('x'))
        << QStringLiteral("1=%1/pending 2=%1/pending 3=Test Spot 23/plain 5=Test Wash 31/plain "
                          "6=Test Wash 32/plain")
               .arg(QString(63, QLatin1Char('x')))
        << QStringLiteral("1=Test Spot 21 2=%1 3=Test Spot 23 5=Test Wash 31 6=Test Wash 32")
               .arg(QString(63, QLatin1Char('x')));
}

void TestEditing::itemEdits()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, cells);
    QFETCH(QString, records);

    // setText on a table item fires the table's item-change signal, the same road a committed
    // editor takes, so no editor is needed here.
    select(table, selected);
    // A committed editor (or the IP dialog) writes the item's text.
    if (!before.isEmpty())
        table->item(row, column)->setText(before);
    table->item(row, column)->setText(typed);

    QCOMPARE(itemColumn(table, RdmColumn(column)), cells);
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn(column)), records);
    // Every edit enables both buttons, also one that is put back or brought
    // back to its baseline.
    QVERIFY(page().apply()->isEnabled());
    QVERIFY(page().reset()->isEnabled());
    // selectedRows lists rows in ascending order, so the expected selection is sorted; the edit
    // and its copies must leave the selection as it was.
    QCOMPARE(selectedRows(table), [&] {
        QList<int> s = selected;
        std::sort(s.begin(), s.end());
        return s;
    }());
}

// copied is the records after S1's edit is copied into S2, and restored is the records after S2's
// own cell is typed back to its baseline.
void TestEditing::copyTypedBackLeavesTheRecord_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("copied");    // S2's record after the copy
    QTest::addColumn<QString>("restored");  // and after its cell is back at its baseline

    QTest::newRow("name") << col(RdmColumn::Name) << "Front"
                          << "1=Test Spot 21 2=Front 3=Test Spot 23 5=Test Wash 31 6=Test Wash 32"
                          << "1=Test Spot 21 2=Test Spot 22 3=Test Spot 23 5=Test Wash 31 6=Test Wash 32";
    QTest::newRow("universe") << col(RdmColumn::Universe) << "12" << "1=1 2=12 3=3 5=3 6=0" << "1=1 2=2 3=3 5=3 6=0";
    QTest::newRow("address") << col(RdmColumn::Address) << "300" << "1=21 2=300 3=23 5=31 6=32"
                             << "1=21 2=22 3=23 5=31 6=32";
}

void TestEditing::copyTypedBackLeavesTheRecord()
{
    // A copy goes into the other row's record as well; once that row's cell
    // is typed back to its baseline the record holds the fixture's value
    // again, or the row's next ArtAddress would still carry the copy.
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, copied);
    QFETCH(QString, restored);

    // Both rows are selected so S1's edit is copied into S2's cell and record.
    select(table, {S1, S2});
    table->item(S1, column)->setText(typed);
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn(column)), copied);
    QCOMPARE(itemMark(table->item(S2, column)), QStringLiteral("pending"));

    // S2 is left alone in the selection so typing its cell back is not itself copied into S1.
    select(table, {S2});
    // The baseline map is keyed by (row, column) and holds the fixture's value, so this types S2's
    // original text back.
    table->item(S2, column)->setText(page().baseline().value({int(S2), column}).toString());
    QCOMPARE(itemMark(table->item(S2, column)), QStringLiteral("plain"));
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn(column)), restored);
    // The first row's own record waits for Apply, whatever its cell shows.
    table->item(S1, column)->setText(page().baseline().value({int(S1), column}).toString());
    // S1's record never took its own edit, so bringing S1's cell back leaves the records exactly
    // as restored.
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn(column)), restored);
}

// Repeats the first itemEdits row through a real QLineEdit editor and the Return key, so the
// editor's commit road is covered too.
void TestEditing::universeTypedInTheEditor()
{
    select(table, {S1, S3, W1});
    table->editItem(item(table, S3, RdmColumn::Universe));
    QLineEdit* editor = openEditor(table);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("12"));
    QTest::keyClick(editor, Qt::Key_Return);

    // QTRY_COMPARE keeps processing events until the commit and its copies have landed, or it
    // times out.
    QTRY_COMPARE(itemColumn(table, RdmColumn::Universe),
                 QStringLiteral("1=12/pending 2=2/plain 3=12/pending 5=12/pending 6=0/plain"));
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn::Universe), QStringLiteral("1=12 2=2 3=3 5=12 6=0"));
}

void TestEditing::nameEditorClosedWithoutTyping()
{
    // The name editor pads a name to 63 characters, so the cell counts as edited.
    select(table, {S1});
    table->editItem(item(table, S1, RdmColumn::Name));
    QLineEdit* editor = openEditor(table);
    QVERIFY(editor);
    // Return with no typing still commits, and the commit writes the padded text.
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits until the editor is gone, so the commit has been handled before the cell is read.
    QTRY_VERIFY(!openEditor(table));

    const QString padded = QStringLiteral("Test Spot 21").leftJustified(63, QLatin1Char(' '));
    QCOMPARE(text(table, S1, RdmColumn::Name), padded);
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Name)), QStringLiteral("pending"));
    QVERIFY(page().apply()->isEnabled());
}

// stripRow removes the choice from that row's combo before the edit, so the copy there finds
// nothing and lands on the fallback; -1 strips nothing. footprints is the Footprint column after
// the copy.
void TestEditing::comboCopies_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("stripRow");  // this row's combo lacks the choice
    QTest::addColumn<QString>("combos");
    QTest::addColumn<QString>("footprints");

    const int protocol = col(RdmColumn::Protocol);
    const int merge = col(RdmColumn::Merge);
    const int failSafe = col(RdmColumn::FailSafe);
    const int personality = col(RdmColumn::Personalities);
    // Footprints at filling: S1 12, S2 14, S3 8, W1 20, W2 4.
    const QString footprintsAtFilling = QStringLiteral("1=12 2=14 3=8 5=20 6=4");

    QTest::newRow("protocol")
        << QList<int>{S1, S2, W1} << int(S1) << protocol << "sACN" << -1
        << "1=sACN/pending 2=sACN/pending 3=ArtNet/plain 5=sACN/pending 6=ArtNet/plain" << footprintsAtFilling;
    // W1's combo lacks sACN, so it lands on "(unchanged)" and is still marked pending.
    QTest::newRow("protocol missing in a row")
        << QList<int>{S1, S2, W1} << int(S1) << protocol << "sACN" << int(W1)
        << "1=sACN/pending 2=sACN/pending 3=ArtNet/plain 5=(unchanged)/pending 6=ArtNet/plain"
        << footprintsAtFilling;
    // W1's merge mode is LTP already: the copy is marked all the same.
    QTest::newRow("merge mode equal to a row's baseline")
        << QList<int>{S1, W1} << int(S1) << merge << "LTP" << -1
        << "1=LTP/pending 2=HTP/plain 3=HTP/plain 5=LTP/pending 6=HTP/plain" << footprintsAtFilling;
    QTest::newRow("fail safe")
        << QList<int>{S2, W2} << int(S2) << failSafe << "All Full" << -1
        << "1=All Zero/plain 2=All Full/pending 3=All Zero/plain 5=All Zero/plain 6=All Full/pending"
        << footprintsAtFilling;
    // S2 shows its footprints plus its control channel: matched by name.
    QTest::newRow("personality of another footprint")
        << QList<int>{S1, S2} << int(S1) << personality << "Basic (8)" << -1
        << "1=Basic (8)/pending 2=Basic (9)/pending 3=Basic (8)/plain 5=Standard (20)/plain "
           "6=Dimmer (5)/plain"
        << "1=8 2=8 3=8 5=20 6=4";
    // W1's list has no Extended entry, so it stays on Standard (20), plain; S2 is not selected and
    // keeps its footprint 14.
    QTest::newRow("personality another model lacks")
        << QList<int>{S1, W1} << int(S1) << personality << "Extended (14)" << -1
        << "1=Extended (14)/pending 2=Extended (15)/plain 3=Basic (8)/plain 5=Standard (20)/plain "
           "6=Dimmer (5)/plain"
        << "1=14 2=14 3=8 5=20 6=4";
    // The copy goes from a wash to a spot by the name "Standard": S3 takes its own Standard (12),
    // and W2's footprint becomes 20.
    QTest::newRow("personality of the same name in another model")
        << QList<int>{S3, W2} << int(W2) << personality << "Standard (21)" << -1
        << "1=Standard (12)/plain 2=Extended (15)/plain 3=Standard (12)/pending 5=Standard (20)/plain "
           "6=Standard (21)/pending"
        << "1=12 2=14 3=12 5=20 6=20";
}

void TestEditing::comboCopies()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, choice);
    QFETCH(int, stripRow);
    QFETCH(QString, combos);
    QFETCH(QString, footprints);

    if (stripRow >= 0) {
        QComboBox* stripped = combo(table, stripRow, RdmColumn(column));
        // Blocks the combo's signals while the choice is removed, since removing an item can move
        // the current index and emit a change the page would treat as an edit.
        const QSignalBlocker blocker(stripped);
        stripped->removeItem(stripped->findText(choice));
    }
    select(table, selected);
    QComboBox* source = combo(table, row, RdmColumn(column));
    // findText gives -1 when the choice is absent; the QVERIFY stops before setCurrentIndex(-1)
    // would clear the combo.
    const int index = source->findText(choice);
    QVERIFY(index >= 0);
    // Changing the index emits the combo's change signal, which drives the copy to the other
    // selected rows.
    source->setCurrentIndex(index);

    QCOMPARE(comboColumn(table, RdmColumn(column)), combos);
    QCOMPARE(plainColumn(table, RdmColumn::Footprint), footprints);
    QVERIFY(page().apply()->isEnabled());
    QVERIFY(page().reset()->isEnabled());
}

void TestEditing::checkBoxCopies()
{
    // Baselines: S1 off, S2 on, S3 off.
    select(table, {S1, S2, S3});
    // Checking S1 copies "on" to S2 and S3. S2 was on already and stays plain, while S3 goes
    // pending; W1 is not selected and stays off.
    controlBox(table, S1)->setChecked(true);
    QVERIFY(controlBox(table, S2)->isChecked());
    QVERIFY(controlBox(table, S3)->isChecked());
    QCOMPARE(boxMark(controlBox(table, S1)), QStringLiteral("pending"));
    QCOMPARE(boxMark(controlBox(table, S2)), QStringLiteral("plain"));
    QCOMPARE(boxMark(controlBox(table, S3)), QStringLiteral("pending"));
    QCOMPARE(boxMark(controlBox(table, W1)), QStringLiteral("plain"));
    QVERIFY(!controlBox(table, W1)->isChecked());
    // Only the changed row's own list shows the control channel's slot.
    QCOMPARE(combo(table, S1, RdmColumn::Personalities)->itemText(0), QStringLiteral("Standard (13)"));
    QCOMPARE(combo(table, S3, RdmColumn::Personalities)->itemText(0), QStringLiteral("Standard (12)"));

    // Turning S1 off again copies "off": S1 and S3 return to their baselines and are plain, while
    // S2 now differs and goes pending.
    controlBox(table, S1)->setChecked(false);
    QVERIFY(!controlBox(table, S2)->isChecked());
    QVERIFY(!controlBox(table, S3)->isChecked());
    QCOMPARE(boxMark(controlBox(table, S1)), QStringLiteral("plain"));
    QCOMPARE(boxMark(controlBox(table, S2)), QStringLiteral("pending"));
    QCOMPARE(boxMark(controlBox(table, S3)), QStringLiteral("plain"));
    // S2's record still holds controlChannel 1 after the copy turned its box off, so this copy
    // leaves the target's record alone.
    QCOMPARE(page().rowDevices().value(S2).controlChannel, quint8(1));
}

void TestEditing::comboCopiesKeepTheReorderSnapshot()
{
    // Reorder mode rebuilds rows from its snapshot; a copy made meanwhile
    // must be in it. S2 has an entry, S3 none.
    const QString s2 = text(table, S2, RdmColumn::Uid);
    // A combo snapshot entry for S2 with index 1, an empty style and a single item "x", so the
    // checks can tell which keys a copy rewrites.
    QVariantMap before{{"type", "combo"}, {"currentIndex", 1}, {"style", ""}, {"items", QStringList{"x"}}};
    page().snapshot()[s2].insert(col(RdmColumn::Personalities), before);
    page().snapshot()[s2].insert(col(RdmColumn::Footprint), QVariantMap{{"type", "item"}, {"text", "14"}});
    // Setting reordering makes the page treat the snapshot as what rows are rebuilt from.
    page().reordering() = true;

    select(table, {S1, S2, S3});
    QComboBox* source = combo(table, S1, RdmColumn::Personalities);
    // Choosing Basic in S1 copies it into S2 and S3 while reordering is on.
    source->setCurrentIndex(source->findText(QStringLiteral("Basic (8)")));

    const QVariantMap after = page().snapshot().value(s2).value(col(RdmColumn::Personalities)).toMap();
    // Index 2 is the Basic entry in S2's own list (Standard, Extended, Basic); the style becomes
    // the pending combo style, and the items stay the snapshot's own "x".
    QCOMPARE(after.value("currentIndex").toInt(), 2);
    QCOMPARE(after.value("style").toString(), changemarks::comboBoxStyle(ChangeMark::Pending));
    QCOMPARE(after.value("items").toStringList(), QStringList{"x"});
    QCOMPARE(page().snapshot().value(s2).value(col(RdmColumn::Footprint)).toMap().value("text").toString(),
             QStringLiteral("8"));
    // S3 had no snapshot entry, and the copy does not create one.
    QVERIFY(!page().snapshot().contains(text(table, S3, RdmColumn::Uid)));
}

void TestEditing::subheaderClickSelectsItsGroup()
{
    // The clicks show this rule. A subheader click selects its whole group, unless that group is
    // already wholly selected, in which case it clears the group. Rows of the other group are
    // kept, and the column clicked does not matter.
    select(table, {S1, W1});
    click(table, SpotHeader, col(RdmColumn::Ip));
    QCOMPARE(selectedRows(table), (QList<int>{S1, S2, S3, W1}));
    click(table, SpotHeader, col(RdmColumn::Name));
    QCOMPARE(selectedRows(table), (QList<int>{W1}));
    click(table, WashHeader, col(RdmColumn::Address));
    QCOMPARE(selectedRows(table), (QList<int>{W1, W2}));
    // Clicking just left of the Personalities column still counts as a header click and selects
    // the spots again.
    click(table, SpotHeader, col(RdmColumn::Personalities) - 1);
    QCOMPARE(selectedRows(table), (QList<int>{S1, S2, S3, W1, W2}));
    click(table, WashHeader, col(RdmColumn::Name));
    QCOMPARE(selectedRows(table), (QList<int>{S1, S2, S3}));
    // A click on a device row is the table's own toggle.
    click(table, S2, col(RdmColumn::Ip));
    QCOMPARE(selectedRows(table), (QList<int>{S1, S3}));
}

void TestEditing::nameDoubleClickKeepsTheRowSelected()
{
    select(table, {S1, S2, S3});
    // A double-click on a Name cell opens its editor, and its first press would otherwise toggle
    // S2 out of the selection.
    doubleClick(table, S2, col(RdmColumn::Name));
    QLineEdit* editor = openEditor(table);
    QVERIFY(editor);
    // QTRY_COMPARE gives the event loop time to settle the selection after the double-click.
    QTRY_COMPARE(selectedRows(table), (QList<int>{S1, S2, S3}));
    // Escape discards the editor, so the name stays at its fixture value.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(text(table, S2, RdmColumn::Name), QStringLiteral("Test Spot 22"));
}

void TestEditing::windowClosedWithAnEditorOpen()
{
    // The editor commits while the window is destroyed: nothing may run on
    // what is already gone.
    select(table, {S1, S2});
    table->editItem(item(table, S1, RdmColumn::Name));
    QLineEdit* editor = openEditor(table);
    QVERIFY(editor);
    // Leaves uncommitted text in the editor, so deleting the window makes the editor commit.
    QTest::keyClicks(editor, QStringLiteral("X"));
    delete window;
    // Nulls the shared pointers so nothing after this test uses the deleted window or table.
    window = nullptr;
    table = nullptr;
}

void TestEditing::addressByDialog(int row, const AddressAnswer& answer, QString* countText)
{
    // The handler is registered before the double-click and runs when the dialog shows. It reads
    // the count label before changing any field, then fills the fields found by their object
    // names.
    answerer->handleDialog([=](QDialog* d) {
        if (countText)
            *countText = d->findChild<QLabel*>("deviceCountLabel")->text();
        d->findChild<QLineEdit*>("addressEdit")->setText(answer.address);
        d->findChild<QSpinBox*>("gapSpinBox")->setValue(answer.gap);
        d->findChild<QCheckBox*>("autoAddressCheckBox")->setChecked(answer.automatic);
        pressLater(d->findChild<QPushButton*>(answer.apply ? "addressApplyButton" : "addressCancelButton"));
    });
    doubleClickIntoDialog(table, *answerer, row, RdmColumn::Address);
}

void TestEditing::automaticAddressingByDoubleClick()
{
    // Captures log lines for the nextAddress check at the end.
    LogLines trace;
    select(table, {S3, S2, S1});
    // The double-click's first press takes its row out of the selection.
    const QPoint p = cellCentre(table, S2, col(RdmColumn::Address));
    // After this click S2 is out of the selection, which the next check confirms before the
    // double-click brings it back.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(selectedRows(table), (QList<int>{S1, S3}));

    QString countText;
    answerer->handleDialog([&](QDialog* d) {
        countText = d->findChild<QLabel*>("deviceCountLabel")->text();
        // The dialog offers 22, S2's own address, since the double-click was on S2.
        QCOMPARE(d->findChild<QLineEdit*>("addressEdit")->text(), QStringLiteral("22"));
        d->findChild<QLineEdit*>("addressEdit")->setText("1");
        d->findChild<QCheckBox*>("autoAddressCheckBox")->setChecked(true);
        pressLater(d->findChild<QPushButton*>("addressApplyButton"));
    });
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, p);
    // mouseDClick is followed by a release so the double-click's mouse sequence is complete when
    // the dialog opens.
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, p);
    QTRY_COMPARE(answerer->seen().size(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Configure Address Settings"));
    // The count is 3 and the selection ends as all three, so the double-clicked row is put back
    // into the selection.
    QCOMPARE(countText, QStringLiteral("Number of devices selected: 3"));
    QCOMPARE(selectedRows(table), (QList<int>{S1, S2, S3}));

    // Footprints 12, then 14 plus the control channel, in displayed order.
    QCOMPARE(itemColumn(table, RdmColumn::Address),
             QStringLiteral("1=1/pending 2=13/pending 3=28/pending 5=31/plain 6=32/plain"));
    // Automatic addressing marks cells only; every record keeps its fixture address until Apply.
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn::Address), QStringLiteral("1=21 2=22 3=23 5=31 6=32"));
    QVERIFY(page().apply()->isEnabled());
    QVERIFY(page().reset()->isEnabled());
    // 1 + 12 = 13, 13 + 14 + 1 = 28 and 28 + 8 = 36: one logged next address after each row.
    QCOMPARE(LogLines::lines().filter(QStringLiteral("nextAddress:")),
             (QStringList{"nextAddress: 13", "nextAddress: 28", "nextAddress: 36"}));
}

void TestEditing::automaticAddressingFollowsPersonality_data()
{
    QTest::addColumn<QList<int>>("selectedForChange");
    QTest::addColumn<int>("changedRow");

    // S1 goes from Standard (12) to Extended (14).
    QTest::newRow("changed in its own row") << QList<int>{S1} << int(S1);
    // S3's change copies Extended to S1, which must change S1's footprint just as a change in S1's
    // own combo does.
    QTest::newRow("copied from another row") << QList<int>{S1, S3} << int(S3);
}

void TestEditing::automaticAddressingFollowsPersonality()
{
    QFETCH(QList<int>, selectedForChange);
    QFETCH(int, changedRow);

    select(table, selectedForChange);
    QComboBox* changed = combo(table, changedRow, RdmColumn::Personalities);
    changed->setCurrentIndex(changed->findText(QStringLiteral("Extended (14)")));
    QCOMPARE(combo(table, S1, RdmColumn::Personalities)->currentText(), QStringLiteral("Extended (14)"));
    QCOMPARE(text(table, S1, RdmColumn::Footprint), QStringLiteral("14"));

    select(table, {S1, S2, S3});
    addressByDialog(S2, {QStringLiteral("1"), 0, true});
    // With S1 at 14 slots: 1, then 1 + 14 = 15, then 15 + 14 + 1 = 30 for S2 with its control
    // channel.
    QCOMPARE(itemColumn(table, RdmColumn::Address),
             QStringLiteral("1=1/pending 2=15/pending 3=30/pending 5=31/plain 6=32/plain"));
}

void TestEditing::fixedAddress()
{
    LogLines trace;
    select(table, {W1, S1});
    QString count;
    // A fixed address with gap 5 gives both selected rows 100, so the gap plays no part when
    // automatic is off.
    addressByDialog(W1, {QStringLiteral("100"), 5, false}, &count);
    QCOMPARE(count, QStringLiteral("Number of devices selected: 2"));
    QCOMPARE(itemColumn(table, RdmColumn::Address),
             QStringLiteral("1=100/pending on yellow 2=22/plain 3=23/plain 5=100/pending on yellow 6=32/plain"));
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn::Address), QStringLiteral("1=21 2=22 3=23 5=31 6=32"));
    // Two log lines contain "yellos", matching the two cells marked on yellow.
    QCOMPARE(LogLines::lines().filter(QStringLiteral("yellos")).size(), 2);
    QVERIFY(page().apply()->isEnabled());
    QVERIFY(page().reset()->isEnabled());
}

void TestEditing::addressingThatChangesNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("apply");

    // Cancel with an address typed, and Apply with an empty field in either mode, must all leave
    // every cell plain.
    QTest::newRow("cancel") << "40" << true << false;
    QTest::newRow("empty field, automatic") << "" << true << true;
    QTest::newRow("empty field, fixed") << "" << false << true;
}

void TestEditing::addressingThatChangesNothing()
{
    QFETCH(QString, address);
    QFETCH(bool, automatic);
    QFETCH(bool, apply);

    select(table, {S1, S2});
    addressByDialog(S1, {address, 2, automatic, apply});
    // Only the dialog was seen, with no warning after it.
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(itemColumn(table, RdmColumn::Address),
             QStringLiteral("1=21/plain 2=22/plain 3=23/plain 5=31/plain 6=32/plain"));
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());
}

void TestEditing::addressingThatDoesNotFitIsRefused_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("text");

    // S1 takes 12 slots, S2 14 and its control channel, S3 8, W1 20.
    // 480, 492, then 507: the last fixture starts inside 1..512 but ends past it.
    QTest::newRow("automatic, the last fixture ends past 512")
        << QList<int>{S1, S2, S3} << int(S3) << "480" << true
        << "Device 3 \"Test Spot 23\" would take DMX addresses 507 to 514; a fixture's addresses run from 1 to "
           "512. No address has been changed.";
    // S2's control channel takes 513; W1, chosen first, also misfits but is shown later.
    QTest::newRow("fixed, the first misfit in displayed order")
        << QList<int>{W1, S2, S1} << int(S1) << "499" << false
        << "Device 2 \"Test Spot 22\" would take DMX addresses 499 to 513; a fixture's addresses run from 1 to "
           "512. No address has been changed.";
}

void TestEditing::addressingThatDoesNotFitIsRefused()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, clicked);
    QFETCH(QString, address);
    QFETCH(bool, automatic);
    QFETCH(QString, text);

    // The answer is set before the dialog, so the warning box shown after it is closed with OK.
    answerer->answer(QMessageBox::Ok);
    select(table, selected);
    addressByDialog(clicked, {address, 0, automatic});
    // seen(0) is the address dialog and seen(1) the warning; QTRY waits for both and for no modal
    // box to remain open.
    QTRY_COMPARE(answerer->seen().size(), 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(1).title, QStringLiteral("Warning"));
    QCOMPARE(answerer->seen().at(1).text, text);
    QCOMPARE(answerer->seen().at(1).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // A refused addressing changes no cell and no record, so both buttons stay disabled.
    QCOMPARE(itemColumn(table, RdmColumn::Address),
             QStringLiteral("1=21/plain 2=22/plain 3=23/plain 5=31/plain 6=32/plain"));
    QCOMPARE(recordColumn(page().rowDevices(), RdmColumn::Address), QStringLiteral("1=21 2=22 3=23 5=31 6=32"));
    QVERIFY(!page().apply()->isEnabled());
    QVERIFY(!page().reset()->isEnabled());
}

void TestEditing::fixtureNameInTheBoxIsPlainText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bold") << "<b>x</b>";
    QTest::newRow("heading") << "<h1>Big</h1>";
}

void TestEditing::fixtureNameInTheBoxIsPlainText()
{
    QFETCH(QString, name);
    // fixtures() is the list the window was filled from, and index 1 in it is shown as S1.
    QList<DeviceInfo> named = fixtures();
    named[1].longName = name;  // S1
    access().show(named);
    QCOMPARE(text(table, S1, RdmColumn::Name), name);

    answerer->answer(QMessageBox::Ok);
    select(table, {S1});
    // Address 510 with S1's 12 slots runs to 521, past 512, so a warning is shown that carries the
    // name.
    addressByDialog(S1, {QStringLiteral("510"), 0, false});
    QTRY_COMPARE(answerer->seen().size(), 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(1).text,
             QStringLiteral("Device 1 \"%1\" would take DMX addresses 510 to 521; a fixture's addresses run from 1 to "
                            "512. No address has been changed.")
                 .arg(name));
    // richText false shows the box got plain text, so the tags appear literally instead of
    // formatting the message.
    QVERIFY2(!answerer->seen().at(1).richText, "the tags are shown as typed");
}

void TestEditing::ipByDialog(int row, const QString& ip, const QString& mask)
{
    // Fills the new IP and mask by the dialog's object names and presses OK, with the handler
    // registered before the double-click opens the dialog.
    answerer->handleDialog([=](QDialog* d) {
        d->findChild<QLineEdit*>("newIpEdit")->setText(ip);
        d->findChild<QLineEdit*>("newSubnetEdit")->setText(mask);
        pressLater(d->findChild<QPushButton*>("okButton"));
    });
    doubleClickIntoDialog(table, *answerer, row, RdmColumn::Ip);
}

void TestEditing::ipDialogChecks_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // 300 is out of range for an IPv4 octet, so the address check fails before the mask is looked
    // at.
    QTest::newRow("address") << "2.0.0.300" << "255.0.0.0" << "Invalid IP Address" << "Please enter a valid IP address.";
    QTest::newRow("mask with holes") << "2.0.0.99" << "255.0.255.0" << "Invalid Subnet Mask"
                                     << "Please enter a valid subnet mask.";
    // What Apply's sender would refuse: the cell would wait and then fail red.
    QTest::newRow("unspecified") << "0.0.0.0" << "255.0.0.0" << "Invalid IP Address"
                                 << "Please enter a valid IP address.";
    QTest::newRow("loopback") << "127.0.0.1" << "255.0.0.0" << "Invalid IP Address"
                              << "Please enter a valid IP address.";
    QTest::newRow("multicast") << "224.0.0.1" << "255.0.0.0" << "Invalid IP Address"
                               << "Please enter a valid IP address.";
    QTest::newRow("broadcast of its /8") << "2.255.255.255" << "255.0.0.0" << "Invalid IP Address"
                                         << "Please enter a valid IP address.";
    QTest::newRow("mask 0.0.0.0") << "2.0.0.21" << "0.0.0.0" << "Invalid Subnet Mask"
                                  << "Please enter a valid subnet mask.";
    QTest::newRow("mask 255.255.255.254") << "2.0.0.21" << "255.255.255.254" << "Invalid Subnet Mask"
                                          << "Please enter a valid subnet mask.";
    QTest::newRow("mask 255.255.255.255") << "2.0.0.21" << "255.255.255.255" << "Invalid Subnet Mask"
                                          << "Please enter a valid subnet mask.";
}

void TestEditing::ipDialogChecks()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // The warning is answered, then the dialog, still open, is cancelled.
    answerer->answer(QMessageBox::Ok);
    select(table, {S1});
    ipByDialog(S1, ip, mask);
    // The three entries seen are the network dialog, the warning and then the network dialog
    // again.
    QTRY_COMPARE(answerer->seen().size(), 3);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Configure Network Settings"));
    QCOMPARE(answerer->seen().at(1).title, title);
    QCOMPARE(answerer->seen().at(1).text, text);
    QCOMPARE(answerer->seen().at(2).title, QStringLiteral("Configure Network Settings"));

    // A refused value leaves every IP cell plain and S1's mask in its record untouched, so Apply
    // stays disabled.
    QCOMPARE(itemColumn(table, RdmColumn::Ip),
             QStringLiteral("1=2.0.0.21/plain 2=2.0.0.22/plain 3=2.0.0.23/plain 5=2.0.0.31/plain 6=2.0.0.32/plain"));
    QCOMPARE(page().rowDevices().value(S1).subnetMask, QStringLiteral("255.0.0.0"));
    QVERIFY(!page().apply()->isEnabled());
}

void TestEditing::ipDialogChanges_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("applyEnabled");

    QTest::newRow("new address") << "2.0.0.99" << "255.0.0.0" << "pending" << true;
    QTest::newRow("new address and mask") << "10.1.2.3" << "255.255.255.0" << "pending" << true;
    QTest::newRow("new mask alone") << "2.0.0.21" << "255.255.0.0" << "pending" << true;
    // Typing the fixture's own address and mask is no change: the cell stays plain and neither
    // button enables.
    QTest::newRow("nothing new") << "2.0.0.21" << "255.0.0.0" << "plain" << false;
    // Read as decimal, as Apply reads it.
    QTest::newRow("leading zeros") << "002.000.000.099" << "255.000.000.000" << "pending" << true;
    QTest::newRow("the same mask written otherwise") << "2.0.0.21" << "255.000.0.0" << "plain" << false;
}

void TestEditing::ipDialogChanges()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, mark);
    QFETCH(bool, applyEnabled);

    select(table, {S1});
    ipByDialog(S1, ip, mask);
    QCOMPARE(answerer->seen().size(), 1);
    // The cell shows the IP as typed, leading zeros included.
    QCOMPARE(text(table, S1, RdmColumn::Ip), ip);
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), mark);
    // The record keeps its address until Apply; the mask is what Apply sends.
    QCOMPARE(page().rowDevices().value(S1).ipAddress, QStringLiteral("2.0.0.21"));
    QCOMPARE(page().rowDevices().value(S1).subnetMask, mask);
    QCOMPARE(page().apply()->isEnabled(), applyEnabled);
    QCOMPARE(page().reset()->isEnabled(), applyEnabled);
}

void TestEditing::ipDialogKeepsTheSelection()
{
    // The IP dialog, unlike the name editor, copies nothing: only S2 changes, and the selection is
    // kept as it was.
    select(table, {S1, S2, S3});
    ipByDialog(S2, QStringLiteral("2.0.0.99"), QStringLiteral("255.0.0.0"));
    QCOMPARE(selectedRows(table), (QList<int>{S1, S2, S3}));
    QCOMPARE(itemColumn(table, RdmColumn::Ip),
             QStringLiteral("1=2.0.0.21/plain 2=2.0.0.99/pending 3=2.0.0.23/plain 5=2.0.0.31/plain 6=2.0.0.32/plain"));
}

void TestEditing::ipBackToBaselineIsPlain()
{
    select(table, {S1});
    ipByDialog(S1, QStringLiteral("2.0.0.99"), QStringLiteral("255.0.0.0"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("pending"));
    // Clears seen entries so the second dialog's handler and checks start fresh.
    answerer->clear();
    // Typing the fixture's own address and mask again returns the cell to plain.
    ipByDialog(S1, QStringLiteral("2.0.0.21"), QStringLiteral("255.0.0.0"));
    QCOMPARE(text(table, S1, RdmColumn::Ip), QStringLiteral("2.0.0.21"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("plain"));
}

void TestEditing::ipMaskComparedWithTheFixture()
{
    // A new address and mask, then the address back: the mask alone still
    // differs from the fixture's and waits for Apply.
    select(table, {S1});
    ipByDialog(S1, QStringLiteral("2.0.0.99"), QStringLiteral("255.255.0.0"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("pending"));
    answerer->clear();
    ipByDialog(S1, QStringLiteral("2.0.0.21"), QStringLiteral("255.255.0.0"));
    QCOMPARE(text(table, S1, RdmColumn::Ip), QStringLiteral("2.0.0.21"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("pending"));
    QCOMPARE(page().rowDevices().value(S1).subnetMask, QStringLiteral("255.255.0.0"));

    // The fixture's own mask again: nothing is left to send.
    answerer->clear();
    ipByDialog(S1, QStringLiteral("2.0.0.21"), QStringLiteral("255.0.0.0"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("plain"));
    QCOMPARE(page().rowDevices().value(S1).subnetMask, QStringLiteral("255.0.0.0"));
    // The cell is plain again, yet Apply stays enabled after the earlier edits.
    QVERIFY(page().apply()->isEnabled());
}

void TestEditing::ipResetVoidsAWaitingMask()
{
    // A mask waiting for Apply, then the network reset: the mask is void in
    // the record too, so the next dialog offers the fixture's mask and OK
    // without a change leaves nothing to send.
    select(table, {S1});
    ipByDialog(S1, QStringLiteral("2.0.0.21"), QStringLiteral("255.255.0.0"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("pending"));

    answerer->clear();
    answerer->answer(QMessageBox::Ok);
    // Ticks the reset box and presses OK; the Success box that follows is answered by the OK set
    // above.
    answerer->handleDialog([](QDialog* d) {
        d->findChild<QCheckBox*>("resetCheckBox")->setChecked(true);
        pressLater(d->findChild<QPushButton*>("okButton"));
    });
    doubleClick(table, S1, col(RdmColumn::Ip));
    QTRY_COMPARE(answerer->seen().size(), 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(1).title, QStringLiteral("Success"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("plain"));
    // The reset puts the fixture's mask back into the record as well as into the cell's mark.
    QCOMPARE(page().rowDevices().value(S1).subnetMask, QStringLiteral("255.0.0.0"));

    answerer->clear();
    QString offered;
    answerer->handleDialog([&offered](QDialog* d) {
        // Reads the mask the dialog offers before pressing OK unchanged.
        offered = d->findChild<QLineEdit*>("newSubnetEdit")->text();
        pressLater(d->findChild<QPushButton*>("okButton"));
    });
    doubleClickIntoDialog(table, *answerer, S1, RdmColumn::Ip);
    QCOMPARE(offered, QStringLiteral("255.0.0.0"));
    QCOMPARE(itemMark(item(table, S1, RdmColumn::Ip)), QStringLiteral("plain"));
}

void TestEditing::ipWithoutRecord()
{
    answerer->answer(QMessageBox::Ok);
    // Removes S2's record so the double-click finds no record for its row.
    page().rowDevices().remove(S2);
    select(table, {S2});
    doubleClick(table, S2, col(RdmColumn::Ip));
    QTRY_COMPARE(answerer->seen().size(), 1);
    // Only an Error box is seen, with no IP dialog before it, and the cell stays plain.
    QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Error"));
    QCOMPARE(answerer->seen().at(0).text, QStringLiteral("Device information not found for the selected row."));
    QCOMPARE(answerer->seen().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(itemMark(item(table, S2, RdmColumn::Ip)), QStringLiteral("plain"));
}

void TestEditing::tableRefilledUnderADialog_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("ip dialog") << col(RdmColumn::Ip);
    QTest::newRow("address dialog") << col(RdmColumn::Address);
}

void TestEditing::tableRefilledUnderADialog()
{
    // The window lives on while a dialog is open: a discovery result that
    // arrives meanwhile replaces the rows, and what the dialog hands back
    // belongs to a fixture that is no longer there.
    QFETCH(int, column);
    // A different set of five fixtures, so every cell changes when the table is refilled.
    const QList<DeviceInfo> others{wash(51, 1, 0), spot(41, 1, 0), spot(42, 2, 1), wash(52, 2, 1), spot(43, 3, 0)};
    MainWindowTestAccess refill = access();
    answerer->handleDialog([refill, others, column](QDialog* d) mutable {
        // Refills the table while the dialog is still open, before it hands back its values.
        refill.show(others);
        if (column == col(RdmColumn::Ip)) {
            d->findChild<QLineEdit*>("newIpEdit")->setText("2.0.0.99");
            d->findChild<QLineEdit*>("newSubnetEdit")->setText("255.255.0.0");
            pressLater(d->findChild<QPushButton*>("okButton"));
        } else {
            d->findChild<QLineEdit*>("addressEdit")->setText("100");
            pressLater(d->findChild<QPushButton*>("addressApplyButton"));
        }
    });
    select(table, {S1});
    doubleClickIntoDialog(table, *answerer, S1, RdmColumn(column));

    // S1's row now holds the new list's entry at index 1, so the dialog's result has no cell to
    // land in.
    QCOMPARE(text(table, S1, RdmColumn::Uid), others.at(1).uid);
    QCOMPARE(itemColumn(table, RdmColumn::Ip),
             QStringLiteral("1=2.0.0.41/plain 2=2.0.0.42/plain 3=2.0.0.43/plain 5=2.0.0.51/plain 6=2.0.0.52/plain"));
    QCOMPARE(itemColumn(table, RdmColumn::Address),
             QStringLiteral("1=41/plain 2=42/plain 3=43/plain 5=51/plain 6=52/plain"));
    QCOMPARE(page().rowDevices().value(S1).subnetMask, QStringLiteral("255.0.0.0"));
    QVERIFY(!page().apply()->isEnabled());
}

void TestEditing::resetUnderARefillHoldsTheNewRow()
{
    // A list read before the reset arrives while the IP dialog is open, with
    // one more fixture that moves the reset one to another row: its row there
    // is held back all the same.
    MainWindowTestAccess refill = access();
    // One extra spot ahead of the usual fixtures pushes S2's fixture down a row.
    const QList<DeviceInfo> more = QList<DeviceInfo>{spot(20, 1, 0)} + fixtures();
    const QString uid = text(table, S2, RdmColumn::Uid);
    answerer->handleDialog([refill, more](QDialog* d) {
        refill.show(more);
        d->findChild<QCheckBox*>("resetCheckBox")->setChecked(true);
        pressLater(d->findChild<QPushButton*>("okButton"));
    });
    answerer->answer(QMessageBox::Ok);
    select(table, {S2});
    doubleClick(table, S2, col(RdmColumn::Ip));
    QTRY_COMPARE(answerer->seen().size(), 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(1).title, QStringLiteral("Success"));
    // Collects the rows whose Ip item carries FixtureResetRole true.
    const auto heldRows = [this] {
        QList<int> rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (item(table, r, RdmColumn::Ip)->data(FixtureResetRole).toBool())
                rows << r;
        }
        return rows;
    };
    // The reset fixture is found again by its UID, since its row number moved with the refill.
    const int moved = rowOf(table, RdmColumn::Uid, uid);
    QCOMPARE(moved, S3);
    QCOMPARE(heldRows(), QList<int>{moved});

    // Shown again from the cache, it stays held back; its dialog offers no second reset.
    access().showCached(more);
    QCOMPARE(heldRows(), QList<int>{moved});
    answerer->clear();
    bool resetOffered = true;
    answerer->handleDialog([&resetOffered](QDialog* d) {
        // A disabled reset box means the dialog offers no second reset for a row already held
        // back.
        resetOffered = d->findChild<QCheckBox*>("resetCheckBox")->isEnabled();
        pressLater(d->findChild<QPushButton*>("cancelButton"));
    });
    doubleClickIntoDialog(table, *answerer, moved, RdmColumn::Ip);
    QVERIFY(!resetOffered);
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
CORVANE_TEST_MAIN(TestEditing)
#include "test_editing.moc"
