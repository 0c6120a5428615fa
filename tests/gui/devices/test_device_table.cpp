// The device table of the real window: filling from a result, filtering,
// groups, cells, baselines, marks, the row handlers, the buttons and the
// "Network Interference" box. Results are handed in through the engine's own
// signal. Builds the real window, so it runs in a private namespace.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "draggable-table-widget.h"
#include "main-window.h"
#include "name-item-delegate.h"
#include "change-marks.h"
#include "rdm-columns.h"
#include "rdm-discovery.h"
#include "devices-page-access.h"
#include "main-window-access.h"
#include "rdm-table-roles.h"
#include "signal-receivers.h"
#include "test-main.h"
#include "window-table.h"

using windowtable::combo;
using windowtable::entries;
using windowtable::headerTexts;
using windowtable::text;

namespace {

DeviceInfo fixture(int n, const QString& model = QStringLiteral("Corvane Spot 300"),
                   const QString& version = QStringLiteral("1.2.3"))
{
    DeviceInfo d{};
    // Two lowercase hex digits padded with '0' keep each UID at twelve characters for n from 0 to
    // 255; n=10, for example, gives "7ff00100000a".
    d.uid = QStringLiteral("7ff0010000%1").arg(n, 2, 16, QLatin1Char('0'));
    d.ipAddress = QStringLiteral("2.0.0.%1").arg(n);
    // toUpper runs after the substitution, so the hex digits of n come out upper case like the
    // rest of the MAC: n=10 gives "02:7F:F0:00:0A:01".
    d.macAddress = QStringLiteral("02:7F:F0:00:%1:01").arg(n, 2, 16, QLatin1Char('0')).toUpper();
    // The universe cycles 0, 1, 2 with n, and the start address steps by 40. For n=7 that gives
    // universe 7%3=1 and address 1+40*7=281, which deviceRowCellsAndFlags reads back.
    d.universe = quint16(n % 3);
    d.dmxStartAddress = quint16(1 + 40 * n);
    d.shortName = QStringLiteral("Spot %1").arg(n);
    d.longName = QStringLiteral("Corvane Spot 300 %1").arg(n);
    d.deviceModel = model;
    d.firmwareVersion = version;
    d.protocol = QStringLiteral("ArtNet");
    d.mergeMode = QStringLiteral("HTP");
    d.subnetMask = QStringLiteral("255.0.0.0");
    d.personalityNames = QStringList{"Standard", "Mode 2", "Basic"};
    d.personalityFootprints = QStringList{"16", "16", "8"};
    d.personalityCount = 3;
    // The tests read this value as counting from one: 2 selects the second personality, "Mode 2
    // (16)", which sits at combo index 1.
    d.currentPersonality = 2;
    d.dmxFootprint = 16;
    return d;
}

// Keeps list order, so a comparison against this list also checks the order of the records.
QStringList uids(const QList<DeviceInfo>& devices)
{
    QStringList out;
    for (const DeviceInfo& d : devices)
        out.append(d.uid);
    return out;
}

// Reads column 0 of every row, subheaders included, so one list shows both the grouping and the
// order within each group.
QStringList column0(QTableWidget* t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out.append(text(t, r, RdmColumn::Name));
    return out;
}

// Answers every modal message box with Ok, or closes it with Escape, and
// notes what the box said and what the table showed while it was open.
class BoxWatcher : public QObject {
public:
    // rowsWhileOpen is the Name column captured when the box is first seen, before it is answered.
    // It shows what the table held while the box was up.
    struct Box {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QStringList rowsWhileOpen;
    };

    // The timer is a member, so polling stops when the watcher goes out of scope at the end of the
    // test. The table passed in must outlive the watcher.
    BoxWatcher(QTableWidget* table, bool escape = false) : table(table), escape(escape)
    {
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start(10);
    }
    QList<Box> boxes;

private:
    // Handles each box once: a box that is still visible on a later tick is skipped because it
    // equals last. A box without an Ok button is rejected even when escape is false.
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last)
            return;
        last = box;
        // The snapshot is taken before the box is answered, so it holds the rows from before the
        // result was shown, not the rows that follow.
        boxes.append({box->windowTitle(), box->text(), box->standardButtons(), column0(table)});
        if (escape)
            box->reject();
        else
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    }

    QTableWidget* table;
    bool escape;
    QTimer timer;
    // Only compared with the active modal widget, never dereferenced.
    QMessageBox* last = nullptr;
};

const QString interferenceTitle = QStringLiteral("Network Interference");
const QString interferenceText =
    QStringLiteral("Please check if there are other RDM Controllers / Consoles currently running on the same network");
// Style sheet of a control-channel check box that matches its baseline. The pending form below
// keeps the same margins and adds yellow text.
const QString checkPlain = QStringLiteral("margin-left: auto; margin-right: auto;");
const QString checkPending = QStringLiteral("QCheckBox { color: #ffff00; margin-left: auto; margin-right: auto; }");
// Pending mark of a combo cell, expected whenever its choice differs from the baseline.
const QString comboPending = QStringLiteral("QComboBox { color: #ffff00; }");

} // namespace

// Each test slot gets a fresh window from init, which cleanup deletes, so no table state carries
// over between slots. Results enter through the engine's start/end calls on the access wrapper.
class TestDeviceTable : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fillGroupsRowsAndHeaders();
    void subheaderRows();
    void deviceRowCellsAndFlags();
    void baselineAndRecords();
    void filterDropsAndCaches();
    void allZeroMacsBothShown();
    void cellFallbacks();
    void buttonsAfterFilling();
    void delegateAndColumnWidths();

    void comboChangedAndBack_data();
    void comboChangedAndBack();
    void failSafeComparesTheIndex();
    void controlChannelTickedAndUnticked();
    void controlChannelBackToBaselineLeavesButtons();
    void pickedPersonalityStaysWhenControlChannelChanges();
    void rerunAfterFilling();
    void rerunsOfAnEmptiedTableDoNothing();
    void updatePersonalityComboGuards();
    void itemChangeReachesItsHandlerOnce();

    void interferenceBox_data();
    void interferenceBox();
    void interferenceBoxClosedWithEscape();
    void cachedListRaisesNoBoxAndKeepsDiscovery();
    void resultOfAnotherEntryIsFiledNotShown();
    void discardedResultIsNeitherShownNorCached();

