// "Apply Changes" and "Reset Changes" in the real window, with a table filled
// from records: the walk over the rows, marks, baselines, records and the
// cached list, failures to an unroutable address, and what reset puts back.
// The window's sends go nowhere in the empty rig, except the one fixture on a
// network the rig has no route to, whose sends fail.
#include "apply-window.h"
#include "test-main.h"

using namespace applytest;

namespace {

// Table rows after filling with fixtures(): three groups, sorted by model.
enum Row { FarHeader = 0, Far = 1, SpotHeader = 2, S21 = 3, S22 = 4, WashHeader = 5, W31 = 6, W32 = 7 };
constexpr int rowCount = 8;

DeviceInfo fixture(const QString& model, const QString& ip, int host)
{
    DeviceInfo d = record(model, QStringLiteral("1.0.0"), host);
    d.ipAddress = ip;
    d.personalityNames = QStringList{"Standard", "Extended", "Basic"};
    d.personalityFootprints = QStringList{"12", "14", "8"};
    d.personalityCount = 3;
    return d;
}

QList<DeviceInfo> fixtures()
{
    // No route leads to 10.0.0.0/8 in the rig: every send to it fails.
    DeviceInfo far = fixture(QStringLiteral("Far Spot"), QStringLiteral("10.1.2.3"), 0x10);
    DeviceInfo s21 = fixture(QStringLiteral("Test Spot"), QStringLiteral("2.0.0.21"), 0x21);
    DeviceInfo s22 = fixture(QStringLiteral("Test Spot"), QStringLiteral("2.0.0.22"), 0x22);
    s22.currentPersonality = 2;
    s22.controlChannel = 1;
    s22.failSafeMode = 2;
    DeviceInfo w31 = fixture(QStringLiteral("Test Wash"), QStringLiteral("2.0.0.31"), 0x31);
    w31.personalityNames = QStringList{"RGBW", "Dimmer"};
    w31.personalityFootprints = QStringList{"4", "5"};
    w31.personalityCount = 2;
    w31.mergeMode = QStringLiteral("LTP");
    // Personality 0 and a fail-safe mode past the list.
    DeviceInfo w32 = w31;
    w32.uid = QStringLiteral("7ff000000032");
    w32.ipAddress = QStringLiteral("2.0.0.32");
    w32.macAddress = QStringLiteral("02:7F:F0:00:00:32");
    w32.currentPersonality = 0;
    w32.failSafeMode = 6;
    return {w31, s21, far, s22, w32};
}

QStringList rdmPatchLines(const QString& operation)
{
    return LogLines::matching(QStringLiteral("[RdmPatch] ") + operation + QStringLiteral(" =>"));
}

} // namespace

class TestApply : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void walkVisitsEveryRowTheFirstAtOnce();
    void appliedCellsAndBaselines();
    void recordsAndCacheFollowTheFixture();
    void nextApplyResendsItemsNotWidgets();
    void failingSendsMarkRed();
    void rowsWithoutRecordSendNothing();
    void recordsFollowTheirUid();
    void unchangedEntries();

    void resetTable();
    void resetPersonalityAndFailSafeIndices();
    void resetSeveralSelectedRows();
    void resetRestoresTheRecords();
    void copyTypedBackIsNotSent();
    void resetKeepsAppliedValuesAfterRefill();

private:
    MainWindow* window = nullptr;
    MainWindowTestAccess a{nullptr};
    DevicesPageTestAccess dp;
    QTableWidget* t = nullptr;
    LogLines* trace = nullptr;
};

void TestApply::init()
{
    const QList<DeviceInfo> devices = fixtures();
    openWindow(window, &devices);
    if (QTest::currentTestFailed())
        return;
    a = MainWindowTestAccess{window};
    dp = DevicesPageTestAccess{window};
    t = dp.table();
    QCOMPARE(t->rowCount(), rowCount);
    QCOMPARE(text(t, Far, RdmColumn::Ip), QStringLiteral("10.1.2.3"));
    QCOMPARE(text(t, S21, RdmColumn::Ip), QStringLiteral("2.0.0.21"));
    QCOMPARE(text(t, W32, RdmColumn::Ip), QStringLiteral("2.0.0.32"));
    // Let the rows' 200 ms re-runs pass before the test edits.
    QTRY_COMPARE(combo(t, S22, RdmColumn::Personalities)->currentText(), QStringLiteral("Extended (15)"));
    trace = new LogLines;
}

