// Which operations "Apply Changes" sends for a row, in which order, and what a
// sent cell keeps as its new baseline.
#include <QtTest>

#include "apply-plan.h"
#include "rdm-columns.h"
#include "test-main.h"

using namespace applyplan;

// Registers the two value types with Qt's meta-type system, so that QTest::addColumn<RowCells> and
// QList<HeldBackRow> can carry them as data-driven test columns.
Q_DECLARE_METATYPE(applyplan::RowCells)
Q_DECLARE_METATYPE(applyplan::HeldBackRow)

namespace {

// Gives each Change the short label that describe() puts before the "=", so expected steps read as
// "universe=291". A Change value outside the listed cases gets "?".
QString changeName(Change c)
{
    switch (c) {
    case Change::Name: return "name";
    case Change::Universe: return "universe";
    case Change::Protocol: return "protocol";
    case Change::Merge: return "merge";
    case Change::StartAddress: return "address";
    case Change::FailSafe: return "failsafe";
    case Change::ControlChannel: return "control";
    case Change::Personality: return "personality";
    case Change::Network: return "network";
    }
    return "?";
}

// "kind=value" per step, for readable comparisons.
QStringList describe(const QList<Step>& steps)
{
    QStringList out;
    for (const Step& s : steps) {
        // Text-valued kinds (name, protocol, merge, network) show Step::text. The rest show
        // Step::value as a number. For example, editedRow()'s personality combo at index 2 shows
        // as "personality=3", and its fail-safe combo at index 2 shows as "failsafe=2".
        switch (s.change) {
        case Change::Name:
        case Change::Protocol:
        case Change::Merge:
        case Change::Network:
            out << changeName(s.change) + "=" + s.text;
            break;
        default:
            out << changeName(s.change) + "=" + QString::number(s.value);
        }
    }
    return out;
}

// Every cell present, none edited.
RowCells plainRow()
{
    // With every cell present and its edited flag false, planRow() must return no steps. The
    // "nothing edited" row relies on this.
    RowCells c;
    c.name = TextCell{"Spot 1", false};
    c.universe = TextCell{"3", false};
    c.protocol = ComboCell{"ArtNet", 0, false};
    c.merge = ComboCell{"HTP", 0, false};
    c.ip = TextCell{"2.0.0.10", false};
    c.address = TextCell{"1", false};
    c.failSafe = ComboCell{"All Zero", 0, false};
    c.controlChannel = CheckCell{false, false};
    c.personality = ComboCell{"Standard (16)", 0, false};
    return c;
}

// Every cell edited.
RowCells editedRow()
{
    // Each cell's value is picked so its step is told apart in the expected list: universe 291,
    // fail-safe index 2, personality index 2, control ticked.
    RowCells c;
    c.name = TextCell{"Front Left", true};
    c.universe = TextCell{"291", true};
    c.protocol = ComboCell{"sACN", 1, true};
    c.merge = ComboCell{"LTP", 1, true};
    c.ip = TextCell{"2.0.0.61", true};
    c.address = TextCell{"100", true};
    c.failSafe = ComboCell{"All Full", 2, true};
    c.controlChannel = CheckCell{true, true};
    c.personality = ComboCell{"Basic (8)", 2, true};
    return c;
}

// A blank record with only the fields that noteApplied() and appliedBaseline() read here:
// protocol, merge mode, address and mask, plus a UID.
DeviceInfo record()
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = "7ff00000000a";
    d.ipAddress = "2.0.0.10";
    d.protocol = "ArtNet";
    d.mergeMode = "HTP";
    d.subnetMask = "255.0.0.0";
    return d;
}

} // namespace

// Exercises the applyplan functions directly, without a window. Each *_data slot builds a table,
// and QtTest runs the matching slot once per newRow with QFETCH reading that row.
class TestApplyPlan : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void stepColumns();
    void universeValue_data();
    void universeValue();
    void startAddressValue_data();
    void startAddressValue();
    void reachesFixture_data();
    void reachesFixture();
    void mergeModeFollowsTheFixture_data();
    void mergeModeFollowsTheFixture();
    void baselines();
    void nameBaselineIsWhatTheFixtureTook_data();
    void nameBaselineIsWhatTheFixtureTook();
    void resetFixtureIsHeldBack_data();
    void resetFixtureIsHeldBack();
    void heldBackText_data();
    void heldBackText();
};

