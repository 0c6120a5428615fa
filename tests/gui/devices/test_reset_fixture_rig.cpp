// A fixture that the IP dialog reset to its default network settings, against
// the simulated fixtures of tests/rigs/patch.json that the window itself
// discovered: until a discovery finds it again, Apply sends its row nothing
// (the cells turn red and one box says why) while the other rows apply, and
// identify leaves it out. Runs in the rig only.
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

#include "rig-window-test.h"
#include "test-main.h"

using namespace applytest;

namespace {

// The fixture to reset: discovered at 2.0.0.71, its default address 2.0.0.11.
const QString movedIp = QStringLiteral("2.0.0.71");
const QString defaultIp = QStringLiteral("2.0.0.11");
const QString otherIp = QStringLiteral("2.0.0.13");
// Loaded at 2.0.0.14, it takes the address the reset fixture left.
const QString strangerId = QStringLiteral("2.0.0.14");

// The kinds of datagram that reached the fixture loaded at `id`, in order.
QStringList reached(const QList<QJsonObject>& journal, const QString& id)
{
    QStringList out;
    for (const QJsonObject& e : windowrig::arrivals(journal, id))
        out << e.value("kind").toString();
    return out;
}

} // namespace

class TestResetFixtureRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resetFixtureIsLeftAloneUntilFound();
    void resetWhileLocating_data();
    void resetWhileLocating();
    void heldRowGetsNoSecondReset();
    void heldWhileTheSuccessBoxIsOpen();

private:
    // Double-clicks the cell, types `value` into its editor and commits it.
};

void TestResetFixtureRig::initTestCase() { requireRig(); }

void TestResetFixtureRig::init()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json")));
    QVERIFY(rig.setState(defaultIp, QJsonObject{{"ip", movedIp}}));
    QCOMPARE(rig.fixture(movedIp).value("defaultIp").toString(), defaultIp);
    openRigWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(t->rowCount(), 6);
    startTest();
}

void TestResetFixtureRig::cleanup() { closeRigWindow(); }

void TestResetFixtureRig::resetFixtureIsLeftAloneUntilFound()
{
    const int moved = rowOf(t, RdmColumn::Ip, movedIp);
    const int other = rowOf(t, RdmColumn::Ip, otherIp);
    QVERIFY(moved > 0 && other > 0);
    const QString uid = text(t, moved, RdmColumn::Uid);
    const QString number = t->verticalHeaderItem(moved)->text();
    const QString name = text(t, moved, RdmColumn::Name).trimmed();

    // The reset moves the fixture to its default address; the row keeps the old one.
    rig.clearJournal();
    resetByIpDialog(moved);
    bool ok = false;
    rig.waitFixture(defaultIp, [](const QJsonObject& f) { return !f.isEmpty(); }, 3000, &ok);
    QVERIFY2(ok, "the fixture went back to its default address");
    QCOMPARE(reached(rig.journal(), defaultIp), QStringList{"ArtAddress"});
    QCOMPARE(text(t, moved, RdmColumn::Ip), movedIp);
    // Another device now answers at the address the row still shows.
    QVERIFY(rig.setState(strangerId, QJsonObject{{"ip", movedIp}}));

    // A universe for both rows: the reset row's is not sent, the other's is.
    rig.clearJournal();
    answerer->clear();
    typeInto(moved, RdmColumn::Universe, QStringLiteral("7"));
    typeInto(other, RdmColumn::Universe, QStringLiteral("7"));
    answerer->answer(QMessageBox::Ok);
    clickApply();

    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().at(0).title, QStringLiteral("Warning"));
    QCOMPARE(answerer->seen().at(0).text,
             QStringLiteral("Device %1 \"%2\" was reset to its default IP address and subnet mask, so its changes "
                            "have not been sent. A discovery will find it at its new address.")
                 .arg(number, name));
    QVERIFY(!answerer->seen().at(0).richText);
    QCOMPARE(cellMark(t, moved, RdmColumn::Universe), QStringLiteral("failed"));
    QCOMPARE(cellMark(t, other, RdmColumn::Universe), QStringLiteral("applied"));
    QCOMPARE(reached(rig.journal(), defaultIp), QStringList());
    QCOMPARE(reached(rig.journal(), strangerId), QStringList());
    QCOMPARE(reached(rig.journal(), otherIp), QStringList{"ArtAddress"});
    QCOMPARE(rig.fixture(otherIp).value("portAddress").toInt(), 7);
    QCOMPARE(rig.fixture(defaultIp).value("portAddress").toInt(), 1);

    // Identify on and off: the fixtures where their rows say are told; nothing
    // goes to the reset fixture's old address, nor reaches it at its new one.
    rig.clearJournal();
    QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
    QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
    const QStringList others{"2.0.0.10", "2.0.0.12", otherIp};
    const auto allToldTwice = [this, &others] {
        const QList<QJsonObject> j = rig.journal();
        for (const QString& id : others) {
            if (reached(j, id).size() < 2)
                return false;
        }
        return true;
    };
    // The pass that switches identify off comes 4.5 s later, from the event loop.
    QTRY_VERIFY2_WITH_TIMEOUT(allToldTwice(), "identify on and its pass off reached the other fixtures", 15000);
    settle();
    QCOMPARE(reached(rig.journal(), defaultIp), QStringList());
    QCOMPARE(reached(rig.journal(), strangerId), QStringList());

    // A new discovery finds the fixture at its default address; its row is sent to again.
    answerer->clear();
    QTest::mouseClick(a.discoverRdmButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    const int found = rowOf(t, RdmColumn::Uid, uid);
    QVERIFY(found > 0);
    QCOMPARE(text(t, found, RdmColumn::Ip), defaultIp);
    QCOMPARE(item(t, found, RdmColumn::Ip)->data(FixtureResetRole), QVariant());

    rig.clearJournal();
    answerer->clear();
    typeInto(found, RdmColumn::Universe, QStringLiteral("9"));
    clickApply();
    QVERIFY(answerer->seen().isEmpty());
    QCOMPARE(cellMark(t, found, RdmColumn::Universe), QStringLiteral("applied"));
    QCOMPARE(rig.fixture(defaultIp).value("portAddress").toInt(), 9);
}

