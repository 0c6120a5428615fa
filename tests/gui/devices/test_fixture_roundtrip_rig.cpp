// Changes made in the real window reach a simulated fixture and come back
// with the next discovery as the user made them: an IP change leaves the
// fixture's gateway alone, and a name with characters beyond ASCII survives
// applying, rediscovering and applying again. Runs in the rig only.
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

#include "rig-window-test.h"
#include "test-main.h"

using namespace applytest;

namespace {

constexpr int fixtureRow = 1;  // under its subheader
const QString fixtureIp = QStringLiteral("2.0.0.10");

QJsonObject rigFixture()
{
    return QJsonObject{{"ip", "2.0.0.10"},
                       {"mask", "255.0.0.0"},
                       {"gateway", "2.0.0.254"},
                       {"uid", "7ff0:0000000a"},
                       {"shortName", "Spot 1"},
                       {"longName", "Stage Spot 1"},
                       {"model", "Round Trip Spot"},
                       {"firmware", "1.2.3"},
                       {"portAddress", 1},
                       {"personalities", QJsonArray{QJsonObject{{"name", "Standard"}, {"footprint", 16}}}}};
}

// Typing as a keyboard does, one character at a time, whatever the script.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestFixtureRoundTripRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ipChangeKeepsTheGateway();
    void nameRoundTrip_data();
    void nameRoundTrip();

private:
    // Opens the cell's editor with a double-click, types over its text and presses Enter.
    void typeIntoCell(RdmColumn column, const QString& text);
    void rediscover();
};

void TestFixtureRoundTripRig::initTestCase() { requireRig(); }

void TestFixtureRoundTripRig::init()
{
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{rigFixture()}}}), qPrintable(rig.lastError()));
    // The window's own first discovery finds the fixture.
    openRigWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(text(t, fixtureRow, RdmColumn::Ip), fixtureIp);
    startTest();
}

void TestFixtureRoundTripRig::cleanup() { closeRigWindow(); }

void TestFixtureRoundTripRig::typeIntoCell(RdmColumn column, const QString& text)
{
    t->clearSelection();
    doubleClick(t, fixtureRow, col(column));
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = t->viewport()->findChild<QLineEdit*>()) != nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    type(editor, text);
    QCOMPARE(editor->text(), text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!t->viewport()->findChild<QLineEdit*>());
}

void TestFixtureRoundTripRig::rediscover()
{
    QVERIFY(!a.discoveryRunning());
    QTest::mouseClick(a.discoverRdmButton(), Qt::LeftButton);
    QVERIFY(a.discoveryRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QCOMPARE(t->rowCount(), 2);
}

void TestFixtureRoundTripRig::ipChangeKeepsTheGateway()
{
    answerer->handleDialog([](QDialog* d) {
        for (const auto& [name, value] : {std::pair{"newIpEdit", "2.0.0.61"}, std::pair{"newSubnetEdit", "255.255.0.0"}}) {
            auto* edit = d->findChild<QLineEdit*>(name);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, value);
        }
        QPushButton* ok = d->findChild<QPushButton*>("okButton");
        QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    });
    doubleClick(t, fixtureRow, col(RdmColumn::Ip));
    QTRY_COMPARE(answerer->seen().size(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(text(t, fixtureRow, RdmColumn::Ip), QStringLiteral("2.0.0.61"));
    clickApply();

    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture("2.0.0.61").isEmpty(), 5000);
    const QJsonObject f = rig.fixture("2.0.0.61");
    QCOMPARE(f.value("id").toString(), fixtureIp);
    QCOMPARE(f.value("mask").toString(), QStringLiteral("255.255.0.0"));
    QCOMPARE(f.value("gateway").toString(), QStringLiteral("2.0.0.254"));
    QCOMPARE(cellMark(t, fixtureRow, RdmColumn::Ip), QStringLiteral("applied"));
}

void TestFixtureRoundTripRig::nameRoundTrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");   // what the fixture holds: the name as typed, cut to 63 bytes
    const QString name = QString::fromUtf8("Café Müller 日本");
    QTest::newRow("Café Müller 日本") << name << name;
    // 62 bytes of whole characters, then one that would straddle byte 63.
    const QString cjk = QString::fromUtf8("日");
    const QString longName = QString::fromUtf8("é") + cjk.repeated(30);
    QTest::newRow("cut at a character boundary") << longName << QString::fromUtf8("é") + cjk.repeated(20);
}

void TestFixtureRoundTripRig::nameRoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, held);
    typeIntoCell(RdmColumn::Name, typed);
    clickApply();
    QCOMPARE(rig.fixture(fixtureIp).value("longName").toString(), held);

    // The next discovery reads it back as the fixture holds it.
    rediscover();
    QCOMPARE(text(t, fixtureRow, RdmColumn::Name), held);
    QCOMPARE(dp.rowDevices().value(fixtureRow).longName, held);

    // A universe change carries the name along: it stays as it is.
    typeIntoCell(RdmColumn::Universe, QStringLiteral("5"));
    clickApply();
    const QJsonObject f = rig.fixture(fixtureIp);
    QCOMPARE(f.value("portAddress").toInt(), 5);
    QCOMPARE(f.value("longName").toString(), held);
    QCOMPARE(f.value("shortName").toString(), QStringLiteral("Spot 1"));
    // Every ArtAddress carried the name's bytes whole.
    for (const QJsonObject& e : journalEntries(rig.journal(), "in", "ArtAddress")) {
        const QByteArray field = QByteArray::fromHex(e.value("hex").toString().toLatin1()).mid(32, 64);
        const QByteArray bytes = field.left(field.indexOf('\0'));
        QCOMPARE(QString::fromUtf8(bytes), held);
        QCOMPARE(bytes.size(), int(held.toUtf8().size()));
    }
    rediscover();
    QCOMPARE(text(t, fixtureRow, RdmColumn::Name), held);
    QCOMPARE(text(t, fixtureRow, RdmColumn::Universe), QStringLiteral("5"));
}

CORVANE_TEST_MAIN(TestFixtureRoundTripRig)
#include "test_fixture_roundtrip_rig.moc"