void TestApplyPlan::rows_data()
{
    QTest::addColumn<RowCells>("cells");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("nothing edited") << plainRow() << QStringList{};
    // A row whose cells are all absent plans nothing: an absent cell is skipped, never taken as
    // edited.
    QTest::newRow("no cells at all") << RowCells{} << QStringList{};

    // Every kind, the network settings last.
    QTest::newRow("all nine") << editedRow()
                              << QStringList{"name=Front Left", "universe=291", "protocol=sACN", "merge=LTP",
                                             "address=100",     "failsafe=2",   "control=1",     "personality=3",
                                             "network=2.0.0.61"};

    RowCells protocolOnly = plainRow();
    // The edited flag alone decides. Index 0 "ArtNet" matches plainRow()'s value, yet it is still
    // sent.
    protocolOnly.protocol = ComboCell{"ArtNet", 0, true};
    QTest::newRow("protocol only") << protocolOnly << QStringList{"protocol=ArtNet"};

    // Items count as edited with any mark: applied and failed ones are sent again.
    RowCells nameAgain = plainRow();
    nameAgain.name = TextCell{"Spot 1", true};
    QTest::newRow("item marked") << nameAgain << QStringList{"name=Spot 1"};

    // A new subnet mask alone marks the IP cell with its address unchanged.
    RowCells maskOnly = plainRow();
    // The IP cell marked edited with the same address still yields a network step. This is how a
    // changed mask alone gets sent.
    maskOnly.ip = TextCell{"2.0.0.10", true};
    QTest::newRow("mask only") << maskOnly << QStringList{"network=2.0.0.10"};

    RowCells ipAndAddress = plainRow();
    ipAndAddress.ip = TextCell{"2.0.0.99", true};
    ipAndAddress.address = TextCell{"200", true};
    ipAndAddress.name = TextCell{"N", true};
    // The network step comes after name and address whatever the cells' order, so the other
    // operations reach the fixture at its old address first.
    QTest::newRow("ip before others in the table, last here")
        << ipAndAddress << QStringList{"name=N", "address=200", "network=2.0.0.99"};

    RowCells unticked = plainRow();
    // An edited but unticked box is sent as 0, not skipped.
    unticked.controlChannel = CheckCell{false, true};
    QTest::newRow("control channel unticked") << unticked << QStringList{"control=0"};

    RowCells firstPersonality = plainRow();
    // Personality values are the combo index plus one, so index 0 goes out as 1. The footprint in
    // the entry's text plays no part.
    firstPersonality.personality = ComboCell{"Standard (17)", 0, true};
    QTest::newRow("first personality") << firstPersonality << QStringList{"personality=1"};

    RowCells unchanged = plainRow();
    // "(unchanged)" entries still become steps. reachesFixture() decides that they send nothing,
    // and appliedBaseline() reads the record instead.
    unchanged.protocol = ComboCell{"(unchanged)", 2, true};
    unchanged.merge = ComboCell{"(unchanged)", 2, true};
    QTest::newRow("unchanged entries") << unchanged << QStringList{"protocol=(unchanged)", "merge=(unchanged)"};

    // Cells missing from the row are skipped, the others still go.
    RowCells partial = editedRow();
    // Resetting the optional drops the cell. The remaining edited cells keep their relative order.
    partial.name.reset();
    partial.protocol.reset();
    partial.controlChannel.reset();
    partial.ip.reset();
    QTest::newRow("missing cells") << partial
                                   << QStringList{"universe=291", "merge=LTP", "address=100", "failsafe=2",
                                                  "personality=3"};

    RowCells garbage = plainRow();
    // Unparsable universe and address texts become steps with value 0 rather than being dropped.
    garbage.universe = TextCell{"abc", true};
    garbage.address = TextCell{"", true};
    QTest::newRow("unreadable numbers") << garbage << QStringList{"universe=0", "address=0"};
}

