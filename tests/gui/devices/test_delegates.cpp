/*
 * Qt Test cases for the device table's editing and painting helpers. They cover the name
 * delegate's trimming, padding and byte-limited editor; the max-length delegate, which counts the
 * remaining room in UTF-8 bytes and uses a focus-reporting line edit; the numeric delegate's
 * 0–9999 validator; the header view that reports clicks from any mouse button; and the name
 * column's indent when painting. Most tests build a one-cell model through firstCell and then call
 * createEditor, setEditorData and setModelData in the order a view would. Each check is on the
 * editor's text, the model's stored value or a painted image. Tests that need focus or real mouse
 * events first wait for their window to become active or exposed.
 */
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QtTest>

#include "custom-header-view.h"
#include "focus-line-edit.h"
#include "max-length-delegate.h"
#include "name-byte-limit.h"
#include "name-item-delegate.h"
#include "numeric-delegate.h"
#include "test-main.h"

namespace {
// Name field size used throughout: editors cap at 63 characters, setModelData pads to 63
// characters, and the typing tests treat 63 as the field's UTF-8 byte budget.
constexpr int nameLimit = 63;
// Pixels a device row's background is shifted right inside the name cell; nameIndentPainted
// expects the first red pixel this far past the cell's left edge.
constexpr int nameIndent = 15;

// Resets the model to a single cell holding text under EditRole and returns its index. clear()
// drops any earlier rows, columns and data, so repeated calls in one test always give a fresh
// (0,0) cell.
QModelIndex firstCell(QStandardItemModel& model, const QString& text)
{
    model.clear();
    model.setRowCount(1);
    model.setColumnCount(1);
    const QModelIndex index = model.index(0, 0);
    model.setData(index, text, Qt::EditRole);
    return index;
}
} // namespace

// Qt Test runs each private slot as a test function; a slot named X_data supplies the rows that
// QFETCH reads in slot X.
class TestDelegates : public QObject {
    Q_OBJECT
private slots:
    void nameEditorTrimsTrailingBlanks_data();
    void nameEditorTrimsTrailingBlanks();
    void nameEditorWritesDebugLine();
    void nameEditorPadsToLimit_data();
    void nameEditorPadsToLimit();
    void nameEditorPadsUneditedName();
    void nameDelegateIgnoresOtherEditors();
    void nameEditorLimitsTypingAndPasting_data();
    void nameEditorLimitsTypingAndPasting();
    void overLongNameOpensWholeAndOnlyShrinks();
    void fittedToBytes_data();
    void fittedToBytes();

    void remainingCharacters_data();
    void remainingCharacters();
    void remainingCountOfUneditedTextAndEditingSignals();

    void focusLineEditSignals();

    void numericEditorLimits_data();
    void numericEditorLimits();
    void numericValidatorRange_data();
    void numericValidatorRange();

    void headerClickAnyButton_data();
    void headerClickAnyButton();

    void nameIndentPainted_data();
    void nameIndentPainted();
};

// Trailing whitespace and NUL are cut from the stored name, including no-break space (U+00A0),
// next line (U+0085) and em space (U+2003). Whitespace or NUL that comes before the last visible
// character stays where it is.
void TestDelegates::nameEditorTrimsTrailingBlanks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("blanks and tab") << "Spot01   \t" << "Spot01";
    QTest::newRow("only blanks") << "        " << "";
    QTest::newRow("trailing NUL") << QString("Spot01") + QChar(0) << "Spot01";
    QTest::newRow("NULs and blanks mixed")
        << QString("Spot01 ") + QChar(0) + QChar(0) + " " + QChar(0) << "Spot01";
    QTest::newRow("blanks between words stay") << "Front  Wash 2   " << "Front  Wash 2";
    QTest::newRow("leading blanks stay") << "  Spot  " << "  Spot";
    QTest::newRow("unicode spaces") << QString("Beam") + QChar(0x00A0) + QChar(0x0085) + QChar(0x2003)
                                    << "Beam";
    QTest::newRow("line feed and CR") << "Beam\r\n" << "Beam";
    QTest::newRow("inner NUL stays") << QString("Be") + QChar(0) + "am" << QString("Be") + QChar(0) + "am";
    QTest::newRow("empty") << "" << "";
    // A name stored padded to the limit, as setModelData writes it, opens in the editor as its
    // visible text only.
    QTest::newRow("padded to 63") << QString("Spot01").leftJustified(nameLimit) << "Spot01";
}