private:
    MainWindow* window = nullptr;
    // Both wrappers are rebound to the new window in each init; a holds no window until then.
    MainWindowTestAccess a{nullptr};
    DevicesPageTestAccess dp;
    // Shows a discovery result on the current entry, with no box.
    void fill(const QList<DeviceInfo>& devices);
};

// Waits 300 ms so the automatic first discovery can begin, then up to 20 s for it to end. This way
// its result does not arrive while a test is running and overwrite the table.
void TestDeviceTable::init()
{
    window = new MainWindow;
    a = MainWindowTestAccess{window};
    dp = DevicesPageTestAccess{window};
    // Let the automatic first discovery run out on the empty network.
    QTest::qWait(300);
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 20000);
}

void TestDeviceTable::cleanup()
{
    delete window;
    window = nullptr;
}

// Start and end name the entry the interface combo currently shows, so the result counts as that
// entry's and is shown. resultOfAnotherEntryIsFiledNotShown covers the other case.
void TestDeviceTable::fill(const QList<DeviceInfo>& devices)
{
    a.discoveryStarted(a.nics()->currentText());
    a.discoveryEnds(devices);
}

// Groups come out in the order a case-sensitive text comparison of "model Ver. version" gives:
// "Beam" before "Spot" before "beam", and "1.10.0" before "1.9.0". Within a group, rows keep the
// order of the result, so 2 comes before 6 and 1 before 5.
void TestDeviceTable::fillGroupsRowsAndHeaders()
{
    // Models Spot, Beam, beam, and two versions of Spot, in mixed order.
    const QList<DeviceInfo> devices{fixture(1, "Spot", "1.9.0"),  fixture(2, "Beam", "1.0.0"),
                                    fixture(3, "beam", "1.0.0"),  fixture(4, "Spot", "1.10.0"),
                                    fixture(5, "Spot", "1.9.0"),  fixture(6, "Beam", "1.0.0")};
    fill(devices);
    QTableWidget* t = dp.table();
    QCOMPARE(column0(t), (QStringList{"Beam Ver. 1.0.0", "Corvane Spot 300 2", "Corvane Spot 300 6",
                                      "Spot Ver. 1.10.0", "Corvane Spot 300 4",
                                      "Spot Ver. 1.9.0", "Corvane Spot 300 1", "Corvane Spot 300 5",
                                      "beam Ver. 1.0.0", "Corvane Spot 300 3"}));
    // Subheader rows get an empty header. Device rows are numbered 1 to 6 straight across the
    // groups, not restarted in each group.
    QCOMPARE(headerTexts(t), (QStringList{"", "1", "2", "", "3", "", "4", "5", "", "6"}));

    // Two groups of two.
    fill({fixture(1, "A"), fixture(2, "B"), fixture(3, "A"), fixture(4, "B")});
    // Groups A (fixtures 1, 3) and B (2, 4), each under its own subheader, give the numbering "",
    // 1, 2, "", 3, 4.
    QCOMPARE(headerTexts(t), (QStringList{"", "1", "2", "", "3", "4"}));
    // Header texts are display data of header items the table keeps.
    t->setVerticalHeaderItem(2, nullptr);
    dp.updateRowHeaders();
    QCOMPARE(headerTexts(t), (QStringList{"", "1", "2", "", "3", "4"}));
}

void TestDeviceTable::subheaderRows()
{
    // The model holds a literal "%1", and the subheader must show it unchanged, so no substitution
    // is applied to the model text when the label is built.
    fill({fixture(1, "Spot %1", "2.0")});
    QTableWidget* t = dp.table();
    QCOMPARE(t->rowCount(), 2);
    // Subheader cells keep the default flags minus selectable and editable, so they stay enabled
    // but can be neither picked nor edited.
    const Qt::ItemFlags subheaderFlags = QTableWidgetItem().flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable);
    for (int c = 0; c < rdmColumnCount; ++c) {
        QTableWidgetItem* item = t->item(0, c);
        QVERIFY(item);
        QCOMPARE(item->text(), c == 0 ? QStringLiteral("Spot %1 Ver. 2.0") : QString());
        // Qt::UserRole set to true marks every subheader cell. Device rows leave that role
        // invalid, as the last check shows.
        QCOMPARE(item->data(Qt::UserRole), QVariant(true));
        QCOMPARE(item->flags(), subheaderFlags);
        // Only the label in column 0 is bold; the other subheader cells are empty and normal
        // weight, and none holds a widget.
        QCOMPARE(item->font().weight(), c == 0 ? int(QFont::Bold) : int(QFont::Normal));
        QVERIFY(!t->cellWidget(0, c));
    }
    // Device rows carry no subheader mark.
    QVERIFY(!t->item(1, 0)->data(Qt::UserRole).isValid());
}