void TestApply::cleanup()
{
    delete trace;
    trace = nullptr;
    delete window;
    window = nullptr;
}

void TestApply::walkVisitsEveryRowTheFirstAtOnce()
{
    editItem(t, S21, RdmColumn::Name, "Renamed");
    QVERIFY(dp.apply()->isEnabled() && dp.reset()->isEnabled());

    dp.apply()->click();
    // Within the click: the first row and nothing more; both buttons off.
    QCOMPARE(LogLines::matching("Processing row:"), QStringList{"Processing row: 0"});
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
    QCOMPARE(itemMark(item(t, S21, RdmColumn::Name)), QStringLiteral("pending"));

    QTRY_COMPARE_WITH_TIMEOUT(LogLines::count(allRowsProcessed), 1, 10000);
    QStringList expected;
    for (int r = 0; r < rowCount; ++r)
        expected << QStringLiteral("Processing row: %1").arg(r);
    QCOMPARE(LogLines::matching("Processing row:"), expected);
    // The end comes after the last row.
    QCOMPARE(LogLines::lines().indexOf(allRowsProcessed),
             int(LogLines::lines().lastIndexOf(QStringLiteral("Processing row: %1").arg(rowCount - 1))) + 1);
    QCOMPARE(itemMark(item(t, S21, RdmColumn::Name)), QStringLiteral("applied"));
    QCOMPARE(rdmPatchLines("setLongName").size(), 2);

    // An edit during or after a walk enables the buttons again.
    editItem(t, S22, RdmColumn::Universe, "5");
    QVERIFY(dp.apply()->isEnabled());
}

void TestApply::appliedCellsAndBaselines()
{
    editItem(t, S21, RdmColumn::Name, "Front Left" + QString(5, ' '));
    editItem(t, S21, RdmColumn::Universe, "12");
    choose(t, S21, RdmColumn::Protocol, 1);
    choose(t, S21, RdmColumn::Merge, 1);
    editItem(t, S21, RdmColumn::Ip, "002.000.000.121");
    editItem(t, S21, RdmColumn::Address, "100");
    choose(t, S21, RdmColumn::FailSafe, 2);
    controlBox(t, S21)->setChecked(true);
    choose(t, S21, RdmColumn::Personalities, 2);
    for (RdmColumn c : {RdmColumn::Name, RdmColumn::Universe, RdmColumn::Protocol, RdmColumn::Merge, RdmColumn::Ip,
                        RdmColumn::Address, RdmColumn::FailSafe, RdmColumn::CtrlChannel, RdmColumn::Personalities})
        QCOMPARE(cellMark(t, S21, c), QStringLiteral("pending"));

    applyAndWait(dp);

    for (RdmColumn c : {RdmColumn::Name, RdmColumn::Universe, RdmColumn::Protocol, RdmColumn::Merge, RdmColumn::Ip,
                        RdmColumn::Address, RdmColumn::FailSafe, RdmColumn::CtrlChannel, RdmColumn::Personalities})
        QCOMPARE(cellMark(t, S21, c), QStringLiteral("applied"));
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());

    // The name as the fixture got it, without its blanks, is the cell's text
    // and its baseline; numbers are integers.
    QCOMPARE(text(t, S21, RdmColumn::Name), QStringLiteral("Front Left"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::Name)}), QVariant("Front Left"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::Universe)}), QVariant(12));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::Protocol)}), QVariant("sACN"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::Merge)}), QVariant("LTP"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::Address)}), QVariant(100));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::FailSafe)}), QVariant("2"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::CtrlChannel)}), QVariant("1"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::Personalities)}), QVariant("Basic (9)"));
    // The CurrentPersonality cell follows the applied personality.
    QCOMPARE(text(t, S21, RdmColumn::CurrentPersonality), QStringLiteral("3"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::CurrentPersonality)}), QVariant(3));
    QCOMPARE(itemMark(item(t, S21, RdmColumn::CurrentPersonality)), QStringLiteral("plain"));
    // The address as the fixture now has it, in its cell and for identify.
    QCOMPARE(text(t, S21, RdmColumn::Ip), QStringLiteral("2.0.0.121"));
    QCOMPARE(dp.baseline().value({S21, col(RdmColumn::Ip)}), QVariant("2.0.0.121"));
    QCOMPARE(item(t, S21, RdmColumn::Ip)->data(CurrentAddressRole).toString(), QStringLiteral("2.0.0.121"));

    // Trace lines of the row, the network settings last.
    QCOMPARE(LogLines::matching("ip on row:"), QStringList{R"(ip on row: 3 "002.000.000.121")"});
    QCOMPARE(LogLines::matching("setting og"), QStringList{R"(setting og 3 "2")"});
    const auto firstLine = [](const QString& prefix) {
        const QStringList& lines = LogLines::lines();
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(prefix))
                return i;
        }
        return -1;
    };
    QVERIFY(firstLine("[RdmPatch] setMode => 3 ") >= 0);
    QVERIFY(firstLine("[RdmPatch] setMode => 3 ") < firstLine("[RdmPatch] setFixtureNetwork => "));
    // The new network settings go to the address the fixture had.
    QVERIFY(rdmPatchLines("setFixtureNetwork").first().contains(R"(for IP: "2.0.0.21")"));
}