void TestApplyPlan::rows()
{
    QFETCH(RowCells, cells);
    QFETCH(QStringList, steps);
    // Compares through describe() so a failure prints readable step lists rather than Step
    // structs.
    QCOMPARE(describe(planRow(cells)), steps);
}

void TestApplyPlan::stepColumns()
{
    // Each step carries the table column it came from, used to mark and baseline that cell. The
    // order matches the step order, Ip last.
    const QList<Step> steps = planRow(editedRow());
    QList<int> columns;
    for (const Step& s : steps)
        columns << s.column;
    QCOMPARE(columns, (QList<int>{col(RdmColumn::Name), col(RdmColumn::Universe), col(RdmColumn::Protocol),
                                  col(RdmColumn::Merge), col(RdmColumn::Address), col(RdmColumn::FailSafe),
                                  col(RdmColumn::CtrlChannel), col(RdmColumn::Personalities), col(RdmColumn::Ip)}));
    // The personality step keeps the entry's text for the baseline.
    QCOMPARE(steps.at(7).text, QStringLiteral("Basic (8)"));
}

void TestApplyPlan::universeValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Only plain decimal text from 0 to 65535 keeps its value. 65536, "-1", empty text, letters
    // and "0x10" all give 0. Leading zeros are read as decimal, so "0012" gives 12.
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("291") << "291" << 291;
    QTest::newRow("32767") << "32767" << 32767;
    QTest::newRow("65535") << "65535" << 65535;
    QTest::newRow("65536") << "65536" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "12a" << 0;
    QTest::newRow("hex is not decimal") << "0x10" << 0;
    QTest::newRow("leading zeros") << "0012" << 12;
}

void TestApplyPlan::universeValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(applyplan::universeValue(text)), value);
}

void TestApplyPlan::startAddressValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Unlike universeValue(), no upper bound is applied: "70000" stays 70000. Only unparsable or
    // empty text gives 0.
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("512") << "512" << 512;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "x" << 0;
    QTest::newRow("large") << "70000" << 70000;
}

void TestApplyPlan::startAddressValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(applyplan::startAddressValue(text), value);
}

void TestApplyPlan::reachesFixture_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reaches");
    // Only "(unchanged)" under Protocol or Merge is reported as not reaching the fixture. A Name
    // step with empty text still reaches it.
    QTest::newRow("ArtNet") << int(Change::Protocol) << "ArtNet" << true;
    QTest::newRow("sACN") << int(Change::Protocol) << "sACN" << true;
    QTest::newRow("protocol (unchanged)") << int(Change::Protocol) << "(unchanged)" << false;
    QTest::newRow("HTP") << int(Change::Merge) << "HTP" << true;
    QTest::newRow("LTP") << int(Change::Merge) << "LTP" << true;
    QTest::newRow("merge (unchanged)") << int(Change::Merge) << "(unchanged)" << false;
    QTest::newRow("name") << int(Change::Name) << "" << true;
    QTest::newRow("network") << int(Change::Network) << "2.0.0.1" << true;
}

void TestApplyPlan::reachesFixture()
{
    QFETCH(int, change);
    QFETCH(QString, text);
    QFETCH(bool, reaches);
    // A default Step with only change and text set. reachesFixture() is expected to look at
    // nothing else.
    Step s;
    s.change = Change(change);
    s.text = text;
    QCOMPARE(applyplan::reachesFixture(s), reaches);
}

void TestApplyPlan::mergeModeFollowsTheFixture_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("after");
    QTest::newRow("HTP to LTP") << "HTP" << "LTP" << "LTP";
    QTest::newRow("LTP to HTP") << "LTP" << "HTP" << "HTP";
    QTest::newRow("(unchanged) keeps it") << "LTP" << "(unchanged)" << "LTP";
}