void TestDeviceTable::deviceRowCellsAndFlags()
{
    DeviceInfo d = fixture(7);
    // A universe of 300 and a start address of 1+40*7=281 are shown as plain numbers, with no
    // range check that would change them.
    d.universe = 300;
    d.protocol = QStringLiteral("sACN");
    d.mergeMode = QStringLiteral("LTP");
    d.failSafeMode = 3;
    d.controlChannel = 0;
    fill({d});
    QTableWidget* t = dp.table();
    const int r = 1;

    QCOMPARE(text(t, r, RdmColumn::Name), QStringLiteral("Corvane Spot 300 7"));
    QCOMPARE(text(t, r, RdmColumn::Ip), QStringLiteral("2.0.0.7"));
    QCOMPARE(text(t, r, RdmColumn::MacAddress), QStringLiteral("02:7F:F0:00:07:01"));
    QCOMPARE(text(t, r, RdmColumn::DeviceModel), QStringLiteral("Corvane Spot 300"));
    QCOMPARE(text(t, r, RdmColumn::Version), QStringLiteral("1.2.3"));
    QCOMPARE(text(t, r, RdmColumn::Uid), QStringLiteral("7ff001000007"));
    QCOMPARE(text(t, r, RdmColumn::Universe), QStringLiteral("300"));
    QCOMPARE(text(t, r, RdmColumn::Address), QStringLiteral("281"));
    QCOMPARE(text(t, r, RdmColumn::CurrentPersonality), QStringLiteral("2"));
    QCOMPARE(text(t, r, RdmColumn::Footprint), QStringLiteral("16"));
    QCOMPARE(text(t, r, RdmColumn::ShortName), QStringLiteral("Spot 7"));
    // Identify sends to the fixture's current address.
    QCOMPARE(t->item(r, col(RdmColumn::Ip))->data(CurrentAddressRole), QVariant(QStringLiteral("2.0.0.7")));

    const Qt::ItemFlags defaults = QTableWidgetItem().flags();
    // Name, universe, personality, footprint and short name keep the default flags, so they stay
    // editable. The identity columns in the next loop lose only ItemIsEditable.
    for (RdmColumn c : {RdmColumn::Name, RdmColumn::Universe, RdmColumn::CurrentPersonality, RdmColumn::Footprint,
                        RdmColumn::ShortName})
        QCOMPARE(t->item(r, col(c))->flags(), defaults);
    for (RdmColumn c : {RdmColumn::Ip, RdmColumn::MacAddress, RdmColumn::DeviceModel, RdmColumn::Version,
                        RdmColumn::Uid, RdmColumn::Address})
        QCOMPARE(t->item(r, col(c))->flags(), defaults & ~Qt::ItemIsEditable);

    // Protocol and merge offer their two known values plus "(unchanged)". The device's own text
    // picks the entry.
    QCOMPARE(entries(combo(t, r, RdmColumn::Protocol)), (QStringList{"ArtNet", "sACN", "(unchanged)"}));
    QCOMPARE(combo(t, r, RdmColumn::Protocol)->currentText(), QStringLiteral("sACN"));
    QCOMPARE(entries(combo(t, r, RdmColumn::Merge)), (QStringList{"HTP", "LTP", "(unchanged)"}));
    QCOMPARE(combo(t, r, RdmColumn::Merge)->currentText(), QStringLiteral("LTP"));
    // failSafeMode 3 selects the fourth of four entries, so the mode is used as the index.
    // cellFallbacks and failSafeComparesTheIndex show that 6 and 9 fall back to index 0.
    QCOMPARE(entries(combo(t, r, RdmColumn::FailSafe)), (QStringList{"All Zero", "Hold Last", "All Full", "Playback"}));
    QCOMPARE(combo(t, r, RdmColumn::FailSafe)->currentText(), QStringLiteral("Playback"));
    QCOMPARE(entries(combo(t, r, RdmColumn::Personalities)),
             (QStringList{"Standard (16)", "Mode 2 (16)", "Basic (8)"}));
    QCOMPARE(combo(t, r, RdmColumn::Personalities)->currentText(), QStringLiteral("Mode 2 (16)"));
    QVERIFY(windowtable::controlBox(t, r));
    // controlChannel 0 leaves the box unticked; deviceRowCellsAndFlags and cellFallbacks together
    // show that 1 ticks it and 2 does not.
    QVERIFY(!windowtable::controlBox(t, r)->isChecked());

    // Every cell starts plain; widgets belong to the table.
    for (RdmColumn c : {RdmColumn::Protocol, RdmColumn::Merge, RdmColumn::FailSafe, RdmColumn::Personalities}) {
        QCOMPARE(combo(t, r, c)->styleSheet(), QString());
        QVERIFY(t->isAncestorOf(combo(t, r, c)));
        QCOMPARE(combo(t, r, c)->itemData(0), QVariant());
    }
    QCOMPARE(windowtable::controlBox(t, r)->styleSheet(), checkPlain);
    // No item of a new row carries a change mark or bold text; only a later edit should add one.
    for (int c = 0; c < rdmColumnCount; ++c) {
        if (QTableWidgetItem* item = t->item(r, c)) {
            QVERIFY(!changemarks::itemCarriesMark(item));
            QCOMPARE(item->font().weight(), int(QFont::Normal));
        }
    }
}

