// The selection the user made decides which simulated fixtures an edit
// reaches and which locate, against the twelve fixtures that the window itself
// discovered. Every gesture is a real mouse or keyboard event: clicks on rows
// and buttons, a double-click and typing, a pick in a combo box's popup, a
// click on a check box. Runs in the rig only.
#include <QDialog>
#include <QJsonObject>
#include <QPushButton>

#include "rig-window-test.h"
#include "test-main.h"
#include "window-gestures.h"

using namespace applytest;
using gestures::selectedRows;

class TestSelectionRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editReachesBothSelected_data();
    void editReachesBothSelected();
    void selectionAfterApplyAndReset();
    void cancelledDialogsLeaveTheSelection();

private:
    int row(const QString& ip) const { return windowrig::rowOfIp(t, ip); }
    QList<int> rows(const QStringList& ips) const
    {
        QList<int> out;
        for (const QString& ip : ips)
            out << row(ip);
        std::sort(out.begin(), out.end());
        return out;
    }
};

void TestSelectionRig::initTestCase() { requireRig(); }

void TestSelectionRig::init()
{
    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/twelve.json")));
    // The window's own first discovery finds the twelve fixtures.
    openRigWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(windowrig::deviceRows(t), 12);
    // The rows' 200 ms re-runs have passed (2.0.0.13 has its control channel on).
    QTRY_COMPARE(combo(t, row("2.0.0.13"), RdmColumn::Personalities)->currentText(), QStringLiteral("Pixel (41)"));
    QVERIFY(gestures::activate(window));
    startTest();
}

void TestSelectionRig::cleanup() { closeRigWindow(); }

void TestSelectionRig::editReachesBothSelected_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    // 2.0.0.10 and 2.0.0.11: universe 0, ArtNet, control channel off.
    QTest::newRow("universe typed") << "universe" << "portAddress" << QVariant(7);
    QTest::newRow("name typed") << "name" << "longName" << QVariant(QStringLiteral("Twin"));
    QTest::newRow("protocol picked") << "protocol" << "protocol" << QVariant(QStringLiteral("sACN"));
    QTest::newRow("control channel ticked") << "control" << "controlChannel" << QVariant(1);
}

void TestSelectionRig::editReachesBothSelected()
{
    QFETCH(QString, edit);
    QFETCH(QString, field);
    QFETCH(QVariant, value);

    const QStringList chosen{"2.0.0.10", "2.0.0.11"};
    const int edited = row("2.0.0.11");
    gestures::clickRows(t, rows(chosen));
    QCOMPARE(selectedRows(t), rows(chosen));
    const QJsonObject untouched = rig.fixture("2.0.0.14");

    if (edit == QLatin1String("universe"))
        gestures::typeIntoCell(t, edited, RdmColumn::Universe, QStringLiteral("7"));
    else if (edit == QLatin1String("name"))
        gestures::typeIntoCell(t, edited, RdmColumn::Name, QStringLiteral("Twin"));
    else if (edit == QLatin1String("protocol"))
        gestures::pickInPopup(combo(t, edited, RdmColumn::Protocol), 1, true);
    else
        gestures::clickBox(controlBox(t, edited));
    QCOMPARE(selectedRows(t), rows(chosen));

    clickApply();
    for (const QString& ip : chosen)
        QCOMPARE(rig.fixture(ip).value(field).toVariant(), value);
    QCOMPARE(rig.fixture("2.0.0.14").value(field), untouched.value(field));
    QCOMPARE(selectedRows(t), rows(chosen));
    // Only the two fixtures were written to.
    QSet<QString> written;
    for (const QJsonObject& e : windowrig::arrivals(rig.journal()))
        written.insert(e.value("fixture").toString());
    QCOMPARE(written, (QSet<QString>{"2.0.0.10", "2.0.0.11"}));
}

