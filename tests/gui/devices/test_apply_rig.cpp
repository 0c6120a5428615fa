// "Apply Changes" and "Reset Changes" against the twelve simulated fixtures
// that the window itself discovered: what the fixtures end up holding, the
// datagrams in the order they arrive, and identify and the interface entries
// after a fixture has moved to a new address. Runs in the rig only.
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

#include "rig-window-test.h"
#include "test-main.h"

using namespace applytest;
using windowrig::arrivals;

namespace {

// Rows of the twelve-fixture table (see the device table's rig test).
constexpr int spot10 = 1;  // 2.0.0.10, ArtNet, HTP, universe 0, address 1, Extended
constexpr int spot11 = 2;  // 2.0.0.11, universe 0, address 41
constexpr int spot14 = 3;  // 2.0.0.14, universe 1, address 161
// Row 4 is not used here; spot12 is the fifth row and the only one of these four on sACN, so a
// protocol choice of index 0 on it is a real change.
constexpr int spot12 = 5;  // 2.0.0.12, sACN

// Turns the journal entry's "hex" text into the datagram's raw bytes. If the key is missing the
// array is empty, and describe then returns only the kind.
QByteArray bytesOf(const QJsonObject& entry) { return QByteArray::fromHex(entry.value("hex").toString().toLatin1()); }

// "ArtAddress 0x60", "ArtRdm 0x00f0", "ArtIpProg 0x86": kind and what it asks for.
QString describe(const QJsonObject& entry)
{
    const QString kind = entry.value("kind").toString();
    const QByteArray b = bytesOf(entry);
    // Pads to the given width, so hex(0x10, 2) gives "0x10" and hex(0xe0, 4) gives "0x00e0".
    auto hex = [](int v, int width) { return QStringLiteral("0x%1").arg(v, width, 16, QLatin1Char('0')); };
    // Each size check guards the byte read on the next line. An ArtAddress needs byte 106, hence
    // size > 106; a shorter packet falls through to the bare kind.
    if (kind == "ArtAddress" && b.size() > 106)
        return kind + " " + hex(quint8(b.at(106)), 2);
    if (kind == "ArtRdm" && b.size() > 45)
        return kind + " " + hex((quint8(b.at(44)) << 8) | quint8(b.at(45)), 4);
    if (kind == "ArtIpProg" && b.size() > 14)
        return kind + " " + hex(quint8(b.at(14)), 2);
    return kind;
}

// Keeps journal order, so comparing against a QStringList checks both which datagrams came and in
// what sequence.
QStringList describeAll(const QList<QJsonObject>& entries)
{
    QStringList out;
    for (const QJsonObject& e : entries)
        out << describe(e);
    return out;
}

} // namespace

class TestApplyRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void protocolOnly();
    void allNineKindsInOneRow();
    void maskAloneReachesTheFixture();
    void threeSelectedRowsGetTheUniverse();
    void fixedAddressesReachTheFixtures();
    void resetThenApplySendsOnlyWhatWasChosen();
    void identifyFollowsTheNewAddress();
    void entriesShowTheNewAddressAndValues();

private:
    // Gives row `row` a new address and mask through the IP dialog.
    void changeNetwork(int row, const QString& ip, const QString& mask);
};

// QtTest calls initTestCase once, before any test function, so every test needs the rig.
void TestApplyRig::initTestCase() { requireRig(); }

void TestApplyRig::init()
{
    // init runs before each test function, so every test starts from the fixture states in the
    // same file, whatever an earlier test changed in the rig.
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/twelve.json")));
    // The window's own first discovery finds the twelve fixtures.
    openRigWindow();
    // If opening the window already failed, init stops here instead of piling further failed
    // checks on top of it.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(t->rowCount(), 18);
    QCOMPARE(text(t, spot10, RdmColumn::Ip), QStringLiteral("2.0.0.10"));
    QCOMPARE(text(t, spot11, RdmColumn::Ip), QStringLiteral("2.0.0.11"));
    QCOMPARE(text(t, spot14, RdmColumn::Ip), QStringLiteral("2.0.0.14"));
    QCOMPARE(text(t, spot12, RdmColumn::Ip), QStringLiteral("2.0.0.12"));
    // The rows' 200 ms re-runs have passed (2.0.0.13 has its control channel on).
    QTRY_COMPARE(combo(t, 6, RdmColumn::Personalities)->currentText(), QStringLiteral("Pixel (41)"));
    startTest();
}