void TestDelegates::nameEditorTrimsTrailingBlanks()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    NameItemDelegate delegate(nameLimit, nameIndent);
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, stored);
    QWidget parent;
    // createEditor must return a QLineEdit capped at the name limit; setEditorData then fills it
    // with the trimmed text.
    QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), index);
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    QVERIFY(lineEdit);
    QCOMPARE(lineEdit->maxLength(), nameLimit);
    delegate.setEditorData(editor, index);
    QCOMPARE(lineEdit->text(), shown);
}

void TestDelegates::nameEditorWritesDebugLine()
{
    NameItemDelegate delegate(nameLimit, nameIndent);
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, "Spot 01   ");
    QLineEdit editor;
    // setEditorData logs the trimmed text through qDebug; ignoreMessage makes the test fail if
    // that exact line is not emitted.
    QTest::ignoreMessage(QtDebugMsg, "trimmed: \"Spot 01\"");
    delegate.setEditorData(&editor, index);
    QCOMPARE(editor.text(), QStringLiteral("Spot 01"));
}

void TestDelegates::nameEditorPadsToLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // Spot01 is 6 characters, so 63 − 6 = 57 blanks bring it to the limit.
    QTest::newRow("six characters") << nameLimit << "Spot01" << QString("Spot01") + QString(57, ' ');
    QTest::newRow("empty") << nameLimit << "" << QString(nameLimit, ' ');
    QTest::newRow("exactly the limit") << nameLimit << QString(nameLimit, 'x') << QString(nameLimit, 'x');
    QTest::newRow("one short") << nameLimit << QString(62, 'x') << QString(62, 'x') + " ";
    // A text longer than the limit, 12 characters against 10, is stored whole; padding only ever
    // adds.
    QTest::newRow("longer is not cut") << 10 << "abcdefghijkl" << "abcdefghijkl";
    // The typed text 'a b ' is 4 characters including its own trailing blank, which is kept, and 6
    // more blanks bring it to 10.
    QTest::newRow("own blanks kept") << 10 << "a b " << "a b       ";
}

void TestDelegates::nameEditorPadsToLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    NameItemDelegate delegate(limit, nameIndent);
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, "old");
    QLineEdit editor; // no maximum length of its own, so longer texts can reach the delegate
    editor.setText(typed);
    delegate.setModelData(&editor, &model, index);
    const QString stored = model.data(index, Qt::EditRole).toString();
    QCOMPARE(stored, written);
    // The stored length is the larger of the limit and the typed length: a limit of 10 with 12
    // typed gives 12, and a limit of 63 with 6 typed gives 63.
    QCOMPARE(stored.size(), qMax<qsizetype>(limit, typed.size()));
}

void TestDelegates::nameEditorPadsUneditedName()
{
    // Opening and confirming without a change still writes the padded name.
    NameItemDelegate delegate(nameLimit, nameIndent);
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, "Spot01 \t");
    QWidget parent;
    QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), index);
    delegate.setEditorData(editor, index);
    delegate.setModelData(editor, &model, index);
    // The cell held 'Spot01 \t'. Opening the editor trims it to Spot01, and confirming pads that
    // back with 57 blanks, so even an unchanged name is rewritten in padded form.
    QCOMPARE(model.data(index, Qt::EditRole).toString(), QString("Spot01") + QString(57, ' '));
}

void TestDelegates::nameDelegateIgnoresOtherEditors()
{
    NameItemDelegate delegate(nameLimit, nameIndent);
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, "Spot01   ");
    // A spin box is not a QLineEdit: setEditorData must leave its value alone, and setModelData
    // must leave the model's untrimmed text untouched.
    QSpinBox spin;
    spin.setValue(7);
    delegate.setEditorData(&spin, index);
    QCOMPARE(spin.value(), 7);
    delegate.setModelData(&spin, &model, index);
    QCOMPARE(model.data(index, Qt::EditRole).toString(), QStringLiteral("Spot01   "));
    // A null editor is passed over in both directions as well, with no write to the model.
    delegate.setEditorData(nullptr, index);
    delegate.setModelData(nullptr, &model, index);
    QCOMPARE(model.data(index, Qt::EditRole).toString(), QStringLiteral("Spot01   "));
}