void TestApply::recordsAndCacheFollowTheFixture()
{
    editItem(t, S21, RdmColumn::Name, "Front Left");
    editItem(t, S21, RdmColumn::Universe, "12");
    choose(t, S21, RdmColumn::Merge, 1);
    editItem(t, S21, RdmColumn::Ip, "2.0.0.121");
    editItem(t, S21, RdmColumn::Address, "100");
    choose(t, S21, RdmColumn::FailSafe, 3);
    controlBox(t, S21)->setChecked(true);
    choose(t, S21, RdmColumn::Personalities, 1);
    applyAndWait(dp);

    const DeviceInfo record = dp.rowDevices().value(S21);
    QCOMPARE(record.longName, QStringLiteral("Front Left"));
    QCOMPARE(int(record.universe), 12);
    QCOMPARE(record.mergeMode, QStringLiteral("LTP"));
    QCOMPARE(record.ipAddress, QStringLiteral("2.0.0.121"));
    QCOMPARE(int(record.dmxStartAddress), 100);
    QCOMPARE(int(record.failSafeMode), 3);
    QCOMPARE(int(record.controlChannel), 1);
    QCOMPARE(int(record.currentPersonality), 2);
    QCOMPARE(shownFields(record), shownFields(t, S21));

    // The interface entry's cached list holds the same, by UID.
    const QList<DeviceInfo> cached = a.cache().value(a.nics()->currentText());
    QCOMPARE(cached.size(), 5);
    int found = 0;
    for (const DeviceInfo& d : cached) {
        if (d.uid == record.uid) {
            ++found;
            QCOMPARE(shownFields(d), shownFields(record));
            QCOMPARE(d.subnetMask, record.subnetMask);
        } else {
            QVERIFY(d.ipAddress != QStringLiteral("2.0.0.121"));
        }
    }
    QCOMPARE(found, 1);
}