void TestSelectionRig::selectionAfterApplyAndReset()
{
    // Two fixtures that are not the first row, chosen by clicks.
    const QStringList chosen{"2.0.0.11", "2.0.0.14"};
    QMap<QString, QJsonObject> before;
    for (const QString& ip : windowrig::twelveFixtureIps)
        before.insert(ip, rig.fixture(ip));
    gestures::clickRows(t, rows(chosen));
    gestures::pickInPopup(combo(t, row("2.0.0.11"), RdmColumn::Merge), 1, false);
    gestures::clickButton(dp.reset());
    QCOMPARE(selectedRows(t), rows(chosen));
    gestures::pickInPopup(combo(t, row("2.0.0.14"), RdmColumn::Merge), 1, false);
    clickApply();
    QCOMPARE(selectedRows(t), rows(chosen));
    for (const QString& ip : windowrig::twelveFixtureIps)
        QCOMPARE(rig.fixture(ip).value("mergeMode").toString(),
                 chosen.contains(ip) ? QStringLiteral("LTP") : before.value(ip).value("mergeMode").toString());

    // Identify on: the chosen two locate. A rename and Apply follow.
    gestures::clickButton(a.identifyButton());
    QVERIFY(a.identifyEnabled());
    gestures::typeIntoCell(t, row("2.0.0.14"), RdmColumn::Name, QStringLiteral("Only Two"));
    rig.clearJournal();
    clickApply();
    QCOMPARE(selectedRows(t), rows(chosen));
    for (const QString& ip : windowrig::twelveFixtureIps) {
        const QJsonObject f = rig.fixture(ip);
        QCOMPARE(f.value("longName").toString(),
                 chosen.contains(ip) ? QStringLiteral("Only Two") : before.value(ip).value("longName").toString());
        QVERIFY2(f.value("locate").toBool() == chosen.contains(ip), qPrintable(ip));
    }
    // Nothing but the two renames reached the fixtures: no identify pass ran.
    const QList<QJsonObject> in = journalEntries(rig.journal(), "in", "ArtAddress");
    QCOMPARE(in.size(), 2);
}

void TestSelectionRig::cancelledDialogsLeaveTheSelection()
{
    // One row picked; the IP dialog of one other row and the address dialog
    // of another, both cancelled. The universe then typed into the picked row
    // reaches that fixture alone, and identify locates it alone.
    const QString picked = QStringLiteral("2.0.0.12");
    gestures::clickRows(t, {row(picked)});
    const auto cancelDialog = [this](int r, RdmColumn column) {
        answerer->handleDialog([](QDialog* d) {
            QPushButton* cancel = d->findChild<QPushButton*>("cancelButton");
            if (!cancel)
                cancel = d->findChild<QPushButton*>("addressCancelButton");
            pressLater(cancel);
        });
        doubleClickIntoDialog(t, *answerer, r, column);
    };
    cancelDialog(row("2.0.0.11"), RdmColumn::Ip);
    QCOMPARE(selectedRows(t), QList<int>{row(picked)});
    cancelDialog(row("2.0.0.13"), RdmColumn::Address);
    // The address dialog's step comes 50 ms after its double-click: long past.
    QCOMPARE(selectedRows(t), QList<int>{row(picked)});

    QMap<QString, int> universes;
    for (const QString& ip : windowrig::twelveFixtureIps)
        universes.insert(ip, rig.fixture(ip).value("portAddress").toInt());
    gestures::typeIntoCell(t, row(picked), RdmColumn::Universe, QStringLiteral("7"));
    QCOMPARE(selectedRows(t), QList<int>{row(picked)});
    clickApply();
    QSet<QString> written;
    for (const QJsonObject& e : windowrig::arrivals(rig.journal()))
        written.insert(e.value("fixture").toString());
    QCOMPARE(written, QSet<QString>{picked});
    for (const QString& ip : windowrig::twelveFixtureIps)
        QCOMPARE(rig.fixture(ip).value("portAddress").toInt(), ip == picked ? 7 : universes.value(ip));

    gestures::clickButton(a.identifyButton());
    QVERIFY(a.identifyEnabled());
    settle();
    for (const QString& ip : windowrig::twelveFixtureIps)
        QVERIFY2(rig.fixture(ip).value("locate").toBool() == (ip == picked), qPrintable(ip));
}

CORVANE_TEST_MAIN(TestSelectionRig)
#include "test_selection_rig.moc"
