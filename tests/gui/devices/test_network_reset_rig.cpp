/*
 * Drives the network configuration dialog's reset against the simulated rig, with no real
 * hardware. Before each test, init loads the one-fixture rig, gives the fixture a non-default mask
 * and clears the rig's journal. Each test then ticks the reset box and presses OK while a
 * ModalAnswerer answers and records the message boxes the dialog raises. The success case checks
 * the box, the accepted result and the datagram that reaches 2.0.0.10. The failure case gives the
 * dialog a record without an address and checks that each OK raises a failure box and leaves the
 * dialog open. It then proves through the journal that no ArtAddress was sent.
 */
#include <QCheckBox>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

#include "modal-answerer.h"
#include "network-reset-check.h"
#include "network-config-dialog.h"
#include "rdm-patch.h"
#include "rig-client.h"
#include "test-main.h"

// The IP dialog's reset against the simulated fixture at 2.0.0.10: one
// ArtAddress with Command 0xFF, which puts the fixture's network settings
// back to its defaults.
namespace {

// Fixed UID and names, with the IP as given. An empty IP builds the record without a destination
// used by the failure test.
DeviceInfo spot(const QString& ip)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = QStringLiteral("7ff00000000a");
    d.ipAddress = ip;
    d.subnetMask = QStringLiteral("255.255.0.0");
    d.shortName = QStringLiteral("Spot 1");
    d.longName = QStringLiteral("Corvane Test Spot 1");
    return d;
}

void tickResetAndPressOk(NetworkConfigDialog& dialog)
{
    // Finds the widgets by object name, so the dialog must keep the names "resetCheckBox" and
    // "okButton".
    dialog.findChild<QCheckBox*>("resetCheckBox")->setChecked(true);
    dialog.findChild<QPushButton*>("okButton")->click();
}

} // namespace

class TestNetworkResetRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void resetReachesTheFixture();
    void resetThatCannotBeSentLeavesTheDialogOpen();

private:
    // These members live for the whole test case, and init reloads the rig before every test
    // function.
    RigClient rig;
    RdmPatch patch;
};

// Fails the whole case with the rig's last error when the rig cannot be reached.
void TestNetworkResetRig::initTestCase() { QVERIFY2(rig.isAvailable(), qPrintable(rig.lastError())); }

void TestNetworkResetRig::init()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/one.json")));
    // Settings that differ from the fixture's defaults, so the reset shows.
    QVERIFY(rig.setState("2.0.0.10", QJsonObject{{"mask", "255.255.0.0"}}));
    // Reading the mask back confirms the state took effect before any test relies on it.
    QCOMPARE(rig.fixture("2.0.0.10").value("mask").toString(), QStringLiteral("255.255.0.0"));
    // Clearing the journal leaves only this test's traffic in it for the later checks.
    rig.clearJournal();
}

void TestNetworkResetRig::resetReachesTheFixture()
{
    ModalAnswerer answerer;
    // Queues one answer, for the single success box expected.
    answerer.answer(QMessageBox::Ok);
    NetworkConfigDialog dialog("2.0.0.10", "255.255.0.0", spot("2.0.0.10"), &patch, nullptr);
    dialog.show();
    tickResetAndPressOk(dialog);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Success"));
    QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Network settings have been reset successfully."));
    QCOMPARE(answerer.seen().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The dialog is accepted, and the IP and subnet it reports are the ones it was given.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isResetChecked());
    QCOMPARE(dialog.getNewIp(), QStringLiteral("2.0.0.10"));
    QCOMPARE(dialog.getNewSubnet(), QStringLiteral("255.255.0.0"));

    verifyNetworkResetReached(rig, QStringLiteral("2.0.0.10"));
}

void TestNetworkResetRig::resetThatCannotBeSentLeavesTheDialogOpen()
{
    // A record without an address has no destination: nothing can be sent.
    ModalAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    // Two answers are queued because OK is pressed twice, and each press is expected to raise one
    // failure box.
    answerer.answer(QMessageBox::Ok);
    NetworkConfigDialog dialog("", "255.255.0.0", spot(QString()), &patch, nullptr);
    dialog.show();
    tickResetAndPressOk(dialog);
    // The first press raises only one box, and the dialog stays open with the box still ticked.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Failure"));
    QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Failed to reset network settings."));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isResetChecked());

    // OK tries again.
    dialog.findChild<QPushButton*>("okButton")->click();
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Failure"));
    QVERIFY(dialog.isVisible());

    // A marker datagram proves the journal is current: still no ArtAddress.
    QVERIFY(patch.sendArtRdmPacket_CC(spot("2.0.0.10"), 1));
    bool ok = false;
    const QList<QJsonObject> entries = rig.waitJournal(
        [](const QList<QJsonObject>& e) {
            for (const QJsonObject& j : e)
                if (j.value("dir").toString() == "in" && j.value("kind").toString() == "ArtRdm")
                    return true;
            return false;
        },
        3000, &ok);
    QVERIFY(ok);
    // No incoming ArtAddress was journalled, and the fixture's mask is still the value init set.
    QVERIFY(journalEntries(entries, "in", "ArtAddress").isEmpty());
    QCOMPARE(rig.fixture("2.0.0.10").value("mask").toString(), QStringLiteral("255.255.0.0"));
}

CORVANE_TEST_MAIN(TestNetworkResetRig)
#include "test_network_reset_rig.moc"