void TestApply::nextApplyResendsItemsNotWidgets()
{
    editItem(t, S21, RdmColumn::Name, "Front Left");
    choose(t, S21, RdmColumn::Protocol, 1);
    controlBox(t, S21)->setChecked(true);
    applyAndWait(dp);
    QCOMPARE(rdmPatchLines("setLongName").size(), 2);
    QCOMPARE(rdmPatchLines("setProtocol").size(), 1);
    QCOMPARE(rdmPatchLines("setControlChannel").size(), 1);

    // Applied items count as edited: the name goes again with the new edit;
    // the applied combo box and check box do not.
    editItem(t, S21, RdmColumn::Universe, "7");
    applyAndWait(dp);
    QCOMPARE(rdmPatchLines("setLongName").size(), 4);
    QCOMPARE(LogLines::matching("Setting universe to").size(), 1);
    QCOMPARE(rdmPatchLines("setProtocol").size(), 1);
    QCOMPARE(rdmPatchLines("setControlChannel").size(), 1);
    QCOMPARE(cellMark(t, S21, RdmColumn::Protocol), QStringLiteral("applied"));
}

void TestApply::failingSendsMarkRed()
{
    const DeviceInfo before = dp.rowDevices().value(Far);
    const QMap<QPair<int, int>, QVariant> baselineBefore = dp.baseline();
    editItem(t, Far, RdmColumn::Name, "Unreachable");
    editItem(t, Far, RdmColumn::Universe, "9");
    choose(t, Far, RdmColumn::Protocol, 1);
    editItem(t, Far, RdmColumn::Address, "200");
    choose(t, Far, RdmColumn::FailSafe, 1);
    controlBox(t, Far)->setChecked(true);
    choose(t, Far, RdmColumn::Personalities, 2);
    editItem(t, Far, RdmColumn::Ip, "10.1.2.4");

    applyAndWait(dp);

    // Red text; the IP and Address items also on red.
    QCOMPARE(itemMark(item(t, Far, RdmColumn::Name)), QStringLiteral("failed"));
    QCOMPARE(itemMark(item(t, Far, RdmColumn::Universe)), QStringLiteral("failed"));
    QCOMPARE(itemMark(item(t, Far, RdmColumn::Address)), QStringLiteral("failed on red"));
    QCOMPARE(itemMark(item(t, Far, RdmColumn::Ip)), QStringLiteral("failed on red"));
    QCOMPARE(item(t, Far, RdmColumn::Name)->font().weight(), int(QFont::Bold)); // the font is left as it was
    for (RdmColumn c : {RdmColumn::Protocol, RdmColumn::FailSafe, RdmColumn::CtrlChannel, RdmColumn::Personalities})
        QCOMPARE(cellMark(t, Far, c), QStringLiteral("failed"));
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
    // No box: the colours are the only report.
    QVERIFY(!QApplication::activeModalWidget());

    // Baselines and the record stay as they were; so does the cache.
    QCOMPARE(dp.baseline(), baselineBefore);
    const DeviceInfo after = dp.rowDevices().value(Far);
    QCOMPARE(shownFields(after), shownFields(before));
    QCOMPARE(a.cache().value(a.nics()->currentText()).at(2).longName, before.longName);
    QCOMPARE(text(t, Far, RdmColumn::CurrentPersonality), QStringLiteral("1"));
    QCOMPARE(item(t, Far, RdmColumn::Ip)->data(CurrentAddressRole).toString(), QStringLiteral("10.1.2.3"));
    // The remaining rows went on.
    QCOMPARE(LogLines::count(QStringLiteral("Processing row: 7")), 1);

    // Failed items are sent again; failed widgets wait for a new choice.
    const int names = int(rdmPatchLines("setLongName").size());
    const int protocols = int(rdmPatchLines("setProtocol").size());
    editItem(t, S21, RdmColumn::Universe, "2");
    applyAndWait(dp);
    QCOMPARE(rdmPatchLines("setLongName").size(), names + 2);
    QCOMPARE(rdmPatchLines("setProtocol").size(), protocols);
    QCOMPARE(itemMark(item(t, Far, RdmColumn::Ip)), QStringLiteral("failed on red"));
}

void TestApply::rowsWithoutRecordSendNothing()
{
    dp.rowDevices().remove(S21);
    editItem(t, S21, RdmColumn::Name, "No record");
    applyAndWait(dp);
    QCOMPARE(rdmPatchLines("setLongName").size(), 0);
    QCOMPARE(itemMark(item(t, S21, RdmColumn::Name)), QStringLiteral("pending"));
    // Subheader rows and the row without a record still took their step each.
    QCOMPARE(LogLines::matching("Processing row:").size(), rowCount);
}