void TestDeviceTable::baselineAndRecords()
{
    DeviceInfo odd = fixture(2);
    odd.protocol = QStringLiteral("artnet");
    fill({fixture(1), odd, fixture(3, "Wash")});
    QTableWidget* t = dp.table();
    // Rows: Spot subheader, 1, 2, Wash subheader, 3.
    QCOMPARE(dp.baseline().size(), 3 * rdmColumnCount);
    for (int r : {0, 3}) {
        QVERIFY(!dp.rowDevices().contains(r));
        for (int c = 0; c < rdmColumnCount; ++c)
            QVERIFY(!dp.baseline().contains({r, c}));
    }
    // rowDevices is keyed by table row, so after grouping the keys skip the subheader rows. Each
    // value is the complete record of its row.
    QCOMPARE(dp.rowDevices().keys(), (QList<int>{1, 2, 4}));
    QCOMPARE(dp.rowDevices().value(2).uid, odd.uid);
    QCOMPARE(dp.rowDevices().value(2).personalityNames, odd.personalityNames);
    QCOMPARE(dp.rowDevices().value(4).deviceModel, QStringLiteral("Wash"));

    // The baseline holds numbers for the universe, address and current personality columns, and
    // text for the combo, check box and footprint columns. Fixture 1 gives universe 1%3=1 and
    // address 1+40=41.
    const auto base = [this](int r, RdmColumn c) { return dp.baseline().value({r, col(c)}); };
    QCOMPARE(base(1, RdmColumn::Name), QVariant(QStringLiteral("Corvane Spot 300 1")));
    QCOMPARE(base(1, RdmColumn::Universe), QVariant(1));
    QCOMPARE(base(1, RdmColumn::Address), QVariant(41));
    QCOMPARE(base(1, RdmColumn::CurrentPersonality), QVariant(2));
    QCOMPARE(base(1, RdmColumn::Protocol), QVariant(QStringLiteral("ArtNet")));
    QCOMPARE(base(1, RdmColumn::FailSafe), QVariant(QStringLiteral("0")));
    QCOMPARE(base(1, RdmColumn::CtrlChannel), QVariant(QStringLiteral("0")));
    QCOMPARE(base(1, RdmColumn::Personalities), QVariant(QStringLiteral("Mode 2 (16)")));
    QCOMPARE(base(1, RdmColumn::Footprint), QVariant(QStringLiteral("16")));
    // A protocol text that matches no entry shows "(unchanged)" and keeps its own text as baseline.
    QCOMPARE(combo(t, 2, RdmColumn::Protocol)->currentText(), QStringLiteral("(unchanged)"));
    QCOMPARE(base(2, RdmColumn::Protocol), QVariant(QStringLiteral("artnet")));
}

void TestDeviceTable::filterDropsAndCaches()
{
    // An empty model, "Unknown Model", "Unknown Version" and an empty version are each dropped.
    // "unknown model" in lower case is kept, so the model match is case-sensitive.
    DeviceInfo noModel = fixture(1, QString());
    DeviceInfo unknownModel = fixture(2, QStringLiteral("Unknown Model"));
    DeviceInfo unknownVersion = fixture(3, QStringLiteral("Spot"), QStringLiteral("Unknown Version"));
    DeviceInfo noVersion = fixture(4, QStringLiteral("Spot"), QString());
    DeviceInfo lowerCase = fixture(5, QStringLiteral("unknown model"));
    DeviceInfo first = fixture(6);
    // The second record with a MAC already seen is dropped and the first one stays.
    DeviceInfo sameMac = fixture(7);
    sameMac.macAddress = first.macAddress;
    // Dropped for its model; a later record with its MAC stays.
    DeviceInfo hiddenByNothing = fixture(8);
    // The record dropped for its model does not claim its MAC, so a later record with the same MAC
    // is still kept.
    unknownModel.macAddress = hiddenByNothing.macAddress;
    QList<DeviceInfo> devices{unknownModel, noModel, unknownVersion, noVersion, lowerCase, first, sameMac,
                              hiddenByNothing};
    const QList<DeviceInfo> blank{createBlankDeviceInfo()};
    // The record from createBlankDeviceInfo is also absent from the kept list.
    fill(devices + blank);

    const QStringList kept{lowerCase.uid, first.uid, hiddenByNothing.uid};
    // The cached list keeps the input order of the survivors; the table regroups them, so the
    // shown UIDs are compared after sorting.
    QCOMPARE(uids(a.cache().value(a.nics()->currentText())), kept);
    QStringList shown;
    for (const DeviceInfo& d : dp.rowDevices())
        shown.append(d.uid);
    shown.sort();
    QStringList keptSorted = kept;
    keptSorted.sort();
    QCOMPARE(shown, keptSorted);
    // Two groups ("unknown model" and "Corvane Spot 300") give two subheaders plus three device
    // rows.
    QCOMPARE(dp.table()->rowCount(), 2 + 3);

    // A result with nothing usable: an empty table, an empty cached list.
    fill({noModel, unknownVersion});
    QCOMPARE(dp.table()->rowCount(), 0);
    // An empty result is still cached under the entry, as an empty list rather than no list. The
    // reorder button goes off with no rows to move.
    QVERIFY(a.cache().contains(a.nics()->currentText()));
    QVERIFY(a.cache().value(a.nics()->currentText()).isEmpty());
    QVERIFY(!dp.reorderButton()->isEnabled());
}

void TestDeviceTable::allZeroMacsBothShown()
{
    DeviceInfo one = fixture(1);
    DeviceInfo two = fixture(2);
    DeviceInfo three = fixture(3);
    // All-zero and empty MACs do not count as duplicates of each other, so all four records are
    // shown and cached.
    one.macAddress = two.macAddress = QStringLiteral("00:00:00:00:00:00");
    three.macAddress = QString();
    DeviceInfo four = fixture(4);
    four.macAddress = QString();
    fill({one, two, three, four});
    QCOMPARE(dp.rowDevices().size(), 4);
    QCOMPARE(a.cache().value(a.nics()->currentText()).size(), 4);
}