void TestDelegates::nameEditorLimitsTypingAndPasting_data()
{
    // The fixture's field holds 63 bytes of UTF-8: the editor takes as many
    // characters as fit whole, typed one by one or pasted at once.
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("taken");
    QTest::newRow("ASCII") << "a" << nameLimit;
    // é takes 2 bytes in UTF-8, so 63 / 2 = 31 whole characters fit, with one byte left unused.
    QTest::newRow("two bytes") << QStringLiteral("\u00e9") << 31;
    QTest::newRow("three bytes") << QStringLiteral("\u65e5") << 21;
    // U+1F4A1 is a surrogate pair in QString (size 2) and 4 bytes in UTF-8, so 63 / 4 = 15 fit.
    QTest::newRow("four bytes") << QStringLiteral("\U0001F4A1") << 15;
}

void TestDelegates::nameEditorLimitsTypingAndPasting()
{
    QFETCH(QString, character);
    QFETCH(int, taken);
    // The same checks run against both delegates, so the byte budget must hold for the name
    // delegate and for the plain max-length delegate alike.
    for (const bool nameDelegate : {true, false}) {
        NameItemDelegate names(nameLimit, nameIndent);
        MaxLengthDelegate limited(nameLimit);
        QStandardItemModel model;
        const QModelIndex index = firstCell(model, "");
        QWidget parent;
        QAbstractItemDelegate* delegate = nameDelegate ? static_cast<QAbstractItemDelegate*>(&names) : &limited;
        auto* editor = qobject_cast<QLineEdit*>(delegate->createEditor(&parent, QStyleOptionViewItem(), index));
        QVERIFY(editor);
        // maxLength stays at 63 characters for every character width, so the tighter limits below,
        // such as 31 for é, come from byte counting and not from maxLength.
        QCOMPARE(editor->maxLength(), nameLimit);
        // 70 presses exceed the capacity of every row (at most 63), so the text must stop at
        // exactly taken copies.
        for (int i = 0; i < 70; ++i)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, character, Qt::NoModifier);
        QCOMPARE(editor->text(), character.repeated(taken));
        // The filled field must still count as acceptable input.
        QVERIFY(editor->hasAcceptableInput());
        editor->clear();
        editor->insert(character.repeated(70)); // what a paste does
        QCOMPARE(editor->text(), character.repeated(taken));
        // Pasted into the middle: what does not fit of the paste is dropped,
        // the text around it stays.
        const QString around = character.repeated(taken - 2) + "xy";
        editor->setText(around);
        // Places the cursor between x and y. Positions are in UTF-16 units, so for the surrogate
        // pair each copy advances the cursor by 2.
        editor->setCursorPosition(int(character.size()) * (taken - 2) + 1);
        editor->insert(character.repeated(5));
        // Bytes still free around the cursor. For é, 29 × 2 + 2 = 60 bytes leave 3, room for one
        // more; for the bulb, 13 × 4 + 2 = 54 leave 9, room for two; for ASCII, 61 + 2 = 63 leave
        // none.
        const int room = nameLimit - int(around.toUtf8().size());
        // Capped at 5 because only 5 copies are pasted; the text before and after the cursor is
        // kept as it was.
        const int fits = qMin(5, room / int(character.toUtf8().size()));
        QCOMPARE(editor->text(), character.repeated(taken - 2) + "x" + character.repeated(fits) + "y");
    }
}