void TestApply::recordsFollowTheirUid()
{
    // Records filed under the wrong rows (as after moving rows): each row's
    // sends still go to the fixture of its UID.
    const DeviceInfo s21 = dp.rowDevices().value(S21);
    const DeviceInfo s22 = dp.rowDevices().value(S22);
    dp.rowDevices().insert(S21, s22);
    dp.rowDevices().insert(S22, s21);
    editItem(t, S21, RdmColumn::Name, "Twenty-one");
    applyAndWait(dp);
    QCOMPARE(rdmPatchLines("setLongName").size(), 2);
    QVERIFY(rdmPatchLines("setLongName").first().endsWith(R"(for IP: "2.0.0.21")"));
    QCOMPARE(dp.rowDevices().value(S21).uid, s21.uid);
    QCOMPARE(dp.rowDevices().value(S22).uid, s22.uid);
    QCOMPARE(dp.rowDevices().size(), 5);
}

void TestApply::unchangedEntries()
{
    // "(unchanged)" sends nothing and keeps what the fixture has.
    choose(t, S21, RdmColumn::Protocol, 2);
    choose(t, S21, RdmColumn::Merge, 2);
    applyAndWait(dp);
    QCOMPARE(cellMark(t, S21, RdmColumn::Protocol), QStringLiteral("applied"));
    QCOMPARE(cellMark(t, S21, RdmColumn::Merge), QStringLiteral("applied"));
    QCOMPARE(LogLines::matching("[RdmPatch] sendArtAddressPacket").size(), 0);
    QCOMPARE(baselineText(dp, S21, RdmColumn::Protocol), QStringLiteral("ArtNet"));
    QCOMPARE(baselineText(dp, S21, RdmColumn::Merge), QStringLiteral("HTP"));
    QCOMPARE(dp.rowDevices().value(S21).protocol, QStringLiteral("ArtNet"));

    // Reset shows the fixture's values again.
    editItem(t, S21, RdmColumn::Universe, "3");
    dp.reset()->click();
    QCOMPARE(combo(t, S21, RdmColumn::Protocol)->currentText(), QStringLiteral("ArtNet"));
    QCOMPARE(combo(t, S21, RdmColumn::Merge)->currentText(), QStringLiteral("HTP"));
    QCOMPARE(cellMark(t, S21, RdmColumn::Protocol), QStringLiteral("plain"));
}