void TestApplyPlan::mergeModeFollowsTheFixture()
{
    QFETCH(QString, before);
    QFETCH(QString, sent);
    QFETCH(QString, after);
    DeviceInfo d = record();
    d.mergeMode = before;
    Step s;
    s.change = Change::Merge;
    s.text = sent;
    // noteApplied() writes the sent merge mode into the record, except "(unchanged)", which leaves
    // the record's value. appliedBaseline() then reports what the record holds.
    noteApplied(d, s);
    QCOMPARE(d.mergeMode, after);
    QCOMPARE(appliedBaseline(s, d), QVariant(after));

    // Other changes leave the record to the operation.
    DeviceInfo e = record();
    const DeviceInfo before2 = e;
    // Every other step, protocol "sACN" included, leaves mergeMode and protocol untouched. The
    // record is only changed for those by the operations themselves.
    for (const Step& step : planRow(editedRow())) {
        if (step.change != Change::Merge)
            noteApplied(e, step);
    }
    QCOMPARE(e.mergeMode, before2.mergeMode);
    QCOMPARE(e.protocol, before2.protocol);
}

void TestApplyPlan::baselines()
{
    // The record as the operations leave it after a successful row.
    DeviceInfo d = record();
    // These fields are set by hand to stand for what the sends would have written.
    // appliedBaseline() reads them from d rather than from the cells.
    d.protocol = "sACN";
    d.mergeMode = "LTP";
    d.ipAddress = "2.0.0.61";

    RowCells cells = editedRow();
    cells.name = TextCell{"Front Left" + QString(10, ' '), true};
    cells.ip = TextCell{"002.000.000.061", true};
    const QList<Step> steps = planRow(cells);
    QCOMPARE(steps.size(), 9);

    // The name as the record now holds it, without the editor's blanks;
    // numbers are integers; Fail Safe its index as text; the check box
    // "1"/"0"; the address as the record now holds it.
    d.longName = "Front Left";
    const QList<QVariant> expected{QVariant(QString("Front Left")),
                                   QVariant(291),
                                   QVariant(QString("sACN")),
                                   QVariant(QString("LTP")),
                                   QVariant(100),
                                   QVariant(QString("2")),
                                   QVariant(QString("1")),
                                   QVariant(QString("Basic (8)")),
                                   QVariant(QString("2.0.0.61"))};
    for (int i = 0; i < steps.size(); ++i) {
        const QVariant b = appliedBaseline(steps.at(i), d);
        QCOMPARE(b, expected.at(i));
        // The type check matters because QVariant equality can convert between types. Here 291
        // must be an int baseline, while fail-safe "2" and control "1" must be strings.
        QCOMPARE(b.typeId(), expected.at(i).typeId());
    }

    Step off;
    off.change = Change::ControlChannel;
    off.value = 0;
    // An unticked control channel gets the string "0" as its baseline, matching the ticked case's
    // "1".
    QCOMPARE(appliedBaseline(off, d), QVariant(QString("0")));

    // "(unchanged)" sent nothing: the baseline is what the fixture still has.
    Step unchanged;
    unchanged.change = Change::Protocol;
    unchanged.text = "(unchanged)";
    DeviceInfo artnet = record();
    // Nothing was sent, so the protocol baseline is the record's own "ArtNet" rather than the
    // step's "(unchanged)".
    QCOMPARE(appliedBaseline(unchanged, artnet), QVariant(QString("ArtNet")));
}

void TestApplyPlan::nameBaselineIsWhatTheFixtureTook_data()
{
    QTest::addColumn<QString>("cell");       // the Name cell when Apply read it
    QTest::addColumn<QString>("longName");   // the record's names after the operation
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("baseline");
    // A 63-character cell of "Front Left" plus 53 blanks. The record holds "Front Left", and the
    // baseline copies the record, not the cell.
    QTest::newRow("the editor's blanks go") << "Front Left" + QString(53, ' ') << "Front Left" << "FL" << "Front Left";
    QTest::newRow("leading blanks were trimmed") << "   Front Left" + QString(50, ' ') << "Front Left" << "FL"
                                                 << "Front Left";
    // 63 copies of é in the cell and only 31 in the record. The baseline is the 31-character
    // record name.
    QTest::newRow("cut to the field") << QString(63, QChar(0x00E9)) << QString(31, QChar(0x00E9)) << "FL"
                                      << QString(31, QChar(0x00E9));
    // The record's name keeps three trailing blanks, but the baseline is trimmed to "Wash 7".
    QTest::newRow("held name with blanks before its zero") << "Wash 7" + QString(57, ' ') << "Wash 7   " << "W7"
                                                           << "Wash 7";
    // With an empty long name, the short name "Spot" becomes the baseline.
    QTest::newRow("no long name: the short one shows") << QString(63, ' ') << "" << "Spot" << "Spot";
}