void TestDeviceTable::cellFallbacks()
{
    DeviceInfo blanks = fixture(1);
    // Trailing spaces are trimmed from long and short names, in the cell and in the baseline
    // alike: "Wash 7   " becomes "Wash 7".
    blanks.longName = QStringLiteral("Wash 7   ");
    blanks.shortName = QStringLiteral("W7  ");
    DeviceInfo noLong = fixture(2);
    // With no long name, the Name cell falls back to the short name, "Spot 2". Fail-safe 6 is past
    // the four entries and shows index 0 with baseline "0". Control channel 2 leaves the box
    // unticked with baseline "0".
    noLong.longName = QString();
    noLong.failSafeMode = 6;
    noLong.controlChannel = 2;
    DeviceInfo zero = fixture(3);
    // A current personality of 0, or of 5 when there are three, selects index 0 instead of leaving
    // the combo blank.
    zero.currentPersonality = 0;
    DeviceInfo past = fixture(4);
    past.currentPersonality = 5;
    DeviceInfo footprints = fixture(5);
    footprints.personalityNames = QStringList{"A", "B", "C"};
    // An empty footprint gives a bare name, "B", with no parentheses. The Footprint column is then
    // empty although dmxFootprint is 16, so that column follows the chosen personality's
    // footprint.
    footprints.personalityFootprints = QStringList{"10", "", "12"};
    footprints.currentPersonality = 2;
    DeviceInfo shortList = fixture(6);
    // With one footprint for three names, only the first entry gets "(16)". Current personality 3
    // has no footprint, so the Footprint cell is empty.
    shortList.personalityFootprints = QStringList{"16"};
    shortList.currentPersonality = 3;
    fill({blanks, noLong, zero, past, footprints, shortList});
    QTableWidget* t = dp.table();

    QCOMPARE(text(t, 1, RdmColumn::Name), QStringLiteral("Wash 7"));
    QCOMPARE(dp.baseline().value({1, col(RdmColumn::Name)}), QVariant(QStringLiteral("Wash 7")));
    QCOMPARE(text(t, 1, RdmColumn::ShortName), QStringLiteral("W7"));
    QCOMPARE(text(t, 2, RdmColumn::Name), QStringLiteral("Spot 2"));
    QCOMPARE(combo(t, 2, RdmColumn::FailSafe)->currentText(), QStringLiteral("All Zero"));
    QCOMPARE(dp.baseline().value({2, col(RdmColumn::FailSafe)}), QVariant(QStringLiteral("0")));
    QVERIFY(!windowtable::controlBox(t, 2)->isChecked());
    QCOMPARE(dp.baseline().value({2, col(RdmColumn::CtrlChannel)}), QVariant(QStringLiteral("0")));
    QCOMPARE(combo(t, 3, RdmColumn::Personalities)->currentIndex(), 0);
    QCOMPARE(combo(t, 4, RdmColumn::Personalities)->currentIndex(), 0);
    QCOMPARE(entries(combo(t, 5, RdmColumn::Personalities)), (QStringList{"A (10)", "B", "C (12)"}));
    QCOMPARE(combo(t, 5, RdmColumn::Personalities)->currentText(), QStringLiteral("B"));
    QCOMPARE(text(t, 5, RdmColumn::Footprint), QString());
    QCOMPARE(entries(combo(t, 6, RdmColumn::Personalities)), (QStringList{"Standard (16)", "Mode 2", "Basic"}));
    QCOMPARE(text(t, 6, RdmColumn::Footprint), QString());
}

void TestDeviceTable::buttonsAfterFilling()
{
    // Apply and Reset are forced on first to show that filling switches them off again.
    dp.apply()->setEnabled(true);
    dp.reset()->setEnabled(true);
    fill({fixture(1)});
    // After filling, only Reorder is on. The discover button is back to its idle text, no
    // discovery or utility is marked running, and the fixture discovery button is enabled.
    QVERIFY(dp.reorderButton()->isEnabled());
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Discover RDM Devices"));
    QVERIFY(!a.discoveryRunning());
    QVERIFY(!a.lockState().utilityRunning);
    QVERIFY(a.w->findChild<QPushButton*>(QStringLiteral("discoverFixturesButton"))->isEnabled());

    fill({});
    QCOMPARE(dp.table()->rowCount(), 0);
    QVERIFY(!dp.reorderButton()->isEnabled());
}

void TestDeviceTable::delegateAndColumnWidths()
{
    QTableWidget* t = dp.table();
    // Column 0 keeps the width it had before filling, even with a 60-character name, while the
    // other columns grow to at least the width of their widest text.
    const int nameWidth = t->columnWidth(0);
    const auto delegates = [this] {
        return dp.page()->findChildren<NameItemDelegate*>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    DeviceInfo wide = fixture(1);
    wide.longName = QString(60, QLatin1Char('W'));
    wide.ipAddress = QStringLiteral("222.222.222.222");
    fill({wide});
    auto* nameDelegate = qobject_cast<NameItemDelegate*>(t->itemDelegateForColumn(0));
    QVERIFY(nameDelegate);
    QCOMPARE(t->columnWidth(0), nameWidth);
    // Columns 1 on fit their contents.
    QVERIFY(t->columnWidth(col(RdmColumn::Ip)) >= t->fontMetrics().horizontalAdvance(wide.ipAddress));
    // Refilling twice more must reuse the same name delegate. A count of direct children above one
    // would mean each filling adds another.
    fill({fixture(2)});
    fill({fixture(3)});
    // One name delegate for the table, whatever the number of fillings.
    QCOMPARE(delegates(), 1);
    QCOMPARE(t->itemDelegateForColumn(0), nameDelegate);
}

void TestDeviceTable::comboChangedAndBack_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("original");
    // other is the entry picked, and original is the index shown after filling. For personalities,
    // original 1 comes from currentPersonality 2.
    QTest::newRow("protocol") << col(RdmColumn::Protocol) << 1 << 0;
    QTest::newRow("merge") << col(RdmColumn::Merge) << 2 << 0;
    QTest::newRow("personalities") << col(RdmColumn::Personalities) << 2 << 1;
}