void TestResetFixtureRig::resetWhileLocating_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("identify switched off") << "identify";
    QTest::newRow("RDM switched off") << "rdm";
    QTest::newRow("window closed") << "close";
    QTest::newRow("identify switched off before the reset") << "before";
}

void TestResetFixtureRig::resetWhileLocating()
{
    // Two fixtures locate; one of them is reset to its defaults. It gets its
    // normal indication before the reset, and however identify then ends,
    // no fixture is left locating, and nothing more goes to the address the
    // reset fixture left, which another device takes.
    QFETCH(QString, end);
    const int moved = rowOf(t, RdmColumn::Ip, movedIp);
    const int other = rowOf(t, RdmColumn::Ip, otherIp);
    QVERIFY(moved > 0 && other > 0);
    select(t, {moved, other});
    QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
    QVERIFY(a.identifyEnabled());
    bool ok = false;
    rig.waitFixture(movedIp, [](const QJsonObject& f) { return f.value("locate").toBool(); }, 3000, &ok);
    QVERIFY2(ok, "the fixture to reset locates");
    QVERIFY(rig.fixture(otherIp).value("locate").toBool());
    if (end == QLatin1String("before")) {
        // Its pass back to normal is still to come when the reset goes out.
        QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
        QVERIFY(!a.identifyEnabled());
    }

    resetByIpDialog(moved);
    rig.waitFixture(defaultIp, [](const QJsonObject& f) { return !f.isEmpty(); }, 3000, &ok);
    QVERIFY2(ok, "the fixture went back to its default address");
    QVERIFY2(!rig.fixture(defaultIp).value("locate").toBool(), "normal before the reset");
    // The double-click's clicks toggle the row's selection (locate follows);
    // then normal, and the reset.
    const QStringList told = windowrig::indications(rig.journal(), defaultIp);
    QCOMPARE(told.mid(told.size() - 2), (QStringList{"0x02", "0xff"}));
    QVERIFY(rig.fixture(otherIp).value("locate").toBool());
    rig.clearJournal();
    QVERIFY(rig.setState(strangerId, QJsonObject{{"ip", movedIp}}));

    const auto nobodyLocates = [this] { return windowrig::locatingFixtures(rig, QStringLiteral("ip")).isEmpty(); };
    if (end == QLatin1String("identify")) {
        QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
    } else if (end == QLatin1String("rdm")) {
        QTest::mouseClick(a.rdmToggleButton(), Qt::LeftButton);
        QVERIFY(!a.rdmEnabled());
    } else if (end == QLatin1String("close")) {
        QVERIFY(window->close());
    }
    QVERIFY(!a.identifyEnabled());
    // The pass back to normal comes 4.5 s after identify was switched off.
    QTRY_VERIFY_WITH_TIMEOUT(nobodyLocates(), 15000);
    settle();
    QVERIFY(nobodyLocates());
    QCOMPARE(reached(rig.journal(), strangerId), QStringList());
    QCOMPARE(reached(rig.journal(), defaultIp), QStringList());
}

