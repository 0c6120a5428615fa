// Addresses that fit the fixture, against the simulated fixtures of
// tests/rigs/patch.json that the window itself discovered: a fixed address
// whose last slot lies past 512 is refused and nothing reaches the fixture;
// one that ends at 512 is taken and applied. Runs in the rig only.
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include "rig-window-test.h"
#include "test-main.h"

using namespace applytest;

namespace {

// What every fixture received, as "<fixture> <kind>" lines.
QStringList arrivals(const QList<QJsonObject>& journal)
{
    QStringList out;
    for (const QJsonObject& e : windowrig::arrivals(journal))
        out << e.value("fixture").toString() + ' ' + e.value("kind").toString();
    return out;
}

} // namespace

class TestAddressFitRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixedAddressMustFitTheFixture();

private:
    // Double-clicks the row's Address cell and types `address` into the dialog.
    void giveFixedAddress(int row, const QString& address);
};

void TestAddressFitRig::initTestCase() { requireRig(); }

void TestAddressFitRig::init()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json")));
    // Extended (24 slots) and the control channel: 25 slots.
    QVERIFY(rig.setState("2.0.0.10", QJsonObject{{"personality", 2}, {"controlChannel", 1}}));
    openRigWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(t->rowCount(), 6);
    startTest();
}

void TestAddressFitRig::cleanup() { closeRigWindow(); }

void TestAddressFitRig::giveFixedAddress(int row, const QString& address)
{
    answerer->handleDialog([address](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("addressEdit");
        edit->selectAll();
        QTest::keyClicks(edit, address);
        QTest::mouseClick(d->findChild<QPushButton*>("addressApplyButton"), Qt::LeftButton);
    });
    doubleClickIntoDialog(t, *answerer, row, RdmColumn::Address);
}

void TestAddressFitRig::fixedAddressMustFitTheFixture()
{
    const int row = windowrig::rowOfIp(t, QStringLiteral("2.0.0.10"));
    QVERIFY(row > 0);
    QCOMPARE(text(t, row, RdmColumn::Footprint), QStringLiteral("24"));
    QVERIFY(controlBox(t, row)->isChecked());
    const QString name = text(t, row, RdmColumn::Name).trimmed();
    const QString number = t->verticalHeaderItem(row)->text();

    // 500 to 524: refused with the box; nothing changes, nothing waits, nothing is sent.
    answerer->answer(QMessageBox::Ok);
    giveFixedAddress(row, QStringLiteral("500"));
    QTRY_COMPARE(answerer->seen().size(), 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Configure Address Settings"));
    QCOMPARE(answerer->seen().at(1).title, QStringLiteral("Warning"));
    QCOMPARE(answerer->seen().at(1).text,
             QStringLiteral("Device %1 \"%2\" would take DMX addresses 500 to 524; a fixture's addresses run from 1 "
                            "to 512. No address has been changed.")
                 .arg(number, name));
    QCOMPARE(text(t, row, RdmColumn::Address), QStringLiteral("1"));
    QCOMPARE(itemMark(item(t, row, RdmColumn::Address)), QStringLiteral("plain"));
    QVERIFY(!dp.apply()->isEnabled());
    settle();
    QCOMPARE(arrivals(rig.journal()), QStringList());
    QCOMPARE(rig.fixture("2.0.0.10").value("startAddress").toInt(), 1);

    // 488 to 512: taken, and Apply gives it to the fixture.
    answerer->clear();
    giveFixedAddress(row, QStringLiteral("488"));
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(text(t, row, RdmColumn::Address), QStringLiteral("488"));
    QCOMPARE(item(t, row, RdmColumn::Address)->foreground().color(), QColor(Qt::yellow));
    QCOMPARE(item(t, row, RdmColumn::Address)->background().color(), QColor(Qt::yellow));
    QVERIFY(dp.apply()->isEnabled());
    clickApply();
    QCOMPARE(rig.fixture("2.0.0.10").value("startAddress").toInt(), 488);
    QCOMPARE(arrivals(rig.journal()), QStringList{"2.0.0.10 ArtRdm"});
    QCOMPARE(itemMark(item(t, row, RdmColumn::Address)), QStringLiteral("applied"));
}

CORVANE_TEST_MAIN(TestAddressFitRig)
#include "test_address_fit_rig.moc"
