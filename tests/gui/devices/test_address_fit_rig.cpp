// Addresses that fit the fixture, against the simulated fixtures of
// tests/rigs/patch.json that the window itself discovered: a fixed address
// whose last slot lies past 512 is refused and nothing reaches the fixture;
// one that ends at 512 is taken and applied. Runs in the rig only.
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include "apply-window.h"
#include "modal-answerer.h"
#include "rig-client.h"
#include "test-main.h"

using namespace applytest;

namespace {

int rowOfIp(QTableWidget* t, const QString& ip)
{
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->item(r, col(RdmColumn::Ip)) && t->item(r, col(RdmColumn::Ip))->text() == ip)
            return r;
    }
    return -1;
}

// What every fixture received, as "<fixture> <kind>" lines.
QStringList arrivals(const QList<QJsonObject>& journal)
{
    QStringList out;
    for (const QJsonObject& e : journal) {
        if (e.value("dir").toString() == "in")
            out << e.value("fixture").toString() + ' ' + e.value("kind").toString();
    }
    return out;
}

} // namespace

class TestAddressFitRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixedAddressMustFitTheFixture();

private:
    // Double-clicks the row's Address cell and types `address` into the dialog.
    void giveFixedAddress(int row, const QString& address);
    void settle();

    RigClient rig;
    MainWindow* window = nullptr;
    MainWindowTestAccess a{nullptr};
    DevicesPageTestAccess dp;
    QTableWidget* t = nullptr;
    ModalAnswerer* answerer = nullptr;
    LogLines* trace = nullptr;
};

void TestAddressFitRig::initTestCase() { QVERIFY2(rig.isAvailable(), qPrintable(rig.lastError())); }

void TestAddressFitRig::init()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json")));
    // Extended (24 slots) and the control channel: 25 slots.
    QVERIFY(rig.setState("2.0.0.10", QJsonObject{{"personality", 2}, {"controlChannel", 1}}));
    answerer = new ModalAnswerer;
    openWindow(window);
    if (QTest::currentTestFailed())
        return;
    a = MainWindowTestAccess{window};
    dp = DevicesPageTestAccess{window};
    t = dp.table();
    QCOMPARE(t->rowCount(), 6);
    rig.clearJournal();
    answerer->clear();
    trace = new LogLines;
}

void TestAddressFitRig::cleanup()
{
    delete trace;
    trace = nullptr;
    delete window;
    window = nullptr;
    delete answerer;
    answerer = nullptr;
}

void TestAddressFitRig::settle() { QVERIFY(rig.request(QJsonObject{{"cmd", "sync"}}).value("ok").toBool()); }

void TestAddressFitRig::giveFixedAddress(int row, const QString& address)
{
    answerer->handleDialog([address](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("addressEdit");
        edit->selectAll();
        QTest::keyClicks(edit, address);
        QTest::mouseClick(d->findChild<QPushButton*>("addressApplyButton"), Qt::LeftButton);
    });
    const int seen = int(answerer->seen().size());
    doubleClick(t, row, col(RdmColumn::Address));
    QTRY_VERIFY(answerer->seen().size() > seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestAddressFitRig::fixedAddressMustFitTheFixture()
{
    const int row = rowOfIp(t, QStringLiteral("2.0.0.10"));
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
    const int walks = LogLines::count(allRowsProcessed);
    QTest::mouseClick(dp.apply(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(LogLines::count(allRowsProcessed) > walks, 20000);
    settle();
    QCOMPARE(rig.fixture("2.0.0.10").value("startAddress").toInt(), 488);
    QCOMPARE(arrivals(rig.journal()), QStringList{"2.0.0.10 ArtRdm"});
    QCOMPARE(itemMark(item(t, row, RdmColumn::Address)), QStringLiteral("applied"));
}

CORVANE_TEST_MAIN(TestAddressFitRig)
#include "test_address_fit_rig.moc"
