// What would empty or refill the device table waits while "Apply Changes"
// walks the rows: thirty simulated fixtures given a new universe, and
// "Discover RDM Devices", a pick in the interface list or "Refresh" tried a
// few rows into the walk. Real mouse and keyboard events on the real window,
// in the rig only.
#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonObject>

#include "rig-window-test.h"
#include "test-main.h"
#include "window-gestures.h"

using namespace applytest;

namespace {
constexpr int FixtureCount = 30;
const QString Universe = QStringLiteral("55");

QString fixtureIp(int i) { return QStringLiteral("2.0.0.%1").arg(10 + i); }

QJsonObject thirtyFixtures()
{
    QJsonArray fixtures;
    for (int i = 0; i < FixtureCount; ++i)
        fixtures.append(QJsonObject{{"ip", fixtureIp(i)}, {"type", "spot"}, {"longName", QStringLiteral("Spot %1").arg(i + 1)}});
    return QJsonObject{
        {"comment", "thirty fixtures of one model at universe 0"},
        {"models",
         QJsonObject{{"spot", QJsonObject{{"model", "Walk Spot"}, {"firmware", "1.0.0"}, {"portAddress", 0}}}}},
        {"fixtures", fixtures}};
}

int stepsSoFar() { return LogLines::countPrefix(QStringLiteral("Processing row:")); }
} // namespace

class TestWalkLocksRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableWaitsForTheWalk_data();
    void tableWaitsForTheWalk();
    void discoveryEndingDuringTheWalk_data();
    void discoveryEndingDuringTheWalk();

private:
    // Every fixture selected, the universe typed into one of them, "Apply
    // Changes" clicked, and a few rows visited. The rows, in table order.
    void startWalk(QList<int>& fixtureRows);
    // The walk has ended; every fixture holds the universe and the table shows it sent.
    void walkHasReachedEveryFixture(const QList<int>& fixtureRows);

    QList<QWidget*> refillingControls() const
    {
        return {a.discoverRdmButton(), a.nics(), a.refreshButton()};
    }
};

void TestWalkLocksRig::initTestCase() { requireRig(); }

void TestWalkLocksRig::init()
{
    QVERIFY2(rig.loadJson(thirtyFixtures()), qPrintable(rig.lastError()));
    // The window's own first discovery finds them.
    openRigWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(windowrig::deviceRows(t), FixtureCount);
    QVERIFY(gestures::activate(window));
    startTest();
}

void TestWalkLocksRig::cleanup() { closeRigWindow(); }

void TestWalkLocksRig::tableWaitsForTheWalk_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::newRow("Discover RDM Devices") << "discover";
    QTest::newRow("a pick in the interface list") << "pick";
    QTest::newRow("Refresh") << "refresh";
}

void TestWalkLocksRig::startWalk(QList<int>& fixtureRows)
{
    fixtureRows.clear();
    for (int i = 0; i < FixtureCount; ++i)
        fixtureRows << windowrig::rowOfIp(t, fixtureIp(i));
    std::sort(fixtureRows.begin(), fixtureRows.end());
    gestures::clickRows(t, fixtureRows);
    QCOMPARE(gestures::selectedRows(t), fixtureRows);
    gestures::typeIntoCell(t, fixtureRows.first(), RdmColumn::Universe, Universe);
    for (int r : fixtureRows)
        QCOMPARE(text(t, r, RdmColumn::Universe), Universe);
    gestures::clickButton(dp.apply());
    QTRY_VERIFY(stepsSoFar() >= 6);
}

void TestWalkLocksRig::walkHasReachedEveryFixture(const QList<int>& fixtureRows)
{
    QTRY_VERIFY_WITH_TIMEOUT(LogLines::count(allRowsProcessed) == 1, 20000);
    settle();
    for (int i = 0; i < FixtureCount; ++i)
        QVERIFY2(rig.fixture(fixtureIp(i)).value("portAddress").toInt() == Universe.toInt(), qPrintable(fixtureIp(i)));
    QCOMPARE(windowrig::deviceRows(t), FixtureCount);
    for (int r : fixtureRows) {
        QCOMPARE(text(t, r, RdmColumn::Universe), Universe);
        QCOMPARE(cellMark(t, r, RdmColumn::Universe), QStringLiteral("applied"));
    }
}