void TestDeviceTable::comboChangedAndBack()
{
    QFETCH(int, column);
    QFETCH(int, other);
    QFETCH(int, original);
    fill({fixture(1), fixture(2)});
    QTableWidget* t = dp.table();
    auto* c = qobject_cast<QComboBox*>(t->cellWidget(1, column));
    QVERIFY(c);
    QCOMPARE(c->currentIndex(), original);

    // Picking another entry marks this combo and enables Apply and Reset; the same column in row 2
    // stays plain.
    c->setCurrentIndex(other);
    QCOMPARE(c->styleSheet(), comboPending);
    QVERIFY(dp.apply()->isEnabled());
    QVERIFY(dp.reset()->isEnabled());
    // The other row is not this handler's.
    QCOMPARE(qobject_cast<QComboBox*>(t->cellWidget(2, column))->styleSheet(), QString());

    // Going back to the filled entry clears the mark, but Apply and Reset stay on: undoing a
    // change does not turn the buttons off.
    c->setCurrentIndex(original);
    QCOMPARE(c->styleSheet(), QString());
    QVERIFY(dp.apply()->isEnabled());
    QVERIFY(dp.reset()->isEnabled());
}

void TestDeviceTable::failSafeComparesTheIndex()
{
    DeviceInfo d = fixture(1);
    // Fail-safe is compared by index, so going back to index 0 clears the mark even though the raw
    // mode was 9.
    d.failSafeMode = 9; // shown as "All Zero", baseline "0"
    fill({d});
    QComboBox* c = combo(dp.table(), 1, RdmColumn::FailSafe);
    c->setCurrentIndex(2);
    QCOMPARE(c->styleSheet(), comboPending);
    QVERIFY(dp.apply()->isEnabled());
    c->setCurrentIndex(0);
    QCOMPARE(c->styleSheet(), QString());
}

void TestDeviceTable::controlChannelTickedAndUnticked()
{
    fill({fixture(1)});
    QTableWidget* t = dp.table();
    QCheckBox* box = windowtable::controlBox(t, 1);
    QComboBox* personalities = combo(t, 1, RdmColumn::Personalities);
    const QStringList atFilling{"Standard (16)", "Mode 2 (16)", "Basic (8)"};

    // Ticking the box marks it and rebuilds the personality list with every footprint one higher
    // (16 to 17, 8 to 9), keeping the chosen entry. The rebuild itself adds no mark to the list.
    box->setChecked(true);
    QCOMPARE(box->styleSheet(), checkPending);
    QVERIFY(dp.apply()->isEnabled());
    QVERIFY(dp.reset()->isEnabled());
    QCOMPARE(entries(personalities), (QStringList{"Standard (17)", "Mode 2 (17)", "Basic (9)"}));
    QCOMPARE(personalities->currentText(), QStringLiteral("Mode 2 (17)"));
    // The rebuild marks nothing.
    QCOMPARE(personalities->styleSheet(), QString());

    // Unticking brings back the filled list and the plain style. The buttons stay on and the
    // personalities baseline still holds "Mode 2 (16)".
    box->setChecked(false);
    QCOMPARE(box->styleSheet(), checkPlain);
    QCOMPARE(entries(personalities), atFilling);
    QVERIFY(dp.apply()->isEnabled());
    QVERIFY(dp.reset()->isEnabled());
    QCOMPARE(dp.baseline().value({1, col(RdmColumn::Personalities)}), QVariant(QStringLiteral("Mode 2 (16)")));
}

void TestDeviceTable::controlChannelBackToBaselineLeavesButtons()
{
    DeviceInfo d = fixture(1);
    d.controlChannel = 1;
    fill({d});
    QCheckBox* box = windowtable::controlBox(dp.table(), 1);
    QVERIFY(box->isChecked());
    box->setChecked(false);
    QCOMPARE(box->styleSheet(), checkPending);
    QVERIFY(dp.apply()->isEnabled());
    // As after an Apply: the buttons off, then the box goes back to its baseline.
    dp.apply()->setEnabled(false);
    dp.reset()->setEnabled(false);
    box->setChecked(true);
    QCOMPARE(box->styleSheet(), checkPlain);
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
}

void TestDeviceTable::pickedPersonalityStaysWhenControlChannelChanges()
{
    fill({fixture(1)});
    QTableWidget* t = dp.table();
    QComboBox* personalities = combo(t, 1, RdmColumn::Personalities);
    // The picked index 2 survives both rebuilds: "Basic (9)" while ticked, "Basic (8)" after. Its
    // mark also stays. The row's record keeps the fixture's personality 2, not the pick.
    personalities->setCurrentIndex(2);
    QCOMPARE(personalities->styleSheet(), comboPending);

    windowtable::controlBox(t, 1)->setChecked(true);
    QCOMPARE(personalities->currentText(), QStringLiteral("Basic (9)"));
    QCOMPARE(personalities->styleSheet(), comboPending);
    windowtable::controlBox(t, 1)->setChecked(false);
    QCOMPARE(personalities->currentText(), QStringLiteral("Basic (8)"));
    // The row's record still holds the fixture's own personality.
    QCOMPARE(dp.rowDevices().value(1).currentPersonality, quint8(2));
}