void TestApplyPlan::nameBaselineIsWhatTheFixtureTook()
{
    QFETCH(QString, cell);
    DeviceInfo d = record();
    QFETCH(QString, longName);
    QFETCH(QString, shortName);
    d.longName = longName;
    d.shortName = shortName;
    RowCells cells;
    cells.name = TextCell{cell, true};
    const QList<Step> steps = planRow(cells);
    QCOMPARE(steps.size(), 1);
    // The step keeps the cell text exactly, blanks included. Trimming and cutting appear only in
    // the baseline.
    QCOMPARE(steps.first().text, cell);
    const QVariant b = appliedBaseline(steps.first(), d);
    QTEST(b.toString(), "baseline");
    // Every name baseline is a QString, even when it comes from the short name.
    QCOMPARE(b.typeId(), int(QMetaType::QString));
}

void TestApplyPlan::resetFixtureIsHeldBack_data()
{
    QTest::addColumn<RowCells>("cells");
    QTest::addColumn<bool>("reachable");

    RowCells reset = editedRow();
    // fixtureReset alone makes mayReachFixture() false, whether or not any cell is edited.
    reset.fixtureReset = true;
    QTest::newRow("edited, fixture where the row says") << editedRow() << true;
    QTest::newRow("edited, fixture reset to its defaults") << reset << false;
    RowCells plainReset = plainRow();
    plainReset.fixtureReset = true;
    QTest::newRow("nothing edited, fixture reset") << plainReset << false;
}

void TestApplyPlan::resetFixtureIsHeldBack()
{
    QFETCH(RowCells, cells);
    QFETCH(bool, reachable);
    QCOMPARE(mayReachFixture(cells), reachable);
    // What the row would send does not change: held back, it all counts as failed.
    RowCells same = cells;
    same.fixtureReset = false;
    QCOMPARE(describe(planRow(cells)), describe(planRow(same)));
}

void TestApplyPlan::heldBackText_data()
{
    QTest::addColumn<QList<HeldBackRow>>("rows");
    QTest::addColumn<QString>("text");

    // An empty list gives a null QString, not a message.
    QTest::newRow("none") << QList<HeldBackRow>{} << QString();
    QTest::newRow("one") << QList<HeldBackRow>{{"3", "Stage Spot 2"}}
                         << "Device 3 \"Stage Spot 2\" was reset to its default IP address and subnet mask, so its "
                            "changes have not been sent. A discovery will find it at its new address.";
    // The expected text keeps "<b>x</b> %1" verbatim: names are placed with no escaping and no
    // second %-substitution. Each device gets its own line between the header and the closing
    // sentence.
    QTest::newRow("two") << QList<HeldBackRow>{{"2", "Stage Spot 1"}, {"5", "<b>x</b> %1"}}
                         << "These fixtures were reset to their default IP address and subnet mask, so their changes "
                            "have not been sent:\nDevice 2 \"Stage Spot 1\"\nDevice 5 \"<b>x</b> %1\"\n"
                            "A discovery will find them at their new addresses.";
}

void TestApplyPlan::heldBackText()
{
    QFETCH(QList<HeldBackRow>, rows);
    QFETCH(QString, text);
    QCOMPARE(applyplan::heldBackText(rows), text);
}

CORVANE_TEST_MAIN_CORE(TestApplyPlan)
#include "test_apply_plan.moc"
