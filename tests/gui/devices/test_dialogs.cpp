/*
 * Builds the network and address dialogs on the stack and drives them through their named child
 * widgets, then checks result(), visibility and the getters. Children are found by object name
 * through field, so a renamed widget stops the run at once instead of failing later on a null
 * pointer. Any message box a click would raise is handled by a ModalAnswerer that is set up before
 * the click; the tests then check each recorded title, text, button set and class. Each *_data
 * slot supplies rows that its matching slot reads by column name with QFETCH.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include "address-config-dialog.h"
#include "modal-answerer.h"
#include "network-config-dialog.h"
#include "test-main.h"

// Both dialogs on their own, driven as a user would; message boxes are
// answered from a timer. The reset, which sends, is tested in the rig.
namespace {

// Looks up a child of the requested type by object name. A missing child ends the whole run
// through qFatal rather than returning null, so callers may dereference the result without
// checking it.
template <typename T>
T* field(QDialog& dialog, const char* name)
{
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no field %s", name);
    return w;
}

DeviceInfo spot()
{
    DeviceInfo d = createBlankDeviceInfo();
    d.ipAddress = QStringLiteral("2.0.0.10");
    d.subnetMask = QStringLiteral("255.0.0.0");
    return d;
}

// Collects the text of every QLabel under the dialog, so that labels can be checked by their text
// instead of by object name.
QStringList labelTexts(QDialog& dialog)
{
    QStringList texts;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        texts.append(l->text());
    return texts;
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void networkDialogLayout();
    void networkDialogResetTicking();
    void networkDialogChecks_data();
    void networkDialogChecks();
    void networkDialogSecondOkAfterWarning();
    void networkDialogCancelAndEscape();
    void networkDialogResetWithoutSender();

    void addressDialogLayout();
    void addressDialogApply_data();
    void addressDialogApply();
    void addressDialogTyping_data();
    void addressDialogTyping();
    void addressDialogGapRange();
    void addressDialogCancel();
    void addressDialogByExec();
};

// The minimum and maximum sizes are both 400 by 250, so the dialog cannot be resized. The info
// label must start both empty and hidden.
void TestDialogs::networkDialogLayout()
{
    QWidget parent;
    NetworkConfigDialog dialog("2.0.0.10", "255.0.0.0", spot(), nullptr, &parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Configure Network Settings"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumSize(), QSize(400, 250));
    QCOMPARE(dialog.maximumSize(), QSize(400, 250));

    QCOMPARE(field<QLabel>(dialog, "newIpLabel")->text(), QStringLiteral("New IP Address:"));
    QCOMPARE(field<QLabel>(dialog, "newSubnetLabel")->text(), QStringLiteral("New Subnet Mask:"));
    QCOMPARE(field<QLineEdit>(dialog, "newIpEdit")->text(), QStringLiteral("2.0.0.10"));
    QCOMPARE(field<QLineEdit>(dialog, "newSubnetEdit")->text(), QStringLiteral("255.0.0.0"));
    auto* reset = field<QCheckBox>(dialog, "resetCheckBox");
    QCOMPARE(reset->text(), QStringLiteral("Reset to Default IP and Subnet Mask"));
    QVERIFY(!reset->isChecked());
    QCOMPARE(field<QPushButton>(dialog, "okButton")->text(), QStringLiteral("OK"));
    QCOMPARE(field<QPushButton>(dialog, "cancelButton")->text(), QStringLiteral("Cancel"));
    auto* info = field<QLabel>(dialog, "infoLabel");
    QVERIFY(info->text().isEmpty());
    QVERIFY(info->isHidden());

    // Top to bottom: IP row, mask row, box, info, buttons at the right.
    auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
    // qobject_cast returns null if the top layout is not a QVBoxLayout; this check stops the test
    // before the pointer is dereferenced below.
    QVERIFY(layout);
    QCOMPARE(layout->count(), 5);
    // Each of the first two items is a row layout, and the edit is item 1 of that row.
    QCOMPARE(layout->itemAt(0)->layout()->itemAt(1)->widget(), field<QLineEdit>(dialog, "newIpEdit"));
    QCOMPARE(layout->itemAt(1)->layout()->itemAt(1)->widget(), field<QLineEdit>(dialog, "newSubnetEdit"));
    QCOMPARE(layout->itemAt(2)->widget(), reset);
    QCOMPARE(layout->itemAt(3)->widget(), info);
    QLayout* buttons = layout->itemAt(4)->layout();
    // Item 0 of the button row is a spacer, which pushes OK and Cancel to the right edge.
    QVERIFY(buttons->itemAt(0)->spacerItem());
    QCOMPARE(buttons->itemAt(1)->widget(), field<QPushButton>(dialog, "okButton"));
    QCOMPARE(buttons->itemAt(2)->widget(), field<QPushButton>(dialog, "cancelButton"));
}

void TestDialogs::networkDialogResetTicking()
{
    NetworkConfigDialog dialog("2.0.0.10", "255.0.0.0", spot(), nullptr, nullptr);
    dialog.show();
    auto* ip = field<QLineEdit>(dialog, "newIpEdit");
    auto* mask = field<QLineEdit>(dialog, "newSubnetEdit");
    auto* reset = field<QCheckBox>(dialog, "resetCheckBox");
    auto* info = field<QLabel>(dialog, "infoLabel");

    // The typed values differ from the current ones, so the reset can be seen to overwrite them.
    ip->setText("2.0.0.77");
    mask->setText("255.255.0.0");
    // The click lands at x = 4, half way down the box, which is on the indicator whatever the
    // width of the text.
    QTest::mouseClick(reset, Qt::LeftButton, {}, QPoint(4, reset->height() / 2));
    QVERIFY(reset->isChecked());
    QCOMPARE(ip->text(), QStringLiteral("2.0.0.10"));
    QCOMPARE(mask->text(), QStringLiteral("255.0.0.0"));
    // While the box is ticked, both edits are disabled and the info label shows its message.
    QVERIFY(!ip->isEnabled());
    QVERIFY(!mask->isEnabled());
    QCOMPARE(info->text(), QStringLiteral("IP and Subnet Mask will be reset."));
    QVERIFY(info->isVisible());
    QVERIFY(dialog.isResetChecked());
    QCOMPARE(dialog.getNewIp(), QStringLiteral("2.0.0.10"));

    // Unticking keeps the current values; what was typed is gone.
    QTest::mouseClick(reset, Qt::LeftButton, {}, QPoint(4, reset->height() / 2));
    QVERIFY(!reset->isChecked());
    QVERIFY(ip->isEnabled());
    QVERIFY(mask->isEnabled());
    QVERIFY(!info->isVisible());
    QCOMPARE(dialog.getNewIp(), QStringLiteral("2.0.0.10"));
    QCOMPARE(dialog.getNewSubnet(), QStringLiteral("255.0.0.0"));
    QVERIFY(!dialog.isResetChecked());
}

// The rows cover dotted-quad parsing, mask contiguity, and addresses that cannot be a host under
// the given mask. A non-empty title names the single warning expected, and text holds that
// warning's body.
void TestDialogs::networkDialogChecks_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("title");  // empty: accepted
    QTest::addColumn<QString>("text");

    const QString badIp = QStringLiteral("Invalid IP Address");
    const QString badIpText = QStringLiteral("Please enter a valid IP address.");
    const QString badMask = QStringLiteral("Invalid Subnet Mask");
    const QString badMaskText = QStringLiteral("Please enter a valid subnet mask.");

    QTest::newRow("new address") << "2.0.0.99" << "255.0.0.0" << "" << "";
    QTest::newRow("class C mask") << "192.168.1.20" << "255.255.255.0" << "" << "";
    // Leading zeros are accepted, and networkDialogChecks compares getNewIp with the typed text,
    // so the zeros are kept as entered.
    QTest::newRow("leading zeros") << "002.000.000.099" << "255.000.000.000" << "" << "";
    QTest::newRow("mask /20") << "10.1.2.3" << "255.255.240.0" << "" << "";
    QTest::newRow("part above 255") << "2.0.0.256" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("three parts") << "2.0.0" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("empty address") << "" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("blank inside") << "2.0.0. 9" << "255.0.0.0" << badIp << badIpText;
    // Only one box may appear, so when both fields are bad only the address warning is shown.
    QTest::newRow("both invalid: the address first") << "x" << "y" << badIp << badIpText;
    QTest::newRow("mask with holes") << "2.0.0.99" << "255.0.255.0" << badMask << badMaskText;
    QTest::newRow("mask with a low hole") << "2.0.0.99" << "255.255.255.253" << badMask << badMaskText;
    QTest::newRow("mask not a mask") << "2.0.0.99" << "0.255.255.255" << badMask << badMaskText;
    QTest::newRow("mask text") << "2.0.0.99" << "255.0.0" << badMask << badMaskText;
    QTest::newRow("empty mask") << "2.0.0.99" << "" << badMask << badMaskText;
    // What the sender would refuse when Apply programs the fixture.
    QTest::newRow("unspecified address") << "0.0.0.0" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("loopback address") << "127.0.0.1" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("multicast address") << "224.0.0.1" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("limited broadcast address") << "255.255.255.255" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("broadcast address of a /8") << "2.255.255.255" << "255.0.0.0" << badIp << badIpText;
    QTest::newRow("broadcast address of a /24") << "2.0.0.255" << "255.255.255.0" << badIp << badIpText;
    QTest::newRow("x.255 is a host on a /8") << "2.0.0.255" << "255.0.0.0" << "" << "";
    QTest::newRow("mask /0") << "2.0.0.99" << "0.0.0.0" << badMask << badMaskText;
    QTest::newRow("mask /31") << "2.0.0.99" << "255.255.255.254" << badMask << badMaskText;
    QTest::newRow("mask /32") << "2.0.0.99" << "255.255.255.255" << badMask << badMaskText;
    QTest::newRow("mask /30") << "2.0.0.98" << "255.255.255.252" << "" << "";
}

void TestDialogs::networkDialogChecks()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // The answerer must exist before the click. Otherwise the modal warning box would block the
    // test, because nothing would press OK.
    ModalAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    NetworkConfigDialog dialog("2.0.0.10", "255.0.0.0", spot(), nullptr, nullptr);
    dialog.show();
    field<QLineEdit>(dialog, "newIpEdit")->setText(ip);
    field<QLineEdit>(dialog, "newSubnetEdit")->setText(mask);
    // click() runs the OK handler before it returns, so any warning has already been shown and
    // answered by the next line.
    field<QPushButton>(dialog, "okButton")->click();

    if (title.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.getNewIp(), ip);
        QCOMPARE(dialog.getNewSubnet(), mask);
        QVERIFY(!dialog.isResetChecked());
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, title);
        QCOMPARE(answerer.seen().at(0).text, text);
        QCOMPARE(answerer.seen().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(answerer.seen().at(0).className, QStringLiteral("QMessageBox"));
        // A refused OK leaves the dialog visible. result() stays Rejected, its value for a dialog
        // that was never accepted.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
}

// A warning does not stick: once the mask is corrected, the next OK accepts without a second box.
// The IP that was never touched keeps its starting value.
void TestDialogs::networkDialogSecondOkAfterWarning()
{
    ModalAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    NetworkConfigDialog dialog("2.0.0.10", "255.0.0.0", spot(), nullptr, nullptr);
    dialog.show();
    field<QLineEdit>(dialog, "newSubnetEdit")->setText("255.0.255.0");
    field<QPushButton>(dialog, "okButton")->click();
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(dialog.isVisible());

    field<QLineEdit>(dialog, "newSubnetEdit")->setText("255.255.0.0");
    field<QPushButton>(dialog, "okButton")->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getNewIp(), QStringLiteral("2.0.0.10"));
    QCOMPARE(dialog.getNewSubnet(), QStringLiteral("255.255.0.0"));
}

// Cancel throws away the typed address. Escape goes through QDialog's key handling, which needs
// the window exposed first, hence the wait.
void TestDialogs::networkDialogCancelAndEscape()
{
    {
        NetworkConfigDialog dialog("2.0.0.10", "255.0.0.0", spot(), nullptr, nullptr);
        dialog.show();
        field<QLineEdit>(dialog, "newIpEdit")->setText("2.0.0.99");
        field<QPushButton>(dialog, "cancelButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
    {
        NetworkConfigDialog dialog("2.0.0.10", "255.0.0.0", spot(), nullptr, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
}

void TestDialogs::networkDialogResetWithoutSender()
{
    // No sender to reset through: reported as a failure, the dialog stays.
    ModalAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    NetworkConfigDialog dialog("2.0.0.10", "255.0.0.0", spot(), nullptr, nullptr);
    dialog.show();
    field<QCheckBox>(dialog, "resetCheckBox")->setChecked(true);
    field<QPushButton>(dialog, "okButton")->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Failure"));
    QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Failed to reset network settings."));
    QVERIFY(dialog.isVisible());
    // The box stays ticked after the failure, so the dialog is left just as the user set it.
    QVERIFY(dialog.isResetChecked());
}

// Unlike the network dialog, this one is not modal. Its first constructor argument appears in the
// count label and its second in the address edit.
void TestDialogs::addressDialogLayout()
{
    QWidget parent;
    AddressConfigDialog dialog(3, 17, &parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Configure Address Settings"));
    QVERIFY(!dialog.isModal());

    QCOMPARE(field<QLabel>(dialog, "deviceCountLabel")->text(), QStringLiteral("Number of devices selected: 3"));
    QCOMPARE(field<QLineEdit>(dialog, "addressEdit")->text(), QStringLiteral("17"));
    auto* gap = field<QSpinBox>(dialog, "gapSpinBox");
    QCOMPARE(gap->value(), 0);
    auto* autoBox = field<QCheckBox>(dialog, "autoAddressCheckBox");
    QCOMPARE(autoBox->text(), QStringLiteral("Auto address"));
    QVERIFY(!autoBox->isChecked());
    QCOMPARE(field<QPushButton>(dialog, "addressApplyButton")->text(), QStringLiteral("Apply"));
    QCOMPARE(field<QPushButton>(dialog, "addressCancelButton")->text(), QStringLiteral("Cancel"));
    QVERIFY(labelTexts(dialog).contains(QStringLiteral("New Address: ")));
    QVERIFY(labelTexts(dialog).contains(QStringLiteral("Gap: ")));

    auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 5);
    QCOMPARE(layout->itemAt(0)->widget(), field<QLabel>(dialog, "deviceCountLabel"));
    QCOMPARE(qobject_cast<QLabel*>(layout->itemAt(1)->layout()->itemAt(0)->widget())->text(),
             QStringLiteral("New Address: "));
    QCOMPARE(layout->itemAt(1)->layout()->itemAt(1)->widget(), field<QLineEdit>(dialog, "addressEdit"));
    QCOMPARE(qobject_cast<QLabel*>(layout->itemAt(2)->layout()->itemAt(0)->widget())->text(), QStringLiteral("Gap: "));
    QCOMPARE(layout->itemAt(2)->layout()->itemAt(1)->widget(), gap);
    QCOMPARE(layout->itemAt(3)->widget(), autoBox);
    // The button row holds exactly two items with no spacer, and Apply comes first.
    QLayout* buttons = layout->itemAt(4)->layout();
    QCOMPARE(buttons->count(), 2);
    QCOMPARE(buttons->itemAt(0)->widget(), field<QPushButton>(dialog, "addressApplyButton"));

    // Before any edit, the getters return the constructor's start address and a gap of zero.
    QCOMPARE(dialog.getNewAddress(), 17);
    QCOMPARE(dialog.getGap(), 0);
    QVERIFY(!dialog.isAutoAddressChecked());
}

// An empty edit reads back as -1 from getNewAddress and is still accepted. A value outside 1 to
// 512 is refused with one warning, though getNewAddress still returns the number as typed.
void TestDialogs::addressDialogApply_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("address");

    QTest::newRow("1") << "1" << true << 1;
    QTest::newRow("512") << "512" << true << 512;
    QTest::newRow("leading zero") << "07" << true << 7;
    QTest::newRow("empty means no change") << "" << true << -1;
    QTest::newRow("0 refused") << "0" << false << 0;
    QTest::newRow("513 refused") << "513" << false << 513;
    QTest::newRow("999 refused") << "999" << false << 999;
}

void TestDialogs::addressDialogApply()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, address);

    ModalAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    AddressConfigDialog dialog(2, 1, nullptr);
    dialog.show();
    auto* edit = field<QLineEdit>(dialog, "addressEdit");
    edit->clear();
    // keyClicks goes through the edit's validator, unlike setText, so the comparison that follows
    // confirms every keystroke in these rows was let in.
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
    // The getter is read before Apply, so it reports the parsed edit text whatever Apply then
    // decides.
    QCOMPARE(dialog.getNewAddress(), address);
    field<QPushButton>(dialog, "addressApplyButton")->click();

    if (accepted) {
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Invalid Address"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Please enter a start address from 1 to 512."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
}

// The validator rejects single keystrokes, not the whole text. 5123 stops at 512, 1a2 becomes 12,
// and the minus sign is dropped. Three digits still let 999 through, so Apply has to check the
// range itself.
void TestDialogs::addressDialogTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("digits") << "42" << "42";
    QTest::newRow("no minus sign") << "-5" << "5";
    QTest::newRow("no fourth digit") << "5123" << "512";
    QTest::newRow("no letters") << "1a2" << "12";
    QTest::newRow("no blanks") << "1 2" << "12";
}

void TestDialogs::addressDialogTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    AddressConfigDialog dialog(1, 1, nullptr);
    dialog.show();
    auto* edit = field<QLineEdit>(dialog, "addressEdit");
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

// This runs without show(). The spin box clamps 150 to its maximum of 99, so getGap never exceeds
// 99.
void TestDialogs::addressDialogGapRange()
{
    AddressConfigDialog dialog(1, 1, nullptr);
    auto* gap = field<QSpinBox>(dialog, "gapSpinBox");
    QCOMPARE(gap->minimum(), 0);
    QCOMPARE(gap->maximum(), 99);
    gap->setValue(99);
    QCOMPARE(dialog.getGap(), 99);
    gap->setValue(150);
    QCOMPARE(dialog.getGap(), 99);
    field<QCheckBox>(dialog, "autoAddressCheckBox")->setChecked(true);
    QVERIFY(dialog.isAutoAddressChecked());
}

// Cancel rejects the dialog even with the out-of-range 600 still in the edit.
void TestDialogs::addressDialogCancel()
{
    AddressConfigDialog dialog(1, 1, nullptr);
    dialog.show();
    field<QLineEdit>(dialog, "addressEdit")->setText("600");
    field<QPushButton>(dialog, "addressCancelButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::addressDialogByExec()
{
    // As the window runs it: exec() on the stack, answered from a timer.
    ModalAnswerer answerer;
    // While exec() is running, the handler receives the dialog, fills all three fields and clicks
    // Apply, which ends the event loop that exec() is running.
    answerer.handleDialog([](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("addressEdit");
        edit->setText("100");
        d->findChild<QSpinBox*>("gapSpinBox")->setValue(4);
        d->findChild<QCheckBox*>("autoAddressCheckBox")->setChecked(true);
        d->findChild<QPushButton*>("addressApplyButton")->click();
    });
    AddressConfigDialog dialog(4, 9, nullptr);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The answerer records the dialog it handled as one entry carrying that dialog's window title.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Configure Address Settings"));
    // The getters still read the entered values after exec() has returned.
    QCOMPARE(dialog.getNewAddress(), 100);
    QCOMPARE(dialog.getGap(), 4);
    QVERIFY(dialog.isAutoAddressChecked());
}

CORVANE_TEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
