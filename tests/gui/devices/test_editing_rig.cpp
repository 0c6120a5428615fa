// The IP dialog opened from the real window's device table, against the
// simulated fixture at 2.0.0.10: its reset reaches the fixture as one
// ArtAddress with Command 0xFF.
#include <QJsonObject>

#include "editing-window.h"
#include "modal-answerer.h"
#include "network-reset-check.h"
#include "rig-client.h"
#include "test-main.h"

using namespace editing;

namespace {

constexpr int deviceRow = 1;  // under its subheader

// The fixture of tests/rigs/one.json as discovery fills its record.
DeviceInfo rigFixture()
{
    DeviceInfo d = fixture(QStringLiteral("Test Spot 300"), QStringLiteral("1.2.3"), 10, 1, 1);
    d.uid = QStringLiteral("7ff00000000a");
    d.macAddress = QStringLiteral("02:7F:F0:00:00:0A");
    d.universe = 0;
    d.dmxStartAddress = 1;
    d.shortName = QStringLiteral("Spot 1");
    d.longName = QStringLiteral("Corvane Test Spot 1");
    d.personalityNames = QStringList{"Standard", "Extended", "Basic"};
    d.personalityFootprints = QStringList{"16", "24", "8"};
    d.personalityCount = 3;
    return d;
}

} // namespace

class TestEditingRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ipDialogResetReachesTheFixture();

private:
    void openIpDialog(const std::function<void(QDialog*)>& fill);

    RigClient rig;
    MainWindow* window = nullptr;
    QTableWidget* table = nullptr;
    ModalAnswerer* answerer = nullptr;
};

void TestEditingRig::initTestCase() { QVERIFY2(rig.isAvailable(), qPrintable(rig.lastError())); }

void TestEditingRig::init()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/one.json")));
    answerer = new ModalAnswerer;
    openFilledWindow(window, {rigFixture()});
    if (QTest::currentTestFailed())
        return;
    table = DevicesPageTestAccess{window}.table();
    QCOMPARE(text(table, deviceRow, RdmColumn::Ip), QStringLiteral("2.0.0.10"));
    // Settings that differ from the fixture's defaults, so the reset shows.
    QVERIFY(rig.setState("2.0.0.10", QJsonObject{{"mask", "255.255.0.0"}}));
    rig.clearJournal();
    answerer->clear();
}

void TestEditingRig::cleanup()
{
    delete window;
    window = nullptr;
    delete answerer;
    answerer = nullptr;
}

void TestEditingRig::openIpDialog(const std::function<void(QDialog*)>& fill)
{
    answerer->handleDialog(fill);
    doubleClickIntoDialog(table, *answerer, deviceRow, RdmColumn::Ip);
}

void TestEditingRig::ipDialogResetReachesTheFixture()
{
    // A new mask alone first: the cell waits for Apply.
    openIpDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("newSubnetEdit")->setText("255.255.255.0");
        QPushButton* ok = d->findChild<QPushButton*>("okButton");
        QTimer::singleShot(0, ok, [ok] { ok->click(); });
    });
    QCOMPARE(itemMark(item(table, deviceRow, RdmColumn::Ip)), QStringLiteral("pending"));

    // The reset is sent at once; the cell is the fixture's address again.
    answerer->clear();
    answerer->answer(QMessageBox::Ok);
    openIpDialog([](QDialog* d) {
        d->findChild<QCheckBox*>("resetCheckBox")->setChecked(true);
        QPushButton* ok = d->findChild<QPushButton*>("okButton");
        QTimer::singleShot(0, ok, [ok] { ok->click(); });
    });
    QTRY_COMPARE(answerer->seen().size(), 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Configure Network Settings"));
    QCOMPARE(answerer->seen().at(1).title, QStringLiteral("Success"));
    QCOMPARE(answerer->seen().at(1).text, QStringLiteral("Network settings have been reset successfully."));
    QCOMPARE(text(table, deviceRow, RdmColumn::Ip), QStringLiteral("2.0.0.10"));
    QCOMPARE(itemMark(item(table, deviceRow, RdmColumn::Ip)), QStringLiteral("plain"));

    verifyNetworkResetReached(rig, QStringLiteral("2.0.0.10"));
}

CORVANE_TEST_MAIN(TestEditingRig)
#include "test_editing_rig.moc"