void TestApply::resetTable()
{
    // S21: an applied name and protocol; Far: failed cells.
    editItem(t, S21, RdmColumn::Name, "Applied");
    choose(t, S21, RdmColumn::Protocol, 1);
    editItem(t, Far, RdmColumn::Name, "Unreachable");
    editItem(t, Far, RdmColumn::Address, "400");
    choose(t, Far, RdmColumn::FailSafe, 2);
    applyAndWait(dp);
    QCOMPARE(itemMark(item(t, Far, RdmColumn::Address)), QStringLiteral("failed on red"));
    QCOMPARE(cellMark(t, Far, RdmColumn::FailSafe), QStringLiteral("failed"));
    QCOMPARE(cellMark(t, S21, RdmColumn::Protocol), QStringLiteral("applied"));
    // Then pending edits of every other kind on S21.
    editItem(t, S21, RdmColumn::Universe, "12");
    editItem(t, S21, RdmColumn::Address, "300");
    editItem(t, S21, RdmColumn::Ip, "2.0.0.99");
    choose(t, S21, RdmColumn::Merge, 1);
    choose(t, S21, RdmColumn::FailSafe, 3);
    controlBox(t, S21)->setChecked(true);
    choose(t, S21, RdmColumn::Personalities, 2);
    QCOMPARE(text(t, S21, RdmColumn::Footprint), QStringLiteral("8"));

    QVERIFY(dp.reset()->isEnabled());
    dp.reset()->click();

    // Applied values stay; pending and failed cells are their baseline again.
    QCOMPARE(text(t, S21, RdmColumn::Name), QStringLiteral("Applied"));
    QCOMPARE(combo(t, S21, RdmColumn::Protocol)->currentText(), QStringLiteral("sACN"));
    QCOMPARE(text(t, S21, RdmColumn::Universe), QStringLiteral("1"));
    QCOMPARE(text(t, S21, RdmColumn::Address), QStringLiteral("33"));
    QCOMPARE(text(t, S21, RdmColumn::Ip), QStringLiteral("2.0.0.21"));
    QCOMPARE(combo(t, S21, RdmColumn::Merge)->currentText(), QStringLiteral("HTP"));
    QCOMPARE(combo(t, S21, RdmColumn::FailSafe)->currentIndex(), 0);
    QVERIFY(!controlBox(t, S21)->isChecked());
    QCOMPARE(combo(t, S21, RdmColumn::Personalities)->currentText(), QStringLiteral("Standard (12)"));
    // The footprint of the personality shown again.
    QCOMPARE(text(t, S21, RdmColumn::Footprint), QStringLiteral("12"));
    QCOMPARE(text(t, Far, RdmColumn::Name), QStringLiteral("Far Spot 16"));
    QCOMPARE(text(t, Far, RdmColumn::Address), QStringLiteral("16"));
    QCOMPARE(combo(t, Far, RdmColumn::FailSafe)->currentIndex(), 0);
    for (int row : {Far, S21, S22, W31, W32}) {
        for (int c = 0; c < rdmColumnCount; ++c) {
            const QString mark = cellMark(t, row, RdmColumn(c));
            QVERIFY2(mark == QStringLiteral("plain"),
                     qPrintable(QStringLiteral("row %1 column %2: %3").arg(row).arg(c).arg(mark)));
        }
        QCOMPARE(shownFields(dp.rowDevices().value(row)), shownFields(t, row));
    }
    QCOMPARE(baselineText(dp, S21, RdmColumn::Name), QStringLiteral("Applied"));
    QCOMPARE(baselineText(dp, S21, RdmColumn::Protocol), QStringLiteral("sACN"));
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
    // Subheader rows are left alone.
    QCOMPARE(text(t, SpotHeader, RdmColumn::Name), QStringLiteral("Test Spot Ver. 1.0.0"));

    // Nothing is left to send.
    LogLines::lines().clear();
    editItem(t, S22, RdmColumn::Universe, "3");
    editItem(t, S22, RdmColumn::Universe, "2");
    QCOMPARE(itemMark(item(t, S22, RdmColumn::Universe)), QStringLiteral("plain"));
    applyAndWait(dp);
    QCOMPARE(LogLines::matching("[RdmPatch]").size(), 0);
}

void TestApply::resetPersonalityAndFailSafeIndices()
{
    // S22 has fail-safe baseline "2" (All Full) and personality 2 with the
    // control channel on; W32 personality 0 and a fail-safe mode past the list.
    choose(t, S22, RdmColumn::FailSafe, 0);
    choose(t, S22, RdmColumn::Personalities, 0);
    controlBox(t, S22)->setChecked(false);
    choose(t, W32, RdmColumn::Personalities, 1);
    choose(t, W32, RdmColumn::FailSafe, 3);
    dp.reset()->click();

    QCOMPARE(combo(t, S22, RdmColumn::FailSafe)->currentText(), QStringLiteral("All Full"));
    QVERIFY(controlBox(t, S22)->isChecked());
    // The list counts the control channel's slot again.
    QCOMPARE(combo(t, S22, RdmColumn::Personalities)->currentText(), QStringLiteral("Extended (15)"));
    QCOMPARE(text(t, S22, RdmColumn::Footprint), QStringLiteral("14"));
    QCOMPARE(combo(t, W32, RdmColumn::Personalities)->currentIndex(), 0);
    QCOMPARE(combo(t, W32, RdmColumn::FailSafe)->currentText(), QStringLiteral("All Zero"));
    QCOMPARE(int(dp.rowDevices().value(W32).failSafeMode), 6); // shown as All Zero, kept as it is
    for (RdmColumn c : {RdmColumn::FailSafe, RdmColumn::Personalities, RdmColumn::CtrlChannel}) {
        QCOMPARE(cellMark(t, S22, c), QStringLiteral("plain"));
        QCOMPARE(cellMark(t, W32, c), QStringLiteral("plain"));
    }

    // A CurrentPersonality past the list selects the last entry.
    {
        const QSignalBlocker blocker(t);
        item(t, W31, RdmColumn::CurrentPersonality)->setText("9");
    }
    dp.baseline().insert({W31, col(RdmColumn::CurrentPersonality)}, 9);
    editItem(t, W31, RdmColumn::Universe, "2");
    dp.reset()->click();
    QCOMPARE(combo(t, W31, RdmColumn::Personalities)->currentIndex(), 1);
}