void TestDelegates::overLongNameOpensWholeAndOnlyShrinks()
{
    // A fixture's name may take more than 63 bytes as UTF-8 (its Latin-1
    // letters take two each): it opens whole, so that confirming it leaves it
    // as it is, and can only get shorter until it fits.
    NameItemDelegate delegate(nameLimit, nameIndent);
    QStandardItemModel model;
    const QString e = QStringLiteral("\u00e9");
    // 40 × é is only 40 characters, well under maxLength, but 80 UTF-8 bytes, over the 63-byte
    // budget. The editor must still open with all of it.
    const QModelIndex index = firstCell(model, e.repeated(40));
    QWidget parent;
    auto* editor = qobject_cast<QLineEdit*>(delegate.createEditor(&parent, QStyleOptionViewItem(), index));
    QVERIFY(editor);
    delegate.setEditorData(editor, index);
    QCOMPARE(editor->text(), e.repeated(40));
    QTest::keyClick(editor, Qt::Key_End);
    // Typing at the end of the over-long text is refused, because it would only grow the byte
    // count further.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, e, Qt::NoModifier);
    QCOMPARE(editor->text(), e.repeated(40));
    // One deletion leaves 39 × 2 = 78 bytes, still over 63, so the 'a' typed next is refused: the
    // text may only shrink.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "a");
    QCOMPARE(editor->text(), e.repeated(39));
    // Eight more deletions leave 31 é, which is 62 bytes. Of 'abc' only 'a' fits, bringing the
    // total to exactly 63.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "abc");
    QCOMPARE(editor->text(), e.repeated(31) + "a");
    delegate.setModelData(editor, &model, index);
    // Padding counts characters, not bytes: 31 é plus 'a' is 32 characters, so 31 blanks are
    // added.
    QCOMPARE(model.data(index, Qt::EditRole).toString(), (e.repeated(31) + "a").leftJustified(nameLimit));
}

// fitted(text, &cursor, maxBytes) removes characters just before the cursor, where typing or
// pasting put them, until the UTF-8 size is at most maxBytes, and moves the cursor back by what it
// removed.
void TestDelegates::fittedToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("fitted");
    QTest::addColumn<int>("cursorAfter");
    const QString e = QStringLiteral("\u00e9");
    const QString bulb = QStringLiteral("\U0001F4A1");
    QTest::newRow("fits") << "abc" << 3 << 3 << "abc" << 3;
    QTest::newRow("typed at the end") << "abcd" << 4 << 3 << "abc" << 3;
    // X at index 2 sits just before the cursor at 3, so X is the character removed and the cursor
    // moves to 2.
    QTest::newRow("typed in the middle") << "abXc" << 3 << 3 << "abc" << 2;
    QTest::newRow("two-byte character over the limit") << "ab" + e << 3 << 3 << "ab" << 2;
    // 1 + 3 × 2 + 1 = 8 bytes against 6. One é before the cursor at 4 goes, leaving 6 bytes with
    // the cursor at 3.
    QTest::newRow("paste cut on whole characters") << "a" + e + e + e + "z" << 4 << 6 << "a" + e + e + "z" << 3;
    // ab plus the 4-byte bulb is 6 bytes against 5. Both UTF-16 units of the pair go together,
    // moving the cursor from 4 to 2.
    QTest::newRow("surrogate pair goes whole") << "ab" + bulb << 4 << 5 << "ab" << 2;
    // With nothing before the cursor, the excess is cut from the end and the cursor stays at 0.
    QTest::newRow("cursor at the start: from the end") << "abcdef" << 0 << 4 << "abcd" << 0;
    QTest::newRow("empty") << "" << 0 << 0 << "" << 0;
}

void TestDelegates::fittedToBytes()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, maxBytes);
    // fitted reads the cursor through the pointer and writes the adjusted position back into it
    // for the cursorAfter check.
    const QString out = namelimit::fitted(text, &cursor, maxBytes);
    QTEST(out, "fitted");
    QTEST(cursor, "cursorAfter");
    // In every row the result must fit maxBytes as measured by utf8Length.
    QVERIFY(namelimit::utf8Length(out) <= maxBytes);
}

// The delegate reports 63 minus the text's UTF-8 size. Seventy typed characters still report 0,
// because the editor accepts only the first 63.
void TestDelegates::remainingCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("remaining");
    QTest::newRow("one") << "a" << 62;
    QTest::newRow("ten") << "abcdefghij" << 53;
    QTest::newRow("sixty-three") << QString(63, 'x') << 0;
    QTest::newRow("seventy stops at the limit") << QString(70, 'x') << 0;
}