void TestDeviceTable::rerunAfterFilling()
{
    DeviceInfo on = fixture(1);
    on.controlChannel = 1;
    // A row filled with controlChannel 1 first shows footprints of 16, and its baseline is taken
    // then. A delayed re-run, waited for with QTRY, later rebuilds the list to 17 without marking
    // anything or enabling the buttons.
    fill({on, fixture(2)});
    QTableWidget* t = dp.table();
    QComboBox* ticked = combo(t, 1, RdmColumn::Personalities);
    QComboBox* unticked = combo(t, 2, RdmColumn::Personalities);
    QCOMPARE(ticked->currentText(), QStringLiteral("Mode 2 (16)"));
    QCOMPARE(dp.baseline().value({1, col(RdmColumn::Personalities)}), QVariant(QStringLiteral("Mode 2 (16)")));

    QTRY_COMPARE(ticked->currentText(), QStringLiteral("Mode 2 (17)"));
    QCOMPARE(entries(ticked), (QStringList{"Standard (17)", "Mode 2 (17)", "Basic (9)"}));
    QCOMPARE(entries(unticked), (QStringList{"Standard (16)", "Mode 2 (16)", "Basic (8)"}));
    QCOMPARE(windowtable::controlBox(t, 1)->styleSheet(), checkPlain);
    QCOMPARE(ticked->styleSheet(), QString());
    QVERIFY(!dp.apply()->isEnabled());
    QVERIFY(!dp.reset()->isEnabled());
    QCOMPARE(dp.baseline().value({1, col(RdmColumn::Personalities)}), QVariant(QStringLiteral("Mode 2 (16)")));

    // Another entry, then Mode 2 (17) again: still pending, its text differs from the baseline.
    ticked->setCurrentIndex(0);
    ticked->setCurrentIndex(1);
    QCOMPARE(ticked->currentText(), QStringLiteral("Mode 2 (17)"));
    QCOMPARE(ticked->styleSheet(), comboPending);
}

void TestDeviceTable::rerunsOfAnEmptiedTableDoNothing()
{
    DeviceInfo on = fixture(1);
    on.controlChannel = 1;
    fill({on});
    // As a discovery start empties the table before the re-runs are due.
    dp.table()->setRowCount(0);
    QTest::qWait(400);
    QCOMPARE(dp.table()->rowCount(), 0);

    // Filled again at once: only the new rows' re-runs act, on the new widgets.
    fill({on});
    DeviceInfo off = on;
    off.controlChannel = 0;
    fill({off});
    QComboBox* personalities = combo(dp.table(), 1, RdmColumn::Personalities);
    QTest::qWait(400);
    QCOMPARE(personalities->currentText(), QStringLiteral("Mode 2 (16)"));
    QCOMPARE(windowtable::controlBox(dp.table(), 1)->styleSheet(), checkPlain);
    QVERIFY(!dp.apply()->isEnabled());
}

void TestDeviceTable::updatePersonalityComboGuards()
{
    fill({fixture(1)});
    QTableWidget* t = dp.table();
    // A subheader row, a row past the end: nothing happens.
    dp.updatePersonalityComboForRow(0);
    dp.updatePersonalityComboForRow(7);
    QCheckBox* box = windowtable::controlBox(t, 1);
    {
        // The box is ticked with its signals blocked so that its own handler does not run. The
        // direct call alone then rebuilds the list to 17, leaving the box plain and Apply off.
        const QSignalBlocker blocker(box);
        box->setChecked(true);
    }
    dp.updatePersonalityComboForRow(1);
    QCOMPARE(combo(t, 1, RdmColumn::Personalities)->currentText(), QStringLiteral("Mode 2 (17)"));
    QCOMPARE(box->styleSheet(), checkPlain);
    QVERIFY(!dp.apply()->isEnabled());

    // Without its check box the row's list is left alone.
    t->removeCellWidget(1, col(RdmColumn::CtrlChannel));
    {
        const QSignalBlocker blocker(combo(t, 1, RdmColumn::Personalities));
        combo(t, 1, RdmColumn::Personalities)->setItemText(0, QStringLiteral("kept"));
    }
    dp.updatePersonalityComboForRow(1);
    QCOMPARE(combo(t, 1, RdmColumn::Personalities)->itemText(0), QStringLiteral("kept"));
}

void TestDeviceTable::itemChangeReachesItsHandlerOnce()
{
    // Three fillings, then one universe typed into its cell: one change, one
    // connection to the item handler, so the handler runs once.
    window->resize(1600, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (int i = 0; i < 3; ++i)
        fill({fixture(1), fixture(2)});
    QTableWidget* t = dp.table();
    QCOMPARE(t->rowCount(), 3);
    // Three fillings leave exactly one receiver on itemChanged, so fillings do not stack
    // connections.
    QCOMPARE(SignalReceivers::count(t, SIGNAL(itemChanged(QTableWidgetItem*))), 1);

    QSignalSpy changes(t, &QTableWidget::itemChanged);
    const QModelIndex cell = t->model()->index(1, col(RdmColumn::Universe));
    const QPoint p = t->visualRect(cell).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, p);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = t->viewport()->findChild<QLineEdit*>()) != nullptr);
    // Ctrl+A selects the old text so the typed "7" replaces it; Return commits the edit and closes
    // the line editor.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!t->viewport()->findChild<QLineEdit*>());

    // The one edit yields exactly one itemChanged. The handler colours the cell text yellow and
    // enables Apply.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(t->item(1, col(RdmColumn::Universe))->text(), QStringLiteral("7"));
    QCOMPARE(t->item(1, col(RdmColumn::Universe))->foreground().color(), QColor(Qt::yellow));
    QVERIFY(dp.apply()->isEnabled());
}

void TestDeviceTable::interferenceBox_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("clockStarted");
    QTest::addColumn<bool>("late");
    QTest::addColumn<QList<DeviceInfo>>("result");
    QTest::addColumn<bool>("box");
    const QList<DeviceInfo> two{fixture(2), fixture(3)};
    // A box is expected only when discovery was not stopped, its clock started, it ended within
    // 500 ms, and the result keeps at least one usable device. Each other row breaks exactly one
    // of these conditions.
    QTest::newRow("early end with fixtures") << false << true << false << two << true;
    QTest::newRow("user's stop") << true << true << false << two << false;
    QTest::newRow("empty network") << false << true << false << QList<DeviceInfo>{} << false;
    QTest::newRow("nothing usable found")
        << false << true << false << QList<DeviceInfo>{fixture(4, QStringLiteral("Unknown Model"))} << false;
    QTest::newRow("clock never started") << false << false << false << two << false;
    QTest::newRow("after 500 ms") << false << true << true << two << false;
}