// Closing after each test lets the next init open a fresh window against freshly loaded fixtures.
void TestApplyRig::cleanup() { closeRigWindow(); }

void TestApplyRig::changeNetwork(int row, const QString& ip, const QString& mask)
{
    newAddressByDialog(t, *answerer, row, ip, mask);
}

void TestApplyRig::protocolOnly()
{
    // Index 0 of the protocol combo is ArtNet and index 1 is sACN, as the later tests read back.
    choose(t, spot12, RdmColumn::Protocol, 0);  // sACN -> ArtNet
    QCOMPARE(cellMark(t, spot12, RdmColumn::Protocol), QStringLiteral("pending"));
    applyAndWait(dp);
    settle();

    QCOMPARE(rig.fixture("2.0.0.12").value("protocol").toString(), QStringLiteral("ArtNet"));
    // Exactly one datagram, to that fixture alone.
    const QList<QJsonObject> in = arrivals(rig.journal(), QString());
    QCOMPARE(describeAll(in), QStringList{"ArtAddress 0x60"});
    QCOMPARE(in.first().value("fixture").toString(), QStringLiteral("2.0.0.12"));
    QCOMPARE(cellMark(t, spot12, RdmColumn::Protocol), QStringLiteral("applied"));
    // With nothing left pending, both Apply and Reset are disabled.
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
}

void TestApplyRig::allNineKindsInOneRow()
{
    // Without a selection, each edit stays in spot10; with rows selected, an edit is copied into
    // all of them, as threeSelectedRowsGetTheUniverse shows.
    t->clearSelection();
    editItem(t, spot10, RdmColumn::Name, "Front Left");
    editItem(t, spot10, RdmColumn::Universe, "291");
    choose(t, spot10, RdmColumn::Protocol, 1);
    choose(t, spot10, RdmColumn::Merge, 1);
    // The network change is made fourth, yet the journal below shows ArtIpProg last. The order of
    // editing does not set the order of sending.
    changeNetwork(spot10, "2.0.0.61", "255.255.0.0");
    editItem(t, spot10, RdmColumn::Address, "100");
    choose(t, spot10, RdmColumn::FailSafe, 3);
    controlBox(t, spot10)->setChecked(true);
    choose(t, spot10, RdmColumn::Personalities, 4);
    // Combo index 4 is shown as "Pixel (41)". The fixture records personality 5 (one more than the
    // index), and later index 2 gives 3.
    QCOMPARE(combo(t, spot10, RdmColumn::Personalities)->currentText(), QStringLiteral("Pixel (41)"));
    QCOMPARE(cellMark(t, spot10, RdmColumn::Ip), QStringLiteral("pending"));
    // Clearing the journal after editing leaves only this Apply's datagrams to count.
    rig.clearJournal();

    applyAndWait(dp);
    settle();

    // The row's order, the network settings last.
    const QList<QJsonObject> in = arrivals(rig.journal(), "2.0.0.10");
    // Nine datagrams for the nine edited columns checked below: four ArtAddress, four ArtRdm and
    // one ArtIpProg.
    QCOMPARE(describeAll(in), (QStringList{"ArtAddress 0x00", "ArtAddress 0x00", "ArtAddress 0x70", "ArtAddress 0x10",
                                           "ArtRdm 0x00f0", "ArtRdm 0xffe2", "ArtRdm 0xffd5", "ArtRdm 0x00e0",
                                           "ArtIpProg 0x86"}));
    for (const QJsonObject& e : in)
        QCOMPARE(e.value("dst").toString(), QStringLiteral("2.0.0.10:6454"));
    // The count for all fixtures equals the count for spot10, so no other fixture was reached.
    QCOMPARE(arrivals(rig.journal(), QString()).size(), in.size());

    // The fixture holds every new value, at its new address.
    const QJsonObject f = rig.fixture("2.0.0.61");
    QCOMPARE(f.value("ip").toString(), QStringLiteral("2.0.0.61"));
    QCOMPARE(f.value("longName").toString(), QStringLiteral("Front Left"));
    QCOMPARE(f.value("portAddress").toInt(), 291);
    // Index 1 picked sACN for protocol and LTP for merge.
    QCOMPARE(f.value("protocol").toString(), QStringLiteral("sACN"));
    QCOMPARE(f.value("mergeMode").toString(), QStringLiteral("LTP"));
    QCOMPARE(f.value("startAddress").toInt(), 100);
    QCOMPARE(f.value("failSafe").toInt(), 3);
    QCOMPARE(f.value("controlChannel").toInt(), 1);
    QCOMPARE(f.value("personality").toInt(), 5);
    QCOMPARE(f.value("mask").toString(), QStringLiteral("255.255.0.0"));

    for (RdmColumn c : {RdmColumn::Name, RdmColumn::Universe, RdmColumn::Protocol, RdmColumn::Merge, RdmColumn::Ip,
                        RdmColumn::Address, RdmColumn::FailSafe, RdmColumn::CtrlChannel, RdmColumn::Personalities})
        QCOMPARE(cellMark(t, spot10, c), QStringLiteral("applied"));
    QCOMPARE(text(t, spot10, RdmColumn::Ip), QStringLiteral("2.0.0.61"));
    // The table's current personality agrees with the fixture's 5.
    QCOMPARE(text(t, spot10, RdmColumn::CurrentPersonality), QStringLiteral("5"));

    // The next Apply reaches the fixture where it is now.
    rig.clearJournal();
    editItem(t, spot10, RdmColumn::Universe, "300");
    choose(t, spot10, RdmColumn::Personalities, 2);
    applyAndWait(dp);
    settle();
    // The fixture is still looked up at its new address, which shows the second Apply changed it
    // there.
    const QJsonObject moved = rig.fixture("2.0.0.61");
    QCOMPARE(moved.value("portAddress").toInt(), 300);
    QCOMPARE(moved.value("personality").toInt(), 3);
    for (const QJsonObject& e : arrivals(rig.journal(), "2.0.0.10"))
        QCOMPARE(e.value("dst").toString(), QStringLiteral("2.0.0.61:6454"));
}