void TestDelegates::remainingCharacters()
{
    QFETCH(QString, typed);
    QFETCH(int, remaining);
    MaxLengthDelegate delegate(nameLimit);
    QSignalSpy spy(&delegate, &MaxLengthDelegate::remainingCharactersChanged);
    QWidget parent;
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, "");
    auto* editor = qobject_cast<FocusLineEdit*>(delegate.createEditor(&parent, QStyleOptionViewItem(), index));
    QVERIFY(editor);
    QCOMPARE(editor->parentWidget(), &parent);
    QCOMPARE(editor->maxLength(), nameLimit);
    QTest::keyClicks(editor, typed);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.count(), qMin<int>(typed.size(), nameLimit)); // one per accepted character
    QCOMPARE(spy.last().at(0).toInt(), remaining);
    // The same count is mirrored into the editor's tooltip text.
    QCOMPARE(editor->toolTip(), QStringLiteral("Remaining characters: %1").arg(remaining));
    // After the tenth character (spy index 9), 63 − 10 = 53 remain.
    if (typed.size() >= 10)
        QCOMPARE(spy.at(9).at(0).toInt(), 53);

    // Counted in bytes of UTF-8, as the fixture's field counts: a character
    // outside the basic plane counts four.
    editor->setText(QString::fromUtf8("\xF0\x9F\x92\xA1"));
    // 63 − 4 = 59 for the single four-byte character.
    QCOMPARE(spy.last().at(0).toInt(), nameLimit - 4);
    QCOMPARE(editor->toolTip(), QStringLiteral("Remaining characters: 59"));
    // 31 × é is 62 bytes, so 1 remains even though only 31 characters are shown.
    editor->setText(QString(31, QChar(0x00E9)));
    QCOMPARE(spy.last().at(0).toInt(), 1);
}

// A real table drives the delegate here. Opening the editor reports the unedited text's count
// once, editingStarted fires when the editor opens, and Return finishes the edit and commits.
void TestDelegates::remainingCountOfUneditedTextAndEditingSignals()
{
    QTableWidget table(1, 1);
    auto* delegate = new MaxLengthDelegate(nameLimit, &table);
    table.setItemDelegateForColumn(0, delegate);
    table.setItem(0, 0, new QTableWidgetItem("Spot01"));
    QSignalSpy remaining(delegate, &MaxLengthDelegate::remainingCharactersChanged);
    QSignalSpy started(delegate, &MaxLengthDelegate::editingStarted);
    QSignalSpy finished(delegate, &MaxLengthDelegate::editingFinished);
    table.show();
    table.activateWindow();
    // Focus events arrive only in an active window, so the test waits for activation before
    // opening the editor.
    QVERIFY(QTest::qWaitForWindowActive(&table));

    // Opening the editor gives the FocusLineEdit focus, which logs this debug line.
    QTest::ignoreMessage(QtDebugMsg, "FocusLineEdit: focus in event");
    table.editItem(table.item(0, 0));
    auto* editor = qobject_cast<FocusLineEdit*>(table.focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Spot01"));
    QCOMPARE(remaining.count(), 1);
    // Spot01 is 6 bytes: 63 − 6 = 57, reported before any key is typed.
    QCOMPARE(remaining.first().at(0).toInt(), 57);
    QCOMPARE(editor->toolTip(), QStringLiteral("Remaining characters: 57"));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 0);

    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "AB");
    // Two more bytes: 57 − 2 = 55.
    QCOMPARE(remaining.last().at(0).toInt(), 55);
    QTest::keyClick(editor, Qt::Key_Return);
    // Only checks that Return emitted editingFinished, not how many times.
    QVERIFY(finished.count() >= 1);
    // The base delegate writes the text back unchanged.
    QTRY_COMPARE(table.item(0, 0)->text(), QStringLiteral("Spot01AB"));
}

// FocusLineEdit emits focusGained and focusLost as focus moves. A plain QLineEdit beside it takes
// focus first, so that focus moving in and then back out can be observed.
void TestDelegates::focusLineEditSignals()
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* edit = new FocusLineEdit(&window);
    QCOMPARE(edit->parentWidget(), &window);
    QSignalSpy gained(edit, &FocusLineEdit::focusGained);
    QSignalSpy lost(edit, &FocusLineEdit::focusLost);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    QCOMPARE(gained.count(), 0);

    bool focusedWhenSignalled = false;
    // Records whether the edit already reports focus when focusGained fires, so the signal must
    // come after the widget holds focus.
    connect(edit, &FocusLineEdit::focusGained, this, [&]() { focusedWhenSignalled = edit->hasFocus(); });
    QTest::ignoreMessage(QtDebugMsg, "FocusLineEdit: focus in event");
    edit->setFocus();
    QTRY_COMPARE(gained.count(), 1);
    QVERIFY(focusedWhenSignalled);
    QCOMPARE(lost.count(), 0);
    first->setFocus();
    // Moving focus back to the first edit emits focusLost once and no second focusGained.
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(gained.count(), 1);
}