void TestDeviceTable::interferenceBox()
{
    QFETCH(bool, stopped);
    QFETCH(bool, clockStarted);
    QFETCH(bool, late);
    QFETCH(QList<DeviceInfo>, result);
    QFETCH(bool, box);

    fill({fixture(1)});
    BoxWatcher watcher(dp.table());
    // The watcher is in place before the start call. The stop flag is written through the
    // reference the accessor returns, after the start call and before the end.
    a.discoveryStarted(a.nics()->currentText(), clockStarted);
    a.stopRequested() = stopped;
    // The 600 ms wait places the end past the 500 ms limit named in the data row.
    if (late)
        QTest::qWait(600);
    a.discoveryEnds(result);

    if (!box) {
        QVERIFY(watcher.boxes.isEmpty());
        return;
    }
    QCOMPARE(watcher.boxes.size(), 1);
    const BoxWatcher::Box& seen = watcher.boxes.first();
    QCOMPARE(seen.title, interferenceTitle);
    QCOMPARE(seen.text, interferenceText);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The earlier rows stay until the box is closed; the new ones follow.
    QCOMPARE(seen.rowsWhileOpen, (QStringList{"Corvane Spot 300 Ver. 1.2.3", "Corvane Spot 300 1"}));
    QCOMPARE(column0(dp.table()),
             (QStringList{"Corvane Spot 300 Ver. 1.2.3", "Corvane Spot 300 2", "Corvane Spot 300 3"}));
}

void TestDeviceTable::interferenceBoxClosedWithEscape()
{
    BoxWatcher watcher(dp.table(), true);
    // Closing the box with Escape still lets the result through: it is shown as one subheader plus
    // one device, and it is cached.
    a.discoveryStarted(a.nics()->currentText(), true);
    a.discoveryEnds({fixture(2)});
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(dp.table()->rowCount(), 2);
    QCOMPARE(uids(a.cache().value(a.nics()->currentText())), QStringList{fixture(2).uid});
}

void TestDeviceTable::cachedListRaisesNoBoxAndKeepsDiscovery()
{
    BoxWatcher watcher(dp.table());
    a.discoveryStarted(a.nics()->currentText(), true);
    // A cached list is shown without a box and without ending the running discovery, so the button
    // keeps its stop text and the cache holds both records.
    a.showCached({fixture(1), fixture(2)});
    QVERIFY(watcher.boxes.isEmpty());
    QVERIFY(a.discoveryRunning());
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Stop Discovery 1/2"));
    QCOMPARE(dp.table()->rowCount(), 3);
    QCOMPARE(a.cache().value(a.nics()->currentText()).size(), 2);
    QVERIFY(dp.reorderButton()->isEnabled());
}

void TestDeviceTable::resultOfAnotherEntryIsFiledNotShown()
{
    {
        // Two entries of our own, added without running the entry handler.
        const QSignalBlocker blocker(a.nics());
        a.nics()->addItem(QStringLiteral("10.77.0.1"), QStringLiteral("testA"));
        a.nics()->addItem(QStringLiteral("10.77.0.2"), QStringLiteral("testB"));
        a.nics()->setCurrentIndex(a.nics()->findText(QStringLiteral("10.77.0.1")));
    }
    fill({fixture(1)});
    QCOMPARE(dp.table()->rowCount(), 2);
    BoxWatcher watcher(dp.table());

    // The result belongs to the second entry, not the current one. It is filtered ("Unknown Model"
    // dropped) and cached under that entry, raises no box, and leaves the current entry's rows and
    // cache untouched. Discovery still ends.
    a.discoveryStarted(QStringLiteral("10.77.0.2"), true);
    a.discoveryEnds({fixture(2), fixture(3, QStringLiteral("Unknown Model"))});
    QVERIFY(watcher.boxes.isEmpty());
    QCOMPARE(column0(dp.table()), (QStringList{"Corvane Spot 300 Ver. 1.2.3", "Corvane Spot 300 1"}));
    QCOMPARE(uids(a.cache().value(QStringLiteral("10.77.0.2"))), QStringList{fixture(2).uid});
    QCOMPARE(uids(a.cache().value(QStringLiteral("10.77.0.1"))), QStringList{fixture(1).uid});
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Discover RDM Devices"));
    QVERIFY(!a.discoveryRunning());
}

void TestDeviceTable::discardedResultIsNeitherShownNorCached()
{
    fill({fixture(1)});
    const QString entry = a.nics()->currentText();
    a.discoveryStarted(entry, true);
    // The discard flag is set through the accessor's reference. The end call clears it and drops
    // the result: the cache and table keep fixture 1, and discovery ends.
    a.discardDiscoveryResult() = true;
    a.discoveryEnds({fixture(2)});
    QVERIFY(!a.discardDiscoveryResult());
    QCOMPARE(uids(a.cache().value(entry)), QStringList{fixture(1).uid});
    QCOMPARE(column0(dp.table()), (QStringList{"Corvane Spot 300 Ver. 1.2.3", "Corvane Spot 300 1"}));
    QCOMPARE(a.discoverRdmButton()->text(), QStringLiteral("Discover RDM Devices"));
    QVERIFY(!a.discoveryRunning());
}

CORVANE_TEST_MAIN(TestDeviceTable)
#include "test_device_table.moc"