void TestApplyRig::maskAloneReachesTheFixture()
{
    // A new subnet mask with the address unchanged: the IP cell waits for
    // Apply, which programs the fixture at the address it keeps.
    changeNetwork(spot11, "2.0.0.11", "255.255.0.0");
    // The address text is unchanged, but the new mask alone is enough to mark the cell pending.
    QCOMPARE(text(t, spot11, RdmColumn::Ip), QStringLiteral("2.0.0.11"));
    QCOMPARE(cellMark(t, spot11, RdmColumn::Ip), QStringLiteral("pending"));
    QVERIFY(dp.apply()->isEnabled());
    rig.clearJournal();
    applyAndWait(dp);
    settle();

    // Only the network datagram goes out; an unchanged address adds no ArtAddress or ArtRdm.
    QCOMPARE(describeAll(arrivals(rig.journal(), QString())), QStringList{"ArtIpProg 0x86"});
    const QJsonObject f = rig.fixture("2.0.0.11");
    QCOMPARE(f.value("ip").toString(), QStringLiteral("2.0.0.11"));
    QCOMPARE(f.value("mask").toString(), QStringLiteral("255.255.0.0"));
    QCOMPARE(cellMark(t, spot11, RdmColumn::Ip), QStringLiteral("applied"));
    // After Apply, the row's record carries the new mask as well as the fixture.
    QCOMPARE(dp.rowDevices().value(spot11).subnetMask, QStringLiteral("255.255.0.0"));
}

void TestApplyRig::threeSelectedRowsGetTheUniverse()
{
    select(t, {spot10, spot11, spot14});
    // The edit is typed into one row and copied into the other two selected rows.
    editItem(t, spot11, RdmColumn::Universe, "7");
    for (int row : {spot10, spot11, spot14})
        QCOMPARE(text(t, row, RdmColumn::Universe), QStringLiteral("7"));
    applyAndWait(dp);
    settle();

    for (const QString ip : {"2.0.0.10", "2.0.0.11", "2.0.0.14"})
        QCOMPARE(rig.fixture(ip).value("portAddress").toInt(), 7);
    for (int row : {spot10, spot11, spot14})
        QCOMPARE(cellMark(t, row, RdmColumn::Universe), QStringLiteral("applied"));
    // The others kept theirs.
    QCOMPARE(rig.fixture("2.0.0.12").value("portAddress").toInt(), 0);
    // One datagram per selected row, and none elsewhere.
    QCOMPARE(arrivals(rig.journal(), QString()).size(), 3);
}