void TestWalkLocksRig::tableWaitsForTheWalk()
{
    QFETCH(QString, attempt);

    const QString entry = a.nics()->currentText();
    QCOMPARE(a.nics()->count(), 2); // the rig's address and the loopback
    QList<int> fixtureRows;
    startWalk(fixtureRows);
    if (QTest::currentTestFailed())
        return;
    QStringList enabledDuringWalk;
    for (QWidget* control : refillingControls())
        if (control->isEnabled())
            enabledDuringWalk << control->objectName();

    if (attempt == QLatin1String("discover")) {
        QTest::mouseClick(a.discoverRdmButton(), Qt::LeftButton, {}, a.discoverRdmButton()->rect().center());
    } else if (attempt == QLatin1String("pick")) {
        // The other entry, by the popup a click opens, or else by the keyboard.
        QComboBox* nics = a.nics();
        QTest::mouseClick(nics, Qt::LeftButton, {}, nics->rect().center());
        QWidget* keys = nics->view()->isVisible() ? static_cast<QWidget*>(nics->view()) : nics;
        QTest::keyClick(keys, nics->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(keys, Qt::Key_Return);
        QTRY_VERIFY(!nics->view()->isVisible());
    } else {
        QTest::mouseClick(a.refreshButton(), Qt::LeftButton, {}, a.refreshButton()->rect().center());
    }
    // Tried while the walk still ran.
    QCOMPARE(LogLines::count(allRowsProcessed), 0);
    walkHasReachedEveryFixture(fixtureRows);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(a.nics()->currentText(), entry);
    QVERIFY(!a.discoveryRunning());
    QVERIFY(answerer->seen().isEmpty());
    // The controls waited for the walk.
    QCOMPARE(enabledDuringWalk, QStringList());
    // The controls are back once the walk has ended.
    for (QWidget* control : refillingControls())
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    QVERIFY(dp.reorderButton()->isEnabled());
}

void TestWalkLocksRig::discoveryEndingDuringTheWalk_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("its result arrives") << "result";
    QTest::newRow("RDM switched off") << "rdm off";
}

// A discovery on the entry shown was already running when the walk began (the
// entry's cached list is what the walk visits). Its end neither empties nor
// refills the table under the walk, and a list read before the walk's changes
// is not taken for what the fixtures hold.
void TestWalkLocksRig::discoveryEndingDuringTheWalk()
{
    QFETCH(QString, end);

    const QString entry = a.nics()->currentText();
    QList<DeviceInfo> result = a.cache().value(entry);
    QCOMPARE(result.size(), FixtureCount);
    const QString name = result[0].longName;
    result[0].longName = QStringLiteral("Found again");
    QList<int> fixtureRows;
    startWalk(fixtureRows);
    if (QTest::currentTestFailed())
        return;

    a.discoveryStarted(entry);
    if (end == QLatin1String("result")) {
        a.discoveryEnds(result);
    } else {
        gestures::clickButton(a.rdmToggleButton());
        QCOMPARE(a.rdmToggleButton()->text(), QStringLiteral("RDM: OFF"));
    }
    QVERIFY(!a.discoveryRunning());
    QCOMPARE(LogLines::count(allRowsProcessed), 0);
    walkHasReachedEveryFixture(fixtureRows);
    if (QTest::currentTestFailed())
        return;

    const int first = windowrig::rowOfIp(t, result[0].ipAddress);
    QCOMPARE(text(t, first, RdmColumn::Name).trimmed(), name);
    for (const DeviceInfo& cached : a.cache().value(entry))
        QVERIFY2(cached.longName != result[0].longName, qPrintable(cached.ipAddress));
    QVERIFY(answerer->seen().isEmpty());
}

CORVANE_TEST_MAIN(TestWalkLocksRig)
#include "test_walk_locks_rig.moc"