void TestApply::resetSeveralSelectedRows()
{
    // Three selected rows whose combo boxes end up with different pending values.
    select(t, {S21, S22, W31});
    choose(t, S21, RdmColumn::Protocol, 1);  // all three: sACN
    choose(t, W31, RdmColumn::Merge, 0);     // all three: HTP (W31's baseline LTP)
    choose(t, S22, RdmColumn::FailSafe, 3);  // all three: Playback
    choose(t, S21, RdmColumn::Personalities, 2); // the spots: Basic
    controlBox(t, S21)->setChecked(true);    // all three ticked
    choose(t, S22, RdmColumn::Protocol, 2);  // all three: (unchanged)
    for (int row : {S21, S22, W31})
        QCOMPARE(cellMark(t, row, RdmColumn::Protocol), QStringLiteral("pending"));

    dp.reset()->click();

    // Each row at its own baseline, nothing pending, nothing copied across.
    const QStringList protocols{"ArtNet", "ArtNet", "ArtNet"};
    const QStringList merges{"HTP", "HTP", "LTP"};
    const QList<int> failSafes{0, 2, 0};
    const QList<bool> ticked{false, true, false};
    const QList<int> personalities{0, 1, 0};
    const QList<int> rows{S21, S22, W31};
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        QCOMPARE(combo(t, row, RdmColumn::Protocol)->currentText(), protocols.at(i));
        QCOMPARE(combo(t, row, RdmColumn::Merge)->currentText(), merges.at(i));
        QCOMPARE(combo(t, row, RdmColumn::FailSafe)->currentIndex(), failSafes.at(i));
        QCOMPARE(controlBox(t, row)->isChecked(), ticked.at(i));
        QCOMPARE(combo(t, row, RdmColumn::Personalities)->currentIndex(), personalities.at(i));
        for (RdmColumn c : {RdmColumn::Protocol, RdmColumn::Merge, RdmColumn::FailSafe, RdmColumn::CtrlChannel,
                            RdmColumn::Personalities})
            QCOMPARE(cellMark(t, row, c), QStringLiteral("plain"));
        QCOMPARE(shownFields(dp.rowDevices().value(row)), shownFields(t, row));
    }
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
    // The rows are still selected.
    QCOMPARE(t->selectionModel()->selectedRows().size(), 3);
}