// Keys typed one at a time into the numeric editor. Its QIntValidator for 0–9999 refuses any key
// that would make the text invalid, so a fifth digit, a minus sign, letters, a blank and a point
// are all dropped.
void TestDelegates::numericEditorLimits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("9999") << "9999" << "9999";
    QTest::newRow("five digits stop at four") << "12345" << "1234";
    // 10000 is above the top of the range, so its last 0 is refused and 1000 remains.
    QTest::newRow("10000 refused") << "10000" << "1000";
    QTest::newRow("minus sign") << "-5" << "5";
    QTest::newRow("letters") << "a1b2" << "12";
    QTest::newRow("blank and point") << "1 .5" << "15";
}

void TestDelegates::numericEditorLimits()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QWidget owner;
    // The delegate is parented to owner and is deleted with it.
    auto* delegate = new NumericDelegate(&owner);
    QCOMPARE(delegate->parent(), &owner);
    QWidget parent;
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, "");
    auto* editor = qobject_cast<QLineEdit*>(delegate->createEditor(&parent, QStyleOptionViewItem(), index));
    QVERIFY(editor);
    QCOMPARE(editor->parentWidget(), &parent);
    auto* validator = qobject_cast<const QIntValidator*>(editor->validator());
    QVERIFY(validator);
    // The validator's parent is the editor, so it is freed together with the editor.
    QCOMPARE(validator->parent(), editor);
    QCOMPARE(validator->bottom(), 0);
    QCOMPARE(validator->top(), 9999);
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), shown);
}

// Whole strings checked with validate(): only integers from 0 to 9999 are Acceptable.
void TestDelegates::numericValidatorRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("0") << "0" << true;
    QTest::newRow("9999") << "9999" << true;
    QTest::newRow("512") << "512" << true;
    QTest::newRow("10000") << "10000" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("1.5") << "1.5" << false;
}

void TestDelegates::numericValidatorRange()
{
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    NumericDelegate delegate;
    QWidget parent;
    QStandardItemModel model;
    auto* editor = qobject_cast<QLineEdit*>(
        delegate.createEditor(&parent, QStyleOptionViewItem(), firstCell(model, "")));
    QVERIFY(editor);
    // validate takes the text and cursor by reference; position 0 is enough for a whole-string
    // check.
    int pos = 0;
    QCOMPARE(editor->validator()->validate(text, pos) == QValidator::Acceptable, acceptable);
}

void TestDelegates::headerClickAnyButton_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("button");
    QTest::addColumn<double>("along");
    QTest::addColumn<int>("expected");
    // Three sections of 50 pixels each.
    const int h = Qt::Horizontal;
    const int v = Qt::Vertical;
    QTest::newRow("left on first") << h << int(Qt::LeftButton) << 10.0 << 0;
    QTest::newRow("right on second") << h << int(Qt::RightButton) << 75.0 << 1;
    QTest::newRow("middle on third") << h << int(Qt::MiddleButton) << 140.0 << 2;
    // Any button, even Back, reports the section under the pointer.
    QTest::newRow("back button") << h << int(Qt::BackButton) << 60.0 << 1;
    // Sections cover pixels 0–149; a click past the last section reports -1.
    QTest::newRow("right of the last section") << h << int(Qt::LeftButton) << 300.0 << -1;
    QTest::newRow("right button outside") << h << int(Qt::RightButton) << 250.0 << -1;
    // The event position is rounded to whole pixels: 49.4 becomes 49, the last pixel of section 0.
    QTest::newRow("49.4 rounds down") << h << int(Qt::LeftButton) << 49.4 << 0;
    // 49.5 rounds to 50, the first pixel of section 1.
    QTest::newRow("49.5 rounds up") << h << int(Qt::LeftButton) << 49.5 << 1;
    // 149.5 rounds to 150, one pixel past the last section, so the result is -1.
    QTest::newRow("149.5 rounds past the end") << h << int(Qt::LeftButton) << 149.5 << -1;
    QTest::newRow("vertical") << v << int(Qt::RightButton) << 55.0 << 1;
    QTest::newRow("vertical outside") << v << int(Qt::LeftButton) << 180.0 << -1;
}