void TestResetFixtureRig::heldRowGetsNoSecondReset()
{
    const int moved = rowOf(t, RdmColumn::Ip, movedIp);
    QVERIFY(moved > 0);
    resetByIpDialog(moved);
    bool ok = false;
    rig.waitFixture(defaultIp, [](const QJsonObject& f) { return !f.isEmpty(); }, 3000, &ok);
    QVERIFY(ok);
    QVERIFY(rig.setState(strangerId, QJsonObject{{"ip", movedIp}}));

    // The IP dialog of the held row: its reset box takes no tick, and OK sends nothing.
    rig.clearJournal();
    answerer->clear();
    bool boxEnabled = true;
    answerer->handleDialog([&boxEnabled](QDialog* d) {
        auto* box = d->findChild<QCheckBox*>("resetCheckBox");
        boxEnabled = box->isEnabled();
        QTest::mouseClick(box, Qt::LeftButton);
        QPushButton* okButton = d->findChild<QPushButton*>("okButton");
        QTimer::singleShot(0, okButton, [okButton] { QTest::mouseClick(okButton, Qt::LeftButton); });
    });
    answerer->answer(QMessageBox::Ok);
    doubleClick(t, moved, col(RdmColumn::Ip));
    QTRY_VERIFY(!answerer->seen().isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTest::qWait(200);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    settle();
    QVERIFY(!boxEnabled);
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(reached(rig.journal(), strangerId), QStringList());
    QCOMPARE(reached(rig.journal(), defaultIp), QStringList());
    QCOMPARE(text(t, moved, RdmColumn::Ip), movedIp);
    QCOMPARE(item(t, moved, RdmColumn::Ip)->data(FixtureResetRole), QVariant(true));
}

void TestResetFixtureRig::heldWhileTheSuccessBoxIsOpen()
{
    // Identify's pass back to normal comes while the reset's "Success" box is
    // still open, and another device has taken the address the fixture left:
    // the row is held back already, so the pass sends that device nothing.
    const int moved = rowOf(t, RdmColumn::Ip, movedIp);
    QVERIFY(moved > 0);
    select(t, {moved});
    QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
    bool ok = false;
    rig.waitFixture(movedIp, [](const QJsonObject& f) { return f.value("locate").toBool(); }, 3000, &ok);
    QVERIFY2(ok, "the fixture to reset locates");
    QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
    QVERIFY(!a.identifyEnabled());

    bool strangerMoved = false;
    answerer->handleDialog([this, &strangerMoved](QDialog* d) {
        QTest::mouseClick(d->findChild<QCheckBox*>("resetCheckBox"), Qt::LeftButton);
        QPushButton* okButton = d->findChild<QPushButton*>("okButton");
        QTimer::singleShot(0, okButton, [okButton] { QTest::mouseClick(okButton, Qt::LeftButton); });
        // Once the reset is out, another device answers at the old address.
        QTimer::singleShot(1000, this, [this, &strangerMoved] {
            rig.clearJournal();
            strangerMoved = rig.setState(strangerId, QJsonObject{{"ip", movedIp}});
        });
    });
    // Open past the pass, which comes 4.5 s after identify was switched off.
    answerer->answerLater(QMessageBox::Ok, RdmIdentify::turnOffDelayMs + 2000);
    const int seen = int(answerer->seen().size());
    doubleClick(t, moved, col(RdmColumn::Ip));
    QTRY_COMPARE(answerer->seen().size(), seen + 2);
    QCOMPARE(answerer->seen().at(seen + 1).title, QStringLiteral("Success"));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 15000);
    QVERIFY(strangerMoved);
    QVERIFY(!rig.fixture(defaultIp).value("locate").toBool());
    settle();
    QCOMPARE(reached(rig.journal(), strangerId), QStringList());
}

CORVANE_TEST_MAIN(TestResetFixtureRig)
#include "test_reset_fixture_rig.moc"