void TestApplyRig::fixedAddressesReachTheFixtures()
{
    // The address dialog's fixed address, on a yellow ground until applied.
    select(t, {spot10, spot11});
    // The handler is set before the dialog opens. The zero-delay timer lets the dialog start its
    // own event loop, and the click then lands in the dialog while it is shown.
    answerer->handleDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("addressEdit")->setText("250");
        QPushButton* ok = d->findChild<QPushButton*>("addressApplyButton");
        QTimer::singleShot(0, ok, [ok] { ok->click(); });
    });
    doubleClickIntoDialog(t, *answerer, spot11, RdmColumn::Address);
    for (int row : {spot10, spot11}) {
        QCOMPARE(text(t, row, RdmColumn::Address), QStringLiteral("250"));
        // The dialog's value sits on a yellow background until Apply, unlike markItem's pending
        // mark, which uses the foreground.
        QCOMPARE(item(t, row, RdmColumn::Address)->background().color(), QColor(Qt::yellow));
    }
    applyAndWait(dp);
    settle();

    for (const QString ip : {"2.0.0.10", "2.0.0.11"})
        QCOMPARE(rig.fixture(ip).value("startAddress").toInt(), 250);
    // One address datagram per selected row; it is the same ArtRdm 0x00f0 that carried the address
    // edit in allNineKindsInOneRow.
    QCOMPARE(describeAll(arrivals(rig.journal(), QString())), (QStringList{"ArtRdm 0x00f0", "ArtRdm 0x00f0"}));
    // Once in the fixture, the value is green on the table's own ground.
    for (int row : {spot10, spot11}) {
        QCOMPARE(itemMark(item(t, row, RdmColumn::Address)), QStringLiteral("applied"));
        // The baseline, keyed by row and column, now holds 250, so later edits are marked against
        // the applied value.
        QCOMPARE(dp.baseline().value({row, col(RdmColumn::Address)}), QVariant(250));
    }
}

void TestApplyRig::resetThenApplySendsOnlyWhatWasChosen()
{
    // Copies into the other selected rows (and their records), then Reset.
    select(t, {spot10, spot11, spot12});
    editItem(t, spot10, RdmColumn::Universe, "9");
    editItem(t, spot10, RdmColumn::Name, "Copied name");
    choose(t, spot11, RdmColumn::Protocol, 1);  // sACN everywhere
    choose(t, spot12, RdmColumn::Merge, 1);     // LTP everywhere
    // Reset has to undo the copies in every selected row, both in the cells and in the row
    // records.
    dp.reset()->click();

    for (int row : {spot10, spot11, spot12}) {
        // After Reset, each row's record and the cells it shows agree again.
        QCOMPARE(shownFields(dp.rowDevices().value(row)), shownFields(t, row));
        for (int c = 0; c < rdmColumnCount; ++c)
            QCOMPARE(cellMark(t, row, RdmColumn(c)), QStringLiteral("plain"));
    }
    // Each row gets back its own protocol (sACN for spot12, ArtNet for spot11), not the copied
    // choice.
    QCOMPARE(combo(t, spot12, RdmColumn::Protocol)->currentText(), QStringLiteral("sACN"));
    QCOMPARE(combo(t, spot11, RdmColumn::Protocol)->currentText(), QStringLiteral("ArtNet"));

    // Now one name, in one row.
    t->clearSelection();
    editItem(t, spot11, RdmColumn::Name, "Chosen");
    rig.clearJournal();
    applyAndWait(dp);
    settle();

    const QList<QJsonObject> in = arrivals(rig.journal(), QString());
    // A single ArtAddress: nothing from the reset edits leaves the window.
    QCOMPARE(describeAll(in), QStringList{"ArtAddress 0x00"});
    const QJsonObject f = rig.fixture("2.0.0.11");
    QCOMPARE(f.value("longName").toString(), QStringLiteral("Chosen"));
    // Changing the long name leaves the short name as it was.
    QCOMPARE(f.value("shortName").toString(), QStringLiteral("Spot 2"));
    QCOMPARE(f.value("portAddress").toInt(), 0);
    QCOMPARE(f.value("protocol").toString(), QStringLiteral("ArtNet"));
    QCOMPARE(f.value("mergeMode").toString(), QStringLiteral("HTP"));
    for (const QString ip : {"2.0.0.10", "2.0.0.12"}) {
        QCOMPARE(rig.fixture(ip).value("portAddress").toInt(), 0);
        QVERIFY(rig.fixture(ip).value("longName").toString() != QStringLiteral("Copied name"));
    }
}