void TestDelegates::headerClickAnyButton()
{
    QFETCH(int, orientation);
    QFETCH(int, button);
    QFETCH(double, along);
    QFETCH(int, expected);
    const auto o = Qt::Orientation(orientation);
    QTableWidget table(3, 3);
    auto* header = new CustomHeaderView(o, &table);
    // Installing the custom header replaces the table's own header in the orientation under test.
    if (o == Qt::Horizontal)
        table.setHorizontalHeader(header);
    else
        table.setVerticalHeader(header);
    // With no stretching and a 10-pixel minimum, each section keeps exactly 50 pixels, so the
    // data's positions map to the expected sections.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(10);
    for (int i = 0; i < 3; ++i)
        header->resizeSection(i, 50);
    table.resize(400, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Sections are not clickable, yet the press below must emit sectionClicked once and the
    // release nothing.
    QVERIFY(!header->sectionsClickable());
    QCOMPARE(header->parentWidget(), &table);
    // The three sections (150 pixels) must end well short of the header's extent, leaving empty
    // header space for the outside clicks.
    QVERIFY(header->length() < (o == Qt::Horizontal ? header->width() : header->height()) - 100);

    QSignalSpy spy(header, &QHeaderView::sectionClicked);
    const QPointF pos = o == Qt::Horizontal ? QPointF(along, header->height() / 2.0)
                                            : QPointF(header->width() / 2.0, along);
    const auto b = Qt::MouseButton(button);
    // A synthetic press is delivered directly to the header's viewport, with its global position
    // mapped from the same point, so no real pointer is involved.
    QMouseEvent press(QEvent::MouseButtonPress, pos, header->viewport()->mapToGlobal(pos), b, b,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &press);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), expected);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, header->viewport()->mapToGlobal(pos), b,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &release);
    QCOMPARE(spy.count(), 1); // the release adds nothing
}

// A true Qt::UserRole marks a subheader row, whose background starts at the cell's left edge. A
// missing or false mark is a device row, whose background starts nameIndent pixels in.
void TestDelegates::nameIndentPainted_data()
{
    QTest::addColumn<QVariant>("userRole");
    QTest::addColumn<int>("firstPainted");
    QTest::newRow("subheader row") << QVariant(true) << 0;
    QTest::newRow("device row, no data") << QVariant() << nameIndent;
    QTest::newRow("device row, false") << QVariant(false) << nameIndent;
}

void TestDelegates::nameIndentPainted()
{
    QFETCH(QVariant, userRole);
    QFETCH(int, firstPainted);
    NameItemDelegate delegate(nameLimit, nameIndent);
    QStandardItemModel model;
    const QModelIndex index = firstCell(model, QString());
    // A red background gives a colour the test can find pixel by pixel in the painted image.
    model.setData(index, QBrush(Qt::red), Qt::BackgroundRole);
    if (userRole.isValid())
        model.setData(index, userRole, Qt::UserRole);

    // The cell starts at x = 10 inside a 160-pixel-wide white image, so the first red pixel shows
    // exactly where painting began.
    const QRect cell(10, 0, 120, 24);
    QImage image(160, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = cell;
        option.state = QStyle::State_Enabled;
        option.palette = QApplication::palette();
        option.fontMetrics = QFontMetrics(QApplication::font());
        // The text is empty, so the background is the only red painted along the row.
        delegate.paint(&painter, option, index);
    }
    // Scans the cell's middle row for the first and last red pixels.
    const int y = cell.center().y();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == QColor(Qt::red)) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    // Device rows start red at 10 + 15 = 25; subheader rows start at 10.
    QCOMPARE(first, cell.left() + firstPainted);
    // cell.right() is 10 + 120 − 1 = 129, the last column inside the rect, so the background fills
    // to the cell's right edge.
    QCOMPARE(last, cell.right());
}

CORVANE_TEST_MAIN(TestDelegates)
#include "test_delegates.moc"