void TestApply::resetRestoresTheRecords()
{
    // Copies into the other selected rows went into their records too.
    select(t, {S21, S22, W31});
    editItem(t, S21, RdmColumn::Universe, "12");
    editItem(t, S21, RdmColumn::Name, "Copied");
    QCOMPARE(int(dp.rowDevices().value(S22).universe), 12);
    QCOMPARE(dp.rowDevices().value(W31).longName, QStringLiteral("Copied"));
    // The IP dialog's new mask sits in the record until Apply.
    DeviceInfo s22 = dp.rowDevices().value(S22);
    s22.subnetMask = "255.255.255.0";
    dp.rowDevices().insert(S22, s22);

    dp.reset()->click();

    for (int row : {S21, S22, W31})
        QCOMPARE(shownFields(dp.rowDevices().value(row)), shownFields(t, row));
    QCOMPARE(int(dp.rowDevices().value(S22).universe), 2);
    QCOMPARE(dp.rowDevices().value(W31).longName, QStringLiteral("Test Wash 49"));
    QCOMPARE(dp.rowDevices().value(S22).subnetMask, QStringLiteral("255.0.0.0"));

    // A later Apply of another edit carries none of the copies.
    t->clearSelection();
    editItem(t, S22, RdmColumn::Name, "Chosen");
    applyAndWait(dp);
    QCOMPARE(LogLines::matching("Setting universe to").size(), 0);
    QCOMPARE(int(dp.rowDevices().value(S22).universe), 2);
    QCOMPARE(rdmPatchLines("setLongName").size(), 2);
}

void TestApply::copyTypedBackIsNotSent()
{
    // A universe and a name copied into S22, then typed back there: S22's
    // next ArtAddress carries the fixture's own universe and name, and the
    // cached list, which follows what was sent, keeps them.
    select(t, {S21, S22});
    editItem(t, S21, RdmColumn::Universe, "12");
    editItem(t, S21, RdmColumn::Name, "Copied");
    t->clearSelection();
    for (int row : {S21, S22}) {
        editItem(t, row, RdmColumn::Universe, baselineText(dp, row, RdmColumn::Universe));
        editItem(t, row, RdmColumn::Name, baselineText(dp, row, RdmColumn::Name));
        QCOMPARE(shownFields(dp.rowDevices().value(row)), shownFields(t, row));
    }
    choose(t, S22, RdmColumn::Merge, 1);
    applyAndWait(dp);

    QCOMPARE(rdmPatchLines("setMergeMode").size(), 1);
    QCOMPARE(LogLines::matching("[RdmPatch] sendArtAddressPacket => OK").size(), 1);
    const QString uid = text(t, S22, RdmColumn::Uid);
    bool found = false;
    for (const DeviceInfo& d : a.cache().value(a.nics()->currentText())) {
        if (d.uid != uid)
            continue;
        found = true;
        QCOMPARE(int(d.universe), 2);
        QCOMPARE(d.longName, QStringLiteral("Test Spot 34"));
        QCOMPARE(d.mergeMode, QStringLiteral("LTP"));
    }
    QVERIFY(found);
    QCOMPARE(int(dp.rowDevices().value(S22).universe), 2);
    QCOMPARE(dp.rowDevices().value(S22).longName, QStringLiteral("Test Spot 34"));
}

void TestApply::resetKeepsAppliedValuesAfterRefill()
{
    // Values applied, then the entry's cached list shown again: the applied
    // values are the baseline, and reset keeps them.
    editItem(t, S21, RdmColumn::Universe, "12");
    choose(t, S21, RdmColumn::Personalities, 2);
    editItem(t, S21, RdmColumn::Ip, "2.0.0.121");
    applyAndWait(dp);

    const QList<DeviceInfo> cached = a.cache().value(a.nics()->currentText());
    a.show(cached);
    QCOMPARE(text(t, S21, RdmColumn::Universe), QStringLiteral("12"));
    QCOMPARE(text(t, S21, RdmColumn::Ip), QStringLiteral("2.0.0.121"));
    QCOMPARE(item(t, S21, RdmColumn::Ip)->data(CurrentAddressRole).toString(), QStringLiteral("2.0.0.121"));
    QCOMPARE(combo(t, S21, RdmColumn::Personalities)->currentIndex(), 2);
    QCOMPARE(cellMark(t, S21, RdmColumn::Universe), QStringLiteral("plain"));

    editItem(t, S21, RdmColumn::Universe, "1");
    dp.reset()->click();
    QCOMPARE(text(t, S21, RdmColumn::Universe), QStringLiteral("12"));
    QCOMPARE(shownFields(dp.rowDevices().value(S21)), shownFields(t, S21));
}

CORVANE_TEST_MAIN(TestApply)
#include "test_apply.moc"