void TestApplyRig::identifyFollowsTheNewAddress()
{
    changeNetwork(spot10, "2.0.0.61", "255.0.0.0");
    applyAndWait(dp);
    settle();
    QCOMPARE(rig.fixture("2.0.0.61").value("ip").toString(), QStringLiteral("2.0.0.61"));
    // The IP cell's CurrentAddressRole follows the move to 2.0.0.61.
    QCOMPARE(item(t, spot10, RdmColumn::Ip)->data(CurrentAddressRole).toString(), QStringLiteral("2.0.0.61"));

    select(t, {spot10});
    // Identify is enabled once a row is selected.
    QVERIFY(a.identifyButton()->isEnabled());
    a.identifyButton()->click();
    // The event loop runs meanwhile: identify's own timers fire.
    QTRY_VERIFY2_WITH_TIMEOUT(rig.fixture("2.0.0.61").value("locate").toBool(),
                              "the moved fixture shows its locate indication", 5000);
    // Only the selected fixture is located.
    QCOMPARE(rig.fixture("2.0.0.11").value("locate").toBool(), false);

    // A second click switches identify off; the check waits up to 15 s for the locate to clear.
    a.identifyButton()->click();
    QTRY_VERIFY2_WITH_TIMEOUT(!rig.fixture("2.0.0.61").value("locate").toBool(),
                              "switched off again at its new address", 15000);
}

void TestApplyRig::entriesShowTheNewAddressAndValues()
{
    const QString uid = text(t, spot10, RdmColumn::Uid);
    editItem(t, spot10, RdmColumn::Name, "Moved");
    editItem(t, spot10, RdmColumn::Address, "200");
    choose(t, spot10, RdmColumn::Merge, 1);
    changeNetwork(spot10, "2.0.0.62", "255.255.0.0");
    applyAndWait(dp);
    settle();
    QCOMPARE(rig.fixture("2.0.0.62").value("ip").toString(), QStringLiteral("2.0.0.62"));

    // Away to another entry and back: the cached list shows the fixture as it is now.
    const int rigEntry = a.nics()->currentIndex();
    // The loopback entry gives a second interface to switch to; it must exist and differ from the
    // rig's.
    const int otherEntry = a.nics()->findText(QStringLiteral("127.0.0.1"));
    QVERIFY(otherEntry >= 0 && otherEntry != rigEntry);
    a.nics()->setCurrentIndex(otherEntry);
    // The other interface shows no fixtures.
    QCOMPARE(t->rowCount(), 0);
    a.nics()->setCurrentIndex(rigEntry);
    QCOMPARE(t->rowCount(), 18);

    // The row is found again by UID, because refilling the table may place the fixture in a
    // different row.
    const int row = rowOf(t, RdmColumn::Uid, uid);
    QVERIFY(row >= 0);
    QCOMPARE(text(t, row, RdmColumn::Ip), QStringLiteral("2.0.0.62"));
    QCOMPARE(item(t, row, RdmColumn::Ip)->data(CurrentAddressRole).toString(), QStringLiteral("2.0.0.62"));
    QCOMPARE(text(t, row, RdmColumn::Name), QStringLiteral("Moved"));
    QCOMPARE(text(t, row, RdmColumn::Address), QStringLiteral("200"));
    QCOMPARE(combo(t, row, RdmColumn::Merge)->currentText(), QStringLiteral("LTP"));
    QCOMPARE(dp.rowDevices().value(row).subnetMask, QStringLiteral("255.255.0.0"));
    // The rows rebuilt from the cache carry no marks from the earlier Apply.
    for (int c = 0; c < rdmColumnCount; ++c)
        QCOMPARE(cellMark(t, row, RdmColumn(c)), QStringLiteral("plain"));

    // Identify and the next Apply go to the new address.
    rig.clearJournal();
    editItem(t, row, RdmColumn::Universe, "4");
    applyAndWait(dp);
    settle();
    QCOMPARE(rig.fixture("2.0.0.62").value("portAddress").toInt(), 4);
    const QList<QJsonObject> in = arrivals(rig.journal(), QString());
    // The single universe datagram goes to the new address.
    QCOMPARE(in.size(), 1);
    QCOMPARE(in.first().value("dst").toString(), QStringLiteral("2.0.0.62:6454"));

    select(t, {row});
    a.identifyButton()->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.fixture("2.0.0.62").value("locate").toBool(),
                              "identify reaches the fixture at its new address", 5000);
    // The second click switches identify off again, as in identifyFollowsTheNewAddress.
    a.identifyButton()->click();
}

CORVANE_TEST_MAIN(TestApplyRig)
#include "test_apply_rig.moc"
